/*
 * Answers a modal run with IDCANCEL, so callers see a cancelled dialog.
 */
#include "app/PendingWindows.h"

void CWSRecordDialog::SetTarget(DWORD, const std::string&, WORD) {}

INT_PTR CWSRecordDialog::DoModal()
{
    ReportNotAvailableYet("The workstation audio dialog", TRUE);
    return IDCANCEL;
}
