#include "coinlistmodel.h"
