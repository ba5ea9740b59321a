#include "datetoolsu.h"
