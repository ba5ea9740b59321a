#include "schemaloader.h"
