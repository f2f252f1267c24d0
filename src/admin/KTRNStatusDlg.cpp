/*
 * Turns alarm messages posted to this window into rows of a list, and keeps the window's layout
 * and Save button in step with it. OnSystemAlarm checks the block's size, makes room, copies the
 * record out and inserts it. Code that changes the number of rows calls UpdateSaveButton
 * afterwards. The performance window is created on first use, works from the same list and is torn
 * down in DestroyWindow.
 */
#include "admin/KTRNStatusDlg.h"

#include "admin/GUStatisticsDlg.h"
#include "baselib/log_core.h"
#include "comm/OmcMainWindow.h"
#include "comm/ReportFileName.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Messages.h"

#include <cstring>
#include <vector>

namespace {

// Save starts disabled because the list starts empty; UpdateSaveButton enables it with the first
// row.
const DialogTemplateRegistration statusTemplate{{
    IDD_KTRN_STATUS,
    "Status window",
    520,
    260,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
    {
        dlg::Control(WC_LISTVIEW, IDC_ALARMS_LIST, "", 7, 7, 506, 222,
                     LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
        DialogItem{WC_BUTTON, IDC_STATUS_SAVE, "Save to File", 343, 239, 80, 14, WS_DISABLED | WS_TABSTOP, false},
        DialogItem{WC_BUTTON, IDC_SHOW_GUS_PERFORMANCE, "Show GUs Performance", 180, 239, 100, 14,
                   WS_DISABLED | WS_TABSTOP, true},
        dlg::PushButton("&Close", IDCANCEL, 433, 239, 80, 14),
    },
}};

}  // namespace

BEGIN_MESSAGE_MAP(CKTRNStatusDlg, CDialog)
ON_WINDOW_MESSAGE(WM_STATUS_SYSTEM_ALARM, OnSystemAlarm)
ON_NOTIFY(LVN_KEYDOWN, IDC_ALARMS_LIST, OnKeydownList)
ON_NOTIFY(LVN_DELETEITEM, IDC_ALARMS_LIST, OnItemDeleted)
ON_BN_CLICKED(IDC_STATUS_SAVE, OnSaveToFile)
ON_WM_SIZE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CKTRNStatusDlg::CKTRNStatusDlg(CWnd* parent) : CDialog(IDD_KTRN_STATUS, parent) {}

// Defined here and not in the header, because destroying the unique_ptr needs the complete
// GUStatisticsDlg, which the header only declares.
CKTRNStatusDlg::~CKTRNStatusDlg() = default;

void CKTRNStatusDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ALARMS_LIST, m_list);
}

// The base call attaches m_list through the data exchange, so columns and layout must come after
// it. On resizing, the list stretches both ways while Save and Close move with the corner.
BOOL CKTRNStatusDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.InitColumns();
    m_layout.SetParentWnd(this);
    m_layout.AddControl(&m_list, CP_RESIZE_HORIZONTAL | CP_RESIZE_VERTICAL);
    m_layout.AddControlById(IDC_STATUS_SAVE, CP_MOVE_HORIZONTAL | CP_MOVE_VERTICAL);
    m_layout.AddControlById(IDCANCEL, CP_MOVE_HORIZONTAL | CP_MOVE_VERTICAL);
    return TRUE;
}

LRESULT CKTRNStatusDlg::OnSystemAlarm(const PostedBlock<LPARAM>& alarm)
{
    if (alarm.block.empty())
        return 0;
    // The copy holds what the OMC sent; the record is read only when both the length and the copy hold it.
    std::size_t sent = static_cast<std::size_t>(alarm.extra & 0xFFFF);
    std::size_t held = alarm.block.size;
    if (sent < SYSTEM_ALARM_MESSAGE_SIZE || held < SYSTEM_ALARM_MESSAGE_SIZE) {
        log_error("Version of system alarms or notifications does't match current ACP version.");
        log_error("Use newer OMC version.");
        return 0;
    }
    // One removal is enough, since one row is added per alarm: at 1000 rows the earliest goes,
    // leaving 999, and the insertion brings it back to 1000.
    if (m_list.GetItemCount() >= kMaxRows)
        m_list.RemoveEarliestRow();
    sAlarmRecord record;
    // The record starts 8 bytes into the block; copying it avoids reading a structure at a
    // misaligned address.
    std::memcpy(&record, alarm.block.data + 8, sizeof record);
    m_list.InsertAlarm(&record);
    UpdateSaveButton();
    return 0;
}

void CKTRNStatusDlg::UpdateSaveButton()
{
    if (CWnd* save = GetDlgItem(IDC_STATUS_SAVE))
        save->EnableWindow(m_list.GetItemCount() > 0);
}

void CKTRNStatusDlg::OnKeydownList(NMHDR* header, LRESULT* result)
{
    *result = 0;
    if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey != VK_DELETE)
        return;
    // Rows are collected before anything is deleted, in ascending order, because deletion shifts
    // the indices of the rows below.
    std::vector<int> selected;
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, LVNI_SELECTED))
        selected.push_back(row);
    if (selected.empty()) {
        log_message(5, "No items were selected!");
    } else {
        // Picks the row after the last selected one, wrapping to row 0. With five rows and rows 1
        // and 3 selected, row 4 is selected, rows 3 and 1 are deleted in that order, and the
        // chosen row ends up as row 2. If all rows were selected, the list is simply emptied.
        int next = (selected.back() + 1) % m_list.GetItemCount();
        m_list.SetItemState(next, LVIS_SELECTED, LVIS_SELECTED);
        for (auto row = selected.rbegin(); row != selected.rend(); ++row)
            m_list.DeleteItem(*row);
    }
    UpdateSaveButton();
}

void CKTRNStatusDlg::OnItemDeleted(NMHDR*, LRESULT* result)
{
    *result = 0;
}

void CKTRNStatusDlg::OnSaveToFile()
{
    m_list.ExportToExcel(ReportsFolder(), ReportFileName("SystemStatus_"), -1, nullptr);
}

void CKTRNStatusDlg::OnSize(UINT, int, int)
{
    Default();
    m_layout.MoveControls();
}

void CKTRNStatusDlg::OnClose()
{
    PostToMainWindow(WM_STATUS_WINDOW_CLOSED);
    Default();
}

void CKTRNStatusDlg::OnOK()
{
    PostToMainWindow(WM_STATUS_WINDOW_CLOSED);
    CDialog::OnOK();
}

void CKTRNStatusDlg::OnCancel()
{
    PostToMainWindow(WM_STATUS_WINDOW_CLOSED);
    CDialog::OnCancel();
}

// The window is built once and reused by later calls; it receives a pointer to the live list.
void CKTRNStatusDlg::ShowGUsPerformance()
{
    if (!m_performance) {
        m_performance = std::make_unique<GUStatisticsDlg>(this);
        m_performance->Create(IDD_GU_STATISTICS, this);
    }
    m_performance->ShowPerformance(&m_list);
}

// Child windows go before the dialog's own. Resetting m_performance lets a later
// ShowGUsPerformance build a new one.
BOOL CKTRNStatusDlg::DestroyWindow()
{
    if (m_list.GetSafeHwnd() != NULL_HWND)
        m_list.DestroyWindow();
    if (m_performance) {
        m_performance->DestroyWindow();
        m_performance.reset();
    }
    return CDialog::DestroyWindow();
}
