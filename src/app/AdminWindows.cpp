/*
 * Owns the administration windows and stands between them and the main window. Relay receives the
 * main window's messages: commands open a window, and incoming data goes to the window concerned
 * if that exists. The status, history and report windows are created on first use, shown again
 * later and destroyed together by DestroyWindows. The performance reply differs, being shown from
 * a copy in a modal sheet. In the other direction, the seam class lets the administration code
 * call the main window through an interface.
 */
#include "app/AdminWindows.h"

#include "admin/AdminMainWindow.h"
#include "admin/AlarmsFilter.h"
#include "admin/KTRNStatusDlg.h"
#include "admin/OMCPerformanceMng.h"
#include "admin/ReportDlg.h"
#include "app/AdminpnlDlg.h"
#include "app/ConnectionDlg.h"
#include "app/Permissions.h"
#include "audio/ScopeFunctionalDlg.h"
#include "baselib/log_core.h"
#include "baselib/tcp_framing.h"
#include "comm/OmcClient.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "config/SystemTreeDlg.h"
#include "database/RoutingTblIterator.h"
#include "database/RoutingTblRecords.h"
#include "platform/Messages.h"
#include "sysload/AudioKeyDlg.h"
#include "sysload/ReleaseLoadDlg.h"
#include "sysload/SystemParamsLoadDlg.h"

#include <vector>

namespace {

constexpr BYTE kPerformanceGroup = 7;
constexpr BYTE kPerformanceId = 7;

// Lets callers treat an object not yet made and an object without a window alike: both give
// NULL_HWND.
HWND WindowOf(const CWnd* window)
{
    return window != nullptr ? window->GetSafeHwnd() : NULL_HWND;
}

// Passes the interface's calls on to the main window or to the free functions that open the load
// dialogs. It holds no state besides the reference.
class AdminMainWindowSeam : public IAdminMainWindow {
public:
    explicit AdminMainWindowSeam(CAdminpnlDlg& mainWindow) : m_mainWindow(mainWindow) {}

    CWnd* MenuOwner() override { return &m_mainWindow; }
    void SetCurrentResource(ResourceDBIter resource, BOOL found) override
    {
        m_mainWindow.SetCurrentResource(resource, found);
    }
    BOOL IsResourceNameShown(ResourceDBIter resource, BOOL& flag) override
    {
        return m_mainWindow.IsResourceNameShown(resource, flag);
    }
    void UpdateResourceContextMenu(ResourceDBIter resource, CMenu* menu) override
    {
        m_mainWindow.UpdateResourceContextMenu(resource, menu);
    }
    // The member hides the free function of the same name; without the leading :: the call would
    // recurse into itself.
    void ApplyMenuCommandPermission(CMenu* menu, UINT commandId) override
    {
        ::ApplyMenuCommandPermission(menu, commandId);
    }
    // Runs the chooser modally. On cancel it returns FALSE and leaves name and resourceId
    // untouched, so callers may use them only after TRUE.
    BOOL ChooseResource(CWnd* parent, std::string& name, int& resourceId) override
    {
        CConnectionDlg chooser(parent);
        chooser.SetPickAny(TRUE);
        if (chooser.DoModal() != IDOK)
            return FALSE;
        name = chooser.GetPickedName();
        resourceId = chooser.GetPickedId();
        return TRUE;
    }
    void PlayProfileSound(const char* fileName) override
    {
        // The settings keep a sound as "\name" within the Sounds folder.
        m_mainWindow.PlayProfileSound(fileName[0] == '\\' ? fileName + 1 : fileName);
    }
    void OpenReleaseLoadDlg(ResourceDBIter resource, BOOL found) override
    {
        ::OpenReleaseLoadDlg(GetRoutingTbl(), FALSE, FALSE, nullptr, resource, found);
    }
    void OpenSystemParamsLoadDlg(ResourceDBIter resource, BOOL found) override
    {
        ::OpenSystemParamsLoadDlg(GetRoutingTbl(), FALSE, FALSE, nullptr, resource, found);
    }
    void OpenAudioKeyDlg(ResourceDBIter resource, BOOL found) override
    {
        ::OpenAudioKeyDlg(GetRoutingTbl(), FALSE, nullptr, resource, found);
    }

private:
    // A plain reference: the main window must outlive every holder of the shared pointer.
    CAdminpnlDlg& m_mainWindow;
};

}  // namespace

std::shared_ptr<IAdminMainWindow> MakeAdminMainWindowSeam(CAdminpnlDlg& mainWindow)
{
    return std::make_shared<AdminMainWindowSeam>(mainWindow);
}

// The performance manager exists from the start, while the three windows wait for their first
// opening.
CAdminWindows::CAdminWindows(CAdminpnlDlg& mainWindow)
    : m_mainWindow(mainWindow), m_performance(std::make_unique<COMCPerformanceMng>())
{
}

CAdminWindows::~CAdminWindows()
{
    DestroyWindows();
}

// Each window is destroyed before its object is freed. The pointers are null afterwards, so data
// arriving later finds no window and is dropped, and the destructor's repeated call does nothing.
void CAdminWindows::DestroyWindows()
{
    if (m_status && m_status->GetSafeHwnd() != NULL_HWND)
        m_status->DestroyWindow();
    m_status.reset();
    if (m_history && m_history->GetSafeHwnd() != NULL_HWND)
        m_history->DestroyWindow();
    m_history.reset();
    if (m_reports && m_reports->GetSafeHwnd() != NULL_HWND)
        m_reports->DestroyWindow();
    m_reports.reset();
}

// Returns true when the message was dealt with here, and result is then its answer. On false
// result is not set and the message is left to the caller. Each typed message unpacks wParam and
// lParam itself and hands the lambda the finished argument.
bool CAdminWindows::Relay(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_SYSTEM_ALARM:
        result = WM_SYSTEM_ALARM.Call(wParam, lParam,
                                      [this](const PostedBlock<LPARAM>& alarm) { return OnSystemAlarm(alarm); });
        return true;
    case WM_RESOURCES_ALARMS_LIST:
        result = WM_RESOURCES_ALARMS_LIST.Call(
            wParam, lParam, [this](const OmcReceived& reply) { return OnAlarmsHistoryReply(reply); });
        return true;
    case WM_ACTIVE_SYS_INFO:
        result = WM_ACTIVE_SYS_INFO.Call(wParam, lParam, [this](const OmcReceived& reply) {
            return RelayToReports(WM_REPORT_ACTIVE_SYS_INFO, reply);
        });
        return true;
    case WM_SHORT_GU_VERSIONS:
        result = WM_SHORT_GU_VERSIONS.Call(
            wParam, lParam, [this](const OmcReceived& reply) { return RelayToReports(WM_REPORT_UNITS, reply); });
        return true;
    case WM_STATUS_WINDOW_CLOSED:
        // The status window hides itself and keeps its rows for the next opening.
        result = 0;
        return true;
    case WM_OMC_SERVER_PERFORMANCE:
        result = WM_OMC_SERVER_PERFORMANCE.Call(wParam, lParam,
                                                [this](const OmcReceived& reply) { return OnOMCPerformance(reply); });
        return true;
    case WM_COMMAND:
        // The command id is in the low word; the high word carries the notification source and
        // must not take part in the comparison.
        switch (LOWORD(wParam)) {
        case admincmd::StatusWindow:
            OpenStatusWindow();
            break;
        case admincmd::StatusHistory:
            OpenAlarmsHistory();
            break;
        case admincmd::GUReports:
            OpenReports();
            break;
        case admincmd::OMCPerformance:
            RequestOMCPerformance();
            break;
        default:
            // Other commands belong to the main window, so they are reported as not handled.
            return false;
        }
        result = 0;
        return true;
    default:
        return false;
    }
}

// Makes the object once and its window when there is none, then shows it. The object stays after a
// failed creation, so the next call tries again. The returned pointer remains owned here and is
// valid until DestroyWindows.
CKTRNStatusDlg* CAdminWindows::OpenStatusWindow()
{
    if (!m_status)
        m_status = std::make_unique<CKTRNStatusDlg>(&m_mainWindow);
    if (m_status->GetSafeHwnd() == NULL_HWND && !m_status->Create(IDD_KTRN_STATUS, &m_mainWindow)) {
        log_error("CAdminWindows::OpenStatusWindow: the status window could not be created");
        return nullptr;
    }
    m_status->ShowWindow(SW_SHOW);
    return m_status.get();
}

LRESULT CAdminWindows::OnSystemAlarm(const PostedBlock<LPARAM>& alarm)
{
    HWND status = WindowOf(m_status.get());
    // The test is for an existing window, not a visible one, so a hidden status window goes on
    // collecting alarms. Before its first opening alarms are dropped.
    if (alarm.block.empty() || status == NULL_HWND)
        return 0;
    PostCopyToWindow(status, WM_STATUS_SYSTEM_ALARM, alarm.block.data, alarm.block.size, alarm.extra);
    return 0;
}

// Follows the same pattern as OpenStatusWindow: nullptr means the window could not be created, and
// a later call tries again.
CAlarmsFilter* CAdminWindows::OpenAlarmsHistory()
{
    if (!m_history)
        m_history = std::make_unique<CAlarmsFilter>(&m_mainWindow);
    if (m_history->GetSafeHwnd() == NULL_HWND && !m_history->Create(&m_mainWindow)) {
        log_error("CAdminWindows::OpenAlarmsHistory: the alarm history could not be created");
        return nullptr;
    }
    m_history->ShowWindow(SW_SHOW);
    return m_history.get();
}

LRESULT CAdminWindows::OnAlarmsHistoryReply(const OmcReceived& reply)
{
    HWND history = WindowOf(m_history.get());
    const sReceivedMsg* received = reply.received;
    // The length is signed. It must be checked before the cast below, which would turn a negative
    // value into a huge size.
    if (received == nullptr || received->data == nullptr || history == NULL_HWND || received->length <= 0)
        return 0;
    PostCopyToWindow(history, WM_ALARMS_HISTORY_PACKET, received->data, static_cast<std::size_t>(received->length));
    return 0;
}

// Until this has succeeded once, RelayToReports has no target and drops the replies meant for the
// reports.
CReportDlg* CAdminWindows::OpenReports()
{
    if (!m_reports)
        m_reports = std::make_unique<CReportDlg>(&m_mainWindow);
    if (m_reports->GetSafeHwnd() == NULL_HWND && !m_reports->Create(IDD_GU_REPORTS, &m_mainWindow)) {
        log_error("CAdminWindows::OpenReports: the GU reports window could not be created");
        return nullptr;
    }
    m_reports->ShowWindow(SW_SHOW);
    return m_reports.get();
}

// A template because each message constant may have its own type; Relay chooses which one the
// reports window gets for a reply.
template <class Message> LRESULT CAdminWindows::RelayToReports(const Message& message, const OmcReceived& reply)
{
    HWND reports = WindowOf(m_reports.get());
    const sReceivedMsg* received = reply.received;
    if (received == nullptr || received->data == nullptr || reports == NULL_HWND || received->length <= 0)
        return 0;
    PostCopyToWindow(reports, message, received->data, static_cast<std::size_t>(received->length));
    return 0;
}

// Sends a request made of the header alone. TRUE means only that it was sent; the figures come
// later through OnOMCPerformance.
BOOL CAdminWindows::RequestOMCPerformance()
{
    MsgHeader request{};
    BuildMsgHeader(&request, kPerformanceGroup, kPerformanceId);
    // Set before sending, because the reply may arrive before the send call returns. A failed send
    // takes it back, as no reply will follow.
    COMCPerformanceMng::SetReplyAwaited(true);
    if (SendMsgToOMC(&request, static_cast<int>(sizeof request)) < 0) {
        COMCPerformanceMng::SetReplyAwaited(false);
        log_error("CAdminWindows::RequestOMCPerformance: couldn't send message to OMC");
        return FALSE;
    }
    return TRUE;
}

// Shows a performance record. A missing or too short reply is dropped before any byte is copied,
// and bytes beyond the record size are ignored.
LRESULT CAdminWindows::OnOMCPerformance(const OmcReceived& reply)
{
    const sReceivedMsg* received =
        reply.received != nullptr && reply.received->data != nullptr ? reply.received : nullptr;
    if (received == nullptr || !ReceivedMsgHolds("CAdminWindows::OnOMCPerformance", received, OMC_PERFORMANCE_MSG_SIZE))
        return 0;
    // The sheet is modal: the link's thread is let go once the record is copied.
    std::vector<BYTE> copy(received->data, received->data + OMC_PERFORMANCE_MSG_SIZE);
    // Answers the sender early. From here on the reply's memory may be gone, so only the copy may
    // be used.
    ReplyMessage(0);
    // The call lasts as long as the modal sheet, and the local copy lives until it returns.
    m_performance->HandlePerformanceReply(copy.data(), copy.size(), &m_mainWindow);
    return 0;
}
