#include "timestamptotext.h"
