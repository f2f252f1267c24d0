/*
 * Shows a table of radio port counters and keeps it fresh in a loop of single-shot periods. The
 * first reply is stored by SetStatistics and decoded in OnInitDialog; later ones arrive as window
 * messages, and both go through FillStatisticsList. That method ends by starting a timer, whose
 * expiry posts the main window's command for the next request, so a new period begins only after a
 * reply was handled. Rows are tied to ports by their item data, and the totals shown in the cells
 * serve as the base for the last-minute differences.
 */
#include "app/ActivityStatDlg.h"

#include "comm/ReportFileName.h"

#include "baselib/log_core.h"
#include "comm/IniParser.h"
#include "comm/OmcMainWindow.h"
#include "comm/UnitLinkState.h"
#include "config/ManageCardConfig.h"
#include "controls/SortListCtrl.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

const DialogTemplateRegistration activityStatTemplate{{
    IDD_ACTIVITY_STAT,
    "Radio Activity Statistics",
    560,
    250,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::Control(WC_LISTVIEW, IDC_ACTIVITY_LIST, "", 7, 7, 546, 190, LVS_REPORT | WS_BORDER | WS_TABSTOP),
        dlg::Control(PROGRESS_CLASS, IDC_ACTIVITY_PROGRESS, "", 7, 204, 260, 12, WS_BORDER),
        dlg::LText("", IDC_ACTIVITY_STATUS, 7, 220, 300, 9),
        dlg::PushButton("Save to File", IDC_ACTIVITY_SAVE, 383, 229, 80, 14),
        dlg::PushButton("Close", IDCANCEL, 473, 229, 80, 14),
        DialogItem{WC_BUTTON, IDOK, "Refresh", 383, 204, 80, 14, BS_DEFPUSHBUTTON | WS_DISABLED | WS_TABSTOP, true},
        DialogItem{WC_BUTTON, IDC_ACTIVITY_RESET, "Reset", 473, 204, 80, 14, WS_DISABLED | WS_TABSTOP, true},
    },
}};

const char* const kRefreshText = "Statistics refresh is in progress (occurs every minute) ...";

struct ColumnTitle {
    const char* title;
};
const ColumnTitle kColumns[CActivityStatDlg::kColumnCount] = {
    {"Radio\nPort"},
    {"Radio Name"},
    {"Sample\n Period (min)"},
    {"PTT Press\nTotal"},
    {"PTT Press Total\nfor last minute"},
    {"PTT Press\nAverage per minute"},
    {"PTT Press\nMax per minute"},
    {"Audio Recognition\nTotal"},
    {"Audio Recognition Total\nfor last minute"},
    {"Audio Recognition\nAverage per minute"},
    {"Audio Recognition\nMax per minute"},
};

// Gives six decimals: a total of 10 over 4 minutes reads "2.500000". A period of 0 reads
// "0.000000" instead of dividing by zero.
std::string AverageText(DWORD total, DWORD period)
{
    return Format("%f", period == 0 ? 0.0 : static_cast<double>(total) / static_cast<double>(period));
}

std::string CountText(DWORD value)
{
    return Format("%d", static_cast<int>(value));
}

}  // namespace

BEGIN_MESSAGE_MAP(CActivityStatDlg, CDialog)
ON_WM_CLOSE()
ON_WM_TIMER()
ON_BN_CLICKED(IDC_ACTIVITY_SAVE, OnSaveToFile)
ON_BN_CLICKED(IDC_ACTIVITY_RESET, OnReset)
ON_WINDOW_MESSAGE(WM_ACTIVITY_STAT_REPLY, OnStatisticsReply)
END_MESSAGE_MAP()

CActivityStatDlg::CActivityStatDlg(CWnd* parent) : CDialog(IDD_ACTIVITY_STAT, parent)
{
    m_list.SetPlainMode(FALSE);
}

void CActivityStatDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ACTIVITY_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_ACTIVITY_LIST, m_list);
}

// Copies the full reply size whatever the caller's buffer holds, so the buffer must be at least
// that long. Call it before the dialog opens, since OnInitDialog decodes this copy.
void CActivityStatDlg::SetStatistics(const BYTE* reply)
{
    std::memcpy(m_statistics, reply, sizeof m_statistics);
}

BOOL CActivityStatDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_ACTIVITY_STATUS, kRefreshText);
    m_progress.Start(kRefreshMs);
    FillStatisticsList(m_statistics, FALSE);
    return TRUE;
}

// Builds the table from nothing: rows and columns left from before go first. It runs for the first
// fill only, because a refresh needs the old rows for its differences.
void CActivityStatDlg::SetupColumns()
{
    m_list.DeleteAllItems();
    // Deleting column 0 moves the others down, so the loop takes the first one until none is left.
    while (m_list.GetColumnNum() > 0)
        m_list.DeleteColumn(0);
    for (int column = 0; column < kColumnCount; ++column)
        m_list.InsertColumn(column, kColumns[column].title, LVCFMT_LEFT, 100);
    m_list.ClearColumnType(CSortListCtrl::kNumeric);
    // Port and name, columns 0 and 1, stay out of the numeric set.
    for (int column = 2; column < kColumnCount; ++column)
        m_list.Add(CSortListCtrl::kNumeric, column);
    if (CHeaderCtrl* header = m_list.GetHeaderCtrl()) {
        // Created once and kept as a member, because the header uses the font's handle after
        // SetFont and does not own it.
        if (m_headerFont.GetSafeHandle() == nullptr)
            m_headerFont.CreatePointFont(170, "MS Serif");
        header->SetFont(&m_headerFont);
        for (int column = 0; column < kColumnCount; ++column) {
            HDITEM item;
            item.mask = HDI_FORMAT;
            // The present format is read first so that adding the owner-draw bit keeps the
            // alignment bits.
            header->GetItem(column, &item);
            item.fmt |= HDF_OWNERDRAW;
            header->SetItem(column, &item);
        }
    }
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
}

// Decodes a reply and merges it into the list. With update FALSE the columns are rebuilt and every
// port gets a new row; with TRUE ports gone from the reply lose their row, known ones are changed
// in place and new ones are appended. A reply that fails decoding changes no row, yet the next
// period still starts, so one bad reply does not end the refresh.
void CActivityStatDlg::FillStatisticsList(const BYTE* reply, BOOL update)
{
    // Stops a period still running, so that it cannot expire beside the one started at the end.
    KillTimer(kRefreshTimer);
    m_refreshTimer = 0;
    RadioActivityStat statistics;
    std::string why;
    bool valid = ReadRadioActivityStat(reply, RADIO_ACTIVITY_STAT_REPLY_SIZE, statistics, why);
    if (!valid)
        log_error("CActivityStatDlg::FillStatisticsList: statistics reply dropped: %s", why.c_str());
    if (!update)
        SetupColumns();
    if (valid) {
        if (update)
            RemoveMissingRows(statistics);
        for (const RadioActivityPort& port : statistics.ports)
            UpdateRow(port, update ? FindPortRow(port.portIndex) : -1);
        SizeColumns();
    }
    SetDlgItemText(IDC_ACTIVITY_STATUS, "");
    m_progress.Stop();
    StartRefreshPeriod();
}

void CActivityStatDlg::StartRefreshPeriod()
{
    // On failure the id is 0 and the progress bar stays stopped, so nothing on screen promises a
    // refresh that will not come.
    m_refreshTimer = SetTimer(kRefreshTimer, kRefreshMs);
    if (m_refreshTimer == 0) {
        log_error("CActivityStatDlg::FillStatisticsList: set timer did not successed");
        return;
    }
    m_progress.Reset();
    SetDlgItemText(IDC_ACTIVITY_STATUS, kRefreshText);
    m_progress.Start(kRefreshMs);
}

// Searches by item data, which holds the zero-based port index, so the result does not depend on
// the order of the rows. Returns -1 for a port without a row, which UpdateRow takes as the request
// to add one.
int CActivityStatDlg::FindPortRow(BYTE portIndex)
{
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        if (m_list.GetItemData(row) == portIndex)
            return row;
    return -1;
}

void CActivityStatDlg::RemoveMissingRows(const RadioActivityStat& statistics)
{
    // Runs from the last row up, because a deletion shifts the rows below it and a forward loop
    // would skip one.
    for (int row = m_list.GetItemCount() - 1; row >= 0; --row) {
        DWORD_PTR portIndex = m_list.GetItemData(row);
        bool reported = false;
        for (const RadioActivityPort& port : statistics.ports)
            reported = reported || port.portIndex == portIndex;
        if (!reported)
            m_list.DeleteItem(row);
    }
}

// With "45" shown before, a new total of 57 gives "12" and a new total of 5 gives "N/A". The
// comparison comes first because the unsigned subtraction would otherwise wrap to a huge number.
std::string CActivityStatDlg::LastMinuteText(DWORD newTotal, const std::string& oldText)
{
    DWORD old = oldText == "N/A" ? 0 : static_cast<DWORD>(std::atol(oldText.c_str()));
    if (newTotal < old)
        return "N/A";
    return CountText(newTotal - old);
}

void CActivityStatDlg::UpdateRow(const RadioActivityPort& port, int row)
{
    bool added = row == -1;
    // The port index counts from 0 and is shown from 1: index 0 reads "1".
    if (added)
        row = m_list.InsertItemText(m_list.GetItemCount(), Format("%u", port.portIndex + 1u).c_str());
    if (row < 0)
        return;
    m_list.SetItemText(row, 1, port.name.c_str());
    m_list.SetItemText(row, 2, CountText(port.pttPeriod).c_str());
    // A new row has no earlier total to compare with.
    if (added) {
        m_list.SetItemText(row, 4, "N/A");
        m_list.SetItemText(row, 8, "N/A");
    } else {
        // Columns 3 and 7 still show the previous totals here. They must be read before the lines
        // below overwrite them, or each difference would be 0.
        m_list.SetItemText(row, 4, LastMinuteText(port.pttTotal, m_list.GetCellText(row, 3)).c_str());
        m_list.SetItemText(row, 8, LastMinuteText(port.audioTotal, m_list.GetCellText(row, 7)).c_str());
    }
    m_list.SetItemText(row, 3, CountText(port.pttTotal).c_str());
    m_list.SetItemText(row, 5, AverageText(port.pttTotal, port.pttPeriod).c_str());
    m_list.SetItemText(row, 6, CountText(port.pttMax).c_str());
    m_list.SetItemText(row, 7, CountText(port.audioTotal).c_str());
    m_list.SetItemText(row, 9, AverageText(port.audioTotal, port.audioPeriod).c_str());
    m_list.SetItemText(row, 10, CountText(port.audioMax).c_str());
    // FindPortRow and RemoveMissingRows recognise the row by this value.
    m_list.SetItemData(row, port.portIndex);
}

// Sizes each column to its content and header, then narrows it, as the titles except "Radio Name"
// are broken over two lines. A measured width of 100 becomes 50 * 1.35, cut to 67, or 75 for
// columns 7 and 8 with their longer titles.
void CActivityStatDlg::SizeColumns()
{
    for (int column = 0; column < kColumnCount; ++column) {
        m_list.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
        if (column == 1)
            continue;
        double factor = column == 7 || column == 8 ? 1.5 : 1.35;
        double half = std::ceil(m_list.GetColumnWidth(column) / 2.0);
        m_list.SetColumnWidth(column, static_cast<int>(half * factor));
    }
}

LRESULT CActivityStatDlg::OnStatisticsReply(const ReceivedBytes& reply)
{
    // A copy shorter than its record is not read.
    if (reply.size >= static_cast<std::size_t>(RADIO_ACTIVITY_STAT_REPLY_SIZE))
        FillStatisticsList(reply.data, TRUE);
    return 0;
}

// Without a running timer no further request goes out from here; a later valid reply would start
// the periods again.
void CActivityStatDlg::ShowNoReplyFromGU()
{
    SetDlgItemText(IDC_ACTIVITY_STATUS, "No Reply from GU");
    m_progress.Stop();
    KillTimer(kRefreshTimer);
    m_refreshTimer = 0;
}

void CActivityStatDlg::OnTimer(UINT_PTR id)
{
    if (id == kRefreshTimer) {
        // A window timer repeats by itself; killing it makes the period single, and the next one
        // waits for the reply.
        KillTimer(kRefreshTimer);
        m_refreshTimer = 0;
        OnOK();
    }
    Default();
}

// Asks for fresh counters instead of closing: the base method, which would end the dialog, is
// deliberately not called. The timer takes this path too.
void CActivityStatDlg::OnOK()
{
    PostToMainWindow(WM_COMMAND, ID_RADIO_ACTIVITY_STATISTICS, 0);
}

void CActivityStatDlg::OnCancel()
{
    if (!EndStatistics())
        CDialog::OnCancel();
}

void CActivityStatDlg::OnClose()
{
    // The default handling of WM_CLOSE would come back through OnCancel: it is needed only when nothing ended here.
    if (!EndStatistics())
        Default();
}

// Stops the timer before anything else so that no new request follows. Returns false when the list
// has no window, and the callers then fall back to the default handling.
bool CActivityStatDlg::EndStatistics()
{
    KillTimer(kRefreshTimer);
    m_refreshTimer = 0;
    SetActivityStatSeqNum(0);
    SetDlgItemText(IDC_ACTIVITY_STATUS, "");
    m_progress.Reset();
    if (m_list.GetSafeHwnd() == NULL_HWND)
        return false;
    EndDialog(IDOK);
    return true;
}

void CActivityStatDlg::OnSaveToFile()
{
    m_list.ExportToExcel(ReportsFolder(), ReportFileName("Radio Activity Statistics_"), -1, nullptr);
}

// Only sends the request; the rows keep their values until the next reply. A total that has
// dropped by then shows "N/A" for its last minute.
void CActivityStatDlg::OnReset()
{
    if (CDeviceTCPClient* client = GetDeviceTCPClient())
        client->SendRadioActivityStatResetRequest(GetCurrentGUIp());
}
