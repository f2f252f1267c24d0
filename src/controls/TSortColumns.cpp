/*
 * Orders the rows of a list control by one or several key columns. AddColumn collects the keys in
 * order of importance; Sort then reads the key texts of the rows, stable-sorts row indices through
 * a comparison callback and hands the resulting order to the owning list. An owner must be set
 * before columns or compare functions are added. Compare functions are kept per column, apart from
 * the keys, so RemoveAll drops the keys but not the functions.
 */
#include "controls/TSortColumns.h"

#include "controls/Tsyslistviewex.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

int ByteWise(const char* first, const char* second)
{
    return std::strcmp(first, second);
}

// The key texts of a row, in the order of the key columns.
struct SortRecord {
    std::vector<std::string> texts;
};

struct SortContext {
    CTSortColumns* columns = nullptr;
};

// texts is indexed by key position, not by column number, so the only key is at 0. This path
// neither counts comparisons nor reports progress.
int CompareOne(LPARAM first, LPARAM second, LPARAM sortData)
{
    auto* context = reinterpret_cast<SortContext*>(sortData);
    const CTSortColumns::ColumnOrder* key = context->columns->GetAt(0);
    TSortCompareFn compare = context->columns->GetCompareFunction(key->column);
    auto* a = reinterpret_cast<const SortRecord*>(first);
    auto* b = reinterpret_cast<const SortRecord*>(second);
    return compare(a->texts[0].c_str(), b->texts[0].c_str()) * key->direction;
}

// The first key whose texts differ decides. With column 2 ascending and column 0 descending, rows
// (A, x) and (A, y) tie on the first key; the second gives a negative result times -1, so the y
// row comes first.
int CompareMany(LPARAM first, LPARAM second, LPARAM sortData)
{
    auto* context = reinterpret_cast<SortContext*>(sortData);
    CTSortColumns* columns = context->columns;
    ++columns->m_nComparisons;
    if (columns->m_pProgress != nullptr)
        columns->m_pProgress(columns);
    auto* a = reinterpret_cast<const SortRecord*>(first);
    auto* b = reinterpret_cast<const SortRecord*>(second);
    for (int index = 0; index < columns->GetCount(); ++index) {
        const CTSortColumns::ColumnOrder* key = columns->GetAt(index);
        TSortCompareFn compare = columns->GetCompareFunction(key->column);
        int result =
            compare(a->texts[static_cast<size_t>(index)].c_str(), b->texts[static_cast<size_t>(index)].c_str());
        if (result != 0)
            return result * key->direction;
    }
    return 0;
}

}  // namespace

CTSortColumns::CTSortColumns() = default;
CTSortColumns::~CTSortColumns() = default;

const CTSortColumns::ColumnOrder* CTSortColumns::GetAt(int index) const
{
    if (index < 0 || index >= m_nCount)
        return nullptr;
    return m_columns[static_cast<size_t>(index)].get();
}

TSortCompareFn CTSortColumns::GetCompareFunction(int column) const
{
    auto found = m_compare.find(column);
    return found == m_compare.end() ? nullptr : found->second;
}

void CTSortColumns::SetCompareFunction(int column, TSortCompareFn compare)
{
    assert(compare != nullptr && m_pOwner != nullptr);
    if (compare != nullptr)
        m_compare[column] = compare;
}

void CTSortColumns::RemoveCompareFunction(int column)
{
    m_compare.erase(column);
}

void CTSortColumns::AddColumn(int column, int direction)
{
    assert(m_pOwner != nullptr && (direction == 1 || direction == -1));
    auto order = std::make_unique<ColumnOrder>();
    order->column = column;
    // The comparisons multiply by this value, so it must be exactly 1 or -1: with asserts compiled
    // out, -5 becomes -1 and 0 becomes 1.
    order->direction = static_cast<short>(direction < 0 ? -1 : 1);
    m_columns.push_back(std::move(order));
    ++m_nCount;
    // Only a missing entry is filled, so a function set earlier for this column survives.
    if (m_compare.find(column) == m_compare.end())
        m_compare[column] = &ByteWise;
}

void CTSortColumns::RemoveAll()
{
    m_columns.clear();
    m_nCount = 0;
}

void CTSortColumns::Sort()
{
    if (m_pOwner == nullptr || m_nCount == 0)
        return;
    if (m_nCount == 1)
        SortByOneColumn();
    else
        SortByColumns();
}

void CTSortColumns::SortByOneColumn()
{
    assert(m_nCount == 1);
    SortByColumns();
}

// The rows' key texts are read once; the rows are ordered by them (a stable sort: rows with equal keys keep their
// order) and the list takes the new order in one step, each row with its texts, images, item data and state.
void CTSortColumns::SortByColumns()
{
    CListCtrl& list = *m_pOwner;
    int rows = list.GetItemCount();
    if (m_nCount > 1) {
        double n = rows;
        // Half of n + n * log2(n): 4 rows give (4 + 8) / 2 = 6. The test for rows keeps log(0)
        // out.
        m_nEstimatedComparisons = rows > 0 ? static_cast<int>(n + n * std::log(n) / std::log(2.0)) / 2 : 0;
        m_nComparisons = 0;
    }
    // Sized once, because the sort passes the addresses of these records as LPARAM values.
    std::vector<SortRecord> records(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        SortRecord& record = records[static_cast<size_t>(row)];
        for (const auto& key : m_columns)
            record.texts.push_back(list.GetItemText(row, key->column));
    }
    SortContext context{this};
    PFNLVCOMPARE compare = m_nCount == 1 ? &CompareOne : &CompareMany;
    std::vector<int> order(static_cast<size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return compare(reinterpret_cast<LPARAM>(&records[static_cast<size_t>(a)]),
                       reinterpret_cast<LPARAM>(&records[static_cast<size_t>(b)]),
                       reinterpret_cast<LPARAM>(&context)) < 0;
    });
    // Each position holds the former index of the row that belongs there: texts b, c, a sorted
    // ascending give 2, 0, 1.
    list.ReorderItems(order);
}
