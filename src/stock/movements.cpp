#include "movements.h"
