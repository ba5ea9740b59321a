#include "startdoneu.h"
