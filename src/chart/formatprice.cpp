#include "formatprice.h"
