/*
 * Runs the system-load window around CSystemLoadControl: button, timer and list events are passed
 * to m_control, which decides, and ShowControl then paints its rows, fields, status line, timer
 * and progress bar. Data also flows back, because ticks live in the list until ReadChecks copies
 * them into the control's rows, so code that acts on ticked units calls it first. The m_shown...
 * tables remember what the list displays, so that only differences are written. OpenDialog creates
 * a modeless window, and the object deletes itself in PostNcDestroy once that window is gone, so
 * it must live on the heap.
 */
#include "sysload/SystemLoadDlg.h"

#include "baselib/install_folders.h"
#include "baselib/log_core.h"
#include "baselib/omc_errors.h"
#include "comm/DeviceTCPClient.h"
#include "comm/IniParser.h"
#include "controls/DateTimeDlg.h"
#include "database/RoutingTblIterator.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/GdiObjects.h"
#include "platform/Prompts.h"
#include "platform/Time.h"
#include "platform/WindowMessages.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

// Download and Cancel have the same rectangle (312, 249, 50 by 14), so at most one of them may be
// visible at a time; ShowFields switches them through downloadShown and cancelShown.
const DialogTemplateRegistration systemLoadTemplate{{
    IDD_SYSTEM_LOAD,
    "VELDRAN System Load",
    538,
    270,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME,
    {
        dlg::LText("Select Version:", IDC_SL_VERSION_TITLE, 7, 7, 120, 8),
        dlg::Control(WC_LISTVIEW, IDC_SL_VERSION_LIST, "", 7, 17, 250, 44,
                     LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
        dlg::GroupBox("", IDC_SL_FILTER_BOX, 7, 63, 474, 28),
        dlg::LText("List of Gateway Units:", IDC_SL_GU_TITLE, 7, 94, 120, 8),
        dlg::Control(WC_LISTVIEW, IDC_SL_GU_LIST, "", 7, 104, 524, 88,
                     LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
        dlg::AutoCheckBox("Select all", IDC_SL_SELECT_ALL, 7, 195, 60, 10),
        dlg::AutoCheckBox("Forced Download/Activate", IDC_SL_FORCED, 70, 195, 110, 10),
        dlg::AutoCheckBox("Audio Encrypted", IDC_SL_AUDIO_ENCRYPTED, 185, 195, 80, 10),
        dlg::LText("", IDC_SL_STATUS, 7, 208, 300, 18),
        dlg::Control(PROGRESS_CLASS, IDC_SL_PROGRESS, "", 7, 229, 300, 10, WS_BORDER),
        dlg::PushButton("View Version Details", IDC_SL_VIEW_DETAILS, 7, 245, 80, 14),
        dlg::PushButton("Properties", IDC_SL_PROPERTIES, 90, 245, 50, 14),
        dlg::PushButton("Set as Active", IDC_SL_SET_ACTIVE, 143, 245, 55, 14),
        dlg::PushButton("Install a New Version on OMC", IDC_SL_INSTALL, 312, 208, 110, 14),
        dlg::PushButton("Remove Version", IDC_SL_REMOVE, 425, 208, 60, 14),
        dlg::PushButton("Reset GUs directly with failed status", IDC_SL_RESET_FAILED, 312, 226, 130, 14),
        dlg::PushButton("Clear Status Column", IDC_SL_CLEAR_STATUS, 445, 226, 86, 14),
        dlg::PushButton("Download", IDC_SL_DOWNLOAD, 312, 249, 50, 14),
        dlg::PushButton("Cancel", IDC_SL_CANCEL_OPERATION, 312, 249, 50, 14),
        dlg::PushButton("Activate", IDC_SL_ACTIVATE, 366, 249, 50, 14),
        dlg::PushButton("Save", IDC_SL_SAVE, 420, 249, 50, 14),
        dlg::PushButton("Close", IDCANCEL, 481, 249, 50, 14),
    },
}};

// Buttons that only some dialogs of the family show.
const int kHiddenAtStart[] = {IDC_SL_CANCEL_OPERATION, IDC_SL_RESET_FAILED, IDC_SL_FORCED,  IDC_SL_VIEW_DETAILS,
                              IDC_SL_PROPERTIES,       IDC_SL_SET_ACTIVE,   IDC_SL_INSTALL, IDC_SL_REMOVE,
                              IDC_SL_AUDIO_ENCRYPTED,  IDC_SL_FILTER_BOX};

// Makes a text usable as one part of a file name: control characters, DEL and both slashes each
// become an underscore, so "North/East" gives "North_East" and cannot name a subfolder. The loop
// variable is unsigned so that bytes from 0x80 up do not count as negative and fall under the 0x20
// test.
std::string FileNamePart(const std::string& text)
{
    std::string part;
    for (unsigned char c : text)
        part += (c < 0x20 || c == 0x7F || c == '/' || c == '\\') ? '_' : static_cast<char>(c);
    return part;
}

// The array reference fixes the field size at compile time. Text longer than 399 characters is
// cut, and the field is terminated in either case.
void CopyField(char (&field)[400], const std::string& text)
{
    std::snprintf(field, sizeof field, "%s", text.c_str());
}

}  // namespace

BEGIN_MESSAGE_MAP(CSystemLoadDlg, CDialog)
ON_BN_CLICKED(IDC_SL_DOWNLOAD, OnButtonDownload)
ON_BN_CLICKED(IDC_SL_ACTIVATE, OnButtonActivate)
ON_BN_CLICKED(IDC_SL_CANCEL_OPERATION, OnButtonCancel)
ON_BN_CLICKED(IDC_SL_INSTALL, OnButtonInstall)
ON_BN_CLICKED(IDC_SL_REMOVE, OnButtonRemove)
ON_BN_CLICKED(IDC_SL_VIEW_DETAILS, OnButtonViewDetails)
ON_BN_CLICKED(IDC_SL_PROPERTIES, OnButtonProperties)
ON_BN_CLICKED(IDC_SL_SET_ACTIVE, OnButtonSetActive)
ON_BN_CLICKED(IDC_SL_RESET_FAILED, OnButtonResetFailed)
ON_BN_CLICKED(IDC_SL_CLEAR_STATUS, OnButtonClearStatus)
ON_BN_CLICKED(IDC_SL_SAVE, OnButtonSave)
ON_BN_CLICKED(IDC_SL_SELECT_ALL, OnSelectAll)
ON_BN_CLICKED(IDC_SL_AUDIO_ENCRYPTED, OnAudioEncrypted)
ON_NOTIFY(NM_CLICK, IDC_SL_GU_LIST, OnClickGUList)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_SL_GU_LIST, OnGUListItemChanged)
ON_WM_TIMER()
ON_WM_SIZE()
ON_WINDOW_MESSAGE(WM_TERRITORY_FILTER_CHANGED, OnTerritoryFilterChanged)
ON_WINDOW_MESSAGE(WM_SL_SHOW_STATUS_TEXT, OnShowStatusText)
END_MESSAGE_MAP()

CSystemLoadDlg::CSystemLoadDlg() : CDialog(IDD_SYSTEM_LOAD, nullptr) {}

CSystemLoadDlg::~CSystemLoadDlg() = default;

void CSystemLoadDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SL_VERSION_LIST, m_versionList);
    DDX_Control(pDX, IDC_SL_GU_LIST, m_guList);
    DDX_Control(pDX, IDC_SL_PROGRESS, m_progressBar);
}

// The callback is called at once with the present handle, which is null before the window exists,
// and again with NULL_HWND when the window is destroyed. It must hold a callable, since this first
// call does not test it.
void CSystemLoadDlg::RegisterWindowWhileOpen(std::function<void(HWND)> setWindow)
{
    m_setWindow = std::move(setWindow);
    m_setWindow(GetSafeHwnd());
}

// Last step of a window's life. The owner is told that the handle is gone before the object
// deletes itself; no member may be touched after that.
void CSystemLoadDlg::PostNcDestroy()
{
    if (m_setWindow)
        m_setWindow(NULL_HWND);
    delete this;
}

// Creates the window on the first call and only shows it again on later ones. While a window
// exists, db, resource and preselect are ignored, so the running dialog keeps its database and its
// preselected unit.
BOOL CSystemLoadDlg::OpenDialog(CRoutingTblIterator* db, ResourceDBIter resource, BOOL preselect)
{
    if (GetSafeHwnd() == NULL_HWND) {
        if (db == nullptr) {
            AfxMessageBox("Internal Error: Can't get device info.", MB_ICONERROR);
            return FALSE;
        }
        m_pDatabase = db;
        // Must be set before Create, because OnInitDialog fills the rows and scrolls to this unit
        // while Create runs. 0xFFFF means no preselected unit.
        m_control.m_preselectedGUIdNet = preselect ? db->GetResourceGUId(resource) : 0xFFFF;
        if (!Create(IDD_SYSTEM_LOAD, nullptr))
            return FALSE;
        m_control.m_nPortionPos = 0;
    }
    // Both waiting times are read again on every opening, so a changed setting takes effect even
    // for a window that is already there. Without an ini parser the download wait is 0.
    m_control.m_nActivationWaitMs = GetGULoadActivateTimeout();
    IniParser* ini = GetIniParser();
    m_control.m_nDownloadWaitMs = ini != nullptr ? ini->GetInt(IniVar::GU_SW_LOAD_TIMEOUT) : 0;
    ShowWindow(SW_SHOWNORMAL);
    return TRUE;
}

// Opens a heap-allocated dialog and takes care of it when that fails. PostNcDestroy frees a dialog
// together with its window; one left without a window would never get there, so it is deleted here
// and the caller must drop its pointer after FALSE.
BOOL CSystemLoadDlg::OpenOrDiscard(CSystemLoadDlg* dialog, CRoutingTblIterator* db, ResourceDBIter resource,
                                   BOOL preselect)
{
    if (dialog->OpenDialog(db, resource, preselect))
        return TRUE;
    if (dialog->GetSafeHwnd() == NULL_HWND)
        delete dialog;
    return FALSE;
}

// Destroying the window also deletes this object through PostNcDestroy, so the caller must not use
// the dialog afterwards. Unlike OnCancel, no question is asked.
void CSystemLoadDlg::CloseDialog()
{
    if (GetSafeHwnd() != NULL_HWND)
        DestroyWindow();
}

// Builds the window in dependency order: image list and filter come before the first filling of
// the rows, and scrolling comes last because it needs the rows in place.
BOOL CSystemLoadDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // These controls are disabled as well as hidden, so that they cannot be reached by keyboard.
    // ShowFields later enables some of them again from the control's fields, but visibility is its
    // own matter.
    for (int id : kHiddenAtStart) {
        GetDlgItem(id)->ShowWindow(SW_HIDE);
        GetDlgItem(id)->EnableWindow(FALSE);
    }
    CreateStatusImageList();
    ResetVersionColumns();
    m_filter.SetAllOption(TRUE);
    if (m_filter.Create(IDD_TERRITORY_FILTERS, this)) {
        m_filter.ShowWithAllOption();
        PlaceTerritoryFilter();
    }
    // Fills the unit list as well, asking m_filter which units belong in it; that is why the
    // filter is created above.
    ChangeMode(m_control.m_bViaOMC);
    SetState(0, nullptr);
    if (m_control.m_bScriptMode) {
        m_control.SelectScriptUnits(m_scriptCmd);
        // The script's ticks must reach the list now: OnButtonDownload and OnButtonActivate read
        // the ticks back from the list, and would otherwise overwrite the script's choice with
        // empty boxes.
        ShowControl();
    }
    SetAnchors();
    m_guList.Add(3, SL_COL_STATUS_IMAGE);
    m_guList.Add(1, SL_COL_UNIT_ID);
    OnButtonClearStatus();
    ScrollToPreselectedGU();
    return TRUE;
}

// ---- Layout ----

void CSystemLoadDlg::CreateStatusImageList()
{
    if (m_statusImages)
        return;
    m_statusImages = std::make_unique<CImageList>();
    m_statusImages->Create(18, 18, ILC_COLOR24 | ILC_MASK, 7, 1);
    // The order of adding fixes the image numbers: the three icons become 0 to 2 (success, failed,
    // in progress) and the four bitmaps 3 to 6 (the device images), matching the SL_IMAGE_ values.
    // Reordering either loop would show wrong images without any error.
    for (UINT icon : {369u, 370u, 371u})
        m_statusImages->Add(LoadIconResource(icon));
    for (UINT bitmapId : {277u, 379u, 275u, 378u}) {
        CBitmap bitmap;
        bitmap.LoadBitmap(bitmapId);
        m_statusImages->Add(&bitmap, RGB(255, 255, 255));
    }
    m_guList.SetImageList(m_statusImages.get(), LVSIL_SMALL);
}

// Names the edges each control follows when the window grows. A control missing from this table is
// not handled by the layout, so a new control near the bottom or right edge needs an entry.
void CSystemLoadDlg::SetAnchors()
{
    m_layout.SetParentWnd(this);
    const std::pair<int, DWORD> anchors[] = {
        {IDC_SL_GU_LIST, CP_RESIZE_HORIZONTAL | CP_RESIZE_VERTICAL},
        {IDC_SL_VERSION_LIST, CP_RESIZE_VERTICAL},
        {IDC_SL_SELECT_ALL, CP_MOVE_VERTICAL},
        {IDC_SL_FORCED, CP_MOVE_VERTICAL},
        {IDC_SL_DOWNLOAD, CP_MOVE_HORIZONTAL | CP_MOVE_VERTICAL},
        {IDC_SL_ACTIVATE, CP_MOVE_HORIZONTAL | CP_MOVE_VERTICAL},
        {IDC_SL_CANCEL_OPERATION, CP_MOVE_HORIZONTAL | CP_MOVE_VERTICAL},
        {IDC_SL_SAVE, CP_MOVE_HORIZONTAL | CP_MOVE_VERTICAL},
        {IDC_SL_CLEAR_STATUS, CP_MOVE_HORIZONTAL | CP_MOVE_VERTICAL},
        {IDCANCEL, CP_MOVE_HORIZONTAL | CP_MOVE_VERTICAL},
        {IDC_SL_RESET_FAILED, CP_MOVE_HORIZONTAL | CP_MOVE_VERTICAL},
        {IDC_SL_VIEW_DETAILS, CP_MOVE_VERTICAL},
        {IDC_SL_PROGRESS, CP_MOVE_VERTICAL | CP_RESIZE_HORIZONTAL},
        {IDC_SL_STATUS, CP_MOVE_VERTICAL},
    };
    for (auto [id, flags] : anchors)
        m_layout.AddControlById(id, flags);
}

// Minimizing is skipped, and so are the size messages that arrive while the window is still
// hidden, such as those during creation.
void CSystemLoadDlg::OnSize(UINT type, int, int)
{
    if ((type != SIZE_RESTORED && type != SIZE_MAXIMIZED) || !IsWindowVisible())
        return;
    m_layout.MoveControls();
    Invalidate();
    UpdateWindow();
}

// Lays the filter window over the empty group box. It does nothing while either of the two does
// not exist, so it can be called at any stage.
void CSystemLoadDlg::PlaceTerritoryFilter()
{
    CWnd* box = GetDlgItem(IDC_SL_FILTER_BOX);
    if (box == nullptr || m_filter.GetSafeHwnd() == NULL_HWND)
        return;
    RECT boxRect;
    box->GetWindowRect(&boxRect);
    ScreenToClient(&boxRect);
    // The filter window starts at client x 0, so horizontal positions mean the same in both
    // windows, while vertical ones restart at 0. A box from 10 to 700 and 100 to 140 gives a
    // filter window at (0, 100), 740 wide and 40 high, with its row laid out in 10 to 700 and 0 to
    // 40.
    m_filter.MoveWindow(0, boxRect.top, boxRect.right - boxRect.left + 50, boxRect.bottom - boxRect.top);
    RECT inFilter = boxRect;
    inFilter.left = boxRect.left;
    inFilter.right = boxRect.right;
    inFilter.top = 0;
    inFilter.bottom = boxRect.bottom - boxRect.top;
    m_filter.LayoutInRow(inFilter, nullptr);
}

// Lines the group box up with the left edge of the unit list, keeping its top and size. The filter
// takes its place from the box, so it has to be laid out again afterwards.
void CSystemLoadDlg::PlaceGroupBox()
{
    CWnd* box = GetDlgItem(IDC_SL_FILTER_BOX);
    RECT listRect;
    RECT boxRect;
    GetDlgItem(IDC_SL_GU_LIST)->GetWindowRect(&listRect);
    ScreenToClient(&listRect);
    box->GetWindowRect(&boxRect);
    ScreenToClient(&boxRect);
    box->MoveWindow(listRect.left, boxRect.top, boxRect.right - boxRect.left, boxRect.bottom - boxRect.top);
    PlaceTerritoryFilter();
}

// Puts a control at the top left corner of another, keeping its own size, and makes it visible.
// Both ids must name existing controls, as neither look-up is tested.
void CSystemLoadDlg::MoveControlTo(int id, int refId)
{
    CWnd* control = GetDlgItem(id);
    RECT own;
    RECT ref;
    control->GetWindowRect(&own);
    ScreenToClient(&own);
    GetDlgItem(refId)->GetWindowRect(&ref);
    ScreenToClient(&ref);
    control->MoveWindow(ref.left, ref.top, own.right - own.left, own.bottom - own.top);
    control->ShowWindow(SW_SHOW);
}

// Brings the preselected unit near the top of the list. Nothing happens without a preselection or
// when the unit has no row, for instance because the filter leaves it out.
void CSystemLoadDlg::ScrollToPreselectedGU()
{
    if (m_control.m_preselectedGUIdNet == 0xFFFF)
        return;
    const int row = m_control.FindRow(m_control.m_preselectedGUIdNet);
    if (row < 0)
        return;
    // Used only if the list has fewer than two rows to measure; otherwise the distance between the
    // tops of rows 0 and 1 is the row height.
    int rowHeight = 19;
    RECT first;
    RECT second;
    if (m_guList.GetItemCount() >= 2 && m_guList.GetItemRect(0, &first, LVIR_BOUNDS) &&
        m_guList.GetItemRect(1, &second, LVIR_BOUNDS))
        rowHeight = second.top - first.top;
    RECT target;
    if (!m_guList.GetItemRect(row, &target, LVIR_BOUNDS))
        return;
    RECT top;
    m_guList.GetItemRect(m_guList.GetTopIndex(), &top, LVIR_BOUNDS);
    // One row is left visible above the target. With the top row at 20, the target at 400 and a
    // height of 19, the list scrolls by 361 and the target ends at 39, just below the first
    // visible row.
    m_guList.Scroll(CSize(0, target.top - top.top - rowHeight));
}

// Returns IDOK with the date of one picker and the time of the other joined in out, or 0 on
// cancel, leaving out untouched.
int CSystemLoadDlg::AskDateTime(CTime& out, const char* caption)
{
    CDateTimeDlg dialog(this);
    dialog.m_caption = caption;
    if (dialog.DoModal() != IDOK)
        return 0;
    out = CTime(dialog.m_date.GetYear(), dialog.m_date.GetMonth(), dialog.m_date.GetDay(), dialog.m_time.GetHour(),
                dialog.m_time.GetMinute(), dialog.m_time.GetSecond());
    return IDOK;
}

// ---- Rendering ----

void CSystemLoadDlg::ResetGUColumns()
{
    m_guList.DeleteAllItems();
    // Deleting column 0 shifts the others down, so the loop repeats until the list reports that
    // none is left.
    while (m_guList.DeleteColumn(0)) {
    }
    const char* titles[] = {"", "", "Unit ID", "Unit IP", "PSAP@Proxy", "County", "Region", "Status"};
    for (int column = 0; column < 8; ++column)
        m_guList.InsertColumn(column, titles[column], LVCFMT_LEFT, column == SL_COL_STATUS ? 320 : 183);
    m_guList.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_SUBITEMIMAGES | LVS_EX_GRIDLINES);
}

// The last column, the status text, keeps its fixed width, since its text changes during an
// operation. Column 0 is then halved, rounding up, so 25 becomes 13.
void CSystemLoadDlg::AutoSizeColumns()
{
    const int columns = m_guList.GetColumnNum();
    for (int column = 0; column + 1 < columns; ++column)
        m_guList.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
    if (columns > 0)
        m_guList.SetColumnWidth(0, (m_guList.GetColumnWidth(0) + 1) / 2);
}

bool CSystemLoadDlg::IsListRow(int row) const
{
    // The rows the list was last given are known without asking the list.
    return row >= 0 && (static_cast<std::size_t>(row) < m_shownStatus.size() || row < m_guList.GetItemCount());
}

void CSystemLoadDlg::ShowRow(int row)
{
    const SystemLoadRow& entry = m_control.Rows()[row];
    const auto at = static_cast<std::size_t>(row);
    // Only what differs from what the row shows is written.
    if (at < m_shownStatus.size() && m_shownStatus[at].image == entry.statusImage &&
        m_shownStatus[at].text == entry.statusText)
        return;
    // The unit list is a plain list (it keeps no records of its own per cell): the two cells are written through
    // the standard list, whose view repaints them when it next paints, rather than each redrawing its row at once.
    CListCtrl& list = m_guList;
    LVITEM image;
    image.mask = LVIF_IMAGE;
    image.iItem = row;
    image.iSubItem = SL_COL_STATUS_IMAGE;
    image.iImage = entry.statusImage;
    list.SetItem(&image);
    list.SetItemText(row, SL_COL_STATUS, entry.statusText.c_str());
    // Remember what was written, or the next call would write the same cells again.
    if (at < m_shownStatus.size())
        m_shownStatus[at] = {entry.statusImage, entry.statusText};
}

// Rebuilds the rows from the database through the territory filter and paints them. While there is
// no filter window, every unit passes. Returns FALSE, changing nothing, when no database was
// given.
BOOL CSystemLoadDlg::FillGUList()
{
    if (m_pDatabase == nullptr)
        return FALSE;
    ReadChecks();
    m_control.FillRows(*m_pDatabase, [this](const sResourceTerritory& territory) {
        return m_filter.GetSafeHwnd() == NULL_HWND || m_filter.IsInFilter(territory);
    });
    ShowControl();
    return TRUE;
}

void CSystemLoadDlg::ShowRowCells(int row)
{
    const SystemLoadRow& entry = m_control.Rows()[static_cast<std::size_t>(row)];
    // The unit id kept as item data lets ShowGURows find out which unit a row shows after the
    // operator has sorted the list.
    m_guList.SetItemData(row, entry.guIdNet);
    m_guList.SetItemText(row, SL_COL_UNIT_ID, entry.idText.c_str());
    m_guList.SetItemText(row, SL_COL_UNIT_IP, entry.ipText.c_str());
    LVITEM device;
    device.mask = LVIF_IMAGE;
    device.iItem = row;
    device.iSubItem = SL_COL_UNIT_IP;
    device.iImage = entry.deviceImage;
    m_guList.SetItem(&device);
    m_guList.SetItemText(row, 4, entry.psapProxy.c_str());
    m_guList.SetItemText(row, 5, entry.county.c_str());
    m_guList.SetItemText(row, 6, entry.region.c_str());
}

// Paints the complete state of the control; call it after any change that is wider than one row.
void CSystemLoadDlg::ShowControl()
{
    // SetCheck and SetItemStates raise the same item-changed notice as a click. The flag makes
    // OnGUListItemChanged ignore them, so painting is not taken for an operator's choice.
    m_bFilling = true;
    ShowGURows();
    m_bFilling = false;
    ShowStatusText();
    ShowFields();
    ShowTimerAndProgress();
}

CWnd* CSystemLoadDlg::ShownControl(int id)
{
    // Looking a control up by its id walks every control of the window; the fields and the status line are shown
    // on every state change and unit result, so each control is looked up once.
    auto known = m_controlHwnds.find(id);
    // The stored handle is turned into a window object on each call; if that yields nothing, the
    // control is looked up anew and the entry replaced.
    if (known != m_controlHwnds.end()) {
        if (CWnd* control = CWnd::FromHandle(known->second))
            return control;
    }
    CWnd* control = GetDlgItem(id);
    if (control != nullptr)
        m_controlHwnds[id] = control->GetSafeHwnd();
    return control;
}

void CSystemLoadDlg::ShowStatusText()
{
    // Clearing the flag here also settles a message still in the queue: when it arrives,
    // OnShowStatusText finds nothing pending and does not write again.
    m_bStatusTextPending = false;
    if (CWnd* status = ShownControl(IDC_SL_STATUS))
        status->SetWindowText(m_control.m_strStatus);
}

void CSystemLoadDlg::ScheduleStatusText()
{
    // Unit results come in bursts of hundreds: the status line is written once for a burst, when the window next
    // handles its queued messages (a state change writes it at once).
    if (m_bStatusTextPending)
        return;
    // If the message cannot be posted, nothing would ever write the text, so it is written at
    // once.
    m_bStatusTextPending = WM_SL_SHOW_STATUS_TEXT.Post(GetSafeHwnd()) != FALSE;
    if (!m_bStatusTextPending)
        ShowStatusText();
}

LRESULT CSystemLoadDlg::OnShowStatusText(const NoPayload&)
{
    if (m_bStatusTextPending)
        ShowStatusText();
    return 0;
}

void CSystemLoadDlg::ShowGURows()
{
    const auto& rows = m_control.Rows();
    const int count = static_cast<int>(rows.size());
    // Any other count means the columns have not been set up yet. Setting them up also empties the
    // list, so the rows are then inserted below.
    if (m_guList.GetColumnNum() != 8)
        ResetGUColumns();
    // A list of the same length keeps its rows (and their selection): a row is written again only where another
    // unit moved into it, and every row gets what an operation changes.
    bool rewritten = false;
    if (m_guList.GetItemCount() != count) {
        m_guList.DeleteAllItems();
        for (int i = 0; i < count; ++i)
            m_guList.InsertItemImage(i, "", SL_IMAGE_NONE);
        // Freshly inserted rows are neither ticked nor selected, so the tables start from false
        // and the loop below writes only the rows that differ.
        m_shownSelected.assign(rows.size(), false);
        m_shownChecked.assign(rows.size(), false);
        m_shownIds.assign(rows.size(), 0);
        m_shownStatus.assign(rows.size(), ShownStatus{});
        rewritten = true;
        for (int i = 0; i < count; ++i)
            ShowRowCells(i);
    } else {
        // Rows move in the list only when the operator sorts it by a column header; until then the list holds them
        // where they were written, and only a list that was sorted is asked which unit each row shows.
        const bool sortedByOperator = m_guList.SortedColumn() >= 0;
        for (int i = 0; i < count; ++i) {
            if (m_shownIds[static_cast<std::size_t>(i)] == rows[static_cast<std::size_t>(i)].guIdNet &&
                (!sortedByOperator || m_guList.GetItemData(i) == rows[static_cast<std::size_t>(i)].guIdNet))
                continue;
            ShowRowCells(i);
            m_shownStatus[static_cast<std::size_t>(i)] = ShownStatus{};
            rewritten = true;
        }
    }
    // Selection changes are collected and handed to the list in one call instead of one call per
    // row.
    std::vector<std::pair<int, UINT>> selection;
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const SystemLoadRow& entry = rows[at];
        m_shownIds[at] = entry.guIdNet;
        ShowRow(i);
        if (m_shownChecked[at] != entry.checked) {
            m_guList.SetCheck(i, entry.checked);
            m_shownChecked[at] = entry.checked;
        }
        // The selection is written where the control's wish changed; the operator's own clicks stay.
        if (m_shownSelected[at] != entry.selected) {
            selection.emplace_back(i, entry.selected ? LVIS_SELECTED | LVIS_FOCUSED : 0);
            m_shownSelected[at] = entry.selected;
        }
    }
    if (!selection.empty())
        m_guList.SetItemStates(selection, LVIS_SELECTED | LVIS_FOCUSED);
    // Measuring the columns is needed only when cell texts were rewritten; a plain status update
    // leaves the widths alone.
    if (rewritten)
        AutoSizeColumns();
}

void CSystemLoadDlg::ShowFields()
{
    const SystemLoadFields& f = m_control.m_fields;
    const std::pair<int, bool> enabled[] = {
        {IDC_SL_VERSION_LIST, f.versionListEnabled},
        {IDC_SL_GU_LIST, f.guListEnabled},
        {IDC_SL_SELECT_ALL, f.selectAllEnabled},
        {IDC_SL_FORCED, f.forcedEnabled},
        {IDC_SL_INSTALL, f.installEnabled},
        {IDC_SL_REMOVE, f.removeEnabled},
        {IDC_SL_DOWNLOAD, f.downloadEnabled},
        {IDC_SL_ACTIVATE, f.activateEnabled},
        {IDC_SL_SET_ACTIVE, f.setActiveEnabled},
        {IDC_SL_PROPERTIES, f.propertiesEnabled},
        {IDC_SL_CLEAR_STATUS, f.clearStatusEnabled},
        {IDC_SL_RESET_FAILED, f.resetFailedEnabled},
        {IDC_SL_SAVE, f.saveEnabled},
        {IDC_SL_PROGRESS, f.progressEnabled},
        {IDC_SL_CANCEL_OPERATION, f.cancelEnabled},
    };
    // The controls in this table must exist in the template, because the result of the look-up is
    // used untested.
    for (auto [id, on] : enabled)
        ShownControl(id)->EnableWindow(on ? TRUE : FALSE);
    ShownControl(IDC_SL_DOWNLOAD)->ShowWindow(f.downloadShown ? SW_SHOW : SW_HIDE);
    ShownControl(IDC_SL_CANCEL_OPERATION)->ShowWindow(f.cancelShown ? SW_SHOW : SW_HIDE);
    ShownControl(IDC_SL_RESET_FAILED)->ShowWindow(f.resetFailedShown ? SW_SHOW : SW_HIDE);
    if (m_filter.GetSafeHwnd() != NULL_HWND)
        m_filter.EnableFilter(f.filterEnabled ? TRUE : FALSE);
    CheckDlgButton(IDC_SL_SELECT_ALL, m_control.m_bSelectAll ? BST_CHECKED : BST_UNCHECKED);
}

// Brings the window's timer and progress bar in line with the control. A running timer is killed
// and set again, so each call starts the wait afresh with the full m_nTimerMs; timer id 0 means no
// timer.
void CSystemLoadDlg::ShowTimerAndProgress()
{
    if (m_nShownTimer != 0)
        KillTimer(m_nShownTimer);
    m_nShownTimer = m_control.m_nTimerId;
    if (m_nShownTimer != 0)
        SetTimer(m_nShownTimer, static_cast<UINT>(m_control.m_nTimerMs));
    switch (m_control.m_progress) {
    case SystemLoadProgress::Start:
        m_progressBar.Start(m_control.m_nProgressMs);
        break;
    case SystemLoadProgress::Stop:
        m_progressBar.Stop();
        break;
    case SystemLoadProgress::Reset:
        m_progressBar.Reset();
        break;
    case SystemLoadProgress::Unchanged:
        break;
    }
    // The progress value is an order to be carried out once. Without this reset the next repaint,
    // perhaps for a single tick, would start the bar again from the beginning.
    m_control.m_progress = SystemLoadProgress::Unchanged;
}

// Copies the ticks from the list into the control's rows. The shown table is brought up to date
// with them, so that the next repaint does not write the same ticks back.
void CSystemLoadDlg::ReadChecks()
{
    auto& rows = m_control.Rows();
    // The two lengths can differ while the list has not yet been painted for new rows, so only
    // rows present in both are read.
    const int count = std::min(static_cast<int>(rows.size()), m_guList.GetItemCount());
    m_shownChecked.resize(rows.size(), false);
    for (int i = 0; i < count; ++i) {
        rows[i].checked = m_guList.GetCheck(i) != FALSE;
        m_shownChecked[static_cast<std::size_t>(i)] = rows[i].checked;
    }
}

// ---- States and per-unit results ----

void CSystemLoadDlg::SetState(int state, const char* text)
{
    m_control.SetState(state, text);
    ShowControl();
}

void CSystemLoadDlg::ReportFinalResult(const char* what, int succeeded)
{
    m_control.ReportFinalResult(what, succeeded);
    ShowControl();
}

int CSystemLoadDlg::FailGUsInStatus(int status, const char* reason)
{
    const int failed = m_control.FailGUsInStatus(status, reason);
    ShowControl();
    return failed;
}

// Install and Remove are hidden for an operation that does not go through the OMC; nothing here
// shows them again when the mode is switched back. The list is filled again in both modes.
void CSystemLoadDlg::ChangeMode(BOOL viaOMC)
{
    if (!viaOMC) {
        GetDlgItem(IDC_SL_INSTALL)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_SL_REMOVE)->ShowWindow(SW_HIDE);
    }
    m_control.m_bViaOMC = viaOMC != FALSE;
    FillGUList();
}

// Repaints only the unit's own row and defers the status line, which keeps a long run of answers
// cheap compared with a full ShowControl. A unit without a row still gets its result recorded in
// the control.
BOOL CSystemLoadDlg::SetGUSucceeded(std::uint16_t guIdNet, const char* what)
{
    m_control.SetGUSucceeded(guIdNet, what);
    const int row = m_control.FindRow(guIdNet);
    if (IsListRow(row))
        ShowRow(row);
    ScheduleStatusText();
    return TRUE;
}

void CSystemLoadDlg::SetGUFailed(std::uint16_t guIdNet, const char* reason)
{
    m_control.SetGUFailed(guIdNet, reason);
    const int row = m_control.FindRow(guIdNet);
    if (IsListRow(row))
        ShowRow(row);
}

void CSystemLoadDlg::SetGUFailedWithError(std::uint16_t guIdNet, char code)
{
    m_control.SetGUFailedWithError(guIdNet, code);
    const int row = m_control.FindRow(guIdNet);
    if (IsListRow(row))
        ShowRow(row);
    ScheduleStatusText();
}

// Changes just the text in the status column; the unit's status and the control's counts stay as
// they are. A null text empties the cell, and a unit without a row is ignored.
void CSystemLoadDlg::SetGUStatusText(std::uint16_t guIdNet, const char* text)
{
    const int row = m_control.FindRow(guIdNet);
    if (row < 0)
        return;
    m_control.Rows()[row].statusText = text != nullptr ? text : "";
    if (IsListRow(row))
        ShowRow(row);
}

// The ticks must be read before counting, because the control counts from its own rows. Rows are
// painted afterwards since counting may change what their status cells show.
void CSystemLoadDlg::CountSelectedGUs()
{
    ReadChecks();
    m_control.CountSelectedGUs();
    for (int i = 0; i < static_cast<int>(m_control.Rows().size()) && i < m_guList.GetItemCount(); ++i)
        ShowRow(i);
}

// The control decides what an elapsed timer means and may change state, so everything is painted
// again, which also replaces or stops the timer.
void CSystemLoadDlg::OnTimer(UINT_PTR id)
{
    m_control.OnTimer(static_cast<unsigned int>(id));
    ShowControl();
}

// ---- Versions ----

void CSystemLoadDlg::ResetVersionColumns()
{
    m_versionList.DeleteAllItems();
    while (m_versionList.DeleteColumn(0)) {
    }
    m_versionList.InsertColumn(0, "Name", LVCFMT_LEFT, 160);
    m_versionList.InsertColumn(1, "Status", LVCFMT_LEFT, 80);
}

// The list stays empty until the answer to the request arrives and ShowReleaseList fills it.
void CSystemLoadDlg::RefreshVersionList()
{
    m_versionList.DeleteAllItems();
    GetVersionList();
}

// Reads the answer with the installed versions: a signed status in byte 8, a count in byte 9, then
// from byte 10 entries of 21 bytes, each a name of up to 20 characters and one kind byte. Returns
// FALSE and goes to state 12 when the message is too short or reports an error; the old list then
// stays.
BOOL CSystemLoadDlg::ShowReleaseList(const BYTE* message, int length)
{
    constexpr int kEntriesAt = 10;
    constexpr int kEntrySize = 21;
    if (length < kEntriesAt) {
        log_error("SystemLoadDlg: release list of %d bytes has no count", length);
        SetState(12, "Operation Failed.");
        return FALSE;
    }
    // The byte has to be read as signed, since errors are negative: 0xFB means -5, not 251.
    const auto status = static_cast<signed char>(message[8]);
    if (status < 0) {
        SetState(12, GetOMCErrorString(status).c_str());
        return FALSE;
    }
    int count = message[9];
    // The claimed count is limited to the whole entries the message can hold, so nothing is read
    // past its end. A message of 52 bytes has room for (52 - 10) / 21 = 2 entries, and a claim of
    // 5 is cut to 2.
    const int fits = (length - kEntriesAt) / kEntrySize;
    if (count > fits) {
        log_error("SystemLoadDlg: release list claims %d entries, %d bytes hold %d", count, length, fits);
        count = fits;
    }
    m_versionList.DeleteAllItems();
    for (int i = 0; i < count; ++i) {
        const char* entry = reinterpret_cast<const char*>(message + kEntriesAt + i * kEntrySize);
        // A name that fills all 20 characters has no terminator, hence the bounded length; the
        // byte behind it is the kind.
        AddVersionRow(i, std::string(entry, strnlen(entry, 20)).c_str(), entry[20]);
    }
    std::string text;
    // After an installation the list is fetched again, and its result text takes the place of the
    // usual count. The flag is cleared so that this happens for one list only.
    if (m_control.m_bInstalled) {
        text = m_control.m_strInstallText;
        m_control.m_bInstalled = false;
    } else {
        text = std::to_string(count) + " Release(s) found.";
    }
    SetState(0, text.c_str());
    m_versionList.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    m_versionList.SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
    if (count > 0)
        m_versionList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return TRUE;
}

void CSystemLoadDlg::AddVersionRow(int row, const char* name, char kind)
{
    m_versionList.InsertItem(row, name);
    // GetActiveVersion finds the active version by this text, so the wording is more than display:
    // no other status may contain "active". An unknown kind leaves the cell empty.
    const char* status = kind == 0 ? "active" : kind == 1 ? "standby" : kind == 2 ? "regular" : "";
    m_versionList.SetItemText(row, 1, status);
    m_versionList.SetItemData(row, 0);
}

// Gives the first version marked active, or an empty name and 0 when there is none.
void CSystemLoadDlg::GetActiveVersion(std::string& name, DWORD& data)
{
    name.clear();
    data = 0;
    for (int row = 0; row < m_versionList.GetItemCount(); ++row) {
        if (m_versionList.GetItemText(row, 1).find("active") == std::string::npos)
            continue;
        name = m_versionList.GetItemText(row, 0);
        data = static_cast<DWORD>(m_versionList.GetItemData(row));
        return;
    }
}

// Fixes the version the next operation works on. A script has no operator to pick a row, so it
// takes the active version; otherwise the selected row counts, and without a selection the name is
// empty and the data 0.
void CSystemLoadDlg::GetSelectedVersion()
{
    if (m_control.m_bScriptMode) {
        GetActiveVersion(m_strSelectedVersion, m_selectedVersionData);
        return;
    }
    const int row = m_versionList.GetNextItem(-1, LVNI_SELECTED);
    m_strSelectedVersion = row >= 0 ? m_versionList.GetItemText(row, 0) : std::string();
    m_selectedVersionData =
        row >= 0 && !m_strSelectedVersion.empty() ? static_cast<DWORD>(m_versionList.GetItemData(row)) : 0;
}

// ---- Buttons ----

void CSystemLoadDlg::OnButtonDownload()
{
    UpdateData(TRUE);
    // The choices are stored in members before OnDownload runs, because it takes no arguments. A
    // FALSE result is only logged here.
    m_bForced = IsDlgButtonChecked(IDC_SL_FORCED) == BST_CHECKED;
    GetSelectedVersion();
    CountSelectedGUs();
    if (!OnDownload())
        log_message(4, "%s", "\nOnButtonDownload::eventScriptCmdFailed()\n");
}

void CSystemLoadDlg::OnButtonActivate()
{
    UpdateData(TRUE);
    m_bForced = IsDlgButtonChecked(IDC_SL_FORCED) == BST_CHECKED;
    GetSelectedVersion();
    CountSelectedGUs();
    if (!OnActivate())
        log_message(4, "%s", "\nOnButtonActivate::eventScriptCmdFailed()\n");
}

void CSystemLoadDlg::OnButtonCancel()
{
    // Only states 7 and 8 can be cancelled. A script is not asked for confirmation, since nobody
    // may be there to answer.
    if (m_control.m_nState != 7 && m_control.m_nState != 8)
        return;
    if (!m_control.m_bScriptMode &&
        AfxMessageBox("The downloading process will stop.\nDo you want to proceed?", MB_YESNO) != IDYES)
        return;
    OnCancelOperation();
}

void CSystemLoadDlg::OnButtonInstall()
{
    GetSelectedVersion();
    // OnButtonProperties leaves this flag set after a successful call, so it is cleared here
    // before installing.
    m_bPropertiesMode = FALSE;
    InstallVersion();
}

void CSystemLoadDlg::OnButtonRemove()
{
    GetSelectedVersion();
    RemoveVersion();
}

void CSystemLoadDlg::OnButtonViewDetails()
{
    GetSelectedVersion();
    ViewVersionDetails();
}

void CSystemLoadDlg::OnButtonProperties()
{
    GetSelectedVersion();
    // Set before the call so that the details are already handled in properties mode when they are
    // requested, and taken back if the request fails.
    m_bPropertiesMode = TRUE;
    if (!ViewVersionDetails())
        m_bPropertiesMode = FALSE;
}

void CSystemLoadDlg::OnButtonSetActive()
{
    GetSelectedVersion();
    SetVersionActive();
}

void CSystemLoadDlg::OnButtonResetFailed()
{
    // The order matters: the ticks are read first, the control then prepares its rows, and the
    // prepared state is on screen before the reset begins.
    ReadChecks();
    m_control.PrepareResetFailed();
    ShowControl();
    ResetFailedGUs();
}

void CSystemLoadDlg::OnButtonClearStatus()
{
    m_control.ClearStatusColumn();
    ShowControl();
    OnClearStatus();
}

void CSystemLoadDlg::OnSelectAll()
{
    m_control.SelectAll(IsDlgButtonChecked(IDC_SL_SELECT_ALL) == BST_CHECKED);
    ShowControl();
}

void CSystemLoadDlg::OnAudioEncrypted()
{
    m_control.m_bAudioEncrypted = IsDlgButtonChecked(IDC_SL_AUDIO_ENCRYPTED) == BST_CHECKED;
}

void CSystemLoadDlg::OnClickGUList(NMHDR*, LRESULT* result)
{
    // Takes the highlight off every row that is not ticked, so that after a click only ticked rows
    // can remain highlighted.
    for (int row = 0; row < m_guList.GetItemCount(); ++row)
        if (!m_guList.GetCheck(row))
            m_guList.SetItemState(row, 0, LVIS_SELECTED);
    *result = 0;
}

void CSystemLoadDlg::OnGUListItemChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    if (m_bFilling)
        return;
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    const int row = change->iItem;
    if (row < 0 || row >= m_guList.GetItemCount())
        return;
    const bool wanted = m_guList.GetCheck(row) != FALSE;
    // The control has the last word on a tick. If it refuses, the box is put back under the
    // filling flag; without that flag the correction would come back here as another change.
    const bool kept = m_control.AcceptCheckChange(row, wanted);
    if (kept != wanted) {
        m_bFilling = true;
        m_guList.SetCheck(row, kept);
        m_bFilling = false;
    }
    // Records the tick that finally stands, so that the next repaint compares against what the
    // list really shows.
    if (static_cast<std::size_t>(row) < m_shownChecked.size())
        m_shownChecked[static_cast<std::size_t>(row)] = kept;
}

LRESULT CSystemLoadDlg::OnTerritoryFilterChanged(const NoPayload&)
{
    ReadChecks();
    // FillRows rebuilds the rows and ticks those units that have a status. The present ticks are
    // therefore turned into GU_STATUS_SELECTED entries first, after clearing the old ones;
    // otherwise a change of filter would lose the operator's choice.
    m_control.ClearGUStatus();
    for (const SystemLoadRow& row : m_control.Rows())
        if (row.checked)
            m_control.SetGUStatus(row.guIdNet, GU_STATUS_SELECTED);
    FillGUList();
    m_control.m_strStatus.clear();
    m_control.m_progress = SystemLoadProgress::Reset;
    ShowControl();
    return 0;
}

// Enter moves to the next control instead of closing the window, which would be easy to trigger by
// accident during an operation.
void CSystemLoadDlg::OnOK()
{
    NextDlgCtrl();
}

// Close button and Escape both arrive here. The control supplies the question that fits its state,
// or null to close without asking. The window is modeless, so it is destroyed rather than ended,
// and this object goes with it.
void CSystemLoadDlg::OnCancel()
{
    const char* question = m_control.CloseQuestion();
    if (question != nullptr && AfxMessageBox(question, MB_YESNO) != IDYES)
        return;
    DestroyWindow();
}

// A script goes through the same handlers as the operator's buttons, so version, ticks and the
// forced option are gathered in the same way.
void CSystemLoadDlg::RunScriptCommand()
{
    if (m_bScriptActivates)
        OnButtonActivate();
    else
        OnButtonDownload();
}

// ---- Export ----

int CSystemLoadDlg::ExportStatusReport(const char* operation)
{
    // The report covers ticked units only (bCheckedOnly below), so the ticks are read from the
    // list first.
    ReadChecks();
    sListExportInfo info;
    info.nInfoColumns = 3;
    CopyField(info.infoColumnNames[0], "\"Operation Type\"");
    CopyField(info.infoColumnNames[1], "\"Version Name\"");
    CopyField(info.infoColumnNames[2], "\"Overall Status\"");
    CopyField(info.infoValues[0], operation != nullptr ? operation : GetWindowText());
    CopyField(info.infoValues[1], m_strSelectedVersion);
    std::string status = m_control.m_strStatus;
    // The status line may span two lines on screen, while the report holds it as one value.
    std::replace(status.begin(), status.end(), '\n', ' ');
    CopyField(info.infoValues[2], status);
    info.nImageBase = SL_IMAGE_RADIO_ONLINE;
    info.bCheckedOnly = 1;
    std::snprintf(info.tablePrefix, sizeof info.tablePrefix, "%s_", m_strOperationCode.c_str());
    info.nFirstListColumn = SL_COL_UNIT_ID;
    const std::string folder = (std::filesystem::path(GetInstallDirFromReg()) / "Reports").string();
    IniParser* ini = GetIniParser();
    const std::string state = ini != nullptr ? ini->GetStateName() : std::string();
    // The state name becomes part of the file name and is therefore cleaned first. Without an ini
    // parser it is empty and the file is called "SystemLoadStatus_.xls".
    const std::string fileName = "SystemLoadStatus_" + FileNamePart(state) + ".xls";
    return m_guList.ExportToExcel(folder, fileName, GetDeviceColumn(), &info);
}
