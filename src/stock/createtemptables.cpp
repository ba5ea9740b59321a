#include "createtemptables.h"
