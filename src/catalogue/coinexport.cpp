#include "coinexport.h"
