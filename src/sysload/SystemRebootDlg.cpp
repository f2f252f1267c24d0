/*
 * Resets the checked units by two routes. OnActivate sends the reset through the OMC in portions,
 * and acknowledgements, unit answers or timeouts bring that run to its end. If not every selected
 * unit succeeded, the direct reset is offered, and ResetFailedGUs then sends a datagram to each
 * checked unit without the OMC. OfferDirectReset switches the controls between the two routes.
 */
#include "sysload/SystemRebootDlg.h"

#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "comm/UdpMessanger.h"
#include "database/RoutingTblIterator.h"
#include "platform/Prompts.h"
#include "sysload/SystemLoadLayout.h"

#include <arpa/inet.h>

#include <cstring>

namespace {

// Null while no dialog object exists.
CSystemRebootDlg* g_systemRebootDlg = nullptr;

// One layout serves the request, the OMC's acknowledgement and the place of the entries in a
// unit's answer.
const UnitRequestLayout kRebootLayout{
    SYSTEM_REBOOT_COUNT_OFFSET,
    3,
    SYSTEM_REBOOT,
    SendGUSystemRebootMsg,
    "System Reboot - sending Reboot message portion. Already sent to %d GUs out of %d GUs.",
    "System Reboot process completed. Total proceeded %d GUs out of %d GUs.",
};

constexpr const char* kResetDone = "activated Reset GUs command";

}  // namespace

BEGIN_MESSAGE_MAP(CSystemRebootDlg, CSystemLoadDlg)
ON_WINDOW_MESSAGE(WM_SYSTEM_REBOOT_REPLY, OnSystemCallsMsg)
ON_WM_TIMER()
END_MESSAGE_MAP()

CSystemRebootDlg::CSystemRebootDlg() : m_portions(kRebootLayout)
{
    m_strOperationCode = "SR";
    Control().m_bWorkstationsOnly = false;
    Control().m_bViaOMC = true;
    g_systemRebootDlg = this;
}

CSystemRebootDlg::~CSystemRebootDlg()
{
    if (g_systemRebootDlg == this)
        g_systemRebootDlg = nullptr;
}

BOOL CSystemRebootDlg::OnInitDialog()
{
    CSystemLoadDlg::OnInitDialog();
    RegisterWindowWhileOpen([](HWND window) { SetOmcDialogWindow(OmcDialog::SystemReboot, window); });
    SetWindowText("Reset GUs");
    // A reset involves no version, so the version list is hidden and the unit list takes its place
    // below.
    HideAndDisable(*this, {IDC_SL_DOWNLOAD, IDC_SL_VERSION_LIST});
    Control().m_fields.downloadShown = false;
    GetDlgItem(IDC_SL_RESET_FAILED)->EnableWindow(TRUE);
    GetDlgItem(IDC_SL_ACTIVATE)->SetWindowText("Reset GUs via OMC");
    PlaceUnitListAtVersionList(*this);
    FitFilterToGroupBox(*this);
    ShowControl();
    return TRUE;
}

// Remove and Install are disabled after the base call, whatever it did to them.
void CSystemRebootDlg::SetState(int state, const char* text)
{
    CSystemLoadDlg::SetState(state, text);
    if (g_systemRebootDlg == this) {
        GetDlgItem(IDC_SL_REMOVE)->EnableWindow(FALSE);
        GetDlgItem(IDC_SL_INSTALL)->EnableWindow(FALSE);
    }
}

// While the offer stands, the filter and "select all" are locked, so the units left over from the
// OMC run cannot be changed through them. FALSE reverses all four fields.
void CSystemRebootDlg::OfferDirectReset(BOOL offer)
{
    SystemLoadFields& fields = Control().m_fields;
    fields.resetFailedShown = offer != FALSE;
    fields.resetFailedEnabled = offer != FALSE;
    fields.filterEnabled = offer == FALSE;
    fields.selectAllEnabled = offer == FALSE;
    ShowControl();
}

BOOL CSystemRebootDlg::OnActivate()
{
    // Stays all zero here, since there is no version or flag to pass on.
    std::vector<BYTE> request(static_cast<std::size_t>(m_portions.Capacity()), 0);
    return StartUnitRequest(*this, m_portions, request);
}

void CSystemRebootDlg::OnTimer(UINT_PTR id)
{
    if (id == SL_PORTION_TIMER) {
        OnPortionTimer(*this, m_portions);
        return;
    }
    // Either timer ends the wait. Units still marked as sent are failed for the OMC's silence, and
    // those the OMC acknowledged for their own; this comes before the report so that it finds no
    // unit still waiting.
    if (id == 9 || id == 10) {
        KillTimer(id);
        OfferDirectReset(TRUE);
        Control().FailGUsInStatus(GU_STATUS_ACTIVATION_SENT, "no reply from OMC");
        Control().FailGUsInStatus(GU_STATUS_ACTIVATION_ACKED_BY_OMC, "no reply from GU");
        ReportFinalResult(kResetDone, -1);
        return;
    }
    CSystemLoadDlg::OnTimer(id);
}

// Returns 1 for any readable reply, including ids it does not handle.
LRESULT CSystemRebootDlg::OnSystemCallsMsg(const OmcDialogReply& reply)
{
    const sReceivedMsg* received = ReceivedReply(reply);
    if (received == nullptr)
        return 0;
    const auto* message = reinterpret_cast<const BYTE*>(received->data);
    if (reply.id == SYSTEM_REBOOT)
        HandleSystemRebootActivateMsg(message, received->length);
    else if (reply.id == SYSTEM_REBOOT_OMC_ACK)
        HandleSystemRebootOmcAck(message, received->length);
    return 1;
}

// With 5 units selected and 4 succeeded the direct reset is offered; with all 5 it is not. The
// report follows in both cases.
void CSystemRebootDlg::FinishWithDirectResetOffer()
{
    if (Control().CountGUsInStatus(GU_STATUS_SUCCEEDED) != Control().m_nSelected)
        OfferDirectReset(TRUE);
    ReportFinalResult(kResetDone, -1);
}

void CSystemRebootDlg::HandleSystemRebootOmcAck(const BYTE* message, int length)
{
    if (HandleUnitsOmcAck(*this, message, length, kRebootLayout, "HandleSystemRebootOmcAck") == OmcAckOutcome::AllDone)
        FinishWithDirectResetOffer();
}

void CSystemRebootDlg::HandleSystemRebootActivateMsg(const BYTE* message, int length)
{
    bool succeeded = false;
    const UnitAnswerOutcome outcome =
        HandleUnitAnswer(*this, message, length, kRebootLayout.EntriesOffset(), "HandleSystemRebootActivateMsg",
                         "to activate Reset GUs command", &succeeded);
    // One success is enough to clear "select all", in the flag and in the check box alike, so the
    // two agree.
    if (succeeded) {
        Control().m_bSelectAll = false;
        CheckDlgButton(IDC_SL_SELECT_ALL, BST_UNCHECKED);
    }
    if (outcome == UnitAnswerOutcome::AllDone)
        FinishWithDirectResetOffer();
}

// Returns TRUE on each path, also when nothing is selected or the operator declines the limit
// prompt; the outcome shows only in the status text and the rows.
BOOL CSystemRebootDlg::ResetFailedGUs()
{
    CSystemLoadControl& control = Control();
    // Excluded units count as already reached: with 3 selected, 7 excluded and 2 datagrams sent,
    // the text says 9 out of 10.
    const int total = control.m_nSelected + control.m_nExcluded;
    int count = control.m_nSelected;
    if (count == 0) {
        SetState(0, "Please Select a Gateway Unit");
        return TRUE;
    }
    if (!ConfirmUnitLimit(count))
        return TRUE;
    Udp_messanger* messanger = GetUdpMessanger();
    int succeeded = 0;
    int done = 0;
    for (SystemLoadRow& row : control.Rows()) {
        // Stops once as many checked rows as were selected have been handled, whether or not their
        // sending worked.
        if (done >= count)
            break;
        if (!row.checked)
            continue;
        ++done;
        control.SetGUStatus(row.guIdNet, GU_STATUS_ACTIVATION_SENT);
        std::string ipText;
        DWORD ipNet = m_pDatabase != nullptr ? m_pDatabase->GetGUIpByGUId(row.guIdNet, ipText) : 0;
        // The lookup can give the address as a number or as text; the text is converted only when
        // the number is 0.
        if (ipNet == 0 && !ipText.empty())
            ipNet = inet_addr(ipText.c_str());
        // Without a messanger or an address nothing is sent, and the row is marked as failed while
        // the loop goes on.
        const bool sent =
            messanger != nullptr && ipNet != 0 && messanger->SendDirectSystemRebootMsg(ipNet, row.guIdNet) == 0;
        if (sent) {
            // The datagram has no answer: what is known is that it went out.
            row.statusText = "Reset message sent to GU.";
            row.statusImage = SL_IMAGE_SUCCESS;
            ++succeeded;
        } else {
            row.statusText = "Failed to send reset message to GU.";
        }
    }
    const int reached = succeeded + control.m_nExcluded;
    char text[200];
    std::snprintf(text, sizeof text, "%d %s %d %s", reached, "out of", total, "Succeded to activate Reset GUs");
    // A single reached unit, excluded ones included, is enough for "Operation Completed".
    control.m_strStatus = std::string(text) + (reached != 0 ? "\nOperation Completed" : "\nOperation Failed");
    OfferDirectReset(FALSE);
    // Cleared only now, because both totals above needed it.
    control.m_nExcluded = 0;
    ShowControl();
    return TRUE;
}

// Clearing withdraws the direct reset and unlocks the filter and "select all".
BOOL CSystemRebootDlg::OnClearStatus()
{
    OfferDirectReset(FALSE);
    return TRUE;
}

// Reuses the existing dialog or creates one; OpenSystemLoadWindow does the rest, script settings
// included.
BOOL OpenSystemRebootDlg(CRoutingTblIterator* db, BOOL scriptMode, BOOL scriptActivates,
                         const sSystemLoadScriptCmd* scriptCommand, ResourceDBIter resource, BOOL preselect)
{
    CSystemRebootDlg* dialog = g_systemRebootDlg != nullptr ? g_systemRebootDlg : new CSystemRebootDlg;
    return OpenSystemLoadWindow(*dialog, db, scriptMode, scriptActivates, scriptCommand, resource, preselect);
}

CSystemRebootDlg* GetSystemRebootDlgInstance()
{
    return g_systemRebootDlg;
}

void CloseSystemRebootDlg()
{
    if (g_systemRebootDlg != nullptr)
        g_systemRebootDlg->CloseDialog();
}
