#include "filingDatau.h"
