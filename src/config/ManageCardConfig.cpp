/*
 * Keeps the TCP links to gateway units going and runs the operator's requests to them. A
 * configuration request is built in m_guRequest with a time stamp, sent with a timer as its wait,
 * and ended by an answer, a failed send or the timeout. A lost link gets a reconnect timer whose
 * id is kept in the unit's database entry, and the tick finds the unit again by that id. Walks
 * over the units hold the database lock, while link starts and sends work from copied addresses
 * after it is released. Statistics replies are matched by number before they reach their dialog.
 */
#include "config/ManageCardConfig.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "baselib/tcp_framing.h"
#include "comm/OmcConnection.h"
#include "comm/OmcMainWindow.h"
#include "comm/ProfileManager.h"
#include "comm/UnitLinkState.h"
#include "comm/UnitMessages.h"
#include "config/ConfigDevice.h"
#include "config/TerritoryView.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/Cursor.h"
#include "platform/Format.h"
#include "platform/GuiWait.h"
#include "platform/Messages.h"
#include "platform/Prompts.h"
#include "platform/ThreadTimers.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr UINT kReconnectIntervalMs = 20000;
std::atomic<UINT> g_reconnectInterval{kReconnectIntervalMs};
std::atomic<CManageCardConfig*> g_manager{nullptr};
std::atomic<DWORD> g_currentGUIpNet{0};

// GUI thread only, like the manager.
IActivityStatWindow* g_activityStatWindow = nullptr;

// Used as the unit tree while none is installed. Commands do nothing, and queries return fixed
// values such as -1 or 0xFFFF, or a null window.
class NoUnitTree : public IUnitTree {
public:
    void ShowConnectAllProgress(const char*, const char*) override {}
    void RebuildRows() override {}
    void HandleGUConnected(DWORD, int) override {}
    HWND Window() override { return NULL_HWND; }
    void RefreshUnit(WORD, const DBConfigUpdate*) override {}
    void RebuildTree(WORD) override {}
    int RemoveSelectedGU() override { return -1; }
    WORD SelectedUnitId() override { return 0xFFFF; }
    int SelectedResource() override { return -1; }
    void ShowRadioCmdButtons(const BYTE*) override {}
    void RadioProgButtonsReply(BYTE*) override {}
    int DynamicButtonsInactive(const BYTE*) override { return 0; }
    int DetectRadioCmdMode(BYTE*, DWORD) override { return 0; }
    int UpdateDisplayRadio(BYTE*, DWORD) override { return 0; }
    int EnableProgramButtonsKeys() override { return 0; }
    void SendShortRoutingData() override {}
    void SetGUConfiguration(const DBConfigUpdate&) override {}
    void ClearView() override {}
};

void LogNoMainWindow(const char* what)
{
    log_message(2, "Main window is not available: %s", what);
}

// Unlike the silent unit tree above, this logs the commands it cannot carry out. A device reply
// also gets -1, and the selected PSAP is a default-constructed value.
class NoConfigMainWindow : public IConfigMainWindow {
public:
    void EnableAddGatewayUnit() override { LogNoMainWindow("Add Gateway Unit"); }
    int ApplyDeviceReply(int, const BYTE*, std::size_t) override
    {
        LogNoMainWindow("device reply");
        return -1;
    }
    void ClearAddUpdateFlag(DWORD) override { LogNoMainWindow("add/update flag"); }
    void RewriteTechnicianProfile() override { LogNoMainWindow("technician profile"); }
    SelectedPsap GetSelectedPsap() override { return SelectedPsap{}; }
};

}  // namespace

std::shared_ptr<IConfigMainWindow> DefaultService<IConfigMainWindow>::Make()
{
    return std::make_shared<NoConfigMainWindow>();
}

std::shared_ptr<IUnitTree> DefaultService<IUnitTree>::Make()
{
    return std::make_shared<NoUnitTree>();
}

// Returns null instead of the do-nothing tree, so a caller can tell that no tree is there. A null
// what suppresses the log line, for callers that report the absence themselves. The shared pointer
// keeps the tree alive while the caller uses it.
std::shared_ptr<IUnitTree> InstalledUnitTree(const char* what)
{
    if (ServiceSlot<IUnitTree>::IsInstalled())
        return ServiceSlot<IUnitTree>::Get();
    if (what != nullptr)
        log_message(2, "Unit tree is not available: %s", what);
    return nullptr;
}

void IActivityStatWindow::End()
{
    log_message(2, "CManageCardConfig: the statistics dialog cannot be ended from here");
}

// Only the bare pointer is kept, so the window must be unregistered with null before it is
// destroyed; later replies are delivered through this pointer.
void SetActivityStatWindow(IActivityStatWindow* window)
{
    g_activityStatWindow = window;
}

IActivityStatWindow* GetActivityStatWindow()
{
    return g_activityStatWindow;
}

HWND CManageCardConfig::GetUnitTreeWindow() const
{
    std::shared_ptr<IUnitTree> tree = InstalledUnitTree(nullptr);
    return tree ? tree->Window() : NULL_HWND;
}

void SetCurrentGUIp(DWORD ipNet)
{
    g_currentGUIpNet = ipNet;
}

DWORD GetCurrentGUIp()
{
    return g_currentGUIpNet.load();
}

CManageCardConfig* GetManageCardConfig()
{
    return g_manager.load();
}

// The first manager registers itself. If one is already registered the exchange fails, and
// GetManageCardConfig goes on returning the earlier one.
CManageCardConfig::CManageCardConfig() : m_sheet(std::make_unique<CConfigDevice>())
{
    CManageCardConfig* none = nullptr;
    g_manager.compare_exchange_strong(none, this);
    ResetGUConfigExtras();
}

CManageCardConfig::~CManageCardConfig()
{
    // No link starts any more; reconnect timers of units still waiting are stopped; the links end with their client.
    StopLinkStarts();
    StopChainStepTimer();
    EndUpdateChain();
    // EndGURequestWait erases the entry of the timer it is given, so each pass shortens the list
    // and the loop ends.
    while (!m_requestWaits.empty())
        EndGURequestWait(m_requestWaits.front().timer);
    if (CRoutingTblIterator* db = GetRoutingTbl()) {
        CriticalSectionLock lock(db->GetDBLock());
        for (auto unit = db->GetGUDBBegin(); unit != db->GetGUDBEnd(); ++unit) {
            DWORD timer = db->GetGUReconnectTimerId(unit);
            if (timer != 0) {
                KillTimer(NULL_HWND, timer);
                db->SetGUReconnectTimerId(unit, 0);
            }
        }
    }
    StopAllGULinks(10000);
    // Clears the global pointer only if it names this object, so destroying an unregistered
    // manager leaves the registered one in place.
    CManageCardConfig* self = this;
    g_manager.compare_exchange_strong(self, nullptr);
}

void CManageCardConfig::SetReconnectInterval(UINT milliseconds)
{
    // Zero brings back the default of 20000 ms. The value is read when a timer is set, so timers
    // already running keep their old interval.
    g_reconnectInterval = milliseconds == 0 ? kReconnectIntervalMs : milliseconds;
}

// Builds the request in m_guRequest and gives back its stamp. Kind 22 gets group 5 and any other
// kind group 15, so kind 2 is sent as group 15. SendGURequest later reads group, kind, stamp and
// configured unit back from this state, so this must run before it.
DWORD CManageCardConfig::InitGURequest(DWORD ipNet, int kind)
{
    constexpr int kUnitInformationRequest = 22;
    constexpr BYTE kInformationGroup = 5;
    constexpr BYTE kConfigurationGroup = 15;
    std::memset(m_guRequest, 0, sizeof m_guRequest);
    BYTE group = kind == kUnitInformationRequest ? kInformationGroup : kConfigurationGroup;
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(m_guRequest), group, static_cast<BYTE>(kind));
    DWORD stamp = static_cast<DWORD>(std::time(nullptr));
    std::memcpy(m_guRequest + sizeof(MsgHeader), &stamp, sizeof stamp);
    SetConfiguredUnit(ipNet, UnitIpText(ipNet));
    return stamp;
}

// ---- A fresh retrieval of the unit's properties ----

void CManageCardConfig::RequestGUProperties()
{
    constexpr int kUnitInformationRequest = 22;
    ResetGUConfigExtras();
    m_receivedConfigValid = 0;
    if (std::shared_ptr<IUnitTree> tree = InstalledUnitTree("clear view"))
        tree->ClearView();
    // The check tells the operator; the request goes on either way.
    CheckTechnicianProfileLoaded();
    const DWORD ipNet = GetCurrentGUIp();
    // A nonzero time means a request is still outstanding; a second one is refused so that the
    // awaited stamp is not overwritten.
    if (GetPendingGUConfigRequestTime() != 0) {
        show_message_box(nullptr, "VELDRAN Vinta CT", MB_ICONEXCLAMATION,
                         "Waiting for GU properties from %s - please try later", UnitIpText(ipNet).c_str());
        return;
    }
    InitGURequest(ipNet, kUnitInformationRequest);
    m_tcpClient.SendGetTRCToneRadioConfigMsg(ipNet, 0);
}

// True with an OMC connection or, without one, with a loaded technician profile; otherwise the
// operator is told and false is returned. Nothing is blocked here: acting on the result is up to
// the caller.
bool CManageCardConfig::CheckTechnicianProfileLoaded()
{
    CProfileManager* profiles = GetProfileManager();
    if (IsConnectedToOMC() || (profiles != nullptr && profiles->IsTechnicianProfileLoaded()))
        return true;
    show_message_box(nullptr, "Technician Profile Error", MB_ICONEXCLAMATION,
                     "Failed to load Technician profile.\nTechnician profile does not exist or is corrupted.\nPlease "
                     "connect to OMC server and create new Technician profile.");
    return false;
}

// ---- The configuration request and its wait ----

BOOL CManageCardConfig::SendGURequest()
{
    constexpr BYTE kConfigurationGroup = 15;
    DWORD stamp = 0;
    std::memcpy(&stamp, m_guRequest + sizeof(MsgHeader), sizeof stamp);
    const DWORD ipNet = GetConfiguredUnitIp();
    UINT_PTR timer = 0;
    // Only configuration requests get a timer and a wait entry; a group 5 request is sent without
    // either.
    if (m_guRequest[0] == kConfigurationGroup) {
        // A request of the unit still awaited is replaced by this one.
        const std::vector<GURequestWait> waits = m_requestWaits;
        // Walks a copy, because EndGURequestWait erases from m_requestWaits and would invalidate
        // the iterators of a loop over it.
        for (const GURequestWait& wait : waits)
            if (wait.ipNet == ipNet)
                EndGURequestWait(wait.timer);
        const int timeout = GetGUConnectTimeout();
        timer = SetTimer(NULL_HWND, 0, static_cast<UINT>(timeout > 0 ? timeout : 1), GURequestTimerProc);
        if (timer != 0) {
            // The wait cursor belongs to all waits together: the first one shows it and the end of
            // the last one restores the arrow. With two units awaited, one answer leaves it
            // showing.
            if (m_requestWaits.empty())
                SetCursor(LoadCursor(nullptr, IDC_WAIT));
            // Entered before the send, so that whatever ends the request during or after the send
            // finds its wait.
            m_requestWaits.push_back(GURequestWait{timer, ipNet, stamp, m_guRequest[1]});
        } else {
            log_error("CManageCardConfig::SendGURequest: no timer for the wait for %s", UnitIpText(ipNet).c_str());
        }
    }
    if (m_tcpClient.SendDeviceTCPDataRequest(m_guRequest) != 0)
        return TRUE;
    // Not sent: the unit TCP client has ended the request already.
    if (timer != 0)
        EndGURequestWait(timer);
    return FALSE;
}

// Ends the wait whose stamp matches the answer. A stamp no longer in the list, such as that of an
// answer arriving after the timeout, changes nothing.
void CManageCardConfig::GURequestAnswered(DWORD stamp)
{
    const std::vector<GURequestWait> waits = m_requestWaits;
    for (const GURequestWait& wait : waits)
        if (wait.stamp == stamp)
            EndGURequestWait(wait.timer);
}

void CManageCardConfig::EndGURequestWait(UINT_PTR timer)
{
    const std::size_t before = m_requestWaits.size();
    std::erase_if(m_requestWaits, [timer](const GURequestWait& wait) { return wait.timer == timer; });
    // An unknown timer stops here, so a wait may be ended twice without killing another timer or
    // touching the cursor. SendGURequest relies on this when a failed send has already ended the
    // wait.
    if (m_requestWaits.size() == before)
        return;
    KillTimer(NULL_HWND, timer);
    if (m_requestWaits.empty())
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void CManageCardConfig::GURequestTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    // A timer repeats until it is killed, and this wait needs one tick only. The callback carries
    // no object, so the manager is looked up and may already be gone.
    KillTimer(NULL_HWND, id);
    if (CManageCardConfig* manager = GetManageCardConfig())
        manager->GURequestTimedOut(id);
}

void CManageCardConfig::GURequestTimedOut(UINT_PTR timer)
{
    constexpr BYTE kAddRequest = 2;
    auto found = std::find_if(m_requestWaits.begin(), m_requestWaits.end(),
                              [timer](const GURequestWait& wait) { return wait.timer == timer; });
    // Killing a timer does not withdraw a tick already queued, so the wait may have been ended by
    // an answer in the meantime.
    if (found == m_requestWaits.end())
        return;
    // Copied because the next call erases the entry, after which found is no longer valid.
    const GURequestWait wait = *found;
    EndGURequestWait(timer);
    const std::string ipText = UnitIpText(wait.ipNet);
    // Only this request's stamp is cleared, never a newer request's.
    if (CRoutingTblIterator* db = GetRoutingTbl())
        db->ClearAddUpdateResourceFlag(wait.ipNet, wait.stamp);
    if (GetPendingGUConfigRequestTime() == wait.stamp)
        SetPendingGUConfigRequestTime(0);
    // The reply watchdog that guards the request ends with it.
    SetEvent(GetUnitReplyEvent());
    log_message(2, "add/modify Gateway Unit %s - no response from Gateway Unit", ipText.c_str());
    PostToMainWindow(WM_ENABLE_COMMAND, {ID_ADD_GATEWAY_UNIT, 0});
    // Shown last, when the pending state is cleared and the add command's enabling is posted, so
    // none of that waits for the operator to close the box.
    show_message_box(nullptr, wait.kind == kAddRequest ? "Add Gateway Unit" : "Modify Gateway Unit", MB_ICONEXCLAMATION,
                     "No response from Gateway Unit %s", ipText.c_str());
}

void CManageCardConfig::InitGUTcpConnections()
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return;
    if (db->GetGUDBSize() != 0) {
        if (std::shared_ptr<IUnitTree> tree = InstalledUnitTree("connect-all progress"))
            tree->ShowConnectAllProgress("Establish GU TCP Connections", "Establishing GU TCP connections");
    }
    std::vector<DWORD> units;
    {
        CriticalSectionLock lock(db->GetDBLock());
        for (auto unit = db->GetGUDBBegin(); unit != db->GetGUDBEnd(); ++unit)
            units.push_back(db->GetGUIp(unit));
    }
    if (units.empty())
        return;
    // Each link starts without the database lock held, on a worker: making a link's thread takes long enough that
    // many of them would hold up the window. Without the worker they start here.
    StopLinkStarts();
    // Lowered only after StopLinkStarts has dealt with the previous starter; lowering it earlier
    // could let that one carry on beside the new one.
    m_stopLinkStarts = false;
    // The addresses are captured by value, because the local vector is gone once this function
    // returns while the worker may still be running.
    m_linkStarter = CreateThread([this, units]() {
        for (DWORD ipNet : units) {
            // Checked between units, so a stop request takes effect once the link start in
            // progress returns.
            if (m_stopLinkStarts)
                break;
            m_tcpClient.InitTcpConnToOneGUByIp(ipNet);
        }
        return DWORD{0};
    });
    if (!m_linkStarter)
        for (DWORD ipNet : units)
            m_tcpClient.InitTcpConnToOneGUByIp(ipNet);
}

// Raises the stop flag and waits a bounded time for the worker. With no worker it does nothing, so
// both the destructor and a new round of link starts can call it unconditionally.
void CManageCardConfig::StopLinkStarts()
{
    if (!m_linkStarter)
        return;
    m_stopLinkStarts = true;
    if (!JoinThread(m_linkStarter, 10000))
        log_error("CManageCardConfig::StopLinkStarts - the links' starter did not end");
    m_linkStarter.reset();
}

void CManageCardConfig::StartGUTimerByIp(DWORD ipNet)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return;
    GuDBIter entry;
    {
        CriticalSectionLock lock(db->GetDBLock());
        auto unit = db->FindGUByIp(ipNet);
        if (!unit.second)
            return;
        entry = unit.first;
    }
    // The lock is released by now, so the unit may vanish before StartGUTimer takes it again; that
    // is why StartGUTimer checks the iterator first.
    StartGUTimer(entry);
}

void CManageCardConfig::StartGUTimer(GuDBIter entry)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return;
    CriticalSectionLock lock(db->GetDBLock());
    if (!db->IsGUIteratorValid(entry))
        return;
    // A unit has one reconnect timer at a time. The old one is killed before its id is
    // overwritten, since nothing could find it afterwards.
    DWORD oldTimer = db->GetGUReconnectTimerId(entry);
    if (oldTimer != 0)
        KillTimer(NULL_HWND, oldTimer);
    DWORD ipNet = db->GetGUIp(entry);
    std::string ipText = UnitIpText(ipNet);
    db->ResetGURequestFlags(entry);
    auto unit = db->FindGUByIp(ipNet);
    // The lost link takes the unit's resources off line in the database before the tree is told,
    // so the tree finds the new state when it handles the message.
    if (unit.second)
        db->SetResourcesOnLineStatus(db->GetGUResources(db->GetGUId(unit.first)), 0);
    if (GetOMCConnectionState() != OMC_STATE_RELOADING) {
        // Posted, not sent: the database lock is held here, and a send would keep it held while
        // the tree does its work.
        HWND tree = GetUnitTreeWindow();
        if (tree == NULL_HWND || !WM_TREE_GU_DISCONNECTED.Post(tree, {ipNet}))
            log_message(2, "Unit tree is not available: %s", "unit disconnected");
    }
    // Without a window the system chooses the timer id. Storing the returned id in the entry is
    // what lets ReconnectTimerProc get from a tick back to its unit.
    UINT_PTR timer = SetTimer(NULL_HWND, 0, g_reconnectInterval.load(), ReconnectTimerProc);
    db->SetGUReconnectTimerId(entry, static_cast<DWORD>(timer));
    log_message(3, "CManageCardConfig::StartGUTimer - set timer %d for ip %s", static_cast<int>(timer), ipText.c_str());
}

void CManageCardConfig::ReconnectTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return;
    DWORD ipNet = 0;
    bool found = false;
    {
        // The lock covers the search only; the address is copied out so that the main window and
        // the link start are called without it.
        CriticalSectionLock lock(db->GetDBLock());
        for (auto unit = db->GetGUDBBegin(); unit != db->GetGUDBEnd(); ++unit) {
            if (db->GetGUReconnectTimerId(unit) == id) {
                ipNet = db->GetGUIp(unit);
                found = true;
                break;
            }
        }
    }
    if (!found)
        return;
    KillTimer(NULL_HWND, id);
    if (GetOMCConnectionState() == OMC_STATE_RELOADING) {
        // The reconnect waits until the reload is over.
        SendToMainWindow(WM_GU_LINK_LOST, {ipNet});
        return;
    }
    {
        CriticalSectionLock lock(db->GetDBLock());
        // Searched again by address, because the unit may have been removed since the lock was
        // released. The stored id is zeroed because its timer is dead: if the system reused the
        // number, StartGUTimer would kill somebody else's timer.
        auto unit = db->FindGUByIp(ipNet);
        if (unit.second)
            db->SetGUReconnectTimerId(unit.first, 0);
    }
    if (CDeviceTCPClient* client = GetDeviceTCPClient())
        client->InitTcpConnToOneGUByIp(ipNet);
}

void CManageCardConfig::HandleGUConnected(DWORD ipNet, int changed)
{
    if (std::shared_ptr<IUnitTree> tree = InstalledUnitTree("connected unit"))
        tree->HandleGUConnected(ipNet, changed);
}

// Acts on the current unit by its state. On line, it is only sent the database information;
// unknown, nothing happens; with a link not yet connected, the operator learns that retries are
// running. A new link is started only for a unit whose link counts as connected although the unit
// is not on line.
void CManageCardConfig::ReconnectGU()
{
    CRoutingTblIterator* db = GetRoutingTbl();
    DWORD ipNet = GetCurrentGUIp();
    if (db == nullptr)
        return;
    if (db->IsGUOnLineByIp(ipNet) == 1) {
        m_tcpClient.SendTreskDBInfoMsg(ipNet);
        return;
    }
    if (!db->FindGUByIp(ipNet).second)
        return;
    if (db->GetGULinkStateByIp(ipNet) != GU_LINK_CONNECTED) {
        show_message_box(nullptr, "Reconnect Status", MB_ICONASTERISK,
                         "VELDRAN Korla CT is currently trying  to reconnect to GU %s. \nReconnect process will "
                         "continue automatically. \nWhen reconnect will succeed GU resources icons background will "
                         "be changed to yellow.",
                         UnitIpText(ipNet).c_str());
        return;
    }
    m_tcpClient.InitTcpConnToOneGUByIp(ipNet);
}

void CManageCardConfig::RefreshConnectedGUs()
{
    if (m_defaultProfileFlag != 0)
        SendToMainWindow(WM_REBUILD_DEFAULT_PROFILE);
    if (std::shared_ptr<IUnitTree> tree = InstalledUnitTree("rows"))
        tree->RebuildRows();
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return;
    struct Unit {
        DWORD ipNet;
        DWORD linkState;
    };
    // Address and link state are copied under the lock, so that the sends below run without it.
    // Units without a link thread are left out.
    std::vector<Unit> units;
    {
        CriticalSectionLock lock(db->GetDBLock());
        for (auto unit = db->GetGUDBBegin(); unit != db->GetGUDBEnd(); ++unit)
            if (db->GetGUThreadHandle(unit))
                units.push_back({db->GetGUIp(unit), db->GetGULinkState(unit)});
    }
    for (const Unit& unit : units) {
        // A unit whose link loss has been reported gets no database information, but the
        // connection table request below still goes to it.
        if (unit.linkState != GU_LINK_LOSS_REPORTED)
            m_tcpClient.SendTreskDBInfoMsg(unit.ipNet);
        SOCKET s = INVALID_SOCKET;
        {
            CriticalSectionLock lock(db->GetDBLock());
            auto entry = db->FindGUByIp(unit.ipNet);
            // The unit may have been removed since the list was made. Its socket is fetched only
            // now, so that a link renewed in between is used with its current socket.
            if (!entry.second)
                continue;
            s = db->GetGUSocket(entry.first);
        }
        sendTreskUpdateConnectionTableRequest(unit.ipNet, s);
    }
}

void CManageCardConfig::SetDefaultProfileFlag(BYTE flag)
{
    m_defaultProfileFlag = flag;
}

void CManageCardConfig::RequestRadioActivityStat()
{
    DWORD ipNet = GetCurrentGUIp();
    // The awaited number doubles as the busy mark: nonzero means a reply is outstanding, and one
    // such request at a time is allowed over all units.
    if (GetActivityStatSeqNum() != 0) {
        std::string text =
            Format("Waiting for GU Activity Statistics from %s - please try later", UnitIpText(ipNet).c_str());
        MessageBox(NULL_HWND, text.c_str(), "VELDRAN Korla CT", MB_ICONEXCLAMATION);
        return;
    }
    // The client keeps the request's number as the awaited one and starts the reply's wait.
    m_tcpClient.SendRadioActivityStatRequest(ipNet);
}

void CManageCardConfig::ShowRadioActivityDlg(std::vector<BYTE> reply, LPARAM)
{
    constexpr std::size_t kNumberOffset = 8;
    constexpr std::size_t kEntriesOffset = 28;
    // The length is checked before the fixed offsets 8 and 28 are read, so a short reply is never
    // read past its end.
    if (reply.size() < static_cast<std::size_t>(RADIO_ACTIVITY_STAT_REPLY_SIZE)) {
        log_error("CManageCardConfig::ShowRadioActivityDlg - reply of %d bytes dropped",
                  static_cast<int>(reply.size()));
        return;
    }
    DWORD number = 0;
    std::memcpy(&number, reply.data() + kNumberOffset, sizeof number);
    DWORD awaited = GetActivityStatSeqNum();
    // Nothing awaited (0) takes no reply either: a late one after the dialog closed is dropped.
    if (awaited == 0 || number != awaited) {
        log_error("CManageCardConfig::ShowRadioActivityDlg - got sRadioActivityStatMsg message with seqNum %d, "
                  "waiting for message with seqNum %d",
                  static_cast<int>(number), static_cast<int>(awaited));
        return;
    }
    // Cleared before any window opens, so a repeat of the same reply is dropped and a new request
    // may be made while the result is on show.
    SetActivityStatSeqNum(0);
    WORD entriesNet = 0;
    std::memcpy(&entriesNet, reply.data() + kEntriesOffset, sizeof entriesNet);
    // The count arrives in network order: bytes 00 03 mean three entries. Zero gets a plain notice
    // instead of the dialog.
    if (NetToHost16(entriesNet) == 0) {
        std::string text =
            Format("No Radio Activity Statistics for GU with ip %s.", UnitIpText(GetCurrentGUIp()).c_str());
        MessageBox(NULL_HWND, text.c_str(), "GU Radio Activity Statistics", MB_ICONINFORMATION);
        return;
    }
    IActivityStatWindow* window = g_activityStatWindow;
    if (window == nullptr) {
        log_message(2, "CManageCardConfig::ShowRadioActivityDlg - no statistics window, reply dropped");
        return;
    }
    // An open window takes over the buffer, since it handles the reply later. Otherwise
    // OpenWithReply gets a pointer that is valid only until this function returns.
    if (window->HasWindow())
        window->PostReply(std::move(reply));
    else
        window->OpenWithReply(reply.data());
}

// Tells an open statistics dialog that no reply came. With no dialog registered or open, the event
// is ignored.
void CManageCardConfig::HandleActivityStatNoReply()
{
    if (g_activityStatWindow != nullptr && g_activityStatWindow->HasWindow())
        g_activityStatWindow->ShowNoReply();
}
