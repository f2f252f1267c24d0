// CTreeMultiColumnCtrl: a report list shown as a tree with several columns. Every row of the tree has a key, its
// index among all rows ever appended (rows are only appended; keys are reused after DeleteAllItems). All rows
// with all their texts are kept apart (the shadow rows); the visible list shows only the rows whose ancestors are
// all expanded, each carrying its key as item data. One column (the tree column, 0 unless changed) draws
// indentation, connector lines and a +/- box.
//
// Writing goes by key: InsertItem (appends a row, visible at the end until it gets a parent), SetItemText,
// SetItem, SetItemData, InsertColumn, DeleteColumn, DeleteAllItems. Reading goes by visible row through the
// list's own operations (GetItemText, GetItemData, GetNextItem, ...). GetItemCount counts keys,
// GetVisibleItemCount the shown rows.
//
// Messages to the parent window (controls/ControlsMessages.h): WM_TREE_ITEM_PARENT_SET (a row got a parent),
// WM_TREE_ITEM_EXPANDED and WM_TREE_ITEM_COLLAPSED (a click on a row's box), WM_TREE_ITEM_CLICKED (a click beside it).
// Keyboard: Left/- collapse, Right/+ expand, * expands a whole branch (no message); other keys reach the list
// (the parent gets LVN_KEYDOWN).
#pragma once

#include "controls/ControlsMessages.h"
#include "controls/Tsyslistviewex.h"
#include "platform/WindowMessages.h"

#include <string>
#include <unordered_map>
#include <vector>

// A row for CTreeMultiColumnCtrl::AppendItems: its parent key (-1: none), its texts from column 0 on, its item data.
struct TreeItemRow {
    int parentKey = -1;
    std::vector<std::string> texts;
    DWORD_PTR data = 0;
};

class CTreeMultiColumnCtrl : public CTsyslistviewex {
public:
    explicit CTreeMultiColumnCtrl(int extraRowHeight = 4);
    ~CTreeMultiColumnCtrl() override;

    // Sorting and grid lines do not apply to the tree (it always draws plain rows, so red items show).
    void EnableSort(BOOL enable) override;
    void SetGridLines(BOOL grid) override;
    void DrawSubItem(CDC* dc, CRect& cell, int format, int row, int column) override;

    // Writing by key.
    int InsertItem(const LVITEM* item);
    int InsertItem(int key, const char* text);
    int InsertItem(int key, const std::string& text) { return InsertItem(key, text.c_str()); }
    int InsertItem(int key, const char* text, int image);
    int InsertItem(UINT mask, int key, const char* text, UINT state, UINT stateMask, int image, LPARAM param);
    BOOL SetItem(const LVITEM* item);
    BOOL SetItemText(int key, int subItem, const char* text);
    BOOL SetItemText(int key, int subItem, const std::string& text) { return SetItemText(key, subItem, text.c_str()); }
    // The row's own item data among the shadow rows; the visible row keeps its key as item data.
    BOOL SetItemData(int key, DWORD_PTR data);
    // Appends rows at the next keys, in order, each as InsertItem, SetItemText of its other columns, SetItemData
    // and SetItemParent (when it has a parent) would, with the same visible rows and WM_TREE_ITEM_PARENT_SET
    // messages; a parent key may name an earlier row of the same call. Returns the first new key; -1, appending
    // nothing, without a window or with a parent key that is neither -1 nor an earlier key.
    int AppendItems(std::vector<TreeItemRow> rows);
    BOOL DeleteAllItems();
    // Rows leave the tree only through DeleteTreeItem or DeleteAllItems: FALSE.
    BOOL DeleteItem(int key);
    int InsertColumn(int column, const LVCOLUMN* description);
    int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL DeleteColumn(int column);

    // Counts: all keys, and the rows shown.
    int GetItemCount() const;
    int GetVisibleItemCount() const;
    // The visible row showing key, -1 when it is not shown.
    int FindVisibleRow(int key) const;

    // Relations.
    BOOL SetItemParent(int childKey, int parentKey);
    int GetParentItem(int key) const;
    // Fills path with the key's ancestors, root first; returns their number.
    int GetItemPath(int key, std::vector<int>& path) const;
    virtual int GetItemLevel(int key) const;
    BOOL IsItemExpanded(int key) const;
    BOOL IsItemDeleted(int key) const;
    BOOL HasChildItems(int key) const;
    BOOL IsLastChildItem(int key) const;
    virtual int GetFirstChildItem(int parentKey);
    virtual int GetNextChildItem();

    // Showing and hiding.
    void Expand(int key);
    void Collapse(int key);
    virtual void ExpandBranch(int key);
    void ExpandAllItems();
    virtual BOOL DeleteTreeItem(int visibleRow);
    virtual int SetTreeColumn(int column);
    int GetTreeColumn() const { return m_nTreeColumn; }
    void AutoSizeColumns();
    // AutoSizeColumns, but a tree of at least kTextsMeasuredInBackground cells has the widths its columns need
    // worked out on a worker (its texts looked up, or measured when never measured before) and is sized when that is
    // done: the GUI runs on meanwhile and the columns keep their widths until then.
    void AutoSizeColumnsWhenMeasured();
    static constexpr size_t kTextsMeasuredInBackground = 4096;
    virtual BOOL IsOnExpandBox(CPoint point);

    // Rebuilds the tree from a nested text (see STFillTreeMultiColumn).
    void FillFromText(const std::string& text);

    // Also changes when a row gets another parent (its level may change with it).
    unsigned ContentVersion() const override { return CListCtrl::ContentVersion() + m_parentChanges; }

protected:
    void PreSubclassWindow() override;
    void OnLButtonDown(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);

    DECLARE_MESSAGE_MAP()

private:
    struct ShadowRow {
        std::vector<std::string> texts;
        DWORD_PTR data = 0;
    };

    int KeyCount() const { return static_cast<int>(m_shadowRows.size()); }
    bool ValidKey(int key) const { return key >= 0 && key < KeyCount(); }
    bool DescendsFrom(int key, int ancestor) const;
    // Inserts a visible row for key at row with all its texts; removes one.
    void InsertVisibleRow(int row, int key);
    // The row the list shows for key: its texts of the list's columns and the key as item data.
    ListItemRow VisibleRowOf(int key) const;
    void DeleteVisibleRow(int row);
    void ClickRow(CPoint point);
    const std::vector<int>* ChildrenOf(int parentKey) const;
    void AddChild(int parentKey, int childKey);
    void RemoveChild(int parentKey, int childKey);
    void SetParentKey(int key, int parentKey);

    unsigned m_parentChanges = 0;
    int m_nCursorParent = -1;
    int m_nCursor = -1;
    int m_nTreeColumn = 0;
    std::vector<ShadowRow> m_shadowRows;
    size_t m_columnCount = 0;
    std::vector<int> m_parents;  // by key: its parent's key, -1 for none (keys past its end have none)
    std::unordered_map<int, int> m_expanded;
    std::unordered_map<int, int> m_deleted;
    // parent key (-1: top level) -> its child keys in key order, deleted ones included
    std::unordered_map<int, std::vector<int>> m_children;
    // The key of each visible row, in row order (the visible rows change only through this class).
    std::vector<int> m_visibleKeys;
};
