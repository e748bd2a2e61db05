#include "getapi.h"
