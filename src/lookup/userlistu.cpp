#include "userlistu.h"
