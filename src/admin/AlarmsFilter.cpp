/*
 * Runs a search of the alarm history: it collects the criteria from three pages, sends them as one
 * request and fills a list from the replies. OnSearchNow() picks a sequence number that marks the
 * search as running; OnGotUsersList() accepts only replies carrying it and hands them to
 * ProccessAlarmsMsg(), which may ask for a further block through SendHistoryRequest(). One timer,
 * restarted by requests and accepted replies, ends a search that has gone quiet in
 * HandleTimerTimeOut(). ResetSearchState() clears the sequence number, after which late replies
 * are dropped.
 */
#include "admin/AlarmsFilter.h"

#include "admin/GUStatisticsDlg.h"
#include "baselib/log_core.h"
#include "baselib/tcp_framing.h"
#include "comm/OmcClient.h"
#include "comm/ReportFileName.h"
#include "database/ByteOrder.h"
#include "platform/Format.h"
#include "platform/Messages.h"

#include <cstring>
#include <ctime>

namespace {

constexpr BYTE kHistoryGroup = 11;
constexpr BYTE kHistoryId = 15;
constexpr const char* kShowText = "Show Search Filter >>";
constexpr const char* kHideText = "Hide Search Filter <<";

// Status texts are shown as an ordinary first row of the list, so the row's text is the only sign
// here that it isn't an alarm.
bool IsPlaceholder(const std::string& text)
{
    return text == CAlarmsListCtrl::kSearchingText || text == CAlarmsFilter::kEnterText ||
           text == CAlarmsFilter::kCompleteText || text == CAlarmsFilter::kNoReplyText;
}

}  // namespace

BEGIN_MESSAGE_MAP(CAlarmsFilter, CPropertySheet)
ON_BN_CLICKED(IDC_HISTORY_SAVE, OnSaveToFile)
ON_BN_CLICKED(IDC_HISTORY_SHOW_HIDE, OnShowHideFilter)
ON_BN_CLICKED(IDC_HISTORY_PERFORMANCE, OnShowGUsPerformance)
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WINDOW_MESSAGE(WM_ALARMS_HISTORY_PACKET, OnGotUsersList)
END_MESSAGE_MAP()

CAlarmsFilter::CAlarmsFilter(CWnd* parent) : CPropertySheet("System Status History", parent)
{
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    AddPage(&m_datePage);
    AddPage(&m_typePage);
    AddPage(&m_territoryPage);
}

CAlarmsFilter::~CAlarmsFilter()
{
    if (m_performance && m_performance->GetSafeHwnd() != NULL_HWND)
        m_performance->DestroyWindow();
}

BOOL CAlarmsFilter::DestroyWindow()
{
    if (m_list.GetSafeHwnd() != NULL_HWND)
        m_list.DestroyWindow();
    if (m_performance && m_performance->GetSafeHwnd() != NULL_HWND)
        m_performance->DestroyWindow();
    return CPropertySheet::DestroyWindow();
}

BOOL CAlarmsFilter::OnInitDialog()
{
    CPropertySheet::OnInitDialog();
    CRect client;
    GetClientRect(&client);
    m_pagesRight = client.right;
    // Room for the list and the buttons is added around the pages: a client area of 400 x 300
    // becomes 400 + 600 = 1000 wide and 300 + 150 + 25 = 475 high.
    int width = client.Width() + client.Width() * 3 / 2;
    int height = client.Height() + client.Height() / 2 + 25;
    CRect window;
    GetWindowRect(&window);
    // SetWindowPos() takes the outer size, so the window grows by the client area's increase and
    // its frame and caption keep theirs.
    SetWindowPos(nullptr, 0, 0, window.Width() + (width - client.Width()), window.Height() + (height - client.Height()),
                 SWP_NOMOVE | SWP_NOZORDER);
    CreateControls();
    Layout();
    m_list.InitColumns();
    SetPlaceholder(kEnterText);
    GetWindowRect(&window);
    SetWindowPos(nullptr, std::max(0L, static_cast<long>(window.left - width / 4)), window.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    // A page gets its window only when first activated; visiting them all lets the calls below
    // reach the pages' controls.
    ActivateEveryPage();
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_territoryPage.SetAllOption(TRUE);
    m_territoryPage.Reset();
    ResetSearchState();
    return TRUE;
}

void CAlarmsFilter::CreateControls()
{
    // A dummy rectangle: Layout() gives the controls their real places.
    RECT none{0, 0, 10, 10};
    m_filterLabel.Create(WC_STATIC, "System Status History Filter", WS_CHILD | WS_VISIBLE, none, this,
                         IDC_HISTORY_LABEL);
    m_countText.Create(WC_STATIC, "Total number of items shown is 0", WS_CHILD | WS_VISIBLE, none, this,
                       IDC_HISTORY_COUNT);
    m_separator.Create(WC_STATIC, "", WS_CHILD | WS_VISIBLE | SS_SUNKEN, none, this, IDC_HISTORY_SEPARATOR);
    m_list.Create(WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_SINGLESEL | LVS_REPORT, none, this,
                  IDC_ALARMS_LIST);
    m_saveButton.Create(WC_BUTTON, "Save to File", WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this, IDC_HISTORY_SAVE);
    m_performanceButton.Create(WC_BUTTON, "Show GUs Performance", WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this,
                               IDC_HISTORY_PERFORMANCE);
    m_showHideButton.Create(WC_BUTTON, kHideText, WS_CHILD | WS_VISIBLE | WS_TABSTOP, none, this,
                            IDC_HISTORY_SHOW_HIDE);
    if (CWnd* search = GetDlgItem(IDOK))
        search->SetWindowText("Search now");
    if (CWnd* close = GetDlgItem(IDCANCEL))
        close->SetWindowText("Close");
}

// The pages keep the left part; the list takes the rest from 40% of the width, the buttons sit below.
void CAlarmsFilter::Layout()
{
    CRect client;
    GetClientRect(&client);
    int w = client.Width();
    int h = client.Height();
    int top = h * 7 / 100;
    // With the pages shown the list also clears their right edge: for w = 1000 and m_pagesRight =
    // 400 it starts at max(400, 410) = 410. With them hidden it starts at 10.
    int listLeft = m_filterShown ? std::max(w * 2 / 5, m_pagesRight + w / 100) : w / 100;
    int listBottom = h - 25 - h * 4 / 100;
    m_filterLabel.MoveWindow(listLeft, 2, 200, 20);
    m_countText.MoveWindow(listLeft + 210, 2, 300, 20);
    m_list.MoveWindow(listLeft, top, w - w * 2 / 100 - listLeft, listBottom - top);
    m_separator.MoveWindow(listLeft - w / 400 - 3, 0, 3, h);
    int buttonTop = h - h * 2 / 100 - m_buttonHeight;
    int saveLeft = w - w * 2 / 100 - m_buttonWidth;
    m_saveButton.MoveWindow(saveLeft, buttonTop, m_buttonWidth, m_buttonHeight);
    m_performanceButton.MoveWindow(saveLeft - w * 2 / 100 - m_buttonWidth, buttonTop, m_buttonWidth, m_buttonHeight);
    m_showHideButton.MoveWindow(w / 100, buttonTop, m_buttonWidth, m_buttonHeight);
    int searchTop = buttonTop - m_buttonHeight - h * 2 / 100;
    if (CWnd* search = GetDlgItem(IDOK))
        search->MoveWindow(w * 2 / 100, searchTop, m_buttonWidth, m_buttonHeight);
    if (CWnd* close = GetDlgItem(IDCANCEL))
        close->MoveWindow(w * 2 / 100 + m_buttonWidth + w * 3 / 100, searchTop, m_buttonWidth, m_buttonHeight);
}

void CAlarmsFilter::OnSize(UINT type, int, int)
{
    Default();
    // A size message can arrive before CreateControls() has run, and a minimized sheet has no
    // useful client area; neither case is laid out.
    if ((type == SIZE_MAXIMIZED || type == SIZE_RESTORED) && IsWindowVisible() && m_list.GetSafeHwnd() != NULL_HWND)
        Layout();
}

void CAlarmsFilter::EnableItem(int id, BOOL enable)
{
    if (CWnd* item = GetDlgItem(id))
        item->EnableWindow(enable);
}

void CAlarmsFilter::ActivateEveryPage()
{
    int active = GetActiveIndex();
    // Counts down so that page 0 is reached last; the page that was active before is then
    // activated again.
    for (int page = GetPageCount() - 1; page >= 0; --page)
        SetActivePage(page);
    if (active >= 0)
        SetActivePage(active);
}

void CAlarmsFilter::SetPlaceholder(const char* text)
{
    // SetEmptyListText() deletes the alarm rows first, so nothing is left to save or evaluate and
    // both result buttons go off.
    m_list.SetEmptyListText(text);
    m_countText.SetWindowText("Total number of items shown is 0");
    EnableItem(IDC_HISTORY_SAVE, FALSE);
    EnableItem(IDC_HISTORY_PERFORMANCE, FALSE);
}

int CAlarmsFilter::CountShownItems()
{
    if (m_list.GetItemCount() > 0 && IsPlaceholder(m_list.GetItemText(0, 0)))
        return 0;
    return m_list.GetItemCount();
}

void CAlarmsFilter::UpdateCountText()
{
    m_countText.SetWindowText(Format("Total number of items shown is %d", CountShownItems()));
}

// With m_sequence at 0, OnGotUsersList() drops whatever still arrives. The packet values -1 and 0
// keep the completeness check quiet, as -1 < 0 - 1 is false.
void CAlarmsFilter::ResetSearchState()
{
    m_sequence = 0;
    std::memset(m_savedRequest, 0, sizeof m_savedRequest);
    m_continuationSent = false;
    m_recordsSinceRequest = 0;
    m_lastPacket = -1;
    m_packetCount = 0;
}

void CAlarmsFilter::ResetFilter()
{
    m_datePage.Reset();
    m_typePage.Reset();
    m_territoryPage.Reset();
    m_list.DeleteAllItems();
    m_territoryPage.SetAllOption(TRUE);
    ResetSearchState();
    SetPlaceholder(kEnterText);
    // Activating a page shows it, so this is skipped while the pages are hidden.
    if (CPropertyPage* page = GetActivePage(); page != nullptr && page->IsWindowVisible())
        ActivateEveryPage();
}

void CAlarmsFilter::OnSearchNow()
{
    if (!m_datePage.IsOn() && !m_typePage.IsLevelOn() && !m_typePage.IsTypeOn() && !m_territoryPage.IsOn()) {
        MessageBox("Please select at least one field of the alarms filter.", "No Filter Data!", MB_ICONEXCLAMATION);
        return;
    }
    if (!m_datePage.Validate() || !m_territoryPage.Validate())
        return;
    std::time_t now = std::time(nullptr);
    // 0 means "no search running": a clock whose low bits are 0 takes 1 instead.
    m_sequence = static_cast<WORD>(now & 0xFFFF);
    if (m_sequence == 0)
        m_sequence = 1;
    // Starts zeroed: the type page, for one, leaves the bytes of a filter that is off untouched.
    BYTE request[HISTORY_REQUEST_SIZE] = {};
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(request), kHistoryGroup, kHistoryId);
    // Stored raw here and loaded raw in OnGotUsersList(), so the comparison there needs no byte
    // order conversion.
    StoreRaw16(request + history::kSequence, m_sequence);
    m_datePage.WriteRequest(request, now);
    m_typePage.WriteRequest(request);
    m_territoryPage.WriteRequest(request);

    m_continuationSent = false;
    // The saved copy serves continuation requests. It carries the same sequence number, so their
    // replies still belong to this search; its start time is filled in later from the last record
    // of each packet.
    std::memset(m_savedRequest, 0, sizeof m_savedRequest);
    std::memcpy(m_savedRequest, request, sizeof request);
    StoreNet32(m_savedRequest + history::kFromTime, 0);
    // A continuation needs an end time too; without a date filter this is the moment the search
    // began.
    if (!m_datePage.IsOn())
        StoreNet32(m_savedRequest + history::kToTime, static_cast<DWORD>(now));
    SetPlaceholder(CAlarmsListCtrl::kSearchingText);
    SendHistoryRequest(request);
}

void CAlarmsFilter::SendHistoryRequest(const BYTE* request)
{
    m_recordsSinceRequest = 0;
    m_lastPacket = -1;
    EnableItem(IDOK, FALSE);
    // Setting the same timer id replaces a quiet timer that is still running, so a continuation
    // gets the full request timeout as well.
    m_timer = SetTimer(kSearchTimer, m_requestTimeoutMs);
    if (m_timer == 0) {
        log_error("CAlarmsFilter::SendHistoryRequest: set timer was not successful");
        return;
    }
    if (SendMsgToOMC(request, static_cast<int>(HISTORY_REQUEST_SIZE)) < 0) {
        KillTimer(kSearchTimer);
        m_timer = 0;
        EnableItem(IDOK, TRUE);
        // Only a failed first request replaces the searching text; after a continuation the rows
        // of earlier blocks stay.
        if (!m_continuationSent)
            SetPlaceholder(kCompleteText);
        log_error("CAlarmsFilter::SendHistoryRequest: couldn't send message to OMC");
        // No timer ends this search: it ends here, with the rows received so far.
        ResetSearchState();
        UpdateCountText();
        EnableResultButtons();
    }
}

LRESULT CAlarmsFilter::OnGotUsersList(const ReceivedBytes& reply)
{
    if (reply.data == nullptr)
        return 0;
    const BYTE* packet = reply.data;
    std::size_t length = reply.size;
    if (length < ALARMS_PACKET_RECORDS_OFFSET) {
        log_error("CAlarmsFilter::OnGotUsersList: a reply of %zu bytes is too short, dropped", length);
        return 0;
    }
    WORD sequence = LoadRaw16(packet + history::kSequence);
    if (m_sequence == 0) {
        log_message(3, "CAlarmsFilter::OnGotUsersList. Not waiting for alarms, got alarms message with seqNum %d",
                    sequence);
        return 0;
    }
    // A reply to an earlier search must not mix its rows into this one.
    if (sequence != m_sequence) {
        log_message(3, "CAlarmsFilter::OnGotUsersList. Waiting for message with seqNum %d, got with seqNum %d",
                    m_sequence, sequence);
        return 0;
    }
    // Each accepted reply starts the quiet period afresh, so a long answer isn't cut off while its
    // packets keep coming.
    KillTimer(kSearchTimer);
    m_timer = SetTimer(kSearchTimer, m_quietTimeoutMs);
    // With no timer nothing would end the search later, so it is ended at once.
    if (m_timer == 0) {
        HandleTimerTimeOut();
        return 0;
    }
    ProccessAlarmsMsg(packet, length);
    return 0;
}

void CAlarmsFilter::ProccessAlarmsMsg(const BYTE* packet, std::size_t length)
{
    int count = AlarmsPacketRecordCount(packet, length);
    if (count > 0) {
        m_packetCount = static_cast<int>(LoadNet32(packet + history::kPacketCount));
        m_lastPacket = static_cast<int>(LoadNet32(packet + history::kPacketNumber));
        const BYTE* last =
            packet + ALARMS_PACKET_RECORDS_OFFSET + static_cast<std::size_t>(count - 1) * ALARM_RECORD_SIZE;
        // The time is copied without conversion, as both the record and the request hold it in
        // network order. A continuation thus starts where this packet ended.
        std::memcpy(m_savedRequest + history::kFromTime, last + offsetof(sAlarmRecord, timeNet), 4);
        m_list.InsertAlarmsPacket(packet, length);
        UpdateCountText();
        m_recordsSinceRequest += count;
        int rows = m_list.GetItemCount();
        long from = LoadNet32(m_savedRequest + history::kFromTime);
        long to = LoadNet32(m_savedRequest + history::kToTime);
        // A full block suggests that more alarms are waiting. With 1000 records since the request,
        // 1000 rows and a start time not after the end, the next block is requested; at 999 rows
        // it is not. At kMaxRows the requests stop, since each new row would push out an old one.
        if (m_recordsSinceRequest >= kContinuationBlock && rows > 0 && rows < CAlarmsListCtrl::kMaxRows &&
            to - from >= 0 && rows % kContinuationBlock == 0) {
            log_message(3, "ProccessAlarmsMsg:fromDate = %s toDate = %s", CTimeText(from).c_str(),
                        CTimeText(to).c_str());
            m_continuationSent = true;
            // Switches the date range on even if the operator left it off, because a continuation
            // is defined by its start time.
            m_savedRequest[history::kDateOn] = 1;
            SendHistoryRequest(m_savedRequest);
            SizeColumns();
        }
        return;
    }
    // Reached by a reply without records, which ends the search. After a continuation the rows
    // already listed stay.
    if (!m_continuationSent)
        SetPlaceholder(kCompleteText);
    // Packets are numbered from 0: with 5 announced the last one is 4, so a last number of 3 means
    // that the answer is incomplete.
    if (m_lastPacket < m_packetCount - 1) {
        MessageBox("System Status History can not be completed\ndue to network communication problems.",
                   "Network Communication Problems", MB_ICONEXCLAMATION);
        log_error("CAlarmsFilter::ProccessAlarmsMsg - last arrived packet arrived is %d, num of packets to get is %d",
                  m_lastPacket, m_packetCount);
    }
    // The quiet timer is still running; when it fires, HandleTimerTimeOut() sizes the columns and
    // sets the result buttons.
    EnableItem(IDOK, TRUE);
    ResetSearchState();
}

void CAlarmsFilter::OnTimer(UINT_PTR id)
{
    if (id == kSearchTimer) {
        // Windows timers repeat, but a wait should end only once.
        KillTimer(kSearchTimer);
        m_timer = 0;
        HandleTimerTimeOut();
    }
    Default();
}

void CAlarmsFilter::HandleTimerTimeOut()
{
    // Only the searching text is replaced; alarms received before the timeout stay in the list.
    if (m_list.GetItemCount() > 0 && m_list.GetItemText(0, 0) == CAlarmsListCtrl::kSearchingText)
        SetPlaceholder(kNoReplyText);
    if (m_lastPacket < m_packetCount - 1) {
        // Cleared before the message box, whose own message loop could otherwise let further
        // replies of this search in.
        m_sequence = 0;
        MessageBox("System Status History request can not be completed\ndue to network communication problems.",
                   "Network Communication Problems", MB_ICONEXCLAMATION);
        log_error("CAlarmsFilter::HandleTimerTimeOut - last arrived packet arrived is %d, num of packets to get is %d",
                  m_lastPacket, m_packetCount);
    }
    ResetSearchState();
    EnableItem(IDOK, TRUE);
    SizeColumns();
    log_message(4, "CAlarmsFilter::HandleTimerTimeOut timeout occured.");
    UpdateCountText();
    EnableResultButtons();
}

void CAlarmsFilter::EnableResultButtons()
{
    BOOL any = CountShownItems() > 0;
    EnableItem(IDC_HISTORY_SAVE, any);
    EnableItem(IDC_HISTORY_PERFORMANCE, any);
}

void CAlarmsFilter::SizeColumns()
{
    for (int column = 0; column < CAlarmsListCtrl::kColumnCount; ++column)
        m_list.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
}

// The sheet is hidden, not destroyed, and keeps its window. ResetFilter() also clears the sequence
// number, so a search still running adds no more rows.
void CAlarmsFilter::OnCloseSheet()
{
    if (GetSafeHwnd() == NULL_HWND)
        return;
    ResetFilter();
    EnableItem(IDOK, TRUE);
    ShowWindow(SW_HIDE);
}

void CAlarmsFilter::OnSaveToFile()
{
    m_list.ExportToExcel(ReportsFolder(), ReportFileName("SystemStatusHistory_"), -1, nullptr);
}

void CAlarmsFilter::OnShowGUsPerformance()
{
    // Created at first use and kept, so later clicks reuse the same window.
    if (!m_performance) {
        m_performance = std::make_unique<GUStatisticsDlg>(this);
        m_performance->Create(IDD_GU_STATISTICS, this);
    }
    m_performance->ShowPerformance(&m_list);
}

void CAlarmsFilter::ShowFilter(BOOL show)
{
    // The controls are disabled as well as hidden, so the keyboard can't trigger them; the list
    // and its count text stay.
    for (int id : {IDOK, IDCANCEL, IDC_HISTORY_SEPARATOR, IDC_HISTORY_LABEL}) {
        if (CWnd* item = GetDlgItem(id)) {
            item->ShowWindow(show ? SW_SHOW : SW_HIDE);
            item->EnableWindow(show);
        }
    }
    if (CPropertyPage* page = GetActivePage()) {
        page->ShowWindow(show ? SW_SHOW : SW_HIDE);
        page->EnableWindow(show);
    }
}

void CAlarmsFilter::OnShowHideFilter()
{
    // Flipped first, since Layout() places the list by this flag.
    m_filterShown = !m_filterShown;
    ShowFilter(m_filterShown);
    m_showHideButton.SetWindowText(m_filterShown ? kHideText : kShowText);
    Layout();
    if (m_filterShown)
        ActivateEveryPage();
}
