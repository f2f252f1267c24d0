#include "app/PendingWindows.h"

void CSystemParams::RequestSystemParams(int)
{
    ReportNotAvailableYet("The system parameters sheet", FALSE);
}

void CSystemParams::HandleSystemParamsMsg(const BYTE*, LPARAM, int)
{
    ReportNotAvailableYet("The system parameters holder", FALSE);
}

void CSystemParams::HandleSystemParamsOnConnect(const BYTE*, LPARAM)
{
    ReportNotAvailableYet("The system parameters holder", FALSE);
}

void CSystemParams::LoadFromOMC()
{
    ReportNotAvailableYet("Loading the system parameters from the OMC", TRUE);
}

void CSystemParams::CloseDialog() {}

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

void CUploadGUConfFiles::SetTransferMode(int, int) {}

INT_PTR CUploadGUConfFiles::DoModal()
{
    ReportNotAvailableYet("The configuration-file transfer dialog", TRUE);
    return IDCANCEL;
}

void CUploadGUConfFiles::CloseDialog() {}

void CConnectionDlg::SetResource(ResourceDBIter) {}

BOOL CConnectionDlg::Open(BOOL connect)
{
    ReportNotAvailableYet(connect ? "The connect-resource dialog" : "The disconnect-resource dialog", TRUE);
    return FALSE;
}

BOOL IsConnectionsViewVisible()
{
    return FALSE;
}

void RunConnectionsView()
{
    ReportNotAvailableYet("The connection list", TRUE);
}

void RefreshConnectionsView() {}

void OpenSWLoadDBDlg(const ResourceDBIter*, int)
{
    ReportNotAvailableYet("The software release dialog", TRUE);
}

void CloseSWLoadDBDlg() {}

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

void RunSettingsSheet(const char*)
{
    ReportNotAvailableYet("The settings sheet", TRUE);
}
