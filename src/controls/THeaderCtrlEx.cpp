/*
 * Keeps a set of sort columns for a header, each with a direction and a rank, and paints those
 * columns itself. m_sortMap packs rank and direction into one WORD per column, and m_nSortCount is
 * the highest rank in use. Adding or removing a sort column also switches its owner-draw bit,
 * which makes the control send the draw message that ends in DrawItem. DrawItem looks the column
 * up in the map again to decide on the arrow and the rank marks.
 */
#include "controls/THeaderCtrlEx.h"

#include "platform/DC.h"
#include "platform/GdiObjects.h"
#include "platform/WindowMessages.h"

#include <algorithm>
#include <vector>

namespace {

int OrderOf(WORD value)
{
    return value >> 8;
}

int AscendingOf(WORD value)
{
    return value & 0xFF;
}

// Rank in the high byte, direction in the low byte: rank 2 ascending is 0x0201. OrderOf and
// AscendingOf undo this.
WORD SortValue(int order, BOOL ascending)
{
    return static_cast<WORD>(((order & 0xFF) << 8) | (ascending ? 1 : 0));
}

// A triangle in the box: base along the top and point at the bottom (ascending), or the other way round.
void DrawArrow(CDC* dc, const CRect& box, BOOL ascending)
{
    int middle = box.left + box.Width() / 2;
    if (ascending) {
        dc->MoveTo(box.left, box.top);
        dc->LineTo(box.right, box.top);
        dc->LineTo(middle, box.bottom);
        dc->LineTo(box.left, box.top);
    } else {
        dc->MoveTo(box.left, box.bottom);
        dc->LineTo(box.right, box.bottom);
        dc->LineTo(middle, box.top);
        dc->LineTo(box.left, box.bottom);
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CTHeaderCtrlEx, CHeaderCtrl)
ON_MESSAGE(WM_DRAWITEM, OnDrawItemReflected)
END_MESSAGE_MAP()

CTHeaderCtrlEx::CTHeaderCtrlEx() = default;
CTHeaderCtrlEx::~CTHeaderCtrlEx() = default;

// Either output pointer may be null; on FALSE neither output is written.
BOOL CTHeaderCtrlEx::GetSortColumn(int column, int* ascending, int* order) const
{
    auto found = m_sortMap.find(column);
    if (found == m_sortMap.end())
        return FALSE;
    if (ascending != nullptr)
        *ascending = AscendingOf(found->second);
    if (order != nullptr)
        *order = OrderOf(found->second);
    return TRUE;
}

// Ranks are unique, so the first match is the only one.
BOOL CTHeaderCtrlEx::GetSortColumnByOrder(int order, int* ascending, int* column) const
{
    for (const auto& [sortColumn, value] : m_sortMap) {
        if (OrderOf(value) != order)
            continue;
        if (ascending != nullptr)
            *ascending = AscendingOf(value);
        if (column != nullptr)
            *column = sortColumn;
        return TRUE;
    }
    return FALSE;
}

// A column that already sorts keeps its rank and only takes the new direction; a new one gets the
// next rank after the last.
BOOL CTHeaderCtrlEx::SetSortColumn(int column, BOOL ascending)
{
    int order = 0;
    if (!GetSortColumn(column, nullptr, &order))
        order = ++m_nSortCount;
    m_sortMap[column] = SortValue(order, ascending);
    SetItemFormatBits(column, HDF_OWNERDRAW, TRUE);
    Invalidate();
    return TRUE;
}

BOOL CTHeaderCtrlEx::RemoveSortColumn(int column)
{
    SetItemFormatBits(column, HDF_OWNERDRAW, FALSE);
    int order = 0;
    if (!GetSortColumn(column, nullptr, &order))
        return FALSE;
    m_sortMap.erase(column);
    // Closes the gap so that ranks stay 1..m_nSortCount: after removing rank 2 of 1, 2, 3, the old
    // rank 3 becomes 2. SetSortColumn depends on this when it takes the next rank.
    for (auto& [other, value] : m_sortMap)
        if (OrderOf(value) > order)
            value = SortValue(OrderOf(value) - 1, AscendingOf(value));
    --m_nSortCount;
    Invalidate();
    return TRUE;
}

// Takes the owner-draw bit from every item, whether or not it was in the map.
void CTHeaderCtrlEx::ClearSortColumns(BOOL redraw)
{
    m_sortMap.clear();
    m_nSortCount = 0;
    for (int item = 0; item < GetItemCount(); ++item)
        SetItemFormatBits(item, HDF_OWNERDRAW, FALSE);
    if (redraw)
        Invalidate();
}

BOOL CTHeaderCtrlEx::SetItemFormatBits(int item, int bits, BOOL set)
{
    HDITEM header;
    header.mask = HDI_FORMAT;
    if (!GetItem(item, &header))
        return FALSE;
    // Changes just the given bits of the format read above, so alignment and the other flags
    // survive.
    header.fmt = set ? (header.fmt | bits) : (header.fmt & ~bits);
    return SetItem(item, &header);
}

LRESULT CTHeaderCtrlEx::OnDrawItemReflected(WPARAM, LPARAM lParam)
{
    auto* draw = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    if (draw == nullptr || draw->hDC == nullptr)
        return FALSE;
    DrawItem(draw);
    return TRUE;
}

void CTHeaderCtrlEx::DrawItem(LPDRAWITEMSTRUCT draw)
{
    CDC* dc = CDC::FromHandle(draw->hDC);
    CRect rect(draw->rcItem);
    // The clip region, text colour and background mode set below are undone by the RestoreDC at
    // the end.
    int saved = dc->SaveDC();
    dc->IntersectClipRect(&rect);
    CFont* oldFont = dc->SelectObject(GetFont());
    // The width of one "X" is the unit of the layout: the margin on each side of the text, and
    // half the band kept for the arrow.
    int x = dc->GetTextExtent("X").cx;

    char text[256] = {};
    HDITEM item;
    item.mask = HDI_TEXT | HDI_FORMAT;
    item.pszText = text;
    item.cchTextMax = sizeof(text) - 1;
    GetItem(static_cast<int>(draw->itemID), &item);
    UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    if (item.fmt & HDF_CENTER)
        flags |= DT_CENTER;
    else if (item.fmt & HDF_RIGHT)
        flags |= DT_RIGHT;

    // A pressed item has its content shifted to look pushed in.
    if (draw->itemState & ODS_SELECTED) {
        rect.left += 1;
        rect.top += 2;
        rect.right += 1;
    }
    int ascending = 0;
    int order = 0;
    BOOL sorts = GetSortColumn(static_cast<int>(draw->itemID), &ascending, &order);
    CRect textRect = rect;
    // With x = 7 and a 100 pixel wide item, the band takes 14 and the margins 7 each, so the text
    // of a sort column runs from 7 to 79.
    textRect.right -= sorts ? 2 * x : 0;
    textRect.DeflateRect(x, 0);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
    if (!textRect.IsRectEmpty())
        dc->DrawText(text, &textRect, flags);

    if (sorts) {
        // For a height of 20 the side is 8 and the box starts 6 below the top, which centres it
        // vertically.
        int side = rect.Height() * 2 / 5;
        CRect box(rect.right - 2 * x, rect.top + (rect.Height() - side) / 2, 0, 0);
        box.right = box.left + side;
        box.bottom = box.top + side;
        // A column too narrow for both gets no arrow: at a width of 20 and x = 7 the text would
        // start at 7 but the box at 6.
        if (textRect.left < box.left) {
            CPen highlight(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
            CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
            CPen* oldPen = dc->SelectObject(&highlight);
            DrawArrow(dc, box, ascending);
            // The shadow outline goes over the highlight, moved left and up, for a raised look.
            // The old pen is selected back before both pens are destroyed.
            dc->SelectObject(&shadow);
            CRect moved = box;
            moved.OffsetRect(-2, -1);
            DrawArrow(dc, moved, ascending);
            dc->SelectObject(oldPen);
            // Order marks under the arrow: one bar per order, with 2 pixels between bars, while more than one
            // column sorts.
            if (m_nSortCount > 1 && order <= 3) {
                int bandWidth = 2 * x;
                // Bars are 1 pixel wide and start 3 apart, so ranks 1, 2 and 3 need 1, 4 and 7
                // pixels. Marks wider than the arrow's band are left out.
                int marksWidth = order * 3 - 2;
                if (marksWidth <= bandWidth) {
                    int left = box.left + box.Width() / 2 - marksWidth / 2;
                    int top = box.bottom + 1;
                    for (int mark = 0; mark < order; ++mark)
                        dc->FillSolidRect(left + mark * 3, top, 1, 4, RGB(0, 0, 0));
                }
            }
        }
    }
    dc->SelectObject(oldFont);
    dc->RestoreDC(saved);
}
