#include "fakeserver.h"
