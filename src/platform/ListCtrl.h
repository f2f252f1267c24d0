// CListCtrl: a report-view list (columns, items, sub-items, item data, images, state and check boxes), and
// CHeaderCtrl, the header of its columns. Drawing follows custom draw: the parent (or the list itself, by
// reflection) is sent NM_CUSTOMDRAW for the whole paint, each item and each sub-item, with a CDC in hdc that
// draws on the cell; CDRF_SKIPDEFAULT leaves the cell as the handler drew it.
// Notifications to the parent: NM_CLICK, NM_DBLCLK, NM_RCLICK (NMITEMACTIVATE), LVN_COLUMNCLICK
// (NMLISTVIEW, iSubItem the column), LVN_ITEMCHANGED (selection, focus and check changes),
// LVN_BEGINLABELEDIT / LVN_ENDLABELEDIT (NMLVDISPINFO), LVN_KEYDOWN (NMLVKEYDOWN, before the list moves its
// selection) and NM_CUSTOMDRAW (NMLVCUSTOMDRAW).
// Client coordinates include the header: row rectangles start below it.
// An owner-drawn list (LVS_OWNERDRAWFIXED) has each visible row drawn by its object's DrawItem (the reflected
// WM_DRAWITEM: ODT_LISTVIEW, itemID the row, itemData its item data, rcItem its bounds, hDC a CDC that draws on
// the row) instead of custom draw; its row height is asked once from MeasureItem (the reflected
// WM_MEASUREITEM) with the toolkit's height proposed. A header item with HDF_OWNERDRAW is painted by the header
// window's WM_DRAWITEM (ODT_HEADER, lParam the DRAWITEMSTRUCT); a header that does not answer it (0) leaves
// the item to the toolkit. The list sends LVN_KEYDOWN (NMLVKEYDOWN) for each key it is given, before it moves
// its selection.
#pragma once

#include "platform/Notifications.h"
#include "platform/Wnd.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CImageList;
class CHeaderCtrl;

using PFNLVCOMPARE = int (*)(LPARAM first, LPARAM second, LPARAM sortData);

constexpr UINT INDEXTOSTATEIMAGEMASK(UINT index)
{
    return index << 12;
}
inline constexpr const char* WC_LISTVIEW = "SysListView32";
// An item without image.
constexpr int I_IMAGENONE = -2;
inline constexpr const char* WC_HEADER = "SysHeader32";

class CHeaderCtrl : public CWnd {
public:
    int GetItemCount() const;
    BOOL GetItem(int index, HDITEM* item) const;
    BOOL SetItem(int index, HDITEM* item);
    int InsertItem(int index, HDITEM* item);
    BOOL DeleteItem(int index);
    BOOL GetItemRect(int index, RECT* rect) const;
    int OrderToIndex(int order) const;
    BOOL GetOrderArray(int* order, int count) const;
    CImageList* SetImageList(CImageList* imageList);
    CImageList* GetImageList() const;
};

// A row for CListCtrl::InsertItems: its texts from column 0 on, and its item data.
struct ListItemRow {
    std::vector<std::string> texts;
    LPARAM param = 0;
};

class CListCtrl : public CWnd {
public:
    CListCtrl();
    ~CListCtrl() override;

    static QWidget* CreateControlWidget(QWidget* parent, DWORD style, const std::string& text);

    // Changes the list's style bits (selection mode, header, owner drawing); TRUE when something changed.
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    DWORD GetExtendedStyle() const;
    DWORD SetExtendedStyle(DWORD exStyle);
    COLORREF GetBkColor() const;
    COLORREF GetTextColor() const;

    // Columns.
    int InsertColumn(int column, const LVCOLUMN* description);
    int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int column);
    BOOL GetColumn(int column, LVCOLUMN* description) const;
    int GetColumnWidth(int column) const;
    // width LVSCW_AUTOSIZE fits the column to its widest cell, LVSCW_AUTOSIZE_USEHEADER to that or its header text.
    BOOL SetColumnWidth(int column, int width);
    // Measures on a worker the texts of the cells that were never measured in the list's font, when there are at
    // least `least` of them, and then runs done on the GUI thread, where sizing a column by its contents finds
    // them measured. done does not run when the list goes first or a later call takes its place. FALSE, starting
    // nothing, when there are fewer such texts (or no window): the caller sizes at once.
    BOOL MeasureTextsInBackground(size_t least, std::function<void()> done);
    CHeaderCtrl* GetHeaderCtrl();

    // Items.
    int GetItemCount() const;
    int InsertItem(const LVITEM* item);
    int InsertItem(int index, const char* text);
    int InsertItem(int index, const char* text, int image);
    int InsertItem(UINT mask, int index, const char* text, UINT state, UINT stateMask, int image, LPARAM param);
    // Inserts many rows at once: rows[i] goes in front of the row now at before[i] (the row count: behind the last
    // row); before is ascending, and rows with equal positions keep their order. Each new row is as InsertItem with
    // its text and item data, then SetItemText of its other columns, makes it. The rows already there keep their
    // order, contents, state and selection. Sends no notification. FALSE, inserting nothing, when before is out of
    // range, out of order or of another length.
    BOOL InsertItems(const std::vector<int>& before, std::vector<ListItemRow> rows);
    BOOL DeleteItem(int index);
    // Removes count rows from first on in one step, as DeleteItem on each would (no notification). FALSE,
    // removing nothing, when the range is not inside the list.
    BOOL DeleteItems(int first, int count);
    BOOL DeleteAllItems();
    BOOL GetItem(LVITEM* item) const;
    BOOL SetItem(const LVITEM* item);
    BOOL SetItemText(int index, int subItem, const char* text);
    BOOL SetItemText(int index, int subItem, const std::string& text)
    {
        return SetItemText(index, subItem, text.c_str());
    }
    std::string GetItemText(int index, int subItem) const;
    int GetItemText(int index, int subItem, char* buffer, int length) const;
    DWORD_PTR GetItemData(int index) const;
    BOOL SetItemData(int index, DWORD_PTR data);
    // Changes whenever a row is inserted, removed or moved, or a row's text or item data changes (not for images,
    // states or colours): what a caller worked out from the rows still holds while it stays the same.
    virtual unsigned ContentVersion() const;
    UINT GetItemState(int index, UINT mask) const;
    BOOL SetItemState(int index, UINT state, UINT mask);
    // Sets the selection and focus bits (mask within LVIS_SELECTED | LVIS_FOCUSED) of many rows as
    // SetItemState(row, state, mask) on each pair in turn would, in one change of the selection: a change row by
    // row costs as much as the rows already selected. LVN_ITEMCHANGED follows for each row whose selection changed.
    // FALSE when a row is not in the list (the others are set).
    BOOL SetItemStates(const std::vector<std::pair<int, UINT>>& states, UINT mask);
    BOOL GetCheck(int index) const;
    BOOL SetCheck(int index, BOOL check = TRUE);
    int GetNextItem(int start, int flags) const;
    int GetSelectedCount() const;
    int GetTopIndex() const;
    int GetCountPerPage() const;
    BOOL EnsureVisible(int index, BOOL partialOk);
    BOOL RedrawItems(int first, int last);
    // Scrolls by size.cx pixels and size.cy rows' worth of pixels.
    BOOL Scroll(CSize size);
    // Orders the items with compare (item data of two items, sortData); the selection moves with its items.
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR sortData);
    // Puts the rows in a new order at once: row i takes the row that was at order[i] (order holds every row once),
    // with its texts, images, item data and state; the selection and the focus move with their rows. Sends no
    // notification. FALSE when order is not such a permutation.
    BOOL ReorderItems(const std::vector<int>& order);

    // Geometry and hit tests (client coordinates).
    BOOL GetItemRect(int index, RECT* rect, UINT code) const;
    BOOL GetSubItemRect(int index, int subItem, int area, RECT& rect) const;
    int HitTest(POINT point, UINT* flags = nullptr) const;
    int HitTest(LVHITTESTINFO* info) const;
    int SubItemHitTest(LVHITTESTINFO* info) const;

    // Images: LVSIL_SMALL (report view) and LVSIL_STATE. The list does not own them.
    CImageList* SetImageList(CImageList* imageList, int which);
    CImageList* GetImageList(int which) const;

    // Owner drawing (LVS_OWNERDRAWFIXED): draws one row; proposes the row height.
    virtual void DrawItem(LPDRAWITEMSTRUCT draw);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT measure);

private:
    std::unique_ptr<CHeaderCtrl> m_header;
};
