#include "mainthread.h"
