// The log line and box of an operation whose window is not built yet.
#include "config/NotAvailableYet.h"

#include "baselib/log_core.h"
#include "platform/Prompts.h"

#include <string>

void ReportNotAvailableYet(const char* operation, BOOL tell, const char* logPrefix)
{
    log_message(2, "%s%s is not available yet", logPrefix, operation);
    if (tell) {
        std::string text = std::string(operation) + " is not available yet.";
        MessageBox(NULL_HWND, text.c_str(), "VELDRAN Korla CT", MB_OK | MB_ICONINFORMATION);
    }
}
