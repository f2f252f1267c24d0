#include "controls/TSortColumns.h"

#include "controls/Tsyslistviewex.h"

#include <cassert>
#include <cmath>
#include <cstring>

namespace {

int ByteWise(const char* first, const char* second)
{
    return std::strcmp(first, second);
}

// What a row carries as item data while it is sorted: its key texts and its own item data.
struct SortRecord {
    std::vector<std::string> texts;
    DWORD_PTR itemData = 0;
};

struct SortContext {
    CTSortColumns* columns = nullptr;
};

int CompareOne(LPARAM first, LPARAM second, LPARAM sortData)
{
    auto* context = reinterpret_cast<SortContext*>(sortData);
    const CTSortColumns::ColumnOrder* key = context->columns->GetAt(0);
    TSortCompareFn compare = context->columns->GetCompareFunction(key->column);
    auto* a = reinterpret_cast<const SortRecord*>(first);
    auto* b = reinterpret_cast<const SortRecord*>(second);
    return compare(a->texts[0].c_str(), b->texts[0].c_str()) * key->direction;
}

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
    order->direction = static_cast<short>(direction < 0 ? -1 : 1);
    m_columns.push_back(std::move(order));
    ++m_nCount;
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

// Each row's item data is replaced by a record of its key texts while the list sorts, then given back.
void CTSortColumns::SortByColumns()
{
    CListCtrl& list = *m_pOwner;
    int rows = list.GetItemCount();
    if (m_nCount > 1) {
        double n = rows;
        m_nEstimatedComparisons = rows > 0 ? static_cast<int>(n + n * std::log(n) / std::log(2.0)) / 2 : 0;
        m_nComparisons = 0;
    }
    std::vector<SortRecord> records(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        SortRecord& record = records[static_cast<size_t>(row)];
        for (const auto& key : m_columns)
            record.texts.push_back(list.GetItemText(row, key->column));
        record.itemData = list.GetItemData(row);
        list.SetItemData(row, reinterpret_cast<DWORD_PTR>(&record));
    }
    SortContext context{this};
    list.SortItems(m_nCount == 1 ? &CompareOne : &CompareMany, reinterpret_cast<DWORD_PTR>(&context));
    for (int row = 0; row < rows; ++row)
        list.SetItemData(row, reinterpret_cast<const SortRecord*>(list.GetItemData(row))->itemData);
}
