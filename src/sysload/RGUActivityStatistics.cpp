/*
 * Runs a dialog that asks gateway units over UDP for the radio activity counters of the checked
 * ports and shows the answers in a 16-column list. Activation reduces the checked rows to one
 * entry per unit address, and a timer sends the requests in portions. Each answer is checked,
 * matched to a waiting unit and written into that unit's port rows by resource id. The operation
 * ends when no unit is waiting, when timer 10 fails the silent ones, or when a send fails.
 * Statistics texts are kept apart from the rows, keyed by resource id, so they survive a refill of
 * the list.
 */
#include "sysload/RGUActivityStatistics.h"

#include "baselib/log_core.h"
#include "comm/UdpMessanger.h"
#include "comm/UnitLinkState.h"
#include "comm/UnitMessages.h"
#include "database/RoutingTblIterator.h"
#include "platform/ControlFactory.h"
#include "platform/Messages.h"
#include "sysload/SystemLoadLayout.h"
#include "sysload/UnitRequests.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The dialog's single instance: the constructor sets it and the destructor clears it, so the open,
// get and close functions at the end of the file must cope with null.
CRGUActivityStatistics* g_statisticsDlg = nullptr;

constexpr const char* kStatisticsDone = "sent Statistics Information";
// Offsets into the answer: the 16-bit record count sits at 28, right before the records at 30. The
// unit address is taken from byte 68 of the first record.
constexpr int kAnswerCountOffset = 28;
constexpr int kFirstRecordIpOffset = RAS_RECORDS_OFFSET + 68;  // 98

// Indexed by column number, so the order must agree with the RAS_COL_ constants and, for columns 7
// to 14, with the order in which FillStatRow builds its texts.
const char* const kColumnTitles[RAS_COLUMN_COUNT] = {"",
                                                     "",
                                                     "Radio Name",
                                                     "Unit IP",
                                                     "PSAP",
                                                     "County",
                                                     "Region",
                                                     "Port",
                                                     "Sample Period (min)",
                                                     "PTT P.T.",
                                                     "PTT P.A.p.m.",
                                                     "PTT P.M.p.m.",
                                                     "A.R. T.",
                                                     "A.R. A.p.m.",
                                                     "A.R. M.p.m.",
                                                     "Status"};
const int kColumnWidths[RAS_COLUMN_COUNT] = {183, 183, 100, 183, 183, 183, 183, 100,
                                             100, 100, 100, 100, 100, 100, 100, 183};
const char* const kLegend[] = {"P.T.    -   Press Total", "P.A.p.m.-  Press Average per minute",
                               "A.R.T. -  Audio Recognition Total", "A.p.m. -  Average per minute",
                               "M.p.m. -  Max per minute"};

std::string Unsigned(std::uint32_t value)
{
    return std::to_string(value);
}

// Gives the mean per period unit with six decimals: a total of 45 over a period of 60 becomes
// "0.750000". A zero period yields "0.000000" instead of a division by zero.
std::string Average(std::uint32_t total, std::uint32_t period)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", period == 0 ? 0.0 : static_cast<double>(total) / period);
    return text;
}

// StatTexts returns a reference, so the empty answer needs an object that outlives the call. Its
// eight empty strings blank columns 7 to 14 for a port without statistics.
const std::array<std::string, RAS_STAT_COLUMNS> kNoStats{};

}  // namespace

BEGIN_MESSAGE_MAP(CRGUActivityStatistics, CSystemLoadDlg)
ON_WINDOW_MESSAGE(WM_RADIO_ACTIVITY_STAT, OnStatisticsMsg)
ON_WM_TIMER()
END_MESSAGE_MAP()

CRGUActivityStatistics::CRGUActivityStatistics()
{
    m_strOperationCode = "RAS";
    Control().m_bViaOMC = false;
    Control().m_bWorkstationsOnly = false;
    // The iterator has no unit to point at until OnActivate fills the map and moves it to the
    // first entry.
    m_posNextUnit = m_unitStatus.end();
    g_statisticsDlg = this;
}

CRGUActivityStatistics::~CRGUActivityStatistics()
{
    // Clears the pointer only if it still refers to this object, so destroying one dialog cannot
    // unregister another.
    if (g_statisticsDlg == this)
        g_statisticsDlg = nullptr;
    m_unitStatus.clear();
}

BOOL CRGUActivityStatistics::OnInitDialog()
{
    CSystemLoadDlg::OnInitDialog();
    RegisterWindowWhileOpen(SetRGUActivityStatisticsDlg);
    SetWindowText("Radio Activity Statistics");
    HideAndDisable(*this, {IDC_SL_DOWNLOAD, IDC_SL_VERSION_LIST, IDC_SL_RESET_FAILED});
    Control().m_fields.downloadShown = false;
    PlaceUnitListAtVersionList(*this);
    // "Activate" grows to the left to hold its longer text.
    const RECT activate = ControlRect(*this, IDC_SL_ACTIVATE);
    // The button becomes three times as wide while its right edge stays put: at a width of 80, the
    // left edge moves 160 to the left and the new width is 240.
    const int wider = 2 * (activate.right - activate.left);
    GetDlgItem(IDC_SL_ACTIVATE)
        ->MoveWindow(activate.left - wider, activate.top, activate.right - activate.left + wider,
                     activate.bottom - activate.top);
    GetDlgItem(IDC_SL_ACTIVATE)->SetWindowText("Get Radio Activity Statistics");
    // The legend takes its space from the filter group box, so it has to be created before the
    // filter is fitted to that box.
    CreateLegend();
    FitFilterToGroupBox(*this);
    GUList().ClearColumnType(1);
    GUList().ClearColumnType(4);
    // Columns 10 and 13 hold the two averages, which are fractions, and so get another column type
    // than the whole numbers in the remaining statistics columns.
    for (int column = RAS_COL_PORT; column <= 14; ++column)
        GUList().Add(column == 10 || column == 13 ? 4 : 1, column);
    ResetRASColumns();
    FillRASList();
    SortByDeviceImage();
    ShowControl();
    AutoSizeColumns();
    return TRUE;
}

// Cuts a strip 190 wide off the right end of the filter group box and leaves a gap of 15. With the
// box ending at 800, the legend spans 610 to 800 and the box then ends at 595.
void CRGUActivityStatistics::CreateLegend()
{
    const RECT box = ControlRect(*this, IDC_SL_FILTER_BOX);
    const int legendWidth = 190;
    RECT legend{box.right - legendWidth, box.top + 14, box.right, box.bottom};
    RECT title{legend.left, box.top, legend.right, box.top + 13};
    m_legendTitle.Create(WC_STATIC, "Legend To the Table Header", WS_CHILD | WS_VISIBLE, title, this,
                         IDC_RAS_LEGEND_TITLE);
    m_legend.Create(WC_LISTBOX, "", WS_CHILD | WS_VISIBLE | WS_BORDER, legend, this, IDC_RAS_LEGEND);
    for (const char* line : kLegend)
        m_legend.AddString(line);
    RECT narrowed = box;
    narrowed.right = legend.left - 15;
    GetDlgItem(IDC_SL_FILTER_BOX)->MoveWindow(narrowed);
}

void CRGUActivityStatistics::ResetRASColumns()
{
    CListCtrlManager& list = GUList();
    list.DeleteAllItems();
    // Deleting column 0 moves the next one into its place, so the loop repeats until the call
    // reports that no column is left.
    while (list.DeleteColumn(0)) {
    }
    for (int column = 0; column < RAS_COLUMN_COUNT; ++column)
        list.InsertColumn(column, kColumnTitles[column], LVCFMT_LEFT, kColumnWidths[column]);
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_SUBITEMIMAGES | LVS_EX_GRIDLINES);
}

void CRGUActivityStatistics::AutoSizeColumns()
{
    for (int column = 0; column < RAS_COLUMN_COUNT; ++column)
        GUList().SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
}

const std::array<std::string, RAS_STAT_COLUMNS>& CRGUActivityStatistics::StatTexts(std::uint16_t resIdNet)
{
    auto found = m_stats.find(resIdNet);
    return found == m_stats.end() ? kNoStats : found->second;
}

// Rebuilds the visible list from the control's rows, so anything that exists only in the list,
// such as a check the user just set, must be read back into the rows first. Statistics come from
// StatTexts by resource id, not from the row itself.
void CRGUActivityStatistics::ShowGURows()
{
    CListCtrlManager& list = GUList();
    // A different column count means the list does not have this dialog's layout, and the fixed
    // column indexes below would hit the wrong cells.
    if (list.GetColumnNum() != RAS_COLUMN_COUNT)
        ResetRASColumns();
    list.DeleteAllItems();
    const auto& rows = Control().Rows();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const SystemLoadRow& row = rows[i];
        list.InsertItemImage(i, "", SL_IMAGE_NONE);
        list.SetItemData(i, row.guIdNet);
        LVITEM image;
        image.mask = LVIF_IMAGE;
        image.iItem = i;
        image.iSubItem = SL_COL_STATUS_IMAGE;
        image.iImage = row.statusImage;
        list.SetItem(&image);
        image.iSubItem = RAS_COL_NAME;
        image.iImage = row.deviceImage;
        list.SetItem(&image);
        list.SetItemText(i, RAS_COL_NAME, row.idText.c_str());
        list.SetItemText(i, RAS_COL_UNIT_IP, row.ipText.c_str());
        list.SetItemText(i, 4, row.psapProxy.c_str());
        list.SetItemText(i, 5, row.county.c_str());
        list.SetItemText(i, 6, row.region.c_str());
        const auto& stats = StatTexts(row.guIdNet);
        for (int s = 0; s < RAS_STAT_COLUMNS; ++s)
            list.SetItemText(i, RAS_COL_PORT + s, stats[s].c_str());
        list.SetItemText(i, RAS_COL_STATUS, row.statusText.c_str());
        list.SetCheck(i, row.checked);
        if (row.selected)
            list.SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    }
}

// ---- The list ----

void CRGUActivityStatistics::FillRASList()
{
    Control().Rows().clear();
    if (m_pDatabase == nullptr)
        return;
    CRoutingTblIterator& db = *m_pDatabase;
    for (ResourceDBIter it = db.GetResourceDBBegin(); it != db.GetResourceDBEnd(); ++it) {
        // The territory filter applies only once its window exists; until then no port is left out
        // because of its territory.
        if (TerritoryFilter().GetSafeHwnd() != NULL_HWND && !TerritoryFilter().IsInFilter(db.GetResourceTerritory(it)))
            continue;
        const auto resource = db.GetResourceById(CBaseRoutingTbl::GetResIdFromIter(it));
        if (!resource.second || db.GetResourceType(resource.first) == 1)
            continue;
        AddRASRow(resource.first);
    }
    if (Control().m_bSelectAll)
        for (SystemLoadRow& row : Control().Rows()) {
            row.checked = true;
            row.selected = true;
        }
}

BOOL CRGUActivityStatistics::AddRASRow(ResourceDBIter resource)
{
    CRoutingTblIterator& db = *m_pDatabase;
    // Accepts resources of type 0 alone, which also drops types that the caller's test for type 1
    // lets through.
    if (db.GetResourceType(resource) != 0)
        return FALSE;
    SystemLoadRow row;
    row.guIdNet = CBaseRoutingTbl::GetResIdFromIter(resource);
    row.deviceImage = db.IsResourceOnLine(resource) ? SL_IMAGE_RADIO_ONLINE : SL_IMAGE_RADIO_OFFLINE;
    row.statusImage = SL_IMAGE_NONE;
    db.GetResourceName(resource, row.idText);
    db.GetResourceIpText(resource, row.ipText);
    const char* psap = db.GetResourcePsapName(resource);
    row.psapProxy = psap != nullptr ? psap : "";
    db.GetResourceCountyName(resource, row.county);
    db.GetResourceRegionName(resource, row.region);
    row.ipNet = db.GetResourceIp(resource);
    row.checked = Control().GetGUStatus(row.guIdNet) == GU_STATUS_SELECTED;
    auto& rows = Control().Rows();
    // Inserting at the front leaves the rows in reverse database order. The stable sort by device
    // image later keeps that order among rows with equal images.
    rows.insert(rows.begin(), std::move(row));
    return TRUE;
}

void CRGUActivityStatistics::SortByDeviceImage()
{
    auto& rows = Control().Rows();
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SystemLoadRow& a, const SystemLoadRow& b) { return a.deviceImage < b.deviceImage; });
}

LRESULT CRGUActivityStatistics::OnTerritoryFilterChanged(const NoPayload&)
{
    // The refill discards the rows, so the checks travel through the status map: read from the
    // list, stored as GU_STATUS_SELECTED, then picked up again by AddRASRow. Reading after the
    // refill would lose them.
    ReadChecks();
    Control().ClearGUStatus();
    for (const SystemLoadRow& row : Control().Rows())
        if (row.checked)
            Control().SetGUStatus(row.guIdNet, GU_STATUS_SELECTED);
    Control().m_strStatus.clear();
    Control().m_progress = SystemLoadProgress::Reset;
    FillRASList();
    SortByDeviceImage();
    ShowControl();
    return TRUE;
}

BOOL CRGUActivityStatistics::OnClearStatus()
{
    m_stats.clear();
    ShowControl();
    return TRUE;
}

// ---- The operation ----

void CRGUActivityStatistics::CollectSelectedUnits()
{
    m_unitStatus.clear();
    Control().ClearGUStatus();
    Control().m_nSelected = 0;
    for (const SystemLoadRow& row : Control().Rows()) {
        if (!row.checked)
            continue;
        // This status means "waiting for an answer" throughout this dialog, although the requests
        // go straight to the units. The key is the address as inet_addr returns it, in network
        // byte order.
        m_unitStatus[inet_addr(row.ipText.c_str())] = GU_STATUS_ACTIVATION_ACKED_BY_OMC;
        Control().SetGUStatus(row.guIdNet, GU_STATUS_ACTIVATION_ACKED_BY_OMC);
    }
}

BOOL CRGUActivityStatistics::OnActivate()
{
    CollectSelectedUnits();
    // From here on the count is one of units, not rows: five checked ports on two units give 2.
    // Portions and the progress text rely on this.
    Control().m_nSelected = static_cast<int>(m_unitStatus.size());
    if (Control().m_nSelected == 0) {
        SetState(0, "Please Select a Gateway Unit");
        return FALSE;
    }
    m_posNextUnit = m_unitStatus.begin();
    m_bUnitsLeft = true;
    Control().m_nPortionPos = 0;
    // Taken before the first request goes out, since OnStatisticsMsg rejects answers whose stamp
    // is older than this.
    m_requestTime = static_cast<std::uint32_t>(std::time(nullptr));
    SetTimer(SL_PORTION_TIMER, 0);
    SetState(10, nullptr);
    return TRUE;
}

void CRGUActivityStatistics::SetState(int state, const char* text)
{
    CSystemLoadControl& control = Control();
    // The start of an operation is handled entirely here; other states go on to the base class.
    // Rows are marked in progress before the sort by status image, and the list is then redrawn
    // and scrolled to the top. A null text counts as empty.
    if (state == 10) {
        control.m_nCompleted = 0;
        control.m_nFailed = 0;
        control.MarkSelectedInProgress();
        auto& rows = control.Rows();
        std::stable_sort(rows.begin(), rows.end(),
                         [](const SystemLoadRow& a, const SystemLoadRow& b) { return a.statusImage < b.statusImage; });
        control.SetState(10, text);
        control.m_strStatus = std::string(text != nullptr ? text : "") + "\nInitializing Activation...";
        control.m_progress = SystemLoadProgress::Start;
        control.m_nProgressMs = control.m_nActivationWaitMs + control.PortionTimeMs();
        control.m_fields.filterEnabled = false;
        ShowControl();
        if (GUList().GetItemCount() > 0)
            GUList().EnsureVisible(0, FALSE);
        return;
    }
    if (state == 11 || state == 12)
        AutoSizeColumns();
    CSystemLoadDlg::SetState(state, text);
    if (state == 11 || state == 12)
        AutoSizeColumns();
}

// Sends to at most count units, continuing where the previous portion stopped. m_bUnitsLeft guards
// the iterator, which must not be dereferenced once it reaches the end of the map.
void CRGUActivityStatistics::SendPortion(int count)
{
    Udp_messanger* messanger = GetUdpMessanger();
    for (int i = 0; i < count && m_bUnitsLeft; ++i) {
        const std::uint32_t ipNet = m_posNextUnit->first;
        ++m_posNextUnit;
        m_bUnitsLeft = m_posNextUnit != m_unitStatus.end();
        // One failed send ends the whole operation. Resetting the position to 0 also tells OnTimer
        // not to start the timer for another portion.
        if (messanger == nullptr || messanger->SendRadioActivityStat(ipNet) != 0) {
            if (messanger == nullptr)
                log_error("SendRadioActivityStat: couldn't send message to %s", DottedIp(ipNet).c_str());
            Control().m_nPortionPos = 0;
            m_bUnitsLeft = false;
            SetState(12, "Communication Error.");
            return;
        }
    }
}

void CRGUActivityStatistics::OnTimer(UINT_PTR id)
{
    CSystemLoadControl& control = Control();
    if (id == SL_PORTION_TIMER) {
        KillTimer(SL_PORTION_TIMER);
        // With 45 units and portions of 20, successive ticks send 20, 20 and 5, moving the
        // position to 20, 40 and 45.
        const int left = control.m_nSelected - control.m_nPortionPos;
        const int count = left > 0 ? std::min(SL_PORTION_SIZE, left) : 0;
        if (count == 0) {
            control.m_nPortionPos = 0;
        } else {
            control.m_nPortionPos += count;
            SendPortion(count);
            log_message(3,
                        "Statistics Request - sending Request message portion. Already sent to %d GUs out of %d GUs.",
                        control.m_nPortionPos, control.m_nSelected);
        }
        if (control.m_nPortionPos == control.m_nSelected)
            log_message(3, "Statistics Request process completed. Total proceeded %d GUs out of %d GUs.",
                        control.m_nPortionPos, control.m_nSelected);
        // The timer is set again only while the position lies strictly between 0 and the total.
        // Zero stands for nothing to send or a failed send, and the total means that the last
        // portion is out.
        if (control.m_nPortionPos != 0 && control.m_nPortionPos != control.m_nSelected)
            SetTimer(SL_PORTION_TIMER, SL_PORTION_MS);
        else
            control.m_nPortionPos = 0;
        return;
    }
    // Ends the wait for answers. Units still waiting are failed first, so that the final report's
    // success count is taken from settled statuses.
    if (id == 10) {
        KillTimer(10);
        FailGUsInStatus(GU_STATUS_ACTIVATION_ACKED_BY_OMC, "no reply from GU");
        CSystemLoadDlg::ReportFinalResult(kStatisticsDone, CountGUsInStatus(GU_STATUS_SUCCEEDED));
        return;
    }
    CSystemLoadDlg::OnTimer(id);
}

int CRGUActivityStatistics::CountGUsInStatus(int status)
{
    return static_cast<int>(std::count_if(m_unitStatus.begin(), m_unitStatus.end(),
                                          [status](const auto& entry) { return entry.second == status; }));
}

int CRGUActivityStatistics::FailGUsInStatus(int status, const char* reason)
{
    // The addresses are gathered first because FailUnitRows writes to the map being walked here;
    // their number is also the return value.
    std::vector<std::uint32_t> units;
    for (const auto& [ip, value] : m_unitStatus)
        if (value == status)
            units.push_back(ip);
    for (std::uint32_t ip : units)
        FailUnitRows(ip, reason);
    ShowControl();
    return static_cast<int>(units.size());
}

// A unit fails as a whole: each checked row showing its address gets the reason, whichever port it
// stands for.
BOOL CRGUActivityStatistics::FailUnitRows(std::uint32_t ipNet, const char* reason)
{
    m_unitStatus[ipNet] = GU_STATUS_FAILED;
    const std::string ip = DottedIp(ipNet);
    for (SystemLoadRow& row : Control().Rows()) {
        if (!row.checked || row.ipText != ip)
            continue;
        row.statusImage = SL_IMAGE_FAILED;
        row.statusText = std::string("Failed: ") + reason;
    }
    log_message(3, "GU [%s] failed with : %s", ip.c_str(), reason);
    return TRUE;
}

LRESULT CRGUActivityStatistics::OnStatisticsMsg(const PostedBlock<LPARAM>& answer)
{
    if (answer.block.data == nullptr)
        return 0;
    const std::size_t size = answer.block.size;
    // The fixed-size copy below and the record offsets need a full-length message, so a shorter
    // one is logged and dropped.
    if (size < static_cast<std::size_t>(RADIO_ACTIVITY_STAT_REPLY_SIZE)) {
        log_error("CRGUActivityStatistics::OnStatisticsMsg: answer of %d bytes is shorter than %d",
                  static_cast<int>(size), RADIO_ACTIVITY_STAT_REPLY_SIZE);
        return 1;
    }
    BYTE message[RADIO_ACTIVITY_STAT_REPLY_SIZE];
    std::memcpy(message, answer.block.data, sizeof message);
    if (Control().m_nState != 10) {
        log_error("CRGUActivityStatistics::OnStatisticsMsg: state mismatch %d", Control().m_nState);
        return 1;
    }
    // Only an answer to a request of this operation counts: its echoed stamp lies between the first request and
    // now.
    const std::uint32_t stamp = ReadHost32(message + 8);
    const auto now = static_cast<std::uint32_t>(std::time(nullptr));
    // With a first request at 1000 and the clock now at 1005, stamps 1000 to 1006 pass; the upper
    // bound leaves one second of slack.
    if (stamp < m_requestTime || stamp > now + 1) {
        log_error("CRGUActivityStatistics::OnStatisticsMsg: answer with stamp %u is not one of this request",
                  static_cast<unsigned>(stamp));
        return 1;
    }
    int pending = CountGUsInStatus(GU_STATUS_ACTIVATION_ACKED_BY_OMC);
    if (pending > 0) {
        const std::uint32_t ipNet = ReadHost32(message + kFirstRecordIpOffset);
        auto unit = m_unitStatus.find(ipNet);
        // A repeated answer finds its unit already succeeded and is not applied again, which keeps
        // the completed count at one per unit.
        if (unit != m_unitStatus.end() && unit->second == GU_STATUS_ACTIVATION_ACKED_BY_OMC) {
            HandleStatReply(message, ipNet);
            --pending;
        }
    }
    // Units not yet asked are marked as waiting too, so early answers to the first portion cannot
    // end the operation while later portions are outstanding.
    if (pending == 0 && CountGUsInStatus(GU_STATUS_ACTIVATION_ACKED_BY_OMC) == 0) {
        KillTimer(SL_PORTION_TIMER);
        CSystemLoadDlg::ReportFinalResult(kStatisticsDone, CountGUsInStatus(GU_STATUS_SUCCEEDED));
    }
    return 1;
}

// Returns the row index, or -1 both for an unknown port and for one that is not checked; answers
// for unchecked ports are thereby ignored.
int CRGUActivityStatistics::FindCheckedRowByResId(std::uint16_t resIdNet) const
{
    const int row = Control().FindRow(resIdNet);
    return row >= 0 && Control().Rows()[row].checked ? row : -1;
}

void CRGUActivityStatistics::HandleStatReply(const BYTE* message, std::uint32_t ipNet)
{
    // The count comes from the message, so it is capped at 8. The last record then ends no later
    // than byte 30 + 8 * 117 = 966.
    const int records = std::min<int>(ReadNet16(message + kAnswerCountOffset), RAS_MAX_PORT_RECORDS);
    m_unitStatus[ipNet] = GU_STATUS_SUCCEEDED;
    bool filled = false;
    for (int i = 0; i < records; ++i) {
        const BYTE* record = message + RAS_RECORDS_OFFSET + i * RAS_RECORD_SIZE;
        std::uint16_t resIdNet;
        // The id starts at an odd offset within the record, hence the byte copy. It stays in
        // network order, the form in which rows are keyed.
        std::memcpy(&resIdNet, record + 1, sizeof resIdNet);
        const int row = FindCheckedRowByResId(resIdNet);
        if (row < 0)
            continue;
        FillStatRow(resIdNet, record);
        SystemLoadRow& entry = Control().Rows()[row];
        // The name field is 64 bytes and may fill them without a terminator, so its length is
        // bounded. It replaces the name read from the database.
        entry.idText.assign(reinterpret_cast<const char*>(record + 4),
                            strnlen(reinterpret_cast<const char*>(record + 4), 64));
        entry.statusImage = SL_IMAGE_SUCCESS;
        entry.statusText = "Completed";
        filled = true;
    }
    const std::string ip = DottedIp(ipNet);
    // When the answer carries fewer than eight records, checked ports of the unit that it did not
    // list are marked inactive. The length test skips rows already settled: "Completed" has 9
    // characters, and texts beginning with "Failed: " have at least 8.
    if (records < RAS_MAX_PORT_RECORDS)
        for (SystemLoadRow& row : Control().Rows()) {
            if (!row.checked || row.ipText != ip || row.statusText.size() >= 8)
                continue;
            row.statusImage = SL_IMAGE_FAILED;
            row.statusText = "Port Inactive";
        }
    // Affects the log text alone; a unit that answered counts as succeeded and completed even if
    // none of its records matched a checked row.
    if (filled)
        log_message(3, "GU [%s] succeeded!", ip.c_str());
    else
        log_message(3, "GU [%s] did not send info for asked port(s) - may be your DB is not up-to-date!", ip.c_str());
    CSystemLoadControl& control = Control();
    ++control.m_nCompleted;
    char text[160];
    std::snprintf(text, sizeof text, "Progress Status: %d GUs completed, %d GUs failed. Total %d GUs selected.",
                  control.m_nCompleted, control.m_nFailed, control.m_nSelected);
    control.m_strStatus = text;
    ShowControl();
}

// Turns one record's counters, sent in network byte order, into the eight texts for columns 7 to
// 14. The array order is the column order. The audio period serves just as the divisor of the
// audio average and has no column of its own.
void CRGUActivityStatistics::FillStatRow(std::uint16_t resIdNet, const BYTE* record)
{
    const std::uint32_t pttPeriod = ReadNet32(record + 85);
    const std::uint32_t pttTotal = ReadNet32(record + 89);
    const std::uint32_t pttMax = ReadNet32(record + 93);
    const std::uint32_t audioPeriod = ReadNet32(record + 101);
    const std::uint32_t audioTotal = ReadNet32(record + 105);
    const std::uint32_t audioMax = ReadNet32(record + 109);
    // The record numbers ports from 0 and the list from 1, so a byte of 0 is shown as "1".
    m_stats[resIdNet] = {Unsigned(static_cast<std::uint32_t>(record[0]) + 1),
                         Unsigned(pttPeriod),
                         Unsigned(pttTotal),
                         Average(pttTotal, pttPeriod),
                         Unsigned(pttMax),
                         Unsigned(audioTotal),
                         Average(audioTotal, audioPeriod),
                         Unsigned(audioMax)};
}

// Reuses the existing dialog or creates one, which registers itself in its constructor. An object
// left without a window is deleted, and its destructor clears the global pointer. If OpenDialog
// fails but the window exists, the dialog is kept and the result is TRUE.
BOOL OpenRGUActivityStatisticsDlg(CRoutingTblIterator* db, ResourceDBIter resource, BOOL preselect)
{
    CRGUActivityStatistics* dialog = g_statisticsDlg != nullptr ? g_statisticsDlg : new CRGUActivityStatistics;
    if (dialog->GetSafeHwnd() == NULL_HWND && db == nullptr) {
        delete dialog;
        return FALSE;
    }
    if (!dialog->OpenDialog(db, resource, preselect) && dialog->GetSafeHwnd() == NULL_HWND) {
        delete dialog;
        return FALSE;
    }
    return TRUE;
}

CRGUActivityStatistics* GetRGUActivityStatisticsDlgInstance()
{
    return g_statisticsDlg;
}

void CloseRGUActivityStatisticsDlg()
{
    if (g_statisticsDlg != nullptr)
        g_statisticsDlg->CloseDialog();
}
