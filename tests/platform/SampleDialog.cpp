/*
 * Defines the sample dialog's layout and the behaviour behind it. The template is registered under
 * IDD_SAMPLE during static initialisation, and the dialog class passes the same id to its base.
 * DoDataExchange then carries values between controls and members in both directions, while
 * OnCommand counts each notification before the base class handles it.
 */
#include "SampleDialog.h"

#include "platform/DialogTemplate.h"

namespace {

// WS_GROUP marks where a radio group starts: TCP opens the first, Other X the second, and the
// Address label ends that one. Moving a button across these marks changes which buttons exclude
// each other.
const DialogTemplateRegistration sampleTemplate{{
    IDD_SAMPLE,
    "Sample Unit Settings",
    250,
    190,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::LText("&Name:", IDC_STATIC, 7, 9, 50, 8),
        dlg::EditText(IDC_NAME, 60, 7, 110, 13),
        dlg::LText("&Port:", IDC_STATIC, 7, 27, 50, 8),
        dlg::EditText(IDC_PORT, 60, 25, 50, 13, ES_AUTOHSCROLL | WS_TABSTOP),
        dlg::LText("Mode:", IDC_STATIC, 7, 45, 50, 8),
        dlg::ComboBox(IDC_MODE, 60, 43, 110, 60),
        dlg::AutoCheckBox("&Enabled", IDC_ENABLED, 60, 61, 80, 10),
        dlg::GroupBox("Transport", IDC_STATIC, 7, 76, 163, 42),
        dlg::AutoRadioButton("TCP", IDC_RADIO_A, 14, 88, 40, 10, WS_GROUP | WS_TABSTOP),
        dlg::AutoRadioButton("UDP", IDC_RADIO_B, 60, 88, 40, 10),
        dlg::AutoRadioButton("FTP", IDC_RADIO_C, 106, 88, 40, 10),
        dlg::AutoRadioButton("Other X", IDC_OTHER_X, 14, 102, 50, 10, WS_GROUP | WS_TABSTOP),
        dlg::AutoRadioButton("Other Y", IDC_OTHER_Y, 70, 102, 50, 10),
        dlg::LText("Address:", IDC_STATIC, 7, 126, 50, 8, WS_GROUP),
        dlg::Control(WC_IPADDRESS, IDC_ADDRESS, "", 60, 124, 110, 13, WS_TABSTOP),
        dlg::LText("Level:", IDC_STATIC, 7, 144, 50, 8),
        dlg::EditText(IDC_LEVEL, 60, 142, 50, 13),
        dlg::EditText(IDC_NOTES, 176, 7, 67, 50, ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP),
        dlg::ListBox(IDC_ITEMS, 176, 62, 67, 56, LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_TABSTOP),
        dlg::PushButton("&Apply", IDC_APPLY, 176, 124, 67, 14),
        dlg::DefPushButton("OK", IDOK, 122, 169, 58, 14),
        dlg::PushButton("Cancel", IDCANCEL, 185, 169, 58, 14),
    },
}};

}  // namespace

BEGIN_MESSAGE_MAP(CSampleDlg, CDialog)
ON_BN_CLICKED(IDC_APPLY, OnApply)
END_MESSAGE_MAP()

BOOL CSampleDlg::OnInitDialog()
{
    ++initCalls;
    CDialog::OnInitDialog();
    return TRUE;
}

// The controls are attached first because the combo box is used through its member right after.
// Each DDV check follows the DDX call of the value it checks.
void CSampleDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NAME, m_nameEdit);
    DDX_Control(pDX, IDC_MODE, m_modeCombo);
    DDX_Control(pDX, IDC_ADDRESS, m_address);
    // Fills the list only when loading into the controls, and only once, so repeated loads add no
    // duplicates. It must come before DDX_CBIndex, as an index such as the default 1 needs
    // existing entries.
    if (!pDX->m_bSaveAndValidate && m_modeCombo.GetCount() == 0) {
        m_modeCombo.AddString("Radio");
        m_modeCombo.AddString("Workstation");
        m_modeCombo.AddString("Bridge");
    }
    DDX_Text(pDX, IDC_NAME, m_name);
    DDV_MaxChars(pDX, m_name, 10);
    DDX_Text(pDX, IDC_PORT, m_port);
    DDV_MinMaxInt(pDX, m_port, 1, 65535);
    DDX_CBIndex(pDX, IDC_MODE, m_mode);
    DDX_Check(pDX, IDC_ENABLED, m_enabled);
    // Names the first button of the group; the member holds a zero-based position, so 0 is TCP, 1
    // UDP and 2 FTP.
    DDX_Radio(pDX, IDC_RADIO_A, m_radio);
    DDX_Text(pDX, IDC_LEVEL, m_level);
    DDV_MinMaxDouble(pDX, m_level, 0.0, 10.0);
}

BOOL CSampleDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word is the control id and the high word the notification code; a pair seen for the
    // first time starts from 0.
    ++notifications[{LOWORD(wParam), HIWORD(wParam)}];
    return CDialog::OnCommand(wParam, lParam);
}
