#include "Tickdoneu.h"
