// CListCtrl: a report-view list (columns, items, sub-items, item data, images, state and check boxes), and
// CHeaderCtrl, the header of its columns. Drawing follows custom draw: the parent (or the list itself, by
// reflection) is sent NM_CUSTOMDRAW for the whole paint, each item and each sub-item, with a CDC in hdc that
// draws on the cell; CDRF_SKIPDEFAULT leaves the cell as the handler drew it.
// Notifications to the parent: NM_CLICK, NM_DBLCLK, NM_RCLICK (NMITEMACTIVATE), LVN_COLUMNCLICK
// (NMLISTVIEW, iSubItem the column), LVN_ITEMCHANGED (selection, focus and check changes),
// LVN_BEGINLABELEDIT / LVN_ENDLABELEDIT (NMLVDISPINFO), LVN_KEYDOWN (NMLVKEYDOWN, before the list moves its
// selection) and NM_CUSTOMDRAW (NMLVCUSTOMDRAW).
// Client coordinates include the header: row rectangles start below it.
#pragma once

#include "platform/Notifications.h"
#include "platform/Wnd.h"

#include <memory>
#include <string>
#include <vector>

class CImageList;
class CHeaderCtrl;

using PFNLVCOMPARE = int (*)(LPARAM first, LPARAM second, LPARAM sortData);

constexpr UINT INDEXTOSTATEIMAGEMASK(UINT index)
{
    return index << 12;
}
// SetColumnWidth's widths that size a column to its texts (and its heading).
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

inline constexpr const char* WC_LISTVIEW = "SysListView32";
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

class CListCtrl : public CWnd {
public:
    CListCtrl();
    ~CListCtrl() override;

    static QWidget* CreateControlWidget(QWidget* parent, DWORD style, const std::string& text);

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
    BOOL SetColumnWidth(int column, int width);
    CHeaderCtrl* GetHeaderCtrl();

    // Items.
    int GetItemCount() const;
    int InsertItem(const LVITEM* item);
    int InsertItem(int index, const char* text);
    int InsertItem(int index, const char* text, int image);
    int InsertItem(UINT mask, int index, const char* text, UINT state, UINT stateMask, int image, LPARAM param);
    BOOL DeleteItem(int index);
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
    UINT GetItemState(int index, UINT mask) const;
    BOOL SetItemState(int index, UINT state, UINT mask);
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

    // Geometry and hit tests (client coordinates).
    BOOL GetItemRect(int index, RECT* rect, UINT code) const;
    BOOL GetSubItemRect(int index, int subItem, int area, RECT& rect) const;
    int HitTest(POINT point, UINT* flags = nullptr) const;
    int HitTest(LVHITTESTINFO* info) const;
    int SubItemHitTest(LVHITTESTINFO* info) const;

    // Images: LVSIL_SMALL (report view) and LVSIL_STATE. The list does not own them.
    CImageList* SetImageList(CImageList* imageList, int which);
    CImageList* GetImageList(int which) const;

    // Label editing: LVN_BEGINLABELEDIT (a non-zero answer refuses), then an editor over column 0;
    // LVN_ENDLABELEDIT when it ends; answering TRUE to it keeps the new text. FALSE when refused or no such item.
    BOOL EditLabel(int index);

private:
    std::unique_ptr<CHeaderCtrl> m_header;
};
