#include "chartview.h"
