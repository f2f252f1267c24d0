// Stand-ins for the windows the main window owns or opens whose building is still to come: the workstation audio
// dialog. None of them has a window:
// "has a window" and "is visible" are FALSE, look-ups find nothing. An operation that would open or change one logs
// that it is not available yet; the ones the operator starts also say so in a box. Data handed over is dropped.
#pragma once

#include "config/NotAvailableYet.h"
#include "config/SystemTreeDlg.h"
#include "database/RoutingTblRecords.h"
#include "platform/WinTypes.h"
// The configuration-file transfer dialog and the audio monitoring sheet the main window owns are the real ones.
#include "audio/ScopeFunctionalDlg.h"
#include "sysload/UploadGUConfFiles.h"

#include <string>

class CWSRecordDialog {
public:
    HWND GetSafeHwnd() const { return NULL_HWND; }
    void SetTarget(DWORD ipNet, const std::string& name, WORD resIdNet);
    INT_PTR DoModal();
};
