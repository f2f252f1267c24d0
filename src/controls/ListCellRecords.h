// The per-row cell records of a report list: each row's item data holds the key of a vector with one record per
// column; the first record also carries the row's user value. CellData has the members strToolTip (std::string)
// and dwItemData (DWORD).
#pragma once

#include "platform/ListCtrl.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

template <class CellData> class CListCellRecords {
public:
    using Row = std::vector<CellData>;

    // The records of a row, or null (a row outside the list, or one without records).
    Row* Records(CListCtrl& list, int row)
    {
        if (row < 0 || row >= list.GetItemCount())
            return nullptr;
        auto found = m_rows.find(static_cast<LPARAM>(list.CListCtrl::GetItemData(row)));
        return found == m_rows.end() ? nullptr : found->second.get();
    }

    // A column added after the row was inserted has no record in it.
    CellData* Cell(CListCtrl& list, int row, int column, int columns)
    {
        Row* records = Records(list, row);
        if (records == nullptr || column < 0 || column >= columns || static_cast<size_t>(column) >= records->size())
            return nullptr;
        return &(*records)[static_cast<size_t>(column)];
    }

    // Gives the row records for columns (at least one), set up by setup before the row refers to them.
    template <class Setup> int Attach(CListCtrl& list, int row, int columns, Setup setup)
    {
        auto records = std::make_unique<Row>(static_cast<size_t>(std::max(1, columns)));
        setup(*records);
        LPARAM key = reinterpret_cast<LPARAM>(records.get());
        m_rows[key] = std::move(records);
        list.CListCtrl::SetItemData(row, static_cast<DWORD_PTR>(key));
        return row;
    }

    // Deletes the row and its records. FALSE for a row outside the list.
    BOOL DeleteItem(CListCtrl& list, int row)
    {
        if (row < 0 || row >= list.GetItemCount())
            return FALSE;
        LPARAM key = static_cast<LPARAM>(list.CListCtrl::GetItemData(row));
        list.CListCtrl::SetItemData(row, 0);
        m_rows.erase(key);
        return list.CListCtrl::DeleteItem(row);
    }

    // Deletes all rows and their records.
    BOOL DeleteAllItems(CListCtrl& list)
    {
        for (int row = 0; row < list.GetItemCount(); ++row)
            list.CListCtrl::SetItemData(row, 0);
        m_rows.clear();
        return list.CListCtrl::DeleteAllItems();
    }

    DWORD GetItemData(CListCtrl& list, int row)
    {
        Row* records = Records(list, row);
        return records ? (*records)[0].dwItemData : 0;
    }

    BOOL SetItemData(CListCtrl& list, int row, DWORD value)
    {
        Row* records = Records(list, row);
        if (records == nullptr)
            return FALSE;
        (*records)[0].dwItemData = value;
        return TRUE;
    }

    BOOL SetToolTipText(CListCtrl& list, int row, int column, int columns, const char* text)
    {
        CellData* cell = Cell(list, row, column, columns);
        if (cell == nullptr)
            return FALSE;
        cell->strToolTip = text ? text : "";
        return TRUE;
    }

    std::string GetToolTipText(CListCtrl& list, int row, int column, int columns)
    {
        CellData* cell = Cell(list, row, column, columns);
        return cell ? cell->strToolTip : std::string();
    }

    void ClearToolTips()
    {
        for (auto& entry : m_rows)
            for (CellData& cell : *entry.second)
                cell.strToolTip.clear();
    }

private:
    std::map<LPARAM, std::unique_ptr<Row>> m_rows;
};
