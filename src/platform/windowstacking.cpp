#include "windowstacking.h"
