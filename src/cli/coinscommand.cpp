#include "coinscommand.h"
