/*
 * Registers the page's dialog template and carries three time-outs between the settings entries,
 * the edit boxes and a settings record. Opening the page or pressing Default loads the members,
 * dividing milliseconds by 1000, and ExchangeIntoWindow then shows them. Validate judges those
 * same members against the entries' ranges, and FillRecord hands them on.
 */
#include "config/InifileTimeouts.h"

#include "comm/DeviceTCPClient.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"
#include "platform/RuntimeClass.h"

namespace {

constexpr const char* kTimeoutsSection = "Timeouts";

DialogTemplate TimeoutsTemplate()
{
    // ES_NUMBER limits typing to digits; the permitted range is a matter for Validate.
    constexpr DWORD kNumberStyle = ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP;
    DialogTemplate page{IDD_INIFILE_TIMEOUTS, "Timeouts", 250, 150, WS_CHILD | WS_CAPTION | DS_CONTROL, {}};
    page.items = {
        dlg::LText("GU General Load Activate Timeout", IDC_STATIC, 10, 14, 140, 8),
        dlg::EditText(IDC_INIFILE_LOAD_ACTIVATE, 155, 12, 50, 13, kNumberStyle),
        dlg::LText("sec", IDC_STATIC, 210, 14, 20, 8),
        dlg::LText("GU SW Load Timeout", IDC_STATIC, 10, 34, 140, 8),
        dlg::EditText(IDC_INIFILE_SW_LOAD, 155, 32, 50, 13, kNumberStyle),
        dlg::LText("sec", IDC_STATIC, 210, 34, 20, 8),
        dlg::LText("GU Reply Timeout Over TCP/IP", IDC_STATIC, 10, 54, 140, 8),
        dlg::EditText(IDC_INIFILE_GU_REPLY, 155, 52, 50, 13, kNumberStyle),
        dlg::LText("sec", IDC_STATIC, 210, 54, 20, 8),
        dlg::PushButton("Default", IDC_INIFILE_DEFAULT, 193, 126, 50, 14),
    };
    return page;
}

// Registered while static objects are initialised, so the template is known before main starts to
// create windows.
const DialogTemplateRegistration timeoutsTemplate{TimeoutsTemplate()};

}  // namespace

IMPLEMENT_DYNCREATE(CInifileTimeouts, CInifilePage)

BEGIN_MESSAGE_MAP(CInifileTimeouts, CInifilePage)
ON_EN_CHANGE(IDC_INIFILE_LOAD_ACTIVATE, OnValueChanged)
ON_EN_CHANGE(IDC_INIFILE_SW_LOAD, OnValueChanged)
ON_EN_CHANGE(IDC_INIFILE_GU_REPLY, OnValueChanged)
ON_BN_CLICKED(IDC_INIFILE_DEFAULT, OnDefault)
END_MESSAGE_MAP()

CInifileTimeouts::CInifileTimeouts() : CInifilePage(IDD_INIFILE_TIMEOUTS) {}

// The direction held in pDX decides whether the three members are written to the edit boxes or
// read from them.
void CInifileTimeouts::DoDataExchange(CDataExchange* pDX)
{
    CInifilePage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_INIFILE_LOAD_ACTIVATE, m_loadActivateSec);
    DDX_Text(pDX, IDC_INIFILE_SW_LOAD, m_swLoadSec);
    DDX_Text(pDX, IDC_INIFILE_GU_REPLY, m_guReplySec);
}

BOOL CInifileTimeouts::OnInitDialog()
{
    CInifilePage::OnInitDialog();
    // Integer division drops any part of a second: 2500 ms is shown as 2.
    m_loadActivateSec = IniEntry(IniVar::GU_GENERAL_LOAD_ACTIVATE_TIMEOUT).value.intValue / 1000;
    m_swLoadSec = IniEntry(IniVar::GU_SW_LOAD_TIMEOUT).value.intValue / 1000;
    // The reply time-out in force, which the changeable settings may have changed since the table was read.
    m_guReplySec = *GetGUTcpReceiveTimeout() / 1000;
    ExchangeIntoWindow();
    return TRUE;
}

BOOL CInifileTimeouts::CheckField(int controlId, int value, IniVar entry, const char* valueText)
{
    // The limits are taken from the entry on each call, so a range changed in the table needs no
    // change here.
    const IniVariable var = IniEntry(entry);
    return CheckRangeBox(controlId, value, var.minimum.intValue, var.maximum.intValue, kTimeoutsSection, valueText);
}

BOOL CInifileTimeouts::Validate()
{
    // The && chain stops at the first refused value, so the fields after it are not checked in
    // that pass.
    return CheckField(IDC_INIFILE_LOAD_ACTIVATE, m_loadActivateSec, IniVar::GU_GENERAL_LOAD_ACTIVATE_TIMEOUT,
                      "GU General Load Activate Timeout") &&
           CheckField(IDC_INIFILE_GU_REPLY, m_guReplySec, IniVar::GU_TCP_RECEIVE_TIMEOUT, "GU TCP Receive Timeout") &&
           CheckField(IDC_INIFILE_SW_LOAD, m_swLoadSec, IniVar::GU_SW_LOAD_TIMEOUT, "GU SW Load Timeout");
}

void CInifileTimeouts::OnDefault()
{
    m_loadActivateSec = IniEntry(IniVar::GU_GENERAL_LOAD_ACTIVATE_TIMEOUT).defaultValue.intValue / 1000;
    m_swLoadSec = IniEntry(IniVar::GU_SW_LOAD_TIMEOUT).defaultValue.intValue / 1000;
    m_guReplySec = IniEntry(IniVar::GU_TCP_RECEIVE_TIMEOUT).defaultValue.intValue / 1000;
    // The defaults go into the members and the window only; the settings entries themselves are
    // not written here, so the page has to be marked as changed.
    m_modified = TRUE;
    ExchangeIntoWindow();
}

void CInifileTimeouts::FillRecord(ChangeableSettings& record) const
{
    // The record's fields are in seconds like the members, so nothing is multiplied back to
    // milliseconds.
    record.guLoadActivateTimeoutSec = m_loadActivateSec;
    record.guTcpReceiveTimeoutSec = m_guReplySec;
    record.guSwLoadTimeoutSec = m_swLoadSec;
}
