#include "chartcommand.h"
