#include "systemtheme.h"
