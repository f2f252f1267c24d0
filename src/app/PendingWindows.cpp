#include "app/PendingWindows.h"

void CScopeFunctionalDlg::CloseChildDialogs() {}

void CScopeFunctionalDlg::SetPreselectedResource(int, const std::string&) {}

INT_PTR CScopeFunctionalDlg::DoModal()
{
    ReportNotAvailableYet("The audio monitoring sheet", TRUE);
    return IDCANCEL;
}

void CWSRecordDialog::SetTarget(DWORD, const std::string&, WORD) {}

INT_PTR CWSRecordDialog::DoModal()
{
    ReportNotAvailableYet("The workstation audio dialog", TRUE);
    return IDCANCEL;
}

void RunSettingsSheet(const char*)
{
    ReportNotAvailableYet("The settings sheet", TRUE);
}
