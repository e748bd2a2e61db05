#include "versioninfo.h"
