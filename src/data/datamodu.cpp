#include "datamodu.h"
