#include "strtools.h"
