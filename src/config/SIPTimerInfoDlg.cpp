/*
 * Runs a property page whose nine edits are driven by one table of control ids, labels and
 * defaults. Values go from the record's block to m_copy, then to m_values and the edits; on the
 * way back the exchange fills m_values, and OnOK passes them through m_copy into the block. With
 * no block the page is shown disabled and writes nothing.
 */
#include "config/SIPTimerInfoDlg.h"

#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"
#include "platform/RuntimeClass.h"

#include <cstring>

// Row order must match the block's order, because the row index also picks the entry in m_values
// and m_copy; a moved row would put its value into another timer.
const SipTimerField kSipTimerFields[SIP_TIMERS_NUM] = {
    {IDC_SIP_FIRST_RETRANSMISSION, "First Retransmission Interval:", 500},
    {IDC_SIP_MAX_RETRANSMISSION, "Maximum Retransmission Interval:", 4000},
    {IDC_SIP_RESPONSE_TIMEOUT, "Response Timeout Interval:", 32000},
    {IDC_SIP_RESPONSE_AFTER_PROVISIONAL, "Response Timeout After Provisional Response Interval:", 50000},
    {IDC_SIP_RESPONSE_AFTER_RINGING, "Response Timeout After Ringing Response Interval:", 60000},
    {IDC_SIP_LIVE_COMPLETED_INVITE, "Live After Completed Interval Invite Transaction:", 32000},
    {IDC_SIP_LIVE_COMPLETED_OTHER, "Live After Completed Interval Transaction:", 10000},
    {IDC_SIP_MAX_LIVE, "Maximum Live Interval:", 300000},
    {IDC_SIP_LIVE_AFTER_CONFIRMED, "Live After Confirmed Interval:", 32000},
};

namespace {

DialogTemplate SipTimerTemplate()
{
    DialogTemplate page{IDD_SIP_TIMER_INFO, "SIP Timer Info", 300, 200, WS_CHILD | WS_CAPTION | DS_CONTROL, {}};
    int y = 10;
    // Rows are 18 units apart: the first edit sits at y = 10, the ninth at 154, and y ends at 172,
    // which puts the button at 176 inside the 200-unit page.
    for (const SipTimerField& field : kSipTimerFields) {
        page.items.push_back(dlg::LText(field.label, IDC_STATIC, 10, y + 2, 190, 8));
        page.items.push_back(dlg::EditText(field.controlId, 205, y, 60, 13, ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP));
        page.items.push_back(dlg::LText("ms", IDC_STATIC, 270, y + 2, 15, 8));
        y += 18;
    }
    page.items.push_back(dlg::PushButton("Default...", IDC_SIP_DEFAULTS, 215, y + 4, 50, 14));
    return page;
}

const DialogTemplateRegistration sipTimerTemplate{SipTimerTemplate()};

}  // namespace

IMPLEMENT_DYNCREATE(CSIPTimerInfoDlg, CSystemParamsPropPage)

BEGIN_MESSAGE_MAP(CSIPTimerInfoDlg, CSystemParamsPropPage)
ON_BN_CLICKED(IDC_SIP_DEFAULTS, OnDefaults)
END_MESSAGE_MAP()

CSIPTimerInfoDlg::CSIPTimerInfoDlg(BYTE* timerBlock)
    : CSystemParamsPropPage(IDD_SIP_TIMER_INFO, 0), m_timerBlock(timerBlock)
{
    if (m_timerBlock != nullptr)
        std::memcpy(m_copy, m_timerBlock, sizeof m_copy);
}

void CSIPTimerInfoDlg::UpdateFromRecord(const BYTE* timerBlock)
{
    // Only the copy is replaced; m_timerBlock still points to the block given at construction, and
    // later saves go there.
    if (timerBlock != nullptr)
        std::memcpy(m_copy, timerBlock, sizeof m_copy);
    if (GetSafeHwnd() != NULL_HWND)
        LoadDataToControls();
}

void CSIPTimerInfoDlg::DoDataExchange(CDataExchange* pDX)
{
    CSystemParamsPropPage::DoDataExchange(pDX);
    for (int i = 0; i < SIP_TIMERS_NUM; ++i)
        DDX_Text(pDX, kSipTimerFields[i].controlId, m_values[i]);
}

BOOL CSIPTimerInfoDlg::OnInitDialog()
{
    CSystemParamsPropPage::OnInitDialog();
    if (m_timerBlock != nullptr)
        LoadDataToControls();
    if (m_timerBlock == nullptr || m_bViewOnly) {
        for (const SipTimerField& field : kSipTimerFields) {
            if (CWnd* edit = GetDlgItem(field.controlId))
                edit->EnableWindow(FALSE);
        }
        if (CWnd* defaults = GetDlgItem(IDC_SIP_DEFAULTS))
            defaults->EnableWindow(FALSE);
    }
    return TRUE;
}

void CSIPTimerInfoDlg::LoadDataToControls()
{
    // Replaces whatever the last exchange put into m_values, so typed but unsaved numbers give way
    // to m_copy.
    std::memcpy(m_values, m_copy, sizeof m_values);
    UpdateData(FALSE);
}

BOOL CSIPTimerInfoDlg::Validate()
{
    if (GetSafeHwnd() == NULL_HWND)
        return TRUE;
    if (!UpdateData(TRUE)) {
        // The exchange has shown its own box already.
        m_pendingControlId = 0;
        return FALSE;
    }
    return TRUE;
}

BOOL CSIPTimerInfoDlg::CollectProtectedChanges(std::vector<std::string>&)
{
    return TRUE;
}

BOOL CSIPTimerInfoDlg::RestoreProtectedFields()
{
    return TRUE;
}

void CSIPTimerInfoDlg::OnOK()
{
    if (m_timerBlock != nullptr) {
        // m_values is only as recent as the last UpdateData(TRUE), so the exchange has to run
        // before this.
        std::memcpy(m_copy, m_values, sizeof m_copy);
        std::memcpy(m_timerBlock, m_copy, sizeof m_copy);
    }
    CSystemParamsPropPage::OnOK();
}

void CSIPTimerInfoDlg::SaveControlsToData()
{
    if (m_timerBlock != nullptr)
        std::memcpy(m_timerBlock, m_copy, sizeof m_copy);
}

void CSIPTimerInfoDlg::OnDefaults()
{
    // Works on m_copy because LoadDataToControls refills m_values from it; defaults written to
    // m_values alone would be lost at once.
    for (int i = 0; i < SIP_TIMERS_NUM; ++i)
        m_copy[i] = kSipTimerFields[i].defaultMs;
    if (GetSafeHwnd() != NULL_HWND)
        LoadDataToControls();
}
