/*
 * Draws a report list cell by cell from records kept beside its rows, and lets cells act as check
 * boxes, progress bars or combo boxes. Setters look up a cell's record, change it and call
 * UpdateSubItem; the repaint comes back through OnCustomDraw, which reads the same record and
 * picks a drawing routine. A click enters at OnLButtonDown, which toggles a check box or opens a
 * drop-down through PressCombo and OpenDropDown. The drop-down reports by messages that start
 * short timers, and OnTimer later copies its selection or destroys it. The m_nCombo fields and
 * m_pListBox tie the one open drop-down to its cell.
 */
#include "controls/XListCtrl.h"

#include "controls/ListMessages.h"
#include "controls/XComboList.h"
#include "platform/Format.h"
#include "platform/ImageList.h"
#include "platform/WindowClasses.h"
#include "platform/WindowMessages.h"

#include <algorithm>
#include <cstring>

namespace {

// The press timer keeps ticking until something kills it, because it polls the pointer. The other
// three are one-shots: OnTimer kills each on its first tick.
constexpr UINT_PTR kPressTimer = 1;
constexpr UINT_PTR kEscapeTimer = 2;
constexpr UINT_PTR kAcceptTimer = 3;
constexpr UINT_PTR kFollowTimer = 4;
constexpr UINT kPressMs = 100;
// Delay between a message of the drop-down and the work OnTimer does for it.
constexpr UINT kStepMs = 50;
constexpr int kDropDownScrollBarWidth = 11;

// One guard for every list of the program: un-pressing redraws, which may come back here.
bool g_unpressing = false;

int Width(const RECT& r)
{
    return r.right - r.left;
}

int Height(const RECT& r)
{
    return r.bottom - r.top;
}

}  // namespace

// The _EX entries let their handlers return FALSE, which passes the notification on to the parent;
// the plain custom-draw entry consumes it here. The registered messages reach this window from the
// drop-down list, which OpenDropDown creates with this list as its parent.
BEGIN_MESSAGE_MAP(CXListCtrl, CListCtrl)
ON_NOTIFY_REFLECT_EX(NM_CLICK, OnClick)
ON_NOTIFY_REFLECT_EX(LVN_COLUMNCLICK, OnColumnClick)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDrawReflected)
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_PAINT()
ON_WM_SYSCOLORCHANGE()
ON_WM_TIMER()
ON_REGISTERED_MESSAGE(WM_XCOMBOLIST_VK_ESCAPE, OnComboEscape)
ON_REGISTERED_MESSAGE(WM_XCOMBOLIST_VK_RETURN, OnComboReturn)
ON_REGISTERED_MESSAGE(WM_XCOMBOLIST_KEYDOWN, OnComboKeyDown)
ON_REGISTERED_MESSAGE(WM_XCOMBOLIST_LBUTTONUP, OnComboLButtonUp)
END_MESSAGE_MAP()

CXListCtrl::CXListCtrl()
{
    ReadColours();
}

// The destructor has to be defined here, where CXComboList is a complete type: the header only
// declares it, and the unique_ptr that owns the drop-down needs the full type to delete it.
CXListCtrl::~CXListCtrl()
{
    DestroyDropDown();
}

// Caches the system colours for drawing. AttachRecords copies two of them into the cells of a new
// row, so a later call changes what new rows start with, while cells already stored keep their own
// colours.
void CXListCtrl::ReadColours()
{
    m_crBtnFace = GetSysColor(COLOR_BTNFACE);
    m_crBtnShadow = GetSysColor(COLOR_BTNSHADOW);
    m_crGrayText = GetSysColor(COLOR_GRAYTEXT);
    m_crHighLight = GetSysColor(COLOR_HIGHLIGHT);
    m_crHighLightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_crWindow = GetSysColor(COLOR_WINDOW);
    m_crWindowText = GetSysColor(COLOR_WINDOWTEXT);
}

void CXListCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
}

void CXListCtrl::OnSysColorChange()
{
    CListCtrl::OnSysColorChange();
    ReadColours();
}

// --- Records -------------------------------------------------------------------------------------------

std::vector<sXListCellData>* CXListCtrl::Records(int row)
{
    return m_records.Records(*this, row);
}

sXListCellData* CXListCtrl::Cell(int row, int column)
{
    return m_records.Cell(*this, row, column, GetColumns());
}

// Gives a newly inserted row its records, with the column count of this moment. The colours and
// image passed in belong to the first column; the other columns start with the window colours and
// no image.
int CXListCtrl::AttachRecords(int row, COLORREF text, COLORREF background, int image)
{
    return m_records.Attach(*this, row, GetColumns(), [&](std::vector<sXListCellData>& records) {
        for (sXListCellData& cell : records) {
            cell.crText = m_crWindowText;
            cell.crBackground = m_crWindow;
        }
        records[0].crText = text;
        records[0].crBackground = background;
        records[0].nImage = image;
    });
}

int CXListCtrl::InsertItem(const LVITEM* item)
{
    if (item == nullptr || item->iItem < 0)
        return -1;
    // The base class answers with the index the row really got, which can differ from the one
    // asked for: asking for row 50 in a list of 3 appends at 3. The records must be attached to
    // the returned index.
    int row = CListCtrl::InsertItem(item);
    if (row < 0)
        return -1;
    // iImage means something only when the mask has LVIF_IMAGE; without that bit the field may be
    // unset, so -1 (no image) is stored.
    return AttachRecords(row, m_crWindowText, m_crWindow, (item->mask & LVIF_IMAGE) ? item->iImage : -1);
}

int CXListCtrl::InsertItem(int row, const char* text)
{
    return InsertItem(row, text, m_crWindowText, m_crWindow);
}

int CXListCtrl::InsertItem(int row, const char* text, COLORREF textColor, COLORREF backgroundColor)
{
    if (row < 0)
        return -1;
    int inserted = CListCtrl::InsertItem(row, text);
    if (inserted < 0)
        return -1;
    return AttachRecords(inserted, textColor, backgroundColor, -1);
}

int CXListCtrl::InsertItem(int row, const char* text, int image)
{
    if (row < 0)
        return -1;
    int inserted = CListCtrl::InsertItem(row, text, image);
    if (inserted < 0)
        return -1;
    return AttachRecords(inserted, m_crWindowText, m_crWindow, image);
}

BOOL CXListCtrl::DeleteItem(int row)
{
    return m_records.DeleteItem(*this, row);
}

BOOL CXListCtrl::DeleteAllItems()
{
    return m_records.DeleteAllItems(*this);
}

void CXListCtrl::OnDestroy()
{
    // The drop-down goes first, while the cell records still exist, because closing it clears the
    // pressed flag in its cell. The records are released next, and the base class handles the
    // message last.
    DestroyDropDown();
    DeleteAllItems();
    CListCtrl::OnDestroy();
}

// --- Cell operations ----------------------------------------------------------------------------------

template <class Change> BOOL CXListCtrl::ChangeCell(int row, int column, Change change)
{
    sXListCellData* cell = Cell(row, column);
    if (cell == nullptr)
        return FALSE;
    // The change has to be in the record before UpdateSubItem runs, since that call paints
    // immediately and the drawing code reads the record.
    change(*cell);
    UpdateSubItem(row, column);
    return TRUE;
}

// Has three answers: -1 for a null item or a negative row, FALSE when the base class refuses the
// item, and TRUE on success.
int CXListCtrl::SetItem(const LVITEM* item)
{
    if (item == nullptr || item->iItem < 0)
        return -1;
    if (!CListCtrl::SetItem(item))
        return FALSE;
    if (sXListCellData* cell = Cell(item->iItem, item->iSubItem))
        cell->nImage = item->iImage;
    UpdateSubItem(item->iItem, item->iSubItem);
    return TRUE;
}

BOOL CXListCtrl::SetItemImage(int row, int column, int image)
{
    return ChangeCell(row, column, [&](sXListCellData& cell) { cell.nImage = image; });
}

BOOL CXListCtrl::SetItemText(int row, int column, const char* text)
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumns())
        return FALSE;
    BOOL result = CListCtrl::SetItemText(row, column, text);
    UpdateSubItem(row, column);
    return result;
}

BOOL CXListCtrl::SetItemTextColors(int row, int column, const char* text, COLORREF textColor, COLORREF background)
{
    sXListCellData* cell = Cell(row, column);
    if (cell == nullptr)
        return FALSE;
    BOOL result = text ? CListCtrl::SetItemText(row, column, text) : TRUE;
    // A colour of -1 asks for the current system window colour. Null text leaves the cell's text
    // as it is, so the call can be used to change colours alone.
    cell->crText = textColor == static_cast<COLORREF>(-1) ? m_crWindowText : textColor;
    cell->crBackground = background == static_cast<COLORREF>(-1) ? m_crWindow : background;
    UpdateSubItem(row, column);
    return result;
}

BOOL CXListCtrl::SetCheckbox(int row, int column, int state)
{
    return ChangeCell(row, column, [&](sXListCellData& cell) { cell.nCheckedState = state; });
}

// Answers -1 both for a cell that does not exist and for one without a check box, as -1 is also
// the stored state meaning no box.
int CXListCtrl::GetCheckbox(int row, int column)
{
    sXListCellData* cell = Cell(row, column);
    return cell ? cell->nCheckedState : -1;
}

// The enabled flag belongs to the row and lives in the record of column 0, so the whole row is
// redrawn rather than one cell. A disabled row is drawn with grey text and ignores left clicks.
BOOL CXListCtrl::SetEnabled(int row, BOOL enabled)
{
    std::vector<sXListCellData>* records = Records(row);
    if (records == nullptr)
        return FALSE;
    (*records)[0].bEnabled = enabled;
    RedrawItems(row, row);
    UpdateWindow();
    return TRUE;
}

BOOL CXListCtrl::GetEnabled(int row)
{
    std::vector<sXListCellData>* records = Records(row);
    return records ? (*records)[0].bEnabled : FALSE;
}

BOOL CXListCtrl::SetBold(int row, int column, BOOL bold)
{
    return ChangeCell(row, column, [&](sXListCellData& cell) { cell.bBold = bold; });
}

BOOL CXListCtrl::GetBold(int row, int column)
{
    sXListCellData* cell = Cell(row, column);
    return cell ? cell->bBold : FALSE;
}

// Turns the bar on and always restarts it at 0 percent. Null text is stored as an empty string,
// for which DrawProgress uses its default format.
BOOL CXListCtrl::SetProgress(int row, int column, BOOL showText, const char* text)
{
    return ChangeCell(row, column, [&](sXListCellData& cell) {
        cell.bShowProgress = TRUE;
        cell.nProgressPercent = 0;
        cell.bShowProgressMessage = showText;
        cell.strProgressText = text ? text : "";
    });
}

void CXListCtrl::UpdateProgress(int row, int column, int percent)
{
    // The value is forced into 0 to 100, so 130 is stored as 100. This does not switch the bar on;
    // SetProgress has to do that.
    ChangeCell(row, column, [&](sXListCellData& cell) { cell.nProgressPercent = std::clamp(percent, 0, 100); });
}

int CXListCtrl::GetProgress(int row, int column)
{
    sXListCellData* cell = Cell(row, column);
    return cell ? cell->nProgressPercent : -1;
}

void CXListCtrl::DeleteProgress(int row, int column)
{
    ChangeCell(row, column, [&](sXListCellData& cell) {
        cell.bShowProgress = FALSE;
        cell.nProgressPercent = 0;
    });
}

// The item list must be given even when enable is FALSE, otherwise the call fails. Disabling
// clears only the combo flag; the cell's text and its copied items stay.
BOOL CXListCtrl::SetComboBox(int row, int column, BOOL enable, const std::vector<std::string>* items, int height,
                             int initialSel)
{
    sXListCellData* cell = Cell(row, column);
    if (cell == nullptr || items == nullptr)
        return FALSE;
    cell->bCombo = enable;
    if (enable) {
        cell->comboItems = *items;
        cell->nComboListHeight = std::max(1, height);
        // An index outside the list falls back to 0: with 3 items, 5 and -1 both become 0. For an
        // empty list 0 is still out of range, so the size test that follows keeps the cell's text
        // from being set.
        cell->nInitialComboSel = initialSel >= 0 && static_cast<size_t>(initialSel) < items->size() ? initialSel : 0;
        if (static_cast<size_t>(cell->nInitialComboSel) < items->size())
            CListCtrl::SetItemText(row, column, (*items)[static_cast<size_t>(cell->nInitialComboSel)]);
    }
    UpdateSubItem(row, column);
    return TRUE;
}

std::string CXListCtrl::GetComboText(int row, int column)
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumns())
        return {};
    return GetItemText(row, column);
}

BOOL CXListCtrl::SetItemToolTipText(int row, int column, const char* text)
{
    return m_records.SetToolTipText(*this, row, column, GetColumns(), text);
}

std::string CXListCtrl::GetItemToolTipText(int row, int column)
{
    return m_records.GetToolTipText(*this, row, column, GetColumns());
}

void CXListCtrl::DeleteAllToolTips()
{
    m_records.ClearToolTips();
}

DWORD CXListCtrl::GetItemData(int row)
{
    return m_records.GetItemData(*this, row);
}

BOOL CXListCtrl::SetItemData(int row, DWORD data)
{
    return m_records.SetItemData(*this, row, data);
}

// Selects and focuses the row without clearing other rows, so in a list that allows multiple
// selection the earlier ones stay selected.
BOOL CXListCtrl::SetCurSel(int row)
{
    return SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Every row is given the focus along with the selection, so the focus ends on the last row. The
// first refusal stops the loop and leaves the rows before it selected.
BOOL CXListCtrl::SelectAllItems()
{
    for (int row = 0; row < GetItemCount(); ++row)
        if (!SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED))
            return FALSE;
    return TRUE;
}

int CXListCtrl::GetCurSel()
{
    return GetNextItem(-1, LVNI_SELECTED);
}

// Fills rows in ascending order and answers how many were written, not how many are selected: with
// 5 selected rows and a capacity of 3 it returns 3. A null array gives 0.
int CXListCtrl::GetSelectedItems(int capacity, int* rows)
{
    int count = 0;
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0 && count < capacity && rows != nullptr;
         row = GetNextItem(row, LVNI_SELECTED))
        rows[count++] = row;
    return count;
}

int CXListCtrl::GetColumns()
{
    CHeaderCtrl* header = GetHeaderCtrl();
    return header ? header->GetItemCount() : 0;
}

void CXListCtrl::UpdateSubItem(int row, int column)
{
    // A hidden list draws nothing now (and finding the rectangle would lay the whole list out).
    if (!IsWindowVisible())
        return;
    RECT rect;
    if (!GetSubItemRect(row, column, LVIR_BOUNDS, rect))
        return;
    // UpdateWindow makes the paint happen before this method returns. Callers therefore finish
    // changing the record first, and must expect OnCustomDraw to run inside the call.
    InvalidateRect(&rect, TRUE);
    RedrawItems(row, row);
    UpdateWindow();
}

BOOL CXListCtrl::GetSubItemRect(int row, int column, int area, RECT& rect)
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumns())
        return FALSE;
    if (!CListCtrl::GetSubItemRect(row, column, area, rect))
        return FALSE;
    // For column 0 the list control reports the bounds of the whole row. The right edge is cut
    // back to where column 1 starts: with columns 100 and 50 wide, 0 to 150 becomes 0 to 100.
    // Without this, drawing the first cell would paint over the others.
    if (column == 0 && GetColumns() > 1) {
        RECT next;
        if (CListCtrl::GetSubItemRect(row, 1, LVIR_BOUNDS, next))
            rect.right = next.left;
    }
    return TRUE;
}

int CXListCtrl::GetHeaderCheckedState(int)
{
    return 0;
}

int CXListCtrl::CountCheckedItems(int column)
{
    int count = 0;
    for (int row = 0; row < GetItemCount(); ++row)
        count += GetCheckbox(row, column) == 1 ? 1 : 0;
    return count;
}

// --- Drawing ------------------------------------------------------------------------------------------

void CXListCtrl::OnCustomDraw(NMHDR* header, LRESULT* result)
{
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    *result = CDRF_DODEFAULT;
    // Custom draw works by stages, and each answer asks for the next finer one: the whole control,
    // then each row, then each cell. The drawing is done at the cell stage only; stages not
    // handled here get the default treatment.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        *result = CDRF_NOTIFYSUBITEMDRAW;
        return;
    }
    if (draw->nmcd.dwDrawStage != (CDDS_ITEMPREPAINT | CDDS_SUBITEM))
        return;
    int row = static_cast<int>(draw->nmcd.dwItemSpec);
    int column = draw->iSubItem;
    CDC* dc = CDC::FromHandle(draw->nmcd.hdc);
    COLORREF text = m_crWindowText;
    COLORREF background = m_crWindow;
    std::vector<sXListCellData>* records = Records(row);
    sXListCellData* cell = Cell(row, column);
    if (cell != nullptr) {
        text = cell->crText;
        background = cell->crBackground;
        // The row's enabled flag sits in its first record, so this is looked up through the row
        // and not through the cell being drawn.
        if (!(*records)[0].bEnabled)
            text = m_crGrayText;
    }
    draw->clrText = text;
    draw->clrTextBk = background;
    RECT rect;
    GetSubItemRect(row, column, LVIR_BOUNDS, rect);
    // The first matching kind wins: a progress bar hides a combo box, which hides a check box,
    // which hides plain text with an image.
    if (cell != nullptr && cell->bShowProgress) {
        DrawProgress(dc, row, column, rect, text, background);
    } else if (cell != nullptr && cell->bCombo) {
        // The combo frame and button appear only while the row is selected; in other rows the cell
        // looks like ordinary text. That branch needs no selection colours, as its row is known to
        // be unselected.
        if (GetItemState(row, LVIS_SELECTED))
            DrawComboBox(dc, row, column, rect);
        else
            DrawCellText(dc, row, column, rect, GetItemText(row, column), text, background, cell->bBold);
    } else if (cell != nullptr && cell->nCheckedState != -1) {
        GetDrawColors(row, column, text, background);
        DrawCheckbox(dc, row, column, rect, text, background);
    } else {
        GetDrawColors(row, column, text, background);
        RECT textRect = rect;
        // DrawImage fills the whole cell with the background and answers the width it used, so the
        // text starts after the image. It answers 0 when there is no image.
        textRect.left += DrawImage(dc, row, column, rect, background);
        DrawCellText(dc, row, column, textRect, GetItemText(row, column), text, background, cell ? cell->bBold : FALSE);
    }
    *result = CDRF_SKIPDEFAULT;
}

// Replaces the colours only where a selection should show. Without full-row select that is column
// 0 alone. With the focus the highlight colours apply; without it the button-face background is
// used if the list has LVS_SHOWSELALWAYS, and otherwise the cell keeps its own colours.
void CXListCtrl::GetDrawColors(int row, int column, COLORREF& text, COLORREF& background)
{
    if (!GetItemState(row, LVIS_SELECTED))
        return;
    if (!(GetExtendedStyle() & LVS_EX_FULLROWSELECT) && column != 0)
        return;
    if (GetFocus() == this) {
        text = m_crHighLightText;
        background = m_crHighLight;
    } else if (GetStyle() & LVS_SHOWSELALWAYS) {
        text = m_crWindowText;
        background = m_crBtnFace;
    }
}

void CXListCtrl::DrawCellText(CDC* dc, int, int column, RECT rect, const std::string& text, COLORREF textColor,
                              COLORREF background, BOOL bold)
{
    dc->FillSolidRect(&rect, background);
    if (text.empty())
        return;
    LVCOLUMN description;
    description.mask = LVCF_FMT;
    GetColumn(column, &description);
    UINT align = (description.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER  ? DT_CENTER
                 : (description.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? DT_RIGHT
                                                                          : DT_LEFT;
    CFont boldFont;
    CFont* previous = nullptr;
    if (bold) {
        LOGFONT logFont{};
        // The bold font is made from the font already in the device context, so it keeps its face
        // and size and changes only in weight. If that font can't be read, previous stays null and
        // the text is drawn in the normal weight.
        if (CFont* current = dc->GetCurrentFont(); current != nullptr && current->GetLogFont(&logFont)) {
            logFont.lfWeight = 700;
            boldFont.CreateFontIndirect(&logFont);
            previous = dc->SelectObject(&boldFont);
        }
    }
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(textColor);
    dc->DrawText(text, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
    // The old font has to go back before boldFont is destroyed at the end of the method, because a
    // GDI object must not be deleted while selected.
    if (previous != nullptr)
        dc->SelectObject(previous);
}

int CXListCtrl::DrawImage(CDC* dc, int row, int column, RECT rect, COLORREF background)
{
    dc->FillSolidRect(&rect, background);
    CImageList* images = GetImageList(LVSIL_SMALL);
    sXListCellData* cell = Cell(row, column);
    if (images == nullptr || cell == nullptr || cell->nImage == -1)
        return 0;
    int cx = 0;
    int cy = 0;
    images->GetIconSize(&cx, &cy);
    rect.left += m_HeaderCtrl.GetSpacing();
    if (Width(rect) <= 0)
        return 0;
    // The clip keeps an icon wider than the remaining cell from spilling into the next column;
    // RestoreDC removes it again.
    int saved = dc->SaveDC();
    dc->IntersectClipRect(&rect);
    COLORREF previous = images->SetBkColor(background);
    // Centres the icon vertically: in a row 20 pixels high, a 16-pixel icon starts 2 pixels below
    // the top.
    images->Draw(dc, cell->nImage, POINT{rect.left, rect.top + (Height(rect) - cy) / 2}, ILD_NORMAL);
    // The image list is shared by all cells, so the background colour set for this one is put
    // back.
    images->SetBkColor(previous);
    dc->RestoreDC(saved);
    return m_HeaderCtrl.GetSpacing() + cx;
}

void CXListCtrl::DrawCheckbox(CDC* dc, int row, int column, RECT rect, COLORREF textColor, COLORREF background)
{
    dc->FillSolidRect(&rect, background);
    sXListCellData* cell = Cell(row, column);
    std::string text = GetItemText(row, column);
    int side = Height(rect) - 1;
    RECT box;
    // Without text the box is centred in the cell: for a cell 50 wide and 17 high, side is 16 and
    // the box starts at 25 - 8 - 1 = 16 pixels from the left. With text it sits 9 pixels in, and
    // the text follows it.
    box.left = text.empty() ? rect.left + Width(rect) / 2 - side / 2 - 1 : rect.left + 9;
    box.top = rect.top;
    box.right = box.left + side;
    box.bottom = box.top + side;
    dc->FillSolidRect(&box, m_crWindow);
    box.left += 1;
    dc->DrawEdge(&box, EDGE_SUNKEN, BF_RECT);
    if (cell != nullptr && cell->nCheckedState == 1) {
        std::vector<sXListCellData>* records = Records(row);
        CPen pen(PS_SOLID, 1, (*records)[0].bEnabled ? RGB(0, 0, 0) : m_crGrayText);
        CPen* previous = dc->SelectObject(&pen);
        // The tick is made of seven vertical strokes, each 3 pixels high because LineTo leaves out
        // its end point. From the box corner, the first loop draws x = 9, 8, 7, 6 with tops at y =
        // 3, 4, 5, 6; the second draws x = 5, 4, 3 with tops at 5, 4, 3. Its size is fixed and
        // does not follow the row height.
        int x = box.left + 9;
        int y = box.top + 3;
        for (int i = 0; i < 4; ++i, --x, ++y) {
            dc->MoveTo(x, y);
            dc->LineTo(x, y + 3);
        }
        for (int i = 0; i < 3; ++i, --x, --y) {
            dc->MoveTo(x, y - 2);
            dc->LineTo(x, y + 1);
        }
        dc->SelectObject(previous);
    }
    if (!text.empty()) {
        RECT textRect = rect;
        textRect.left = box.right + 4;
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(textColor);
        dc->DrawText(text, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    }
}

// The caller must have checked that the cell exists, as its record is used here without a test.
// The frame is drawn first, then the filled part, then the text over both.
void CXListCtrl::DrawProgress(CDC* dc, int row, int column, RECT rect, COLORREF textColor, COLORREF background)
{
    sXListCellData* cell = Cell(row, column);
    rect.left += 1;
    rect.right -= 2;
    rect.bottom -= 1;
    CPen shadow(PS_SOLID, 1, m_crBtnShadow);
    CPen* previousPen = dc->SelectObject(&shadow);
    CBrush grey(RGB(224, 224, 224));
    CBrush* previousBrush = dc->SelectObject(&grey);
    dc->Rectangle(&rect);
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    dc->SelectObject(&black);
    dc->MoveTo(rect.left + 1, rect.bottom - 2);
    dc->LineTo(rect.left + 1, rect.top + 1);
    dc->LineTo(rect.right - 1, rect.top + 1);
    dc->SelectObject(previousBrush);
    // previousPen is the pen from before shadow was selected, so this one call takes black out as
    // well. Both pens and the brush are local and must be deselected before they are destroyed.
    dc->SelectObject(previousPen);
    int percent = std::clamp(cell->nProgressPercent, 0, 100);
    // At 0 percent only the empty frame is shown, without any text.
    if (percent <= 0)
        return;
    RECT inner{rect.left + 2, rect.top + 2, rect.right - 1, rect.bottom - 1};
    RECT filled = inner;
    // Integer arithmetic rounds down: an inner width of 150 at 25 percent gives 37 pixels.
    filled.right = inner.left + Width(inner) * percent / 100;
    dc->FillSolidRect(&filled, m_crHighLight);
    if (!cell->bShowProgressMessage)
        return;
    // The stored text serves as a format that receives the percentage as its one integer, and a
    // literal percent sign is written twice. The default turns 40 into "40%".
    std::string format = cell->strProgressText.empty() ? "%d%%" : cell->strProgressText;
    std::string text = Format(format.c_str(), percent);
    dc->SetBkMode(TRANSPARENT);
    int saved = dc->SaveDC();
    // The same text is drawn twice at the same place with different clipping: in the background
    // colour over the filled part, then in the text colour over the rest. The letters thus change
    // colour where the bar ends and stay readable on both sides.
    dc->IntersectClipRect(&filled);
    dc->SetTextColor(background);
    dc->DrawText(text, &inner, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
    dc->RestoreDC(saved);
    saved = dc->SaveDC();
    RECT rest = inner;
    rest.left = filled.right + 1;
    dc->IntersectClipRect(&rest);
    dc->SetTextColor(textColor);
    dc->DrawText(text, &inner, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
    dc->RestoreDC(saved);
}

void CXListCtrl::DrawComboBox(CDC* dc, int row, int column, RECT rect)
{
    sXListCellData* cell = Cell(row, column);
    std::vector<sXListCellData>* records = Records(row);
    rect.left += 1;
    rect.right -= 2;
    rect.bottom += 1;
    RECT frame{rect.left, rect.top, rect.right, rect.bottom - 2};
    CBrush shadow(m_crBtnShadow);
    dc->FrameRect(&frame, &shadow);
    RECT face{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
    dc->FillSolidRect(&face, RGB(255, 255, 255));
    int side = Height(rect);
    // The button is a square as wide as the enlarged cell is high, at the right end. For a cell 20
    // pixels high the square is 21, and the 2-pixel inset on every side leaves 17.
    RECT button{rect.right - side, rect.top, rect.right, rect.bottom};
    button.left += 2;
    button.top += 2;
    button.right -= 2;
    button.bottom -= 2;
    std::string text = GetItemText(row, column);
    // A combo cell without text takes its initial item, and the item is also written to the list
    // control, so GetComboText answers what is seen. The size test covers an empty item list.
    if (text.empty() && !cell->comboItems.empty() &&
        static_cast<size_t>(cell->nInitialComboSel) < cell->comboItems.size()) {
        text = cell->comboItems[static_cast<size_t>(cell->nInitialComboSel)];
        CListCtrl::SetItemText(row, column, text);
    }
    if (!text.empty()) {
        RECT textRect{rect.left + 2, rect.top, button.left - 1, rect.bottom};
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor((*records)[0].bEnabled ? m_crWindowText : m_crGrayText);
        dc->DrawText(text, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    }
    RECT edge = button;
    dc->DrawEdge(&edge, cell->bComboIsClicked ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    RECT inside{button.left + 2, button.top + 2, button.right - 2, button.bottom - 2};
    dc->FillSolidRect(&inside, m_crBtnFace);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* previous = dc->SelectObject(&pen);
    int x = inside.left + 1;
    int y = inside.top + 2;
    // Draws the arrow as three lines, 5, 3 and 1 pixels long, each starting one pixel further
    // right and one lower, which gives a triangle pointing down.
    for (int length = 5; length >= 1; length -= 2, ++x, ++y) {
        dc->MoveTo(x, y);
        dc->LineTo(x + length, y);
    }
    dc->SelectObject(previous);
}

void CXListCtrl::OnPaint()
{
    Default();
    if (GetItemCount() > 0)
        return;
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    CHeaderCtrl* header = GetHeaderCtrl();
    RECT headerItem{0, 0, 0, 0};
    if (header != nullptr && header->GetItemCount() > 0)
        header->GetItemRect(0, &headerItem);
    // The message starts 10 pixels below the header. With no header or no columns headerItem stays
    // zero, so it starts 10 pixels from the top of the window.
    client.top = headerItem.bottom + 10;
    dc.FillSolidRect(&client, m_crWindow);
    dc.SetTextColor(m_crWindowText);
    dc.SetBkMode(TRANSPARENT);
    CGdiObject* previous = dc.SelectStockObject(ANSI_VAR_FONT);
    dc.DrawText(kEmptyText, &client, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_NOCLIP);
    if (auto* font = dynamic_cast<CFont*>(previous))
        dc.SelectObject(font);
}

// --- Mouse --------------------------------------------------------------------------------------------

void CXListCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    LVHITTESTINFO hit;
    hit.pt = point;
    int row = SubItemHitTest(&hit);
    if (row < 0) {
        OnComboEscape(0, 0);
        CListCtrl::OnLButtonDown(flags, point);
        return;
    }
    std::vector<sXListCellData>* records = Records(row);
    // A disabled row swallows the click before the base class sees it, so it is neither selected
    // nor toggled.
    if (records == nullptr || !(*records)[0].bEnabled)
        return;
    int column = hit.iSubItem;
    sXListCellData* cell = Cell(row, column);
    // A click on a missing or plain cell cancels an open drop-down, while a combo cell goes to
    // PressCombo, which closes the old one itself.
    if (cell == nullptr) {
        OnComboEscape(0, 0);
    } else if (cell->bCombo && cell->nCheckedState < 0) {
        PressCombo(row, column, point);
    } else if (cell->nCheckedState < 0) {
        OnComboEscape(0, 0);
    }
    if (cell != nullptr && cell->nCheckedState >= 0) {
        // Only 0 turns into 1; any other state from 0 up turns into 0.
        cell->nCheckedState = cell->nCheckedState == 0 ? 1 : 0;
        UpdateSubItem(row, column);
        // SendMessage waits for the parent. The record already holds the new state by then, so
        // GetCheckbox answers the new value inside the parent's handler.
        CWnd* parent = GetParent();
        if (parent != nullptr)
            parent->SendMessage(WM_XLISTCTRL_CHECKBOX_CLICKED, static_cast<WPARAM>(row), static_cast<LPARAM>(column));
    }
    CListCtrl::OnLButtonDown(flags, point);
}

BOOL CXListCtrl::OnClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    UnpressComboButton();
    return FALSE;  // the parent sees it too
}

// Answers FALSE so that the parent still gets the column click, for instance to sort.
BOOL CXListCtrl::OnColumnClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    GetHeaderCheckedState(0);
    return FALSE;
}

int CXListCtrl::ToolHitTest(POINT point)
{
    LVHITTESTINFO hit;
    hit.pt = point;
    int row = SubItemHitTest(&hit);
    if (row < 0 || !(hit.flags & LVHT_ONITEMLABEL))
        return -1;
    return row * 1000 + hit.iSubItem + 1;
}

// --- Combo cells --------------------------------------------------------------------------------------

void CXListCtrl::PressCombo(int row, int column, CPoint point)
{
    // Any drop-down still open is closed before the fields that name its cell are overwritten;
    // closing it later would clear the pressed flag in the wrong cell.
    DestroyDropDown();
    RECT rect;
    if (!GetSubItemRect(row, column, LVIR_BOUNDS, rect))
        return;
    int side = Height(rect);
    RECT button{rect.right - side, rect.top, rect.right, rect.bottom};
    // Only a click on the button square goes further; one on the text part opens nothing. Right
    // and bottom edges are outside: with a cell ending at x = 200 and 20 pixels high, x from 180
    // to 199 counts.
    if (point.x < button.left || point.x >= button.right || point.y < button.top || point.y >= button.bottom)
        return;
    // The flag in the record makes the button draw sunken, and the one in the control tells the
    // press timer to watch the pointer. Both are set before UpdateSubItem paints.
    Cell(row, column)->bComboIsClicked = TRUE;
    m_bComboIsClicked = TRUE;
    m_nComboItem = row;
    m_nComboSubItem = column;
    m_rectComboButton = button;
    UpdateSubItem(row, column);
    SetTimer(kPressTimer, kPressMs);
    // The drop-down opens now rather than from inside the next paint of the cell: a window made while the
    // toolkit paints would be shown in the middle of that paint.
    OpenDropDown(row, column);
}

void CXListCtrl::OpenDropDown(int row, int column)
{
    sXListCellData* cell = Cell(row, column);
    if (cell == nullptr || m_pListBox)
        return;
    RECT rect;
    GetSubItemRect(row, column, LVIR_BOUNDS, rect);
    rect.left += 1;
    rect.right -= 2;
    rect.bottom += 1;
    int cellHeight = Height(rect) - 1;
    RECT list{rect.left, rect.bottom - 1, rect.right - 1, 0};
    // nComboListHeight counts lines, not pixels. A cell 20 pixels high gives cellHeight 20, so 10
    // lines make a list 190 pixels high that starts at the cell's bottom edge. Both factors are at
    // least 1, which keeps the height positive.
    list.bottom = list.top + std::max(1, cellHeight - 1) * std::max(1, cell->nComboListHeight);
    ClientToScreen(&list);
    m_rectComboList = list;
    m_nComboItem = row;
    m_nComboSubItem = column;
    m_pListBox = std::make_unique<CXComboList>(this);
    if (!m_pListBox->CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_BORDER | WS_VISIBLE, list, this, 0)) {
        // Resetting the pointer after a failed creation keeps the rule that a non-null m_pListBox
        // is an open drop-down.
        m_pListBox.reset();
        return;
    }
    m_strInitialString.clear();
    // The font is copied from the list's own font at the first opening and reused afterwards. If
    // that fails the flag stays FALSE and the next opening tries again.
    if (!m_bFontIsCreated) {
        LOGFONT logFont{};
        if (CFont* font = GetFont(); font != nullptr && font->GetLogFont(&logFont))
            m_bFontIsCreated = m_ListboxFont.CreateFontIndirect(&logFont);
    }
    if (m_bFontIsCreated)
        m_pListBox->SetListFont(&m_ListboxFont);
    // Empty items are left out, so positions in the drop-down can differ from those in comboItems.
    // That is why the selection below is found by its text and not by nInitialComboSel.
    for (const std::string& item : cell->comboItems)
        if (!item.empty())
            m_pListBox->AddString(item.c_str());
    std::string text = GetItemText(row, column);
    int selection = 0;
    if (text.empty()) {
        if (m_pListBox->GetCount() > 0) {
            std::string first;
            m_pListBox->GetText(0, first);
            CListCtrl::SetItemText(row, column, first);
        }
    } else {
        selection = std::max(0, m_pListBox->FindStringExact(-1, text.c_str()));
    }
    m_pListBox->SetCurSel(selection);
    // Remembers the text selected at opening; OnComboEscape writes it back, undoing what was
    // copied while the user moved through the list.
    m_pListBox->GetText(selection, m_strInitialString);
    m_pListBox->SetActive(kDropDownScrollBarWidth);
}

void CXListCtrl::DestroyDropDown()
{
    if (!m_pListBox)
        return;
    // The pointer is moved out first, so m_pListBox is already null while the window is destroyed
    // and the cell repainted. A call that comes back here meanwhile returns at once, and the
    // drop-down is deleted when this method ends.
    std::unique_ptr<CXComboList> dropDown = std::move(m_pListBox);
    if (dropDown->GetSafeHwnd() != NULL_HWND)
        dropDown->DestroyWindow();
    if (sXListCellData* cell = Cell(m_nComboItem, m_nComboSubItem)) {
        cell->bComboIsClicked = FALSE;
        UpdateSubItem(m_nComboItem, m_nComboSubItem);
    }
}

bool CXListCtrl::CopyComboSelection()
{
    int selection = m_pListBox ? m_pListBox->GetCurSel() : -1;
    // Fails when no drop-down is open, nothing is selected in it or its cell is gone. OnTimer
    // tells the parent about a selection only when this succeeds.
    if (selection < 0 || Cell(m_nComboItem, m_nComboSubItem) == nullptr)
        return false;
    std::string text;
    m_pListBox->GetText(selection, text);
    CListCtrl::SetItemText(m_nComboItem, m_nComboSubItem, text);
    UpdateSubItem(m_nComboItem, m_nComboSubItem);
    return true;
}

void CXListCtrl::UnpressComboButton()
{
    // The guard is shared by all lists, so while one is un-pressing, a call for any other list
    // also returns without doing anything.
    if (g_unpressing)
        return;
    g_unpressing = true;
    if (m_bComboIsClicked) {
        if (sXListCellData* cell = Cell(m_nComboItem, m_nComboSubItem)) {
            // Cleared before the redraw, so that DrawComboBox paints the button raised.
            cell->bComboIsClicked = FALSE;
            UpdateSubItem(m_nComboItem, m_nComboSubItem);
        }
    }
    m_bComboIsClicked = FALSE;
    g_unpressing = false;
}

// Puts the old text back at once but leaves the closing to the timer, so the drop-down is not
// destroyed while its own message is being handled. Without an open drop-down it does nothing,
// which lets OnLButtonDown call it freely.
LRESULT CXListCtrl::OnComboEscape(WPARAM, LPARAM)
{
    if (!m_pListBox)
        return 0;
    KillTimer(kPressTimer);
    SetTimer(kEscapeTimer, kStepMs);
    if (Cell(m_nComboItem, m_nComboSubItem) != nullptr) {
        CListCtrl::SetItemText(m_nComboItem, m_nComboSubItem, m_strInitialString);
        UpdateSubItem(m_nComboItem, m_nComboSubItem);
    }
    return 0;
}

// Only starts the timer; copying the selection, telling the parent and closing the drop-down
// follow in OnTimer, outside the handling of the drop-down's message.
LRESULT CXListCtrl::OnComboReturn(WPARAM, LPARAM)
{
    KillTimer(kPressTimer);
    SetTimer(kAcceptTimer, kStepMs);
    return 0;
}

LRESULT CXListCtrl::OnComboLButtonUp(WPARAM, LPARAM)
{
    return OnComboReturn(0, 0);
}

// The copy is delayed so that the drop-down can process the key first; the timer then reads the
// selection the key led to. The drop-down stays open.
LRESULT CXListCtrl::OnComboKeyDown(WPARAM, LPARAM)
{
    SetTimer(kFollowTimer, kStepMs);
    return 0;
}

void CXListCtrl::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kPressTimer:
        // While the button is pressed, each tick checks whether the pointer has left it and
        // releases it if so. After that the ticks keep the open drop-down active, and once there
        // is none the timer ends itself.
        if (m_bComboIsClicked) {
            POINT pointer;
            if (GetCursorPos(&pointer)) {
                ScreenToClient(&pointer);
                const RECT& b = m_rectComboButton;
                if (pointer.x < b.left || pointer.x >= b.right || pointer.y < b.top || pointer.y >= b.bottom)
                    UnpressComboButton();
            }
        } else if (m_pListBox) {
            m_pListBox->SetActive(kDropDownScrollBarWidth);
        } else {
            KillTimer(kPressTimer);
        }
        break;
    case kEscapeTimer:
        KillTimer(kEscapeTimer);
        DestroyDropDown();
        break;
    case kAcceptTimer:
        // Killed before anything else: a Windows timer repeats, and a parent that runs its own
        // message loop in its handler would otherwise get a second tick in the middle of this one.
        KillTimer(kAcceptTimer);
        // The cell has its new text before the parent is told, so the parent can read it with
        // GetComboText. The drop-down is destroyed only afterwards, and also when nothing could be
        // copied.
        if (CopyComboSelection()) {
            if (CWnd* parent = GetParent())
                parent->SendMessage(WM_XLISTCTRL_COMBO_SELECTION, static_cast<WPARAM>(m_nComboItem),
                                    static_cast<LPARAM>(m_nComboSubItem));
        }
        DestroyDropDown();
        break;
    case kFollowTimer:
        KillTimer(kFollowTimer);
        CopyComboSelection();
        break;
    default:
        CListCtrl::OnTimer(id);
        break;
    }
}

BOOL CXListCtrl::OnToolTipText(UINT id, NMHDR* header, LRESULT* result)
{
    if (id == 0)
        return TRUE;
    *result = 0;
    POINT point;
    if (!GetCursorPos(&point))
        return FALSE;
    ScreenToClient(&point);
    int tool = ToolHitTest(point);
    if (tool < 0)
        return FALSE;
    // Undoes the encoding of ToolHitTest: row 3, column 2 gives 3003, and 3002 splits into 3 and 2
    // again. The added 1 keeps the number of cell 0, 0 from being 0. This holds for fewer than
    // 1000 columns.
    std::string text = GetItemToolTipText((tool - 1) / 1000, (tool - 1) % 1000);
    if (text.empty())
        return FALSE;
    auto* info = reinterpret_cast<NMTTDISPINFO*>(header);
    // One place is kept for the terminating zero, which memcpy does not add here: of a
    // 100-character text, 79 fit into the 80-character buffer.
    size_t length = std::min(text.size(), sizeof(info->szText) - 1);
    std::memcpy(info->szText, text.data(), length);
    info->szText[length] = '\0';
    return FALSE;
}

BOOL CXListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Tooltip requests are caught before the base class and reported as handled whatever
    // OnToolTipText answers. As that method is virtual, a derived list can supply its own text.
    if (header != nullptr && (header->code == TTN_NEEDTEXTA || header->code == TTN_NEEDTEXTW)) {
        OnToolTipText(static_cast<UINT>(header->idFrom), header, result);
        return TRUE;
    }
    return CListCtrl::OnNotify(wParam, lParam, result);
}
