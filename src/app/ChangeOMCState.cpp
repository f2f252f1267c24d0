/*
 * Runs the dialog that shows whether the main and the optional secondary OMC server are active or
 * standby, and that switches them. Opening it requests the system parameters; their reply fills
 * the rows and asks the current OMC for its mode, and that reply in turn starts the query to the
 * other server. Requests to the current OMC go over the existing link, those to another address
 * through the dialog's temporary client. Wait threads turn a missing reply into a message to the
 * window, so rows and buttons change in the reply and time-out handlers. The pending address and
 * site index are shared outside the dialog object and tie a change reply to the button pressed.
 */
#include "app/ChangeOMCState.h"

#include "app/Permissions.h"
#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "baselib/tcp_framing.h"
#include "comm/DeviceTCPClient.h"
#include "comm/OmcClient.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/ReplyEvents.h"
#include "comm/UnitMessages.h"
#include "database/ByteOrder.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/Messages.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>

// Created with FALSE, in Win32 terms auto-reset: one wait consumes the signal, so StartWait has to
// remember which events have arrived.
const HANDLE g_hModeDlgSystemParamsEvent = CreateEvent(FALSE, FALSE);

namespace {

// Both buttons start disabled, because their captions mean nothing until the system parameters
// have given each site's mode.
const DialogTemplateRegistration changeOMCStateTemplate{{
    IDD_CHANGE_OMC_STATE,
    "Change OMC Mode",
    330,
    130,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::Control(WC_STATIC, IDC_OMC_STATE_BITMAP, "", 7, 7, 32, 32, SS_BITMAP),
        dlg::Control(WC_LISTVIEW, IDC_OMC_STATE_LIST, "", 45, 7, 278, 60, LVS_REPORT | WS_BORDER | WS_TABSTOP),
        DialogItem{WC_BUTTON, IDC_OMC_MAIN_BUTTON, "Set Standby", 45, 75, 70, 14, WS_DISABLED | WS_TABSTOP, true},
        DialogItem{WC_BUTTON, IDC_OMC_SECONDARY_BUTTON, "Set Standby", 120, 75, 70, 14, WS_DISABLED | WS_TABSTOP, true},
        dlg::PushButton("Close", IDCANCEL, 253, 109, 70, 14),
    },
}};

constexpr DWORD kWaitMs = 5000;
constexpr DWORD kCombinedWaitMs = 15000;
// Longer than one kWaitMs wait, since the bar stays up through the parameters request and the mode
// queries that follow it.
constexpr int kProgressMs = 20000;
constexpr std::size_t kRecordOffset = 10;
// Site offsets count from the record, not from the reply, and the three offsets below count from
// the site. The main site's address is thus at byte 10 + 58 + 103 = 171 of the reply and the
// secondary's at 10 + 169 + 103 = 282.
constexpr std::size_t kMainSiteOffset = 58;
constexpr std::size_t kSecondarySiteOffset = 169;
constexpr std::size_t kSiteNameOffset = 74;
constexpr std::size_t kSiteModeOffset = 98;
constexpr std::size_t kSiteAddressOffset = 103;
constexpr const char* kOffline = "Offline";

// Set when a button is pressed and not cleared afterwards, so it names the last site asked to
// change; 0 before the first press does not mean that a change is pending.
std::atomic<int> g_pendingSiteIndex{0};

const int kButtons[2] = {IDC_OMC_MAIN_BUTTON, IDC_OMC_SECONDARY_BUTTON};

// Keeps the last known mode readable: "Active" becomes "Active (Offline)". UpdateButtons compares
// this exact text and OnModeButton searches for the word, so the format must change together with
// them.
std::string OfflineText(const std::string& mode)
{
    return Format("%s (%s)", mode.c_str(), kOffline);
}

}  // namespace

int GetPendingOMCModeSiteIndex()
{
    return g_pendingSiteIndex.load();
}

// The caller's buffer must hold OMC_MODE_MESSAGE_SIZE bytes. Clearing it first leaves bytes 14 to
// 19, the other site's mode and the result among them, zero in a request. The address is stored as
// it is, in network order.
void BuildOMCModeMsg(BYTE* message, BYTE id, DWORD ipNet, BYTE site, BYTE mode)
{
    std::memset(message, 0, OMC_MODE_MESSAGE_SIZE);
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), OMC_MODE_GRP, id);
    StoreRaw32(message + 8, ipNet);
    message[12] = site;
    message[13] = mode;
}

// Asks one server for its mode; the site and mode bytes stay zero. Returns -1 only when the
// temporary request can't be started, which includes a null dialog for an address other than the
// current OMC's.
int SendGetKTRNOMCServerModeMsg(DWORD ipNet, CChangeOMCState* dialog)
{
    BYTE message[OMC_MODE_MESSAGE_SIZE];
    std::memset(message, 0, sizeof message);
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), OMC_MODE_GRP, GET_KTRN_OMC_SERVER_MODE);
    std::string ipText = UnitIpText(ipNet);
    if (ipNet == GetCurrentOMCIp()) {
        // A failed send is only logged here; the wait started next runs out and its time-out tells
        // the user.
        if (SendMsgToOMC(message, static_cast<int>(sizeof message)) != 0)
            log_error("SendGetKTRNOMCServerModeMsg: can't send message to OMC");
        if (dialog != nullptr)
            dialog->StartWait(OMC_MODE_WAIT_MODE, ipNet, {g_hOMCModeReplyEvent}, kWaitMs,
                              "GetKTRNOMCServerModeMsg wasn't received [%s].");
        return 0;
    }
    if (dialog == nullptr || !dialog->TempClient().CreateTempOMCTCPClientTask(
                                 ipText.c_str(), message, static_cast<int>(sizeof message), GET_KTRN_OMC_SERVER_MODE))
        return -1;
    return 0;
}

// Sends a change request or the accompanying message to the other server, and returns 0 once it is
// handed over, not once it is answered. Only the current OMC can be reached without a dialog,
// because the temporary client belongs to the dialog.
int SendChangeKTRNOMCServerModeMsg(BYTE id, DWORD ipNet, BYTE site, BYTE mode, CChangeOMCState* dialog)
{
    BYTE message[OMC_MODE_MESSAGE_SIZE];
    BuildOMCModeMsg(message, id, ipNet, site, mode);
    std::string ipText = UnitIpText(ipNet);
    if (ipNet == GetCurrentOMCIp()) {
        if (SendMsgToOMC(message, static_cast<int>(sizeof message)) != 0) {
            log_error("SendChangeKTRNOMCServerModeMsg: couldn't send message to OMC");
            // A change that was never sent must not stay pending, or OnModeButton would refuse
            // further presses. When the other message type fails here, the change sent to the
            // other server is still running and keeps its pending address.
            if (id == CHANGE_KTRN_OMC_MODE)
                SetPendingOMCModeChangeIp(0);
            return -1;
        }
        return 0;
    }
    if (dialog == nullptr || !dialog->TempClient().CreateTempOMCTCPClientTask(ipText.c_str(), message,
                                                                              static_cast<int>(sizeof message), id)) {
        SetPendingOMCModeChangeIp(0);
        return -1;
    }
    // No second press while the temporary request runs; UpdateButtons decides the state again
    // after a reply or a time-out.
    dialog->GetDlgItem(IDC_OMC_MAIN_BUTTON)->EnableWindow(FALSE);
    dialog->GetDlgItem(IDC_OMC_SECONDARY_BUTTON)->EnableWindow(FALSE);
    log_message(2, "SendChangeKTRNOMCServerModeMsg: message sended to OMC ip %s msg len %d", ipText.c_str(),
                static_cast<int>(sizeof message));
    return 0;
}

BEGIN_MESSAGE_MAP(CChangeOMCState, CDialog)
ON_BN_CLICKED(IDC_OMC_MAIN_BUTTON, OnMainButton)
ON_BN_CLICKED(IDC_OMC_SECONDARY_BUTTON, OnSecondaryButton)
ON_WINDOW_MESSAGE(WM_TEMP_OMC_NO_REPLY, OnWaitTimeout)
END_MESSAGE_MAP()

CChangeOMCState::CChangeOMCState(CWnd* parent)
    : CDialog(IDD_CHANGE_OMC_STATE, parent), m_progress(this), m_tempClient(std::make_unique<CDeviceTCPClient>()),
      m_stopWaits(CreateEvent(TRUE, FALSE))
{
}

// The order matters: the wait threads are joined first, and the stop event is closed last because
// they wait on it.
CChangeOMCState::~CChangeOMCState()
{
    StopWaits();
    // A temporary request still running is stopped and joined here, before anything it reports to goes.
    m_tempClient.reset();
    if (m_progress.GetSafeHwnd() != NULL_HWND)
        m_progress.DestroyWindow();
    CloseHandle(m_stopWaits);
}

// The stop event is created with TRUE, in Win32 terms manual reset, so one SetEvent releases all
// wait threads at once. It stays set, so a wait started after this call would end immediately.
// Threads that ended earlier keep their handles in m_waits until they are closed here.
void CChangeOMCState::StopWaits()
{
    SetEvent(m_stopWaits);
    for (HANDLE& wait : m_waits) {
        WaitForSingleObject(wait, INFINITE);
        CloseHandle(wait);
    }
    m_waits.clear();
}

// Starts a thread that ends quietly when all the events have arrived or the dialog stops its
// waits, and otherwise posts the time-out with its address and kind. timeoutLog is a format that
// may hold one %s, for the address; null means no log entry.
void CChangeOMCState::StartWait(int kind, DWORD ipNet, std::vector<HANDLE> events, DWORD milliseconds,
                                const char* timeoutLog)
{
    // A signal left over from an earlier request would otherwise end this wait at once. Hence a
    // caller that must not lose a reply starts the wait before it sends.
    for (const HANDLE& event : events)
        ResetEvent(event);
    HWND hwnd = GetSafeHwnd();
    HANDLE stop = m_stopWaits;
    std::string ipText = UnitIpText(ipNet);
    std::string log = timeoutLog != nullptr ? timeoutLog : "";
    // Everything is captured by value, so the thread never touches the dialog object, only the
    // window handle and the events.
    HANDLE thread = CreateThread([events, stop, milliseconds, hwnd, ipNet, kind, ipText, log]() -> DWORD {
        std::vector<bool> arrived(events.size(), false);
        std::size_t missing = events.size();
        DWORD start = GetTickCount();
        while (missing > 0) {
            // The limit covers all the events together: with 15000 ms and a first event after 4000
            // ms, 11000 ms remain for the second. The unsigned subtraction stays right when the
            // tick count wraps.
            DWORD spent = GetTickCount() - start;
            if (spent >= milliseconds)
                break;
            // Only events still missing are waited for, so one that is signalled twice isn't
            // counted twice. indexes maps a handle's position back to its event: with the first of
            // two events arrived, handles holds the second event and stop, and indexes holds 1.
            std::vector<HANDLE> handles;
            std::vector<std::size_t> indexes;
            for (std::size_t i = 0; i < events.size(); ++i)
                if (!arrived[i]) {
                    handles.push_back(events[i]);
                    indexes.push_back(i);
                }
            handles.push_back(stop);
            DWORD result =
                WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, milliseconds - spent);
            if (result == WAIT_TIMEOUT)
                break;
            std::size_t which = result - WAIT_OBJECT_0;
            // The stop event sits behind the missing events, so its position equals
            // indexes.size(). Any larger result also ends the thread without a post.
            if (which >= indexes.size())
                return 0;  // the dialog goes
            arrived[indexes[which]] = true;
            --missing;
        }
        if (missing == 0)
            return 0;
        if (!log.empty())
            log_error(log.c_str(), ipText.c_str());
        WM_TEMP_OMC_NO_REPLY.Post(hwnd, {ipNet, kind});
        return 0;
    });
    // Without a thread nobody would report the time-out, so it is posted at once and the caller's
    // handling stays the same.
    if (thread)
        m_waits.push_back(thread);
    else
        WM_TEMP_OMC_NO_REPLY.Post(GetSafeHwnd(), {ipNet, kind});
}

void CChangeOMCState::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_OMC_STATE_LIST, m_list);
}

BOOL CChangeOMCState::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The pending address outlives a dialog; one left from an earlier dialog would make
    // OnModeButton refuse each press.
    SetPendingOMCModeChangeIp(0);
    GetDlgItem(IDC_OMC_MAIN_BUTTON)->EnableWindow(FALSE);
    GetDlgItem(IDC_OMC_SECONDARY_BUTTON)->EnableWindow(FALSE);
    if (m_progress.Create(IDD_PROGRESS_BAR, this)) {
        m_progress.CenterWindow();
        m_progress.ShowWindow(SW_SHOW);
        m_progress.Start(kProgressMs);
    }
    SendGetSystemParametersMsg(2);
    // The address plays no part in this wait: its log text has no %s, and the time-out case for
    // the system parameters doesn't read it.
    StartWait(OMC_MODE_WAIT_SYSTEM_PARAMS, inet_addr("1"), {g_hModeDlgSystemParamsEvent}, kWaitMs,
              "GetSystemParametersMsgToOMC wasn't received");
    for (int id : kButtons)
        if (!IsDlgControlPermitted(id, OMC_MODE_CHANGE_RIGHT))
            ApplyDlgControlPermission(this, id, OMC_MODE_CHANGE_RIGHT);
    SetupColumns();
    return TRUE;
}

void CChangeOMCState::SetupColumns()
{
    const char* titles[] = {"OMC Name", "OMC Type", "OMC IP", "OMC Current Status"};
    for (int column = 0; column < 4; ++column)
        m_list.InsertColumn(column, titles[column], LVCFMT_LEFT, 100);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
}

void CChangeOMCState::OnCancel()
{
    CDialog::OnCancel();
}

// May be called repeatedly and after a failed Create, because it acts only while the bar has a
// window.
void CChangeOMCState::CloseProgress()
{
    if (m_progress.GetSafeHwnd() != NULL_HWND)
        m_progress.StopAndClose();
}

// UpdateButtons compares the status with these texts, so a changed word must be changed there too.
const char* CChangeOMCState::ModeText(BYTE mode)
{
    return mode == 0 ? "Standby" : (mode == 1 ? "Active" : "Unknown");
}

// Address 0 matches no row, since rows not yet filled hold 0. Returns -1 for an unknown address.
int CChangeOMCState::RowOfAddress(DWORD ipNet) const
{
    if (ipNet != 0 && ipNet == m_rows[0].ipNet)
        return 0;
    if (ipNet != 0 && m_hasSecondary && ipNet == m_rows[1].ipNet)
        return 1;
    return -1;
}

// Adds the row when the list is still too short, so row 0 must be shown before row 1 the first
// time. The item data, index + 1, equals the site number used in the messages.
void CChangeOMCState::ShowRow(int index)
{
    const SiteRow& row = m_rows[index];
    if (m_list.GetItemCount() <= index) {
        int at = m_list.InsertItem(index, row.name.c_str());
        m_list.SetItemData(at, static_cast<DWORD_PTR>(index + 1));
    }
    m_list.SetItemText(index, 0, row.name);
    m_list.SetItemText(index, 1, index == 0 ? "Primary" : "Secondary");
    m_list.SetItemText(index, 2, row.ipText);
    m_list.SetItemText(index, 3, row.status);
}

void CChangeOMCState::OnSystemParamsForModeDlg(const BYTE* reply, std::size_t length)
{
    // Ends the wait that OnInitDialog started.
    SetEvent(g_hModeDlgSystemParamsEvent);
    if (length < SYSTEM_PARAMS_MSG_SIZE) {
        log_error("OnSystemParamsForModeDlg: reply of %d bytes is shorter than its %d bytes, dropped",
                  static_cast<int>(length), SYSTEM_PARAMS_MSG_SIZE);
        return;
    }
    const BYTE* record = reply + kRecordOffset;
    const BYTE* sites[2] = {record + kMainSiteOffset, record + kSecondarySiteOffset};
    DWORD mainIp = LoadRaw32(sites[0] + kSiteAddressOffset);
    DWORD secondaryIp = LoadRaw32(sites[1] + kSiteAddressOffset);
    DWORD current = GetCurrentOMCIp();
    // A secondary address of 0 is no secondary: it never matches the current OMC.
    bool currentIsSite = current == mainIp || (secondaryIp != 0 && current == secondaryIp);
    // The current OMC must be one of the two sites, or its mode reply would match no row; so the
    // dialog stops here with both buttons disabled.
    if (!currentIsSite || mainIp == 0) {
        CloseProgress();
        std::string text = Format("System Parameters on OMC %s are not updated!\nIn order to change OMC mode please "
                                  "update system parameters first.",
                                  UnitIpText(current).c_str());
        MessageBox(text.c_str(), "Change OMC Mode", MB_ICONHAND);
        GetDlgItem(IDC_OMC_MAIN_BUTTON)->EnableWindow(FALSE);
        GetDlgItem(IDC_OMC_SECONDARY_BUTTON)->EnableWindow(FALSE);
        return;
    }
    m_hasSecondary = secondaryIp != 0 ? TRUE : FALSE;
    for (int index = 0; index < (m_hasSecondary ? 2 : 1); ++index) {
        SiteRow& row = m_rows[index];
        row.ipNet = index == 0 ? mainIp : secondaryIp;
        row.ipText = UnitIpText(row.ipNet);
        // The name takes at most 24 bytes and may fill them without a terminating zero; 74 + 24 =
        // 98 is where the mode byte follows.
        row.name = std::string(reinterpret_cast<const char*>(sites[index] + kSiteNameOffset),
                               strnlen(reinterpret_cast<const char*>(sites[index] + kSiteNameOffset), 24));
        BYTE mode = sites[index][kSiteModeOffset];
        row.status = ModeText(mode);
        ShowRow(index);
        // This only warns: the row shows "Unknown", for which UpdateButtons keeps the button
        // disabled, and the queries go on.
        if (mode > 1) {
            std::string text = Format("System Parameters on OMC %s are not updated!\nIn order to change OMC mode "
                                      "please update system parameters first.",
                                      UnitIpText(current).c_str());
            MessageBox(text.c_str(), "Change OMC Mode", MB_ICONEXCLAMATION);
        }
        // The caption names the action, the opposite of the current mode. It also serves as state:
        // OnModeButton reads the requested mode from it and UpdateButtons compares the two
        // captions.
        SetDlgItemText(kButtons[index], mode == 0 ? "Set Active" : "Set Standby");
    }
    if (!m_hasSecondary)
        GetDlgItem(IDC_OMC_SECONDARY_BUTTON)->EnableWindow(FALSE);
    // Only the current OMC is asked here; its reply starts the query to the other server.
    SendGetKTRNOMCServerModeMsg(current, this);
}

// Byte 13 is the mode of the server that replied and byte 14 that of the other one, so one reply
// refreshes both rows. The plain mode text replaces an earlier "(Offline)" or "(Error)" mark.
void CChangeOMCState::ApplyModeReply(int index, const BYTE* reply)
{
    m_rows[index].status = ModeText(reply[13]);
    SetDlgItemText(kButtons[index], reply[13] == 0 ? "Set Active" : "Set Standby");
    if (m_hasSecondary) {
        int other = 1 - index;
        m_rows[other].status = reply[14] != 0 ? "Active" : "Standby";
        ShowRow(other);
    }
    ShowRow(index);
}

void CChangeOMCState::OnGetKTRNOMCServerModeMsg(const BYTE* reply, std::size_t length)
{
    if (length < OMC_MODE_MESSAGE_SIZE)
        return;
    DWORD ipNet = LoadRaw32(reply + 8);
    int site = reply[12];
    // Site number and address must agree with the system parameters: site 1 with the main address
    // is row 0, site 2 with the secondary address is row 1. Site 2 with the main address gives -1
    // and is refused.
    int index = (site == 1 && ipNet == m_rows[0].ipNet)                     ? 0
                : (site == 2 && m_hasSecondary && ipNet == m_rows[1].ipNet) ? 1
                                                                            : -1;
    if (index < 0 || ipNet == 0) {
        log_error("OnGetKTRNOMCServerModeMsg: in received KTRNOMCSiteModeMsg from OMC ip %s site ip doesn't fit site "
                  "type received in System Parameters Msg, main omc ip: %s, secondary omc ip: %s",
                  UnitIpText(ipNet).c_str(), m_rows[0].ipText.c_str(), m_rows[1].ipText.c_str());
        CloseProgress();
        std::string text = Format("System Parameters on OMC Server with IP %s are not updated!\nIn order to change "
                                  "OMC mode please update system parameters first.",
                                  UnitIpText(ipNet).c_str());
        MessageBox(text.c_str(), "Change KTRN OMC Server Mode", MB_ICONHAND);
        return;
    }
    // A nonzero result means the mode bytes aren't used; the row keeps its last status with the
    // error mark added.
    if (static_cast<signed char>(reply[19]) != 0) {
        m_rows[index].status += " (Error)";
        ShowRow(index);
    } else {
        ApplyModeReply(index, reply);
    }
    // The current OMC has answered, so the other server is next and the progress bar stays up. The
    // bar closes and the buttons are set when that second reply arrives, or right away when there
    // is no secondary.
    if (ipNet == GetCurrentOMCIp() && m_hasSecondary) {
        SendGetKTRNOMCServerModeMsg(m_rows[1 - index].ipNet, this);
        return;
    }
    CloseProgress();
    UpdateButtons();
}

void CChangeOMCState::OnChangeKTRNOMCServerModeMsg(const BYTE* reply, std::size_t length)
{
    if (length < OMC_MODE_MESSAGE_SIZE)
        return;
    DWORD ipNet = LoadRaw32(reply + 8);
    int site = reply[12];
    int pending = GetPendingOMCModeSiteIndex();
    // Besides site and address, the reply must belong to the button pressed last: site 1 needs
    // pending index 0, site 2 needs 1. Other replies are logged and dropped.
    int index = (site == 1 && ipNet == m_rows[0].ipNet && pending == 0)                     ? 0
                : (site == 2 && m_hasSecondary && ipNet == m_rows[1].ipNet && pending == 1) ? 1
                                                                                            : -1;
    if (index < 0) {
        log_error("OnChangeKTRNOMCServerModeMsg: in received KTRNOMCSiteModeMsg from OMC ip %s site ip doesn't fit "
                  "site type received in System Parameters Msg, main omc ip: %s, secondary omc ip: %s",
                  UnitIpText(ipNet).c_str(), m_rows[0].ipText.c_str(), m_rows[1].ipText.c_str());
        return;
    }
    ApplyModeReply(index, reply);
    UpdateButtons();
}

void CChangeOMCState::OnGetKTRNOmcServerModeTimeout(DWORD ipNet, int kind)
{
    switch (kind) {
    case OMC_MODE_WAIT_ACK: {
        // Cleared so that the user can try again.
        SetPendingOMCModeChangeIp(0);
        UpdateButtons();
        std::string text =
            Format("Acknowledgment for changing OMC mode wasn't received from OMC ip %s.", UnitIpText(ipNet).c_str());
        MessageBox(text.c_str(), "Change OMC mode", MB_ICONHAND);
        break;
    }
    case OMC_MODE_WAIT_MODE:
        CloseProgress();
        // Without the current OMC's mode the dialog can't go on, so the user is told. Silence from
        // the other server only marks its row offline, in the case below.
        if (ipNet == GetCurrentOMCIp()) {
            std::string text = Format("Can't get %s OMC server mode - please try later", UnitIpText(ipNet).c_str());
            MessageBox(text.c_str(), "Change OMC Server Mode", MB_ICONHAND);
            break;
        }
        [[fallthrough]];
    case OMC_MODE_WAIT_OTHER: {
        int index = RowOfAddress(ipNet);
        if (index < 0) {
            log_error("OnGetKTRNOmcServerModeTimeout: Unknown Ip %s , main omc ip: %s, secondary omc ip: %s",
                      UnitIpText(ipNet).c_str(), m_rows[0].ipText.c_str(), m_rows[1].ipText.c_str());
            break;
        }
        m_rows[index].status = OfflineText(m_rows[index].status);
        ShowRow(index);
        UpdateButtons();
        break;
    }
    case OMC_MODE_WAIT_COMBINED:
        UpdateButtons();
        break;
    case OMC_MODE_WAIT_SYSTEM_PARAMS:
        CloseProgress();
        MessageBox("Unable to retrieve OMC mode information from server - please try later.", "Change OMC mode",
                   MB_ICONHAND);
        break;
    default:
        break;
    }
}

LRESULT CChangeOMCState::OnWaitTimeout(const OmcWaitTimeout& timeout)
{
    OnGetKTRNOmcServerModeTimeout(timeout.wValue, timeout.lValue);
    return 0;
}

// Works from the captions and status texts, so both must be up to date before the call. It changes
// nothing unless both buttons are permitted, which leaves the state set by the permission check in
// OnInitDialog.
void CChangeOMCState::UpdateButtons()
{
    if (!IsDlgControlPermitted(IDC_OMC_MAIN_BUTTON, OMC_MODE_CHANGE_RIGHT) ||
        !IsDlgControlPermitted(IDC_OMC_SECONDARY_BUTTON, OMC_MODE_CHANGE_RIGHT))
        return;
    std::string texts[2];
    GetDlgItemText(IDC_OMC_MAIN_BUTTON, texts[0]);
    GetDlgItemText(IDC_OMC_SECONDARY_BUTTON, texts[1]);
    for (int index = 0; index < 2; ++index) {
        int other = 1 - index;
        bool enabled = true;
        if (index == 1 && !m_hasSecondary)
            enabled = false;
        // A site can't be made active while the other one still is: the active site has to be set
        // to standby first.
        if (m_hasSecondary && texts[index] == "Set Active" && texts[other] == "Set Standby")
            enabled = false;
        const std::string& status = m_rows[index].status;
        if (status == OfflineText("Active") || status == OfflineText("Standby") || status == "Unknown")
            enabled = false;
        // The exception for taking over from a lost server, which must come last because it
        // overrides the rules above. With main "Active (Offline)" and secondary "Standby", the
        // main button is disabled as offline; the secondary's is disabled by the caption rule and
        // enabled again here.
        if (m_hasSecondary && texts[index] == "Set Active" && m_rows[other].status == OfflineText("Active"))
            enabled = true;
        GetDlgItem(kButtons[index])->EnableWindow(enabled ? TRUE : FALSE);
    }
}

void CChangeOMCState::OnMainButton()
{
    OnModeButton(0);
}

void CChangeOMCState::OnSecondaryButton()
{
    OnModeButton(1);
}

void CChangeOMCState::OnModeButton(int index)
{
    // The temporary client carries one request at a time, and either message below may need it.
    if (m_tempClient->IsTempOMCRequestRunning()) {
        log_message(2, "Waiting for temp OMC connection response!!!!!!!!!!!!!!");
        return;
    }
    if (DWORD pending = GetPendingOMCModeChangeIp(); pending != 0) {
        std::string text =
            Format("Waiting for response from OMC server %s - please try later", UnitIpText(pending).c_str());
        MessageBox(text.c_str(), "Change OMC Server Mode", MB_ICONEXCLAMATION);
        return;
    }
    const SiteRow& row = m_rows[index];
    // Address and index are set before anything is sent, because the change reply is checked
    // against the index.
    SetPendingOMCModeChangeIp(row.ipNet);
    g_pendingSiteIndex = index;
    // With two servers the wait needs both the acknowledgment and the other server's reply. It
    // starts before the sends, since StartWait resets the events and would wipe out a quick
    // answer.
    if (m_hasSecondary)
        StartWait(OMC_MODE_WAIT_COMBINED, row.ipNet, {g_hOMCModeChangeAckEvent, g_hOMCOtherServerReplyEvent},
                  kCombinedWaitMs,
                  "Can't change OMC server mode - no response neither from main nor from secondary OMC");
    else
        StartWait(OMC_MODE_WAIT_ACK, row.ipNet, {g_hOMCModeChangeAckEvent}, kWaitMs, nullptr);
    std::string text;
    GetDlgItemText(kButtons[index], text);
    BYTE mode = text == "Set Active" ? 1 : 0;
    // Site numbers start at 1: index 0 is sent as site 1, index 1 as site 2.
    SendChangeKTRNOMCServerModeMsg(CHANGE_KTRN_OMC_MODE, row.ipNet, static_cast<BYTE>(index + 1), mode, this);
    if (!m_hasSecondary)
        return;
    int other = 1 - index;
    if (m_rows[other].status.find(kOffline) != std::string::npos) {
        // An offline server won't answer, so its event is set by hand and the combined wait
        // depends on the acknowledgment alone. This works only after StartWait, which resets the
        // event.
        SetEvent(g_hOMCOtherServerReplyEvent);
        return;
    }
    SendChangeKTRNOMCServerModeMsg(ANOTHER_OMC_SERVER_MODE_INFO, m_rows[other].ipNet, static_cast<BYTE>(other + 1),
                                   mode, this);
}
