// What an operation whose window or step is not built yet does: it logs "<prefix><operation> is not available yet"
// and, when the operator asked for it (tell), also shows "<operation> is not available yet." in an information box.
#pragma once

#include "platform/WinTypes.h"

void ReportNotAvailableYet(const char* operation, BOOL tell, const char* logPrefix = "");
