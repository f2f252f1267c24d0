// CTHeaderCtrlEx: a list header that remembers which columns sort the list, in which direction and in which
// order (1 = first key), and paints a direction arrow and order marks on those columns (owner-drawn items).
#pragma once

#include "platform/ListCtrl.h"
#include "platform/MessageMap.h"

#include <unordered_map>

class CTHeaderCtrlEx : public CHeaderCtrl {
public:
    CTHeaderCtrlEx();
    ~CTHeaderCtrlEx() override;

    // Whether column sorts; ascending 1/0 and its order (1 = first key).
    BOOL GetSortColumn(int column, int* ascending, int* order) const;
    BOOL GetSortColumnByOrder(int order, int* ascending, int* column) const;
    // A column that already sorts keeps its order; a new one is appended after the others. Always TRUE.
    BOOL SetSortColumn(int column, BOOL ascending);
    // FALSE when the column does not sort; the columns after it move one order down.
    BOOL RemoveSortColumn(int column);
    void ClearSortColumns(BOOL redraw);
    int GetSortColumnCount() const { return m_nSortCount; }
    BOOL SetItemFormatBits(int item, int bits, BOOL set);

    // Paints one owner-drawn (sorting) item.
    virtual void DrawItem(LPDRAWITEMSTRUCT draw);

protected:
    LRESULT OnDrawItemReflected(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    // column -> (order << 8) | ascending
    std::unordered_map<int, WORD> m_sortMap;
    int m_nSortCount = 0;
};
