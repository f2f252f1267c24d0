// CTSortColumns: the ordered sort columns of a CTsyslistviewex, each with its direction and a compare function
// of two cell texts, and the sort of the list's rows by one or several of them.
#pragma once

#include "platform/WinTypes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CTsyslistviewex;
class CTSortColumns;

using TSortCompareFn = int (*)(const char* first, const char* second);
using TSortProgressFn = void (*)(CTSortColumns* sortColumns);

class CTSortColumns {
public:
    struct ColumnOrder {
        int column = 0;
        short direction = 1;  // +1 ascending, -1 descending
    };

    CTSortColumns();
    virtual ~CTSortColumns();

    void SetOwner(CTsyslistviewex* owner) { m_pOwner = owner; }
    int GetCount() const { return m_nCount; }
    const ColumnOrder* GetAt(int index) const;
    TSortCompareFn GetCompareFunction(int column) const;

    void SetCompareFunction(int column, TSortCompareFn compare);
    void RemoveCompareFunction(int column);
    // Appends a key column; a column without compare function gets the byte-wise comparison.
    void AddColumn(int column, int direction);
    void RemoveAll();
    // Orders the owner's rows by the key columns; nothing without any.
    void Sort();

    int m_nEstimatedComparisons = 0;
    int m_nComparisons = 0;
    TSortProgressFn m_pProgress = nullptr;

private:
    void SortByOneColumn();
    void SortByColumns();

    CTsyslistviewex* m_pOwner = nullptr;
    std::map<int, TSortCompareFn> m_compare;
    std::vector<std::unique_ptr<ColumnOrder>> m_columns;
    int m_nCount = 0;
};
