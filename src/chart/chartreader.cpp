#include "chartreader.h"
