#include "samplereplies.h"
