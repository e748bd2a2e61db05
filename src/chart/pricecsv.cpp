#include "pricecsv.h"
