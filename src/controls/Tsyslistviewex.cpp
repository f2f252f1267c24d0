/*
 * Paints the rows of a report list itself and keeps the list's sort order and column layout.
 * PreSubclassWindow comes first and prepares the window style and the fonts; after that DrawItem
 * goes through a routine pointer to DrawRow, which fills the row and hands each column to
 * DrawSubItem. Style marks and bitmaps are looked up by item data while drawing, so changing one
 * needs just a repaint. A header click edits the sort header's column list; SortNow copies that
 * list to the sorter, runs it and saves the layout. Layout and sort order are stored as short
 * texts, which ApplyHeaderLayout and ApplySortSpec turn back into columns and sorting.
 */
#include "controls/Tsyslistviewex.h"

#include "controls/TColumnBitmap.h"
#include "platform/Cursor.h"
#include "platform/DC.h"
#include "platform/Format.h"
#include "platform/Registry.h"
#include "platform/WindowMessages.h"

#include <cassert>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char* kProfileSection = "ListControls";
// In bytes: DrawSubItem neither measures nor draws what lies beyond this length.
constexpr size_t kCellTextLength = 259;

// Removes the last character of a UTF-8 text (all of its bytes).
void PopCharacter(std::string& text)
{
    // Continuation bytes have the form 10xxxxxx, so bytes are dropped up to and including the
    // first that is not one. For 61 C3 A9, A9 goes and the loop continues, then C3 goes and ends
    // it, leaving 61.
    while (!text.empty()) {
        unsigned char last = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((last & 0xC0) != 0x80)
            break;
    }
}

// Keeps empty parts: "a,,b" gives "a", "" and "b". The result has at least one part, even for an
// empty text, so callers may read parts[0] without a check.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CTsyslistviewex, CListCtrl)
ON_WM_LBUTTONDOWN()
ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
ON_WM_CHAR()
END_MESSAGE_MAP()

CTsyslistviewex::CTsyslistviewex(int extraRowHeight) : m_nExtraRowHeight(extraRowHeight) {}

CTsyslistviewex::~CTsyslistviewex()
{
    DeleteAllCellBitmaps();
}

// The column fills the low 16 bits and the item data sits above them: item data 5 and column 2
// give 5 * 65536 + 2 = 327682. Masking the column keeps a negative one from spilling into the item
// data's bits.
TCellKey CTsyslistviewex::MakeCellKey(LPARAM itemData, int column)
{
    return (static_cast<TCellKey>(itemData) << 16) | static_cast<TCellKey>(column & 0xFFFF);
}

// --- Set-up and drawing ------------------------------------------------------------------------------

void CTsyslistviewex::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    // Owner drawing works in report view, so any other view type is cleared in the same step.
    ModifyStyle(LVS_TYPEMASK, LVS_REPORT | LVS_OWNERDRAWFIXED);
    // Kept so that EnableSort(FALSE) can give the header window back to this object after the sort
    // header has had it.
    m_pPlainHeader = GetHeaderCtrl();
    // The three fonts are variants of the list's own font. Without one they stay without handles,
    // and SetItemBold and SetItemItalic then do nothing.
    if (CFont* font = GetFont(); font != nullptr && font->GetSafeHandle() != nullptr) {
        LOGFONT logFont;
        font->GetLogFont(&logFont);
        logFont.lfWeight = 700;
        logFont.lfItalic = FALSE;
        m_boldFont.CreateFontIndirect(&logFont);
        logFont.lfWeight = 400;
        logFont.lfItalic = TRUE;
        m_italicFont.CreateFontIndirect(&logFont);
        // lfItalic is still TRUE from the italic font, so setting the weight alone makes this one
        // bold italic.
        logFont.lfWeight = 700;
        m_boldItalicFont.CreateFontIndirect(&logFont);
    }
    m_bPrepared = TRUE;
}

// Adds to the height already in the structure, so the base row height must have been filled in
// before this runs.
void CTsyslistviewex::MeasureItem(LPMEASUREITEMSTRUCT measure)
{
    measure->itemHeight += static_cast<UINT>(m_nExtraRowHeight);
}

void CTsyslistviewex::DrawItem(LPDRAWITEMSTRUCT draw)
{
    (this->*m_pDrawRoutine)(draw);
}

// Switches the routine that DrawItem calls. Rows already on screen change only when painted again,
// hence the repaint of the whole list.
void CTsyslistviewex::SetGridLines(BOOL grid)
{
    m_pDrawRoutine = grid ? &CTsyslistviewex::DrawRowGrid : &CTsyslistviewex::DrawRowPlain;
    Invalidate(TRUE);
}

void CTsyslistviewex::DrawRowPlain(LPDRAWITEMSTRUCT draw)
{
    DrawRow(draw, false);
}

void CTsyslistviewex::DrawRowGrid(LPDRAWITEMSTRUCT draw)
{
    DrawRow(draw, true);
}

// Draws one row in a fixed order: font, colours, background fill, cells, focus rectangle. The fill
// must precede the cells, as it covers the whole row. Font, colours and background mode are put
// back at the end because the device context belongs to the caller.
void CTsyslistviewex::DrawRow(LPDRAWITEMSTRUCT draw, bool grid)
{
    CDC* dc = CDC::FromHandle(draw->hDC);
    int row = static_cast<int>(draw->itemID);
    LPARAM itemData = static_cast<LPARAM>(draw->itemData);

    CFont* oldFont = nullptr;
    bool bold = m_boldItems.count(itemData) != 0 && m_boldFont.GetSafeHandle() != nullptr;
    if (bold)
        oldFont = dc->SelectObject(&m_boldFont);
    if (m_italicItems.count(itemData) != 0) {
        CFont* italic = bold ? &m_boldItalicFont : &m_italicFont;
        if (italic->GetSafeHandle() != nullptr) {
            CFont* previous = dc->SelectObject(italic);
            // oldFont must stay the font the context came with. For a bold italic row the bold
            // font was selected first, so previous is the bold font here and must not replace it.
            if (oldFont == nullptr)
                oldFont = previous;
        }
    }

    UINT state = GetItemState(row, 0xFFFF);
    bool focused = (state & LVIS_FOCUSED) != 0;
    // A selected row is highlighted only under LVS_SHOWSELALWAYS; a drop target is highlighted
    // regardless of style.
    bool highlighted = ((GetStyle() & LVS_SHOWSELALWAYS) && (state & LVIS_SELECTED)) || (state & LVIS_DROPHILITED) != 0;

    COLORREF oldText = dc->GetTextColor();
    COLORREF oldBack = dc->GetBkColor();
    bool coloursChanged = false;
    if (grid) {
        if (highlighted) {
            dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
            dc->SetBkColor(GetSysColor(COLOR_HIGHLIGHT));
            coloursChanged = true;
        }
    } else {
        // Red takes precedence over the highlight text colour, so a marked row stays red while
        // selected. The grid routine does not consult the red marks.
        COLORREF text = m_redItems.count(itemData) != 0 ? RGB(255, 0, 0)
                        : highlighted                   ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                        : RGB(0, 0, 0);
        dc->SetTextColor(text);
        dc->SetBkColor(GetSysColor(COLOR_HIGHLIGHT));
        coloursChanged = true;
    }
    // Texts are drawn over the row's fill.
    int oldMode = dc->SetBkMode(TRANSPARENT);

    CRect bounds;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    // Carried across the fill so that the cells are drawn in the colour chosen above, whatever the
    // fill does to it.
    COLORREF textColour = dc->GetTextColor();
    dc->FillSolidRect(&bounds, highlighted ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_WINDOW));
    dc->SetTextColor(textColour);

    CRect label;
    GetItemRect(row, &label, LVIR_LABEL);
    label.OffsetRect(-2, 0);
    // Cells are placed from the label's left edge by adding up column widths in index order. The
    // edge may be negative when the list is scrolled sideways.
    int left = label.left;
    CBrush grey(RGB(128, 128, 128));
    int columns = GetColumnCount();
    for (int column = 0; column < columns; ++column) {
        int width = GetColumnWidth(column);
        CRect cell(left, label.top, left + width, label.bottom);
        cell.DeflateRect(1, 1);
        if (grid) {
            dc->FrameRect(&cell, &grey);
            cell.OffsetRect(1, 0);
            cell.DeflateRect(2, 0);
        } else {
            // For a column 100 wide starting at 0, the cell goes from 1..99 to 3..101 and then
            // 7..97, leaving 90 for image and text. With grid lines the frame is drawn at 1..99
            // and the content gets 4..98.
            cell.OffsetRect(2, 0);
            cell.DeflateRect(4, 0);
        }
        LVCOLUMN description;
        description.mask = LVCF_FMT;
        GetColumn(column, &description);
        DrawSubItem(dc, cell, description.fmt, row, column);
        left += width;
    }

    if (oldFont != nullptr)
        dc->SelectObject(oldFont);
    // Drawn after fill and texts, because it inverts what is already there and a later fill would
    // wipe it out.
    if (focused)
        dc->DrawFocusRect(&bounds);
    dc->SetBkMode(oldMode);
    if (coloursChanged) {
        dc->SetTextColor(oldText);
        dc->SetBkColor(oldBack);
    }
}

// Draws one cell in the font and colours DrawRow has selected. The text is read as an image number
// only when the cell has a bitmap; otherwise a colon is ordinary text.
void CTsyslistviewex::DrawSubItem(CDC* dc, CRect& cell, int format, int row, int column)
{
    std::string text = GetItemText(row, column);
    if (text.size() > kCellTextLength)
        text.resize(kCellTextLength);
    CTColumnBitmap* bitmap = GetCellBitmap(static_cast<LPARAM>(GetItemData(row)), column);

    std::string label = text;
    int imageWidth = 0;
    int image = 0;
    if (bitmap != nullptr) {
        imageWidth = std::min(bitmap->GetWidth(), cell.Width());
        // "3:Open" gives image 3 and the label "Open". Without a colon the whole text is the
        // number and no label is drawn; a text that does not start with a number gives image 0.
        size_t colon = text.find(':');
        image = std::atoi(text.substr(0, colon).c_str());
        label = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    }

    // The 2 is the gap between image and label; the width tests below keep another 2 free at the
    // right.
    int room = cell.Width() - imageWidth - 2;
    bool shortened = false;
    if (!label.empty() && dc->GetTextExtent(label).cx + 2 > room) {
        int dots = dc->GetTextExtent("...").cx;
        std::string rest = label;
        PopCharacter(rest);
        // Whole characters are removed until text and dots fit. At least one character of the
        // label is kept before the dots, even in a cell too narrow for it.
        while (rest.size() > 1 && dc->GetTextExtent(rest).cx + dots + 2 > room) {
            std::string shorter = rest;
            PopCharacter(shorter);
            if (shorter.empty())
                break;
            rest = shorter;
        }
        label = rest + "...";
        shortened = true;
    }

    if (!label.empty()) {
        // A shortened label is drawn from the left whatever the column's alignment, so its
        // beginning stays readable.
        UINT align = DT_LEFT;
        if (!shortened) {
            int justify = format & LVCFMT_JUSTIFYMASK;
            align = justify == LVCFMT_RIGHT ? DT_RIGHT : justify == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
        }
        CRect textRect = cell;
        textRect.left += imageWidth + 2;
        dc->DrawText(label, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
    }
    if (bitmap != nullptr)
        bitmap->Draw(image, dc, cell.left, cell.top + (cell.Height() - bitmap->GetHeight()) / 2, imageWidth);
}

// Takes the focus before the default handling, so the list already has it when the selection
// changes.
void CTsyslistviewex::OnLButtonDown(UINT, CPoint)
{
    SetFocus();
    Default();
}

void CTsyslistviewex::OnChar(UINT, UINT, UINT)
{
    Default();
}

// --- Item styles -------------------------------------------------------------------------------------

LPARAM CTsyslistviewex::FocusedItemData() const
{
    int focused = GetNextItem(-1, LVNI_FOCUSED);
    return focused >= 0 ? static_cast<LPARAM>(GetItemData(focused)) : 0;
}

// Common to all three kinds of mark. Item data 0 is replaced by the focused row's before anything
// is stored, so the mark stays with that row when the focus moves on. Unmarking erases the entry,
// which keeps the counts equal to the number of marked items.
void CTsyslistviewex::SetStyleMark(std::unordered_map<LPARAM, BYTE>& marks, LPARAM itemData, BOOL on, BOOL redraw)
{
    if (itemData == 0)
        itemData = FocusedItemData();
    if (on)
        marks[itemData] = 1;
    else
        marks.erase(itemData);
    if (redraw)
        Invalidate(FALSE);
}

void CTsyslistviewex::SetItemBold(LPARAM itemData, BOOL on, BOOL redraw)
{
    if (m_boldFont.GetSafeHandle() != nullptr)
        SetStyleMark(m_boldItems, itemData, on, redraw);
}

void CTsyslistviewex::SetItemItalic(LPARAM itemData, BOOL on, BOOL redraw)
{
    if (m_italicFont.GetSafeHandle() != nullptr)
        SetStyleMark(m_italicItems, itemData, on, redraw);
}

void CTsyslistviewex::SetItemRed(LPARAM itemData, BOOL on, BOOL redraw)
{
    SetStyleMark(m_redItems, itemData, on, redraw);
}

void CTsyslistviewex::ClearBoldItems()
{
    m_boldItems.clear();
}

void CTsyslistviewex::ClearRedItems()
{
    m_redItems.clear();
}

// --- Bitmaps -----------------------------------------------------------------------------------------

BOOL CTsyslistviewex::SetCellBitmap(LPARAM itemData, int column, UINT bitmapId, int imageWidth, int imageHeight,
                                    int stripRow)
{
    const TCellKey key = MakeCellKey(itemData, column);
    // try_emplace leaves an existing entry as it is, so the old bitmap must be erased for the new
    // one to take its place.
    m_cellBitmaps.erase(key);
    m_cellBitmaps.try_emplace(key, bitmapId, imageWidth, imageHeight, stripRow);
    return TRUE;
}

BOOL CTsyslistviewex::SetColumnBitmap(int column, UINT bitmapId, int imageWidth, int imageHeight, int stripRow)
{
    m_columnBitmaps[column] = std::make_unique<CTColumnBitmap>(bitmapId, imageWidth, imageHeight, stripRow);
    return TRUE;
}

CTColumnBitmap* CTsyslistviewex::GetColumnBitmap(int column) const
{
    auto found = m_columnBitmaps.find(column);
    return found == m_columnBitmaps.end() ? nullptr : found->second.get();
}

// The pointer refers to an object the list owns. It stays valid while other cells are added, but
// not after this cell's or column's bitmap is set again or DeleteAllCellBitmaps runs.
CTColumnBitmap* CTsyslistviewex::GetCellBitmap(LPARAM itemData, int column) const
{
    if (CTColumnBitmap* whole = GetColumnBitmap(column))
        return whole;
    auto found = m_cellBitmaps.find(MakeCellKey(itemData, column));
    return found == m_cellBitmaps.end() ? nullptr : const_cast<CTColumnBitmap*>(&found->second);
}

void CTsyslistviewex::DeleteAllCellBitmaps()
{
    m_columnBitmaps.clear();
    m_cellBitmaps.clear();
}

// --- Geometry ----------------------------------------------------------------------------------------

int CTsyslistviewex::HitTestCell(int x, int y, int* column) const
{
    *column = -1;
    if (GetItemCount() == 0)
        return -1;
    CRect label;
    if (!GetItemRect(0, &label, LVIR_LABEL))
        return -1;
    // Row 0 serves as the measure for all columns, since sideways scrolling moves every row alike.
    // start keeps the scrolled edge for the column search, while the label is shifted to begin at
    // 0 for the row test below.
    int start = label.left;
    if (label.left < 0)
        label.OffsetRect(-label.left, 0);
    int row = HitTest(CPoint(label.CenterPoint().x, y));
    auto* self = const_cast<CTsyslistviewex*>(this);
    int columns = self->GetColumnCount();
    for (int index = 0; index < columns; ++index) {
        int width = GetColumnWidth(index);
        if (x >= start && x < start + width) {
            *column = index;
            break;
        }
        start += width;
    }
    // A point beside the columns gives -1 even at the height of a row. The reverse also occurs:
    // below the last row the result is -1 while column is set.
    return *column >= 0 ? row : -1;
}

// On FALSE the output rectangle is left untouched.
BOOL CTsyslistviewex::GetCellRect(int row, int column, CRect* out) const
{
    if (column < 0 || out == nullptr)
        return FALSE;
    CRect label;
    if (!GetItemRect(row, &label, LVIR_LABEL))
        return FALSE;
    auto* self = const_cast<CTsyslistviewex*>(this);
    if (column >= self->GetColumnCount())
        return FALSE;
    int left = label.left;
    for (int index = 0; index < column; ++index)
        left += GetColumnWidth(index);
    *out = CRect(left, label.top, left + GetColumnWidth(column), label.bottom);
    return TRUE;
}

int CTsyslistviewex::GetColumnCount()
{
    CHeaderCtrl* header = GetHeaderCtrl();
    // The header control reports -1 on failure; the limit turns that into no columns.
    return header != nullptr ? std::max(0, header->GetItemCount()) : 0;
}

int CTsyslistviewex::TotalColumnWidth()
{
    int total = 0;
    for (int column = 0; column < GetColumnCount(); ++column)
        total += GetColumnWidth(column);
    return total;
}

// Adds up rows from the top one on and stops at the first that reaches below the client area, so a
// partly shown last row is not counted.
int CTsyslistviewex::VisibleRowsHeight() const
{
    CRect client;
    GetClientRect(&client);
    int height = 0;
    for (int row = GetTopIndex(); row < GetItemCount(); ++row) {
        CRect rect;
        if (!GetItemRect(row, &rect, LVIR_BOUNDS) || rect.bottom > client.bottom)
            break;
        height += rect.Height();
    }
    return height;
}

// Gives the last column the width left over. If the others already take too much, it shrinks to 4
// and the column before it is tried. Client width 200 with columns 150, 100 and 50: the last would
// get 200 - 2 - 250 = -52 and becomes 4, then the middle one gets 200 - 2 - 154 = 44.
void CTsyslistviewex::FitLastColumn()
{
    CRect client;
    GetClientRect(&client);
    for (int column = GetColumnCount() - 1; column >= 0; --column) {
        int others = 0;
        for (int index = 0; index < GetColumnCount(); ++index)
            if (index != column)
                others += GetColumnWidth(index);
        int width = client.Width() - 2 - others;
        if (width >= 0) {
            SetColumnWidth(column, width);
            return;
        }
        SetColumnWidth(column, 4);
    }
}

void CTsyslistviewex::ClearSelection()
{
    // Each search starts after the row just cleared, so changing its state does not disturb the
    // walk.
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
        SetItemState(row, 0, LVIS_SELECTED);
}

void CTsyslistviewex::SelectOnly(int row)
{
    ClearSelection();
    SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(row, FALSE);
}

// --- Sorting -----------------------------------------------------------------------------------------

void CTsyslistviewex::EnableSort(BOOL enable)
{
    CHeaderCtrl* header = GetHeaderCtrl();
    HWND headerWindow = header != nullptr ? header->GetSafeHwnd() : NULL_HWND;
    if (headerWindow != NULL_HWND) {
        // One header window is passed between two objects. The comparison with the object now
        // attached makes a repeated call with the same value leave the window where it is. Without
        // a header window only the flag and the sorter's owner change.
        if (enable && header != &m_sortHeader)
            m_sortHeader.AttachHandle(headerWindow);
        else if (!enable && header == &m_sortHeader && m_pPlainHeader != nullptr)
            m_pPlainHeader->AttachHandle(headerWindow);
    }
    m_bSortEnabled = enable;
    m_sortColumns.SetOwner(enable ? this : nullptr);
}

void CTsyslistviewex::OnColumnClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    if (!m_bSortEnabled)
        return;
    GetAsyncKeyState(VK_CONTROL);
    bool control = (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
    int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
    int ascending = 0;
    int order = 0;
    BOOL sorts = m_sortHeader.GetSortColumn(column, &ascending, &order);
    // A plain click on a column that is not sorting yet starts afresh; with Ctrl it joins the
    // others. A click on a column that already sorts leaves the others in place, with or without
    // Ctrl.
    if (!control && !sorts)
        m_sortHeader.ClearSortColumns(TRUE);
    // Repeated clicks take a column from ascending to descending to unsorted. In the else branch a
    // column that sorts is an ascending one, so it turns descending, and a new one starts
    // ascending.
    if (sorts && !ascending) {
        m_sortHeader.RemoveSortColumn(column);
    } else {
        m_sortHeader.SetSortColumn(column, sorts ? FALSE : TRUE);
    }
    if (m_bSortOnClick)
        SortNow();
}

// Rebuilds the sorter's list from the header, which holds the order to follow. Sort orders count
// from 1, and the first number without a column ends the loop. With no sort column left the rows
// keep their present order, but the layout is still saved.
void CTsyslistviewex::SortNow()
{
    assert(m_bSortEnabled);
    if (!m_bSortEnabled)
        return;
    m_sortColumns.RemoveAll();
    int ascending = 0;
    int column = 0;
    for (int order = 1; m_sortHeader.GetSortColumnByOrder(order, &ascending, &column); ++order)
        m_sortColumns.AddColumn(column, ascending ? 1 : -1);
    if (m_sortColumns.GetCount() > 0) {
        HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        m_sortColumns.Sort();
        SetCursor(previous);
    }
    SaveLayout();
}

// Call EnableSort(TRUE) first: a debug build asserts otherwise, and a build without asserts
// ignores the call.
void CTsyslistviewex::SetCompareFunction(int column, TSortCompareFn compare)
{
    assert(m_bSortEnabled && compare != nullptr);
    if (m_bSortEnabled && compare != nullptr)
        m_sortColumns.SetCompareFunction(column, compare);
}

// --- Layout persistence ------------------------------------------------------------------------------

void CTsyslistviewex::SetLayoutPersistent(BOOL persistent)
{
    // The window must be attached already, as PreSubclassWindow sets this flag and the profile
    // keys need the control's ID.
    assert(m_bPrepared);
    m_bLayoutPersistent = persistent;
}

// Control ID 1001 gives "Sort:000003E9". The key holds nothing but kind and ID, so persistent
// lists with the same ID in one application share their entries.
std::string CTsyslistviewex::ProfileKey(const char* kind)
{
    return Format("%s:%08X", kind, static_cast<unsigned>(GetDlgCtrlID()));
}

BOOL CTsyslistviewex::LoadSortSpec(std::string& out)
{
    if (!m_bLayoutPersistent)
        return FALSE;
    // "Default" stands for no stored entry. An empty value is different: it returns TRUE and means
    // that no column sorts. The output changes only on TRUE.
    std::string value = AppGetProfileString(kProfileSection, ProfileKey("Sort"), "Default");
    if (value == "Default")
        return FALSE;
    out = value;
    return TRUE;
}

void CTsyslistviewex::SaveLayout()
{
    if (!m_bLayoutPersistent)
        return;
    AppWriteProfileString(kProfileSection, ProfileKey("Header"), GetHeaderLayoutText());
    AppWriteProfileString(kProfileSection, ProfileKey("Sort"), GetSortSpecText());
}

// Writes title:width:alignment per column, such as "Name:120:L,Size:60:R", in column index order.
// ApplyHeaderLayout splits at the same separators, so titles must contain neither ',' nor ':'.
std::string CTsyslistviewex::GetHeaderLayoutText()
{
    std::string layout;
    for (int column = 0; column < GetColumnCount(); ++column) {
        char title[260] = {};
        LVCOLUMN description;
        description.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        description.pszText = title;
        description.cchTextMax = sizeof(title);
        GetColumn(column, &description);
        int justify = description.fmt & LVCFMT_JUSTIFYMASK;
        const char* align = justify == LVCFMT_RIGHT ? "R" : justify == LVCFMT_CENTER ? "C" : "L";
        layout += Format("%s:%d:%s,", title, description.cx, align);
    }
    if (!layout.empty())
        layout.pop_back();
    return layout;
}

// Replaces all columns of the list, so existing ones go even when the layout is empty. Reading
// stops at the first empty entry. An entry "Name" alone becomes a left-aligned column 128 wide.
BOOL CTsyslistviewex::ApplyHeaderLayout(CListCtrl* list, const std::string& layout)
{
    CHeaderCtrl* header = list->GetHeaderCtrl();
    while (header != nullptr && header->GetItemCount() > 0)
        list->DeleteColumn(0);
    int index = 0;
    for (const std::string& entry : Split(layout, ',')) {
        if (entry.empty())
            break;
        std::vector<std::string> parts = Split(entry, ':');
        std::string width = parts.size() > 1 && !parts[1].empty() ? parts[1] : "128";
        std::string align = parts.size() > 2 ? parts[2] : "";
        int format = align == "C" ? LVCFMT_CENTER : align == "R" ? LVCFMT_RIGHT : LVCFMT_LEFT;
        list->InsertColumn(index++, parts[0].c_str(), format, std::atoi(width.c_str()), -1);
    }
    return header != nullptr;
}

// Lists the sort columns in order of precedence with D for descending: column 2 ascending, then
// column 0 descending, gives "2,0D".
std::string CTsyslistviewex::GetSortSpecText() const
{
    if (!m_bSortEnabled)
        return {};
    std::string spec;
    int ascending = 0;
    int column = 0;
    for (int order = 1; m_sortHeader.GetSortColumnByOrder(order, &ascending, &column); ++order)
        spec += Format("%i%s,", column, ascending ? "" : "D");
    if (!spec.empty())
        spec.pop_back();
    return spec;
}

// A stored sort order wins over the one passed in, which acts as the default. The header's columns
// are cleared first, so the result does not mix with earlier sorting. The final SortNow also
// writes the order back to the profile.
void CTsyslistviewex::ApplySortSpec(const char* spec)
{
    assert(m_bSortEnabled);
    if (!m_bSortEnabled)
        return;
    std::string text = spec != nullptr ? spec : "";
    std::string stored;
    if (LoadSortSpec(stored))
        text = stored;
    m_sortHeader.ClearSortColumns(TRUE);
    for (std::string entry : Split(text, ',')) {
        if (entry.empty())
            break;
        BOOL ascending = TRUE;
        // "3" and "3A" sort ascending, "3D" descending, and "3X" is skipped. The cast is needed
        // because isdigit is undefined for negative char values. A lone "D" is empty once its
        // letter is removed and is skipped below.
        if (!std::isdigit(static_cast<unsigned char>(entry.back()))) {
            char direction = entry.back();
            entry.pop_back();
            // An entry with another ending is malformed and left out.
            if (direction != 'A' && direction != 'D')
                continue;
            ascending = direction == 'A';
        }
        if (entry.empty() || !std::isdigit(static_cast<unsigned char>(entry.front())))
            continue;
        m_sortHeader.SetSortColumn(std::atoi(entry.c_str()), ascending);
    }
    SortNow();
}

// Saves the layout when a column of the list's own visible header changes, for instance after its
// width is dragged. Both the ANSI and the wide notification code are accepted. The message goes on
// to the base class in every case, so its handling is not cut off.
BOOL CTsyslistviewex::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    CHeaderCtrl* own = GetHeaderCtrl();
    if (header != nullptr && header->idFrom == 0 && own != nullptr && own->IsWindowVisible() &&
        (header->code == HDN_ITEMCHANGED || header->code == HDN_ITEMCHANGEDW))
        SaveLayout();
    return CListCtrl::OnNotify(wParam, lParam, result);
}
