#include "coinform.h"
