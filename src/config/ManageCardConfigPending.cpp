// The configuration manager's operations that need the configuration sheet, which is not built yet. Each logs that
// it is not available yet.
#include "config/ManageCardConfig.h"
#include "config/NotAvailableYet.h"

#include "baselib/log_core.h"
#include "platform/Prompts.h"

#include <string>

// Builds one log line from a prefix and an operation name and, when tell is set, also shows the
// operator a box without the prefix. The manager's members here go through a local helper that
// passes FALSE, so a call such as HandleOMCAck logs "CManageCardConfig::HandleOMCAck is not
// available yet" at level 2 and returns, ignoring its arguments.
void ReportNotAvailableYet(const char* operation, BOOL tell, const char* logPrefix)
{
    log_message(2, "%s%s is not available yet", logPrefix, operation);
    // MessageBox is modal, so a caller that sets tell goes on only after the operator closes the
    // box.
    if (tell) {
        std::string text = std::string(operation) + " is not available yet.";
        MessageBox(NULL_HWND, text.c_str(), "VELDRAN Korla CT", MB_OK | MB_ICONINFORMATION);
    }
}

namespace {

void NotAvailableYet(const char* operation)
{
    ReportNotAvailableYet(operation, FALSE, "CManageCardConfig::");
}

}  // namespace

void CManageCardConfig::HandleOMCAck(const BYTE*, std::size_t)
{
    NotAvailableYet("HandleOMCAck");
}

void CManageCardConfig::ValidateReceivedConfig()
{
    NotAvailableYet("ValidateReceivedConfig");
}

void CManageCardConfig::SaveSuccessfulConf()
{
    NotAvailableYet("SaveSuccessfulConf");
}

void CManageCardConfig::UpdateGUDataAfterConfig()
{
    NotAvailableYet("UpdateGUDataAfterConfig");
}

void CManageCardConfig::SendProgButtonsToGU()
{
    NotAvailableYet("SendProgButtonsToGU");
}

void CManageCardConfig::SendDBConfigUpdateToGU()
{
    NotAvailableYet("SendDBConfigUpdateToGU");
}
