#include "localeformats.h"
