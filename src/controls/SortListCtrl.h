// CSortListCtrl: sorts the rows of a report list by one column (moving texts, images, state and item data with
// their rows) and marks the sorted column's header with a direction triangle.
#pragma once

#include "platform/ImageList.h"
#include "platform/ListCtrl.h"

#include <memory>
#include <string>

class CSortListCtrl {
public:
    // Key types of a column.
    enum KeyType { kText = 0, kNumeric = 1, kDateTime = 2, kImage = 3, kDecimal = 4 };

    CSortListCtrl();
    virtual ~CSortListCtrl();

    // Sorts rows low..high (high -1: the last row). FALSE when column >= columnCount or fewer than two rows.
    BOOL SortColumn(int column, BOOL ascending, int low, int high, CListCtrl* list, int columnCount, int type);
    BOOL SetSortMark(CListCtrl* list, int column, BOOL ascending, CHeaderCtrl* header = nullptr);
    void ClearSortMark(CListCtrl* list, int column, CHeaderCtrl* header = nullptr);
    void CreateSortImageList();
    CImageList* SetHeaderImageList(CListCtrl* list);

    static int CompareDateTime(const std::string& a, const std::string& b);
    static int GetMonthIndex(const std::string& month);
    static bool IsDateTimeText(const std::string& text);
    int FindEarliestDateRow(CListCtrl* list, int column, int start);
    void SwapRows(int a, int b, CListCtrl* list, int columnCount);
    // Checked rows first when ascending, last when descending; the order within each group is kept.
    BOOL SortByCheck(int column, BOOL ascending, int low, int high, CListCtrl* list, int columnCount);

private:
    std::unique_ptr<CImageList> m_images;
    int m_markedColumn = -1;
};
