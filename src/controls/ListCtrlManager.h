// CListCtrlManager: the base of the program's report lists. Plain-list mode behaves as the standard list;
// per-cell mode keeps the cell records of CXListCtrl, drawn when the owner forwards custom draw. A click on a
// column header sorts by that column's key type; the contents export to a spreadsheet workbook.
#pragma once

#include "controls/SortListCtrl.h"
#include "controls/XListCtrl.h"

#include <string>
#include <vector>

struct sListExportInfo {
    int nInfoColumns = 0;
    char infoColumnNames[3][400] = {};
    char infoValues[3][400] = {};
    int nImageBase = 0;
    BYTE bCheckedOnly = 0;
    char tablePrefix[7] = {};
    int nFirstListColumn = 0;
};

// Results of the export besides 0 (written) and -1 (cancelled): the workbook could not be written.
constexpr int kExportFailed = -2;

class CListCtrlManager : public CXListCtrl {
public:
    CListCtrlManager();
    ~CListCtrlManager() override;

    void SetPlainMode(BOOL plain) { m_plainMode = plain != FALSE; }
    int InsertItemText(int row, const char* text);
    int InsertItemStruct(const LVITEM* item);
    int InsertItemImage(int row, const char* text, int image);
    int InsertItemColors(int row, const char* text, COLORREF textColor, COLORREF backgroundColor);
    DWORD_PTR GetItemData(int row);
    BOOL SetItemData(int row, DWORD_PTR value);
    BOOL DeleteItem(int row);
    BOOL DeleteAllItems();
    std::string GetCellText(int row, int column);
    int GetItemTextBuf(int row, int column, char* buffer, int length);
    int GetColumnNum();
    int Add(int keyType, int column);
    void ClearColumnType(int keyType);
    bool IsColumnOfType(int keyType, int column) const;
    void OnCustomDraw(NMHDR* header, LRESULT* result);
    BOOL DestroyWindow() override;
    // 0 written, -1 cancelled (or the folder cannot be made), kExportFailed when the workbook cannot be written
    // (the operator is told; no file is left half-written).
    int ExportToExcel(const std::string& folder, const std::string& fileName, int deviceColumn,
                      const sListExportInfo* info);

    static std::string GetDeviceTypeText(int value);
    static std::string GetOnlineStateText(int value);
    int SortedColumn() const { return m_sortedColumn; }
    BOOL SortAscending() const { return m_ascending; }

protected:
    void OnDestroy();
    void OnColumnClickManager(NMHDR* header, LRESULT* result);
    // Its messages go to the standard list's handlers, not to the owner-drawn list's.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        return CListCtrl::OnNotify(wParam, lParam, result);
    }
    BOOL GetDBFileName(const std::string& folder, std::string& path);
    std::vector<std::string> GetDBColumns(int deviceColumn, const sListExportInfo* info, bool& ok);

    DECLARE_MESSAGE_MAP()

private:
    std::vector<int>* TypeList(int keyType);
    const std::vector<int>* TypeList(int keyType) const;

    CSortListCtrl m_sorter;
    int m_sortedColumn = -1;
    BOOL m_ascending = TRUE;
    bool m_plainMode = true;
    std::vector<int> m_numeric;
    std::vector<int> m_dateTime;
    std::vector<int> m_image;
    std::vector<int> m_decimal;
};
