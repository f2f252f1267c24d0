/*
 * Registers the layout of a small dialog and moves two integers between its edit fields and the
 * members its owner sets and reads.
 */
#include "audio/TriggerValueDlg.h"

#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"

namespace {

const DialogTemplateRegistration triggerTemplate{{
    IDD_TRIGGER_VALUE,
    "Trigger Value",
    170,
    70,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::LText("Current Trigger Value", IDC_STATIC, 7, 9, 80, 8),
        dlg::EditText(IDC_TRIGGER_CURRENT, 95, 7, 60, 12, ES_READONLY | ES_AUTOHSCROLL),
        dlg::LText("New Trigger Value", IDC_STATIC, 7, 28, 80, 8),
        dlg::EditText(IDC_TRIGGER_NEW, 95, 26, 60, 12, ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP),
        dlg::DefPushButton("OK", IDOK, 30, 50, 50, 14),
        dlg::PushButton("Cancel", IDCANCEL, 90, 50, 50, 14),
    },
}};

}  // namespace

CTriggerValueDlg::CTriggerValueDlg(CWnd* parent) : CDialog(IDD_TRIGGER_VALUE, parent) {}

CTriggerValueDlg::~CTriggerValueDlg() = default;

void CTriggerValueDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TRIGGER_CURRENT, m_currentValue);
    // The read-only field is checked as well, so the owner must set a value from 0 to 32000: the
    // operator could not correct one that is refused when OK is pressed.
    DDV_MinMaxInt(pDX, m_currentValue, 0, kMaxTrigger);
    DDX_Text(pDX, IDC_TRIGGER_NEW, m_newValue);
    DDV_MinMaxInt(pDX, m_newValue, 0, kMaxTrigger);
}
