#include "app/PendingWindows.h"

void CWSRecordDialog::SetTarget(DWORD, const std::string&, WORD) {}

INT_PTR CWSRecordDialog::DoModal()
{
    ReportNotAvailableYet("The workstation audio dialog", TRUE);
    return IDCANCEL;
}

void OpenAudioKeyDlg()
{
    ReportNotAvailableYet("The system parameters and audio key load dialog", TRUE);
}

void OpenSystemRebootDlg()
{
    ReportNotAvailableYet("The system reboot dialog", TRUE);
}

void OpenWSTerminalServiceDlg()
{
    ReportNotAvailableYet("The workstation terminal service dialog", TRUE);
}

void OpenRGUActivityStatisticsDlg()
{
    ReportNotAvailableYet("The activity statistics dialog", TRUE);
}
