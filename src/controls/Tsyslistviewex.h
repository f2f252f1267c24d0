// CTsyslistviewex: a report list that draws its rows itself. Per item (found by its item data, so the marks
// follow the item when rows move) bold, italic, bold-italic or red text; images from bitmap strips in front of a
// cell's text (a cell text "n:label" draws image n, then the label); optional sorting by several columns through
// its sort header; optional keeping of the column layout and the sort order in the profile.
#pragma once

#include "controls/TColumnBitmap.h"
#include "controls/THeaderCtrlEx.h"
#include "controls/TSortColumns.h"
#include "platform/GdiObjects.h"
#include "platform/Geometry.h"
#include "platform/ListCtrl.h"
#include "platform/MessageMap.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

// The key of one cell's bitmap: item data and column. 64 bits wide, so item data values of any size keep
// distinct keys.
using TCellKey = std::uint64_t;

class CTsyslistviewex : public CListCtrl {
public:
    explicit CTsyslistviewex(int extraRowHeight = 0);
    ~CTsyslistviewex() override;

    static TCellKey MakeCellKey(LPARAM itemData, int column);

    // Set-up and drawing.
    void DrawItem(LPDRAWITEMSTRUCT draw) override;
    void MeasureItem(LPMEASUREITEMSTRUCT measure) override;
    virtual void EnableSort(BOOL enable);
    virtual void SetGridLines(BOOL grid);
    virtual void DrawSubItem(CDC* dc, CRect& cell, int format, int row, int column);

    // Item styles; item data 0 stands for the focused item's.
    void SetItemBold(LPARAM itemData, BOOL on, BOOL redraw = TRUE);
    void SetItemItalic(LPARAM itemData, BOOL on, BOOL redraw = TRUE);
    void SetItemRed(LPARAM itemData, BOOL on, BOOL redraw = TRUE);
    void ClearBoldItems();
    void ClearRedItems();
    int GetBoldItemCount() const { return static_cast<int>(m_boldItems.size()); }
    int GetItalicItemCount() const { return static_cast<int>(m_italicItems.size()); }
    int GetRedItemCount() const { return static_cast<int>(m_redItems.size()); }

    // Bitmaps (owned by the list).
    BOOL SetCellBitmap(LPARAM itemData, int column, UINT bitmapId, int imageWidth, int imageHeight, int stripRow);
    BOOL SetColumnBitmap(int column, UINT bitmapId, int imageWidth, int imageHeight, int stripRow);
    CTColumnBitmap* GetColumnBitmap(int column) const;
    // The column's bitmap when it has one, else the cell's own, else null.
    CTColumnBitmap* GetCellBitmap(LPARAM itemData, int column) const;
    void DeleteAllCellBitmaps();

    // Geometry (client coordinates).
    int HitTestCell(int x, int y, int* column) const;
    BOOL GetCellRect(int row, int column, CRect* out) const;
    int GetColumnCount();
    int TotalColumnWidth();
    int VisibleRowsHeight() const;
    void FitLastColumn();
    void ClearSelection();
    void SelectOnly(int row);

    // Sorting and persistence.
    void SortNow();
    void SetCompareFunction(int column, TSortCompareFn compare);
    void SetLayoutPersistent(BOOL persistent);
    BOOL IsLayoutPersistent() const { return m_bLayoutPersistent; }
    CTHeaderCtrlEx& GetSortHeader() { return m_sortHeader; }
    CTSortColumns& GetSortColumns() { return m_sortColumns; }
    BOOL LoadSortSpec(std::string& out);
    void SaveLayout();
    std::string GetHeaderLayoutText();
    static BOOL ApplyHeaderLayout(CListCtrl* list, const std::string& layout);
    std::string GetSortSpecText() const;
    void ApplySortSpec(const char* spec);

protected:
    void PreSubclassWindow() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnLButtonDown(UINT flags, CPoint point);
    void OnColumnClick(NMHDR* header, LRESULT* result);
    void OnChar(UINT ch, UINT repeat, UINT flags);

    using DrawRoutine = void (CTsyslistviewex::*)(LPDRAWITEMSTRUCT draw);
    void DrawRowPlain(LPDRAWITEMSTRUCT draw);
    void DrawRowGrid(LPDRAWITEMSTRUCT draw);
    void DrawRow(LPDRAWITEMSTRUCT draw, bool grid);
    LPARAM FocusedItemData() const;
    void SetStyleMark(std::unordered_map<LPARAM, BYTE>& marks, LPARAM itemData, BOOL on, BOOL redraw);
    std::string ProfileKey(const char* kind);

    DECLARE_MESSAGE_MAP()

    BOOL m_bSortOnClick = TRUE;
    CTSortColumns m_sortColumns;
    CTHeaderCtrlEx m_sortHeader;
    BOOL m_bLayoutPersistent = FALSE;
    CFont m_boldFont;
    CFont m_italicFont;
    CFont m_boldItalicFont;
    BOOL m_bSortEnabled = FALSE;
    CHeaderCtrl* m_pPlainHeader = nullptr;
    DrawRoutine m_pDrawRoutine = &CTsyslistviewex::DrawRowPlain;
    int m_nExtraRowHeight = 0;
    std::map<int, std::unique_ptr<CTColumnBitmap>> m_columnBitmaps;
    std::unordered_map<TCellKey, CTColumnBitmap> m_cellBitmaps;  // made in place: one allocation per cell
    std::unordered_map<LPARAM, BYTE> m_boldItems;
    std::unordered_map<LPARAM, BYTE> m_italicItems;
    std::unordered_map<LPARAM, BYTE> m_redItems;
    BOOL m_bPrepared = FALSE;
};
