#include "checkinputu.h"
