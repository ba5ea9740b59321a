#include "reportpreview.h"
