#include "coincatalogue.h"
