#include "logou.h"
