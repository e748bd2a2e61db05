#include "hovertext.h"
