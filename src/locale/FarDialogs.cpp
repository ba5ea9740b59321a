#include "FarDialogs.h"
