#include "stockcheck.h"
