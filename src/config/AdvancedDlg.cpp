/*
 * Edits the two connection mode flags and the LAN jitter directly in storage that belongs to the
 * caller, so both pointers must stay valid while the dialog runs. The mode bytes follow each click
 * at once, whereas the jitter value is written only when OnOK accepts it. The owner page is also
 * called, for the system parameters and the jitter error box, and therefore must not be null.
 */
#include "config/AdvancedDlg.h"

#include "config/ConfigPageHelpers.h"
#include "config/DlgControlPermission.h"
#include "config/GeneralBoardProperties.h"
#include "config/RGUResourceProperties.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"
#include "platform/Prompts.h"

#include <cstdlib>

namespace {

const DialogTemplateRegistration advancedTemplate{{
    IDD_ADVANCED,
    "Advanced",
    220,
    120,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::GroupBox("Connection Mode", IDC_STATIC, 10, 6, 200, 32),
        dlg::AutoCheckBox("OMC", IDC_ADV_OMC_MODE, 20, 19, 60, 10),
        dlg::AutoCheckBox("SIP", IDC_ADV_SIP_MODE, 100, 19, 60, 10),
        dlg::LText("LAN Jitter Buffer (Msec):", IDC_STATIC, 10, 48, 100, 8),
        dlg::EditText(IDC_ADV_LAN_JITTER, 115, 46, 40, 12, ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP),
        dlg::PushButton("Modify System Parameters", IDC_ADV_MODIFY_SYSTEM_PARAMS, 10, 70, 120, 14),
        dlg::DefPushButton("OK", IDOK, 50, 98, 50, 14),
        dlg::PushButton("Cancel", IDCANCEL, 120, 98, 50, 14),
    },
}};

}  // namespace

BEGIN_MESSAGE_MAP(CAdvancedDlg, CDialog)
ON_BN_CLICKED(IDC_ADV_OMC_MODE, OnOmcMode)
ON_BN_CLICKED(IDC_ADV_SIP_MODE, OnSipMode)
ON_EN_KILLFOCUS(IDC_ADV_LAN_JITTER, OnLanJitterKillFocus)
ON_BN_CLICKED(IDC_ADV_MODIFY_SYSTEM_PARAMS, OnModifySystemParams)
END_MESSAGE_MAP()

CAdvancedDlg::CAdvancedDlg(BYTE* connectionModes, WORD* lanJitter, CGeneralBoardProperties* owner)
    : CDialog(IDD_ADVANCED, owner), m_connectionModes(connectionModes), m_lanJitter(lanJitter), m_owner(owner)
{
}

CAdvancedDlg::~CAdvancedDlg() = default;

void CAdvancedDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ADV_LAN_JITTER, m_lanJitterEdit);
    DDX_Check(pDX, IDC_ADV_SIP_MODE, m_sipMode);
    DDX_Check(pDX, IDC_ADV_OMC_MODE, m_omcMode);
    DDX_Text(pDX, IDC_ADV_LAN_JITTER, m_lanJitterText);
    DDV_MaxChars(pDX, m_lanJitterText, 4);
}

BOOL CAdvancedDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Entry 0 is the OMC mode and entry 1 the SIP mode, the same places the click handlers write
    // to. The array needs at least two bytes.
    m_omcMode = m_connectionModes[0];
    m_sipMode = m_connectionModes[1];
    FormatRangedNumber(*m_lanJitter, m_lanJitterText, kJitterMin, kJitterMax, 3, 10);
    ApplyConfigDlgControlPermission(this, IDC_ADV_MODIFY_SYSTEM_PARAMS, RIGHT_MODIFY_SYSTEM_PARAMS);
    UpdateData(FALSE);
    GotoDlgCtrl(&m_lanJitterEdit);
    // FALSE tells the dialog manager that the focus has already been set; TRUE would move it away
    // from the jitter field.
    return FALSE;
}

void CAdvancedDlg::OnOmcMode()
{
    UpdateData(TRUE);
    m_connectionModes[0] = static_cast<BYTE>(m_omcMode);
}

void CAdvancedDlg::OnSipMode()
{
    UpdateData(TRUE);
    m_connectionModes[1] = static_cast<BYTE>(m_sipMode);
}

// Passes the text through the rounding helper with a step of 10 and shows the result. The limits
// are left to OnOK.
void CAdvancedDlg::OnLanJitterKillFocus()
{
    UpdateData(TRUE);
    m_lanJitterText = RoundTextDownToStep(m_lanJitterText, 10);
    UpdateData(FALSE);
}

void CAdvancedDlg::OnModifySystemParams()
{
    m_owner->EditSystemParameters(FALSE);
}

// The LAN jitter reaches the record only when the value is accepted.
void CAdvancedDlg::OnOK()
{
    UpdateData(TRUE);
    // Cleared on each attempt, so an error from an earlier OK does not outlast a corrected value.
    m_owner->m_lanJitterError = false;
    if (m_omcMode == 0 && m_sipMode == 0) {
        AfxMessageBox("Please select at least one connection mode", MB_OK);
        return;
    }
    long value = std::strtol(m_lanJitterText.c_str(), nullptr, 10);
    // strtol gives 0 for an empty text, so emptiness is tested separately from the inclusive
    // limits.
    if (!m_lanJitterText.empty() && value >= kJitterMin && value <= kJitterMax) {
        *m_lanJitter = static_cast<WORD>(value);
        EndDialog(IDOK);
        return;
    }
    // The owner's flag is raised before its message box is shown. The dialog then stays open with
    // the caller's jitter value unchanged and the focus back in the field.
    m_owner->m_lanJitterError = true;
    m_owner->ShowLanJitterBox(this);
    GotoDlgCtrl(&m_lanJitterEdit);
}
