// TEMPORARY: see PendingBaseHelpers.h.
#include "database/PendingBaseHelpers.h"
