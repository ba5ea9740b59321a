#include "custlistu.h"
