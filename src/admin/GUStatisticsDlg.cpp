/*
 * Turns the reset, disconnect and connect alarms of an alarm list into availability figures per
 * gateway unit. ShowPerformance drives it: ScanTimeRange fixes the measured interval, then
 * Calculate gathers the events of one unit at a time into m_events, and ComputeUnitRow has
 * ComputePerformance work out the figures and writes the row. The scan has to come first because
 * the figures depend on m_latest and m_measured. m_unitsShown holds the units that already have a
 * row, which keeps duplicates out and tells AddOtherUnits which units of the routing table are
 * left.
 */
#include "admin/GUStatisticsDlg.h"

#include "admin/AlarmsListCtrl.h"
#include "admin/UnitImages.h"
#include "baselib/log_core.h"
#include "comm/ReportFileName.h"
#include "controls/SortListCtrl.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

const DialogTemplateRegistration statisticsTemplate{{
    IDD_GU_STATISTICS,
    "GU Online performance",
    560,
    260,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
    {
        dlg::LText("Performance time", IDC_GU_STATISTICS_STATUS, 7, 7, 546, 18),
        dlg::Control(WC_LISTVIEW, IDC_GU_STATISTICS_LIST, "", 7, 28, 546, 202, LVS_REPORT | WS_BORDER | WS_TABSTOP),
        dlg::PushButton("Save To File", IDC_GU_STATISTICS_SAVE, 293, 239, 80, 14),
        dlg::DefPushButton("OK", IDOK, 383, 239, 80, 14),
        dlg::PushButton("Cancel", IDCANCEL, 473, 239, 80, 14),
    },
}};

const char* const kStatisticsHeadings[GUStatisticsDlg::kColumnCount] = {
    "GU ID",   "GU IP",   "PSAP",    "Region", "Short Power Cycle", "Reset Amount", "Reconnect Amount",
    "Minimum", "Average", "Maximum", "Total",  "Online time (%)",
};

// Answered by UnitImage when there is no routing table or no first resource. It differs from 0 and
// 1, the online images, so AddOtherUnits treats such a unit as offline.
constexpr int kNoResourceImage = 4;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

bool IsPerformanceCode(WORD code)
{
    return code == ALARM_GU_RESET || code == ALARM_GU_DISCONNECTED || code == ALARM_GU_CONNECTED;
}

// Callers test the code with IsPerformanceCode first, since anything that is neither a disconnect
// nor a connect comes out as a reset.
int EventKind(WORD code)
{
    return code == ALARM_GU_DISCONNECTED ? GUStatisticsDlg::kDisconnected
           : code == ALARM_GU_CONNECTED  ? GUStatisticsDlg::kConnected
                                         : GUStatisticsDlg::kReset;
}

// The caller makes sure that at + count stays within the text. leadingBlank admits a blank as the
// first character, for a day such as " 5".
bool DigitsAt(const std::string& text, std::size_t at, std::size_t count, bool leadingBlank = false)
{
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char c = static_cast<unsigned char>(text[at + i]);
        if (!std::isdigit(c) && !(leadingBlank && i == 0 && c == ' '))
            return false;
    }
    return true;
}

int NumberAt(const std::string& text, std::size_t at, std::size_t count)
{
    return std::atoi(text.substr(at, count).c_str());
}

}  // namespace

BEGIN_MESSAGE_MAP(GUStatisticsDlg, CDialog)
ON_WM_SIZE()
ON_WM_SHOWWINDOW()
ON_BN_CLICKED(IDC_GU_STATISTICS_SAVE, OnSaveToFile)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_GU_STATISTICS_LIST, OnColumnClick)
ON_NOTIFY(NM_CUSTOMDRAW, IDC_GU_STATISTICS_LIST, OnCustomDrawList)
END_MESSAGE_MAP()

GUStatisticsDlg::GUStatisticsDlg(CWnd* parent) : CDialog(IDD_GU_STATISTICS, parent) {}

GUStatisticsDlg::~GUStatisticsDlg() = default;

void GUStatisticsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GU_STATISTICS_LIST, m_list);
}

BOOL GUStatisticsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.DeleteAllItems();
    m_list.SetPlainMode(FALSE);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_SUBITEMIMAGES | LVS_EX_GRIDLINES);
    if (!m_images)
        m_images = MakeUnitImageList({277, 379, 275, 378}, 3, 20);
    m_list.SetImageList(m_images.get(), LVSIL_SMALL);
    for (int i = 0; i < kColumnCount; ++i)
        m_list.DeleteColumn(0);
    for (int column = 0; column < kColumnCount; ++column) {
        m_list.InsertColumn(column, kStatisticsHeadings[column]);
        m_list.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
    }
    // Columns 0 and 4 to 10 hold whole numbers and column 11 a percentage with decimals; compared
    // as text, 10 would sort before 9.
    m_list.Add(CSortListCtrl::kNumeric, 0);
    for (int column = 4; column <= 10; ++column)
        m_list.Add(CSortListCtrl::kNumeric, column);
    m_list.Add(CSortListCtrl::kDecimal, 11);
    m_layout.SetParentWnd(this);
    m_layout.AddControl(&m_list, CP_RESIZE_HORIZONTAL | CP_RESIZE_VERTICAL);
    for (int id : {IDOK, IDCANCEL, IDC_GU_STATISTICS_SAVE})
        m_layout.AddControlById(id, CP_MOVE_HORIZONTAL | CP_MOVE_VERTICAL);
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

void GUStatisticsDlg::ShowPerformance(CAlarmsListCtrl* source)
{
    ShowWindow(SW_SHOWNORMAL);
    if (m_list.GetSafeHwnd() != NULL_HWND)
        m_list.DeleteAllItems();
    m_unitsShown.clear();
    CHeaderCtrl* header = m_list.GetHeaderCtrl();
    // The header is disabled while rows are being added, because the question box in Calculate
    // lets messages through and a heading could otherwise be clicked halfway.
    if (header != nullptr)
        header->EnableWindow(FALSE);
    ScanTimeRange(source);
    Calculate(source);
    if (header != nullptr)
        header->EnableWindow(TRUE);
    ShowWindow(SW_SHOW);
}

time_t GUStatisticsDlg::ParseTimeText(const std::string& text)
{
    // "Www Mmm dd hh:mm:ss yyyy"
    if (text.size() < 24 || text[3] != ' ' || text[7] != ' ' || text[10] != ' ' || text[13] != ':' || text[16] != ':' ||
        text[19] != ' ')
        return -1;
    // The size test above covers the furthest read, positions 20 to 23. In "Tue Mar  5 14:30:07
    // 2024" the day starts at 8 with a blank, the time at 11 and the year at 20.
    if (!DigitsAt(text, 8, 2, true) || !DigitsAt(text, 11, 2) || !DigitsAt(text, 14, 2) || !DigitsAt(text, 17, 2) ||
        !DigitsAt(text, 20, 4))
        return -1;
    int month = CSortListCtrl::GetMonthIndex(text.substr(4, 3));
    int year = NumberAt(text, 20, 4);
    // The year limit also rejects the text of time 0, so a row showing it cannot stretch the
    // measured interval back to 1970.
    if (month < 0 || year < 2004)
        return -1;
    struct tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month;
    local.tm_mday = NumberAt(text, 8, 2);
    local.tm_hour = NumberAt(text, 11, 2);
    local.tm_min = NumberAt(text, 14, 2);
    local.tm_sec = NumberAt(text, 17, 2);
    local.tm_isdst = -1;
    return mktime(&local);
}

// A row with a readable time counts whatever its alarm code, so the interval covers the whole list
// and not just the performance events. With no readable time the bounds and the interval stay 0.
void GUStatisticsDlg::ScanTimeRange(CAlarmsListCtrl* source)
{
    m_earliest = 0;
    m_latest = 0;
    m_measured = 0;
    m_fromText = m_toText = CTimeText(0);
    for (int row = 0; source != nullptr && row < source->GetItemCount(); ++row) {
        std::string text = source->GetItemText(row, CAlarmsListCtrl::kTimeColumn);
        time_t time = ParseTimeText(text);
        if (time < 0)
            continue;
        // 0 means not yet set, which cannot clash with a parsed time because those start in 2004.
        if (time > m_latest || m_latest == 0) {
            m_latest = time;
            m_toText = text;
        }
        if (time < m_earliest || m_earliest == 0) {
            m_earliest = time;
            m_fromText = text;
        }
    }
    m_measured = m_latest - m_earliest;
}

// A part is written when it or a larger one is not zero: 90,061 seconds give "1 days 1 hours 1
// minutes 1 seconds ", 86,400 give "1 days 0 hours 0 minutes 0 seconds ", and 0 gives an empty
// text. The trailing blank is part of the result.
std::string GUStatisticsDlg::FormatDuration(long seconds)
{
    long days = seconds / 86400;
    long rest = seconds % 86400;
    long hours = rest / 3600;
    rest %= 3600;
    long minutes = rest / 60;
    long secs = rest % 60;
    std::string text;
    if (days != 0)
        text += Format("%d days ", static_cast<int>(days));
    if (hours != 0 || days != 0)
        text += Format("%d hours ", static_cast<int>(hours));
    if (minutes != 0 || hours != 0 || days != 0)
        text += Format("%d minutes ", static_cast<int>(minutes));
    if (secs != 0 || minutes != 0 || hours != 0 || days != 0)
        text += Format("%d seconds ", static_cast<int>(secs));
    return text;
}

void GUStatisticsDlg::Calculate(CAlarmsListCtrl* source)
{
    SetDlgItemText(IDC_GU_STATISTICS_STATUS,
                   Format("Calculating GU Performance ... Measure time interval is from %s to %s.", m_fromText.c_str(),
                          m_toText.c_str())
                       .c_str());
    int answer = MessageBox("Press \"YES\" for reported GUs report.\nPress \"NO\" for Entire GUs report.",
                            "GU Performance", MB_YESNO | MB_ICONQUESTION);
    int rows = source != nullptr ? source->GetItemCount() : 0;
    // The first performance row of a unit opens its turn, and the inner loop gathers the rest from
    // there on. Later rows of the unit are skipped through m_unitsShown, which ComputeUnitRow
    // fills.
    for (int i = 0; i < rows; ++i) {
        DWORD data = static_cast<DWORD>(source->GetItemData(i));
        if (!IsPerformanceCode(AlarmCodeOfItemData(data)))
            continue;
        m_events.clear();
        sAlarmListRow scratch;
        std::memset(&scratch, 0, sizeof scratch);
        source->GetItemText(i, 4, scratch.guId, sizeof scratch.guId);
        source->GetItemText(i, 5, scratch.guIp, sizeof scratch.guIp);
        WORD unit = GuIdNetOfItemData(data);
        if (m_unitsShown.count(unit) != 0)
            continue;
        for (int j = i; j < rows; ++j) {
            DWORD other = static_cast<DWORD>(source->GetItemData(j));
            if (GuIdNetOfItemData(other) != unit || !IsPerformanceCode(AlarmCodeOfItemData(other)))
                continue;
            time_t time = ParseTimeText(source->GetItemText(j, CAlarmsListCtrl::kTimeColumn));
            // The multimap orders the events by time whatever the order of the rows, and keeps
            // several events of the same second, which ComputePerformance needs to recognise short
            // power cycles.
            if (time >= 0)
                m_events.emplace(static_cast<long>(time), EventKind(AlarmCodeOfItemData(other)));
        }
        // No event had a readable time, so the unit gets no row here; AddOtherUnits may still list
        // it.
        if (m_events.empty())
            continue;
        log_message(2, "GU ID = [%s], counter = %d", scratch.guId, static_cast<int>(m_events.size()));
        ComputeUnitRow(unit, scratch);
    }
    if (answer == IDNO)
        AddOtherUnits();
    m_measured = m_latest - m_earliest;
    SetDlgItemText(IDC_GU_STATISTICS_STATUS,
                   Format("GU Performance for %d GUs. Measure time interval for %s, from %s to %s.",
                          m_list.GetItemCount(), FormatDuration(m_measured).c_str(), m_fromText.c_str(),
                          m_toText.c_str())
                       .c_str());
    SizeColumns();
}

// Works on its own copy of the events, as it erases some. latest closes an offline interval that
// has no connect after it, and measured is the time the percentage refers to. An empty set gives
// zero counts and 100 percent.
sUnitPerformance GUStatisticsDlg::ComputePerformance(Events events, long latest, long measured)
{
    sUnitPerformance result;
    // Counted before same-second pairs are erased, so their connects still appear as reconnects.
    for (const auto& event : events)
        result.reconnects += event.second == kConnected ? 1 : 0;

    // A disconnect and a connect in the same second: a short power cycle, not an offline interval.
    std::vector<long> times;
    // Keys are sorted, so comparing with the last one kept is enough to make the times distinct.
    // They are listed beforehand because the next loop erases events.
    for (const auto& event : events)
        if (times.empty() || times.back() != event.first)
            times.push_back(event.first);
    for (long time : times) {
        auto same = events.equal_range(time);
        int connects = 0;
        int disconnects = 0;
        for (auto it = same.first; it != same.second; ++it) {
            connects += it->second == kConnected ? 1 : 0;
            disconnects += it->second == kDisconnected ? 1 : 0;
        }
        if (connects == 0 || disconnects == 0)
            continue;
        // Each connect in that second counts one cycle: two disconnects and one connect add 1.
        // Resets stay for the walk below, which counts them.
        result.shortPowerCycles += connects;
        for (auto it = same.first; it != same.second;)
            it = it->second == kReset ? std::next(it) : events.erase(it);
    }

    std::vector<long> intervals;
    auto it = events.begin();
    while (it != events.end()) {
        while (it != events.end() && it->second == kReset) {
            ++result.resets;
            ++it;
        }
        if (it == events.end())
            break;
        // A connect met here did not end an offline interval. If it is the last event it adds 1.
        // Otherwise the next connect before a disconnect adds 2, and later ones add 1: connects at
        // 100, 200 and 300 give 3. A connect followed directly by a disconnect adds nothing.
        if (it->second == kConnected) {
            ++it;
            if (it == events.end())
                ++result.shortPowerCycles;
            bool first = true;
            while (it != events.end() && it->second != kDisconnected) {
                if (it->second == kConnected) {
                    result.shortPowerCycles += first ? 2 : 1;
                    first = false;
                } else {
                    ++result.resets;
                }
                ++it;
            }
            continue;
        }
        // The interval starts at the first disconnect, and repeated ones before the connect are
        // passed over: disconnects at 100 and 160 with a connect at 220 make one interval of 120.
        long down = it->first;
        ++it;
        while (it != events.end() && it->second != kConnected) {
            result.resets += it->second == kReset ? 1 : 0;
            ++it;
        }
        if (it != events.end()) {
            if (intervals.size() < kMaxIntervals) {
                if (it->first == down)
                    ++result.shortPowerCycles;
                else
                    intervals.push_back(it->first - down);
            }
            // Consumes the connect that ended the interval, so it does not open an online run of
            // its own.
            ++it;
        } else if (intervals.size() < kMaxIntervals) {
            // Still offline after the last event, so the interval runs to the latest alarm of the
            // whole list.
            intervals.push_back(latest - down);
        }
    }

    float offline = 0.0f;
    // Example: down at 100, up at 160, down again at 400, with latest 500 and measured 400. The
    // intervals are 60 and 100, so the total is 160, the average 80, offline 160 / 4 = 40 and
    // online 60 percent.
    if (!intervals.empty()) {
        result.minimum = *std::min_element(intervals.begin(), intervals.end());
        result.maximum = *std::max_element(intervals.begin(), intervals.end());
        for (long interval : intervals)
            result.total += interval;
        if (result.total != 0)
            result.average = result.total / static_cast<long>(intervals.size());
        // A measured time of 0, as when the alarms share one second, would divide by zero; offline
        // then stays 0.
        if (result.total != 0 && measured != 0)
            offline = static_cast<float>(result.total) / (static_cast<float>(measured) / 100.0f);
    }
    result.onlinePercent = 100.0f - offline;
    return result;
}

// The resource type picks an even or odd image and offline adds 2: type 0 gives 0 online and 2
// offline, other types 1 and 3.
int GUStatisticsDlg::UnitImage(WORD guIdNet)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return kNoResourceImage;
    auto first = db->GetGUFirstResource(guIdNet);
    if (!first.second)
        return kNoResourceImage;
    bool online = db->IsResourceOnLine(first.first) == 1;
    bool radio = db->GetResourceType(first.first) == 0;
    return (radio ? 0 : 1) + (online ? 0 : 2);
}

void GUStatisticsDlg::ComputeUnitRow(WORD guIdNet, const sAlarmListRow& scratch)
{
    sUnitPerformance unit = ComputePerformance(m_events, m_latest, m_measured);
    int row = m_list.InsertItemText(0, scratch.guId);
    if (row < 0) {
        log_message(2, "CKTRNStatusDlg::InsertItemToList: could not insert item to list");
        return;
    }
    // Marked after the insert worked, so a failed one leaves the unit open for its later rows.
    m_unitsShown.insert(guIdNet);
    m_list.SetItemImage(row, 0, UnitImage(guIdNet));
    m_list.SetItemText(row, 1, scratch.guIp);
    std::string region = "N/A";
    std::string psap = "N/A";
    if (CRoutingTblIterator* db = GetRoutingTbl())
        db->GetGURegionAndPsapNames(guIdNet, region, psap);
    m_list.SetItemText(row, 2, psap.c_str());
    m_list.SetItemText(row, 3, region.c_str());
    m_list.SetItemText(row, 4, Format("%d", unit.shortPowerCycles).c_str());
    m_list.SetItemText(row, 6, Format("%d", unit.reconnects).c_str());
    m_list.SetItemText(row, 7, Format("%ld", unit.minimum).c_str());
    m_list.SetItemText(row, 8, Format("%ld", unit.average).c_str());
    m_list.SetItemText(row, 9, Format("%ld", unit.maximum).c_str());
    m_list.SetItemText(row, 10, Format("%ld", unit.total).c_str());
    m_list.SetItemData(row, guIdNet);

    std::string resets = Format("%d", unit.resets);
    if (unit.resets > 20)
        m_list.SetItemTextColors(row, 5, resets.c_str(), kWhite, RGB(255, 100, 100));
    else
        m_list.SetItemText(row, 5, resets.c_str());

    if (unit.reconnects > 2) {
        // The added minute keeps a short interval from giving 0. With 3,600 seconds measured, 31
        // reconnects give about 1.97 minutes and the first colour, 10 give 6.1 and the second.
        // Above 10 minutes the plain text set earlier stays.
        float minutesPerReconnect = static_cast<float>(m_measured / 60 + 1) / static_cast<float>(unit.reconnects);
        std::string text = Format("%d", unit.reconnects);
        if (minutesPerReconnect <= 2.0f)
            m_list.SetItemTextColors(row, 6, text.c_str(), kWhite, RGB(255, 0, 0));
        else if (minutesPerReconnect <= 10.0f)
            m_list.SetItemTextColors(row, 6, text.c_str(), kWhite, RGB(255, 128, 64));
    }

    std::string online = Format("%0.3f", static_cast<double>(unit.onlinePercent));
    if (unit.onlinePercent > 85.0f && unit.onlinePercent <= 95.0f)
        m_list.SetItemTextColors(row, 11, online.c_str(), kBlack, RGB(255, 196, 196));
    else if (unit.onlinePercent > 60.0f && unit.onlinePercent <= 85.0f)
        m_list.SetItemTextColors(row, 11, online.c_str(), kWhite, RGB(255, 100, 100));
    else if (unit.onlinePercent <= 60.0f)
        m_list.SetItemTextColors(row, 11, online.c_str(), kWhite, RGB(255, 0, 0));
    else
        m_list.SetItemText(row, 11, online.c_str());
}

// These units have no row from the alarms, so their counters are 0 and the online share reflects
// the present state of the first resource, 100 or 0, not a measurement.
void GUStatisticsDlg::AddOtherUnits()
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return;
    for (auto entry = db->GetGUResourcesBegin(); entry != db->GetGUResourcesEnd(); ++entry) {
        WORD guIdNet = entry->first;
        if (m_unitsShown.count(guIdNet) != 0)
            continue;
        int row = m_list.InsertItemText(0, Format("%d", NetToHost16(guIdNet)).c_str());
        if (row < 0)
            continue;
        m_unitsShown.insert(guIdNet);
        int image = UnitImage(guIdNet);
        m_list.SetItemImage(row, 0, image);
        std::string ip;
        db->GetGUIpByGUId(guIdNet, ip);
        m_list.SetItemText(row, 1, ip.c_str());
        std::string region = "N/A";
        std::string psap = "N/A";
        db->GetGURegionAndPsapNames(guIdNet, region, psap);
        m_list.SetItemText(row, 2, psap.c_str());
        m_list.SetItemText(row, 3, region.c_str());
        for (int column = 4; column <= 10; ++column)
            m_list.SetItemText(row, column, "0");
        // A unit whose first resource cannot be found counts as offline.
        bool online = image == 0 || image == 1;
        if (online)
            m_list.SetItemText(row, 11, Format("%0.3f", 100.0).c_str());
        else
            m_list.SetItemTextColors(row, 11, Format("%0.3f", 0.0).c_str(), kWhite, RGB(255, 0, 0));
        m_list.SetItemData(row, guIdNet);
    }
}

void GUStatisticsDlg::SizeColumns()
{
    for (int column = 0; column < kColumnCount; ++column)
        m_list.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
}

void GUStatisticsDlg::OnSize(UINT, int, int)
{
    Default();
    m_layout.MoveControls();
}

void GUStatisticsDlg::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    ClearSortMarks(m_list, kColumnCount);
}

void GUStatisticsDlg::OnColumnClick(NMHDR*, LRESULT* result)
{
    *result = 0;
}

void GUStatisticsDlg::OnCustomDrawList(NMHDR* header, LRESULT* result)
{
    m_list.OnCustomDraw(header, result);
}

void GUStatisticsDlg::OnSaveToFile()
{
    std::string status;
    if (CWnd* text = GetDlgItem(IDC_GU_STATISTICS_STATUS))
        status = text->GetWindowText();
    // A line break in the status would split the exported value over two lines.
    std::replace(status.begin(), status.end(), '\n', ' ');
    sListExportInfo info;
    info.nInfoColumns = 1;
    std::snprintf(info.infoColumnNames[0], sizeof info.infoColumnNames[0], "%s", "\"Overall Status\"");
    // A status longer than the field is cut, and the result is still terminated.
    std::snprintf(info.infoValues[0], sizeof info.infoValues[0], "%s", status.c_str());
    m_list.ExportToExcel(ReportsFolder(), ReportFileName("GUPerformance_"), 0, &info);
}
