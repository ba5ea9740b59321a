#include "dialogprompt.h"
