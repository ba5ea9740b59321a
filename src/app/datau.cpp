#include "datau.h"
