#include "chartquery.h"
