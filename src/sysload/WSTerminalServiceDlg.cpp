/*
 * Asks the OMC to open or close the terminal service tunnel for the selected units, as a variant
 * of the system load dialog. One request body is sent in portions: SendTunnelRequest starts it,
 * SL_PORTION_TIMER drives the rest, and the replies come back through OnSystemRoutingMsg, which
 * sorts OMC acknowledgements from unit answers. Either kind of reply can be the one that completes
 * the operation and reports the final result. A file-level pointer, set by the constructor and
 * cleared by the destructor, lets the free functions at the end find the dialog.
 */
#include "sysload/WSTerminalServiceDlg.h"

#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "sysload/SystemLoadLayout.h"

namespace {

// Null while no dialog exists. The opener reuses the dialog it points to instead of creating a
// second one.
CWSTerminalServiceDlg* g_terminalServiceDlg = nullptr;

// The same layout drives sending (through m_portions) and the reading of both kinds of reply, so a
// changed offset affects both directions.
const UnitRequestLayout kTunnelLayout{
    SYSTEM_ROUTING_COUNT_OFFSET,
    3,
    SYSTEM_ROUTING_MSG,
    SendGUSystemRoutingMsg,
    "Terminal Service Tunnel activation - sending activation message portion. Already sent to %d GUs out of %d GUs.",
    "Terminal Service Tunnel activation process completed. Total proceeded %d GUs out of %d GUs.",
};

constexpr const char* kTunnelDone = "received the command";

}  // namespace

BEGIN_MESSAGE_MAP(CWSTerminalServiceDlg, CSystemLoadDlg)
ON_WINDOW_MESSAGE(WM_TERMINAL_SERVICE_REPLY, OnSystemRoutingMsg)
ON_WM_TIMER()
END_MESSAGE_MAP()

CWSTerminalServiceDlg::CWSTerminalServiceDlg() : m_portions(kTunnelLayout)
{
    m_strOperationCode = "SR";
    Control().m_bWorkstationsOnly = true;
    Control().m_bViaOMC = true;
    g_terminalServiceDlg = this;
}

CWSTerminalServiceDlg::~CWSTerminalServiceDlg()
{
    // The check keeps the pointer intact if a dialog constructed later has already taken it over.
    if (g_terminalServiceDlg == this)
        g_terminalServiceDlg = nullptr;
}

BOOL CWSTerminalServiceDlg::OnInitDialog()
{
    // The base class runs first; the rest rearranges and relabels the controls it shares with this
    // dialog.
    CSystemLoadDlg::OnInitDialog();
    RegisterWindowWhileOpen([](HWND window) { SetOmcDialogWindow(OmcDialog::WSTerminalService, window); });
    SetWindowText("Dispatcher PC Terminal Service Tunnel");
    HideAndDisable(*this, {IDC_SL_VERSION_LIST});
    ShowAndEnable(*this, {IDC_SL_DOWNLOAD});
    // The labels must match the overrides: OnDownload sends the open request, OnActivate the close
    // request.
    GetDlgItem(IDC_SL_DOWNLOAD)->SetWindowText("Open Tunnel");
    GetDlgItem(IDC_SL_ACTIVATE)->SetWindowText("Close Tunnel");
    PlaceUnitListAtVersionList(*this);
    FitFilterToGroupBox(*this);
    return TRUE;
}

void CWSTerminalServiceDlg::SetState(int state, const char* text)
{
    CSystemLoadDlg::SetState(state, text);
    // Runs after the base class, so Remove and Install end up disabled whatever the state did to
    // them.
    if (g_terminalServiceDlg == this) {
        GetDlgItem(IDC_SL_REMOVE)->EnableWindow(FALSE);
        GetDlgItem(IDC_SL_INSTALL)->EnableWindow(FALSE);
    }
}

BOOL CWSTerminalServiceDlg::SendTunnelRequest(BOOL open)
{
    std::vector<BYTE> request(static_cast<std::size_t>(m_portions.Capacity()), 0);
    // Opening writes 1 at offset 15, closing writes 0; the rest of the buffer starts zeroed.
    request[SYSTEM_ROUTING_OPEN_OFFSET] = open ? 1 : 0;
    request[13] = 0;
    return StartUnitRequest(*this, m_portions, request);
}

void CWSTerminalServiceDlg::OnTimer(UINT_PTR id)
{
    if (id == SL_PORTION_TIMER) {
        OnPortionTimer(*this, m_portions);
        return;
    }
    // Timers other than the portion timer belong to the base class and must be passed on.
    CSystemLoadDlg::OnTimer(id);
}

LRESULT CWSTerminalServiceDlg::OnSystemRoutingMsg(const OmcDialogReply& reply)
{
    const sReceivedMsg* received = ReceivedReply(reply);
    // Returns 0 when the reply yields no message, and 1 otherwise, even for an id neither branch
    // handles.
    if (received == nullptr)
        return 0;
    const auto* message = reinterpret_cast<const BYTE*>(received->data);
    if (reply.id == SYSTEM_ROUTING_MSG)
        HandleSystemRoutingActivateMsg(message, received->length);
    else if (reply.id == SYSTEM_ROUTING_MSG_OMC_ACK)
        HandleSystemRoutingOmcAck(message, received->length);
    return 1;
}

void CWSTerminalServiceDlg::HandleSystemRoutingOmcAck(const BYTE* message, int length)
{
    if (HandleUnitsOmcAck(*this, message, length, kTunnelLayout, "HandleSystemRoutingOmcAck") == OmcAckOutcome::AllDone)
        ReportFinalResult(kTunnelDone, -1);
}

void CWSTerminalServiceDlg::HandleSystemRoutingActivateMsg(const BYTE* message, int length)
{
    if (HandleUnitAnswer(*this, message, length, kTunnelLayout.EntriesOffset(), "HandleSystemRoutingActivateMsg",
                         "to open/close tunnel ") == UnitAnswerOutcome::AllDone)
        ReportFinalResult(kTunnelDone, -1);
}

BOOL OpenWSTerminalServiceDlg(CRoutingTblIterator* db, BOOL scriptMode, BOOL open,
                              const sSystemLoadScriptCmd* scriptCommand, ResourceDBIter resource, BOOL preselect)
{
    CWSTerminalServiceDlg* dialog = g_terminalServiceDlg != nullptr ? g_terminalServiceDlg : new CWSTerminalServiceDlg;
    // The flag is passed inverted: `open` TRUE arrives as FALSE, and closing arrives as TRUE.
    return OpenSystemLoadWindow(*dialog, db, scriptMode, open ? FALSE : TRUE, scriptCommand, resource, preselect);
}

CWSTerminalServiceDlg* GetWSTerminalServiceDlgInstance()
{
    return g_terminalServiceDlg;
}

void CloseWSTerminalServiceDlg()
{
    // Does nothing without a dialog. The pointer is not cleared here; the destructor does that.
    if (g_terminalServiceDlg != nullptr)
        g_terminalServiceDlg->CloseDialog();
}
