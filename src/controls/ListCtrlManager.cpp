/*
 * Puts two list behaviours behind one set of calls, and adds sorting by column click and export to
 * a workbook. While m_plainMode is set, most row calls go to CListCtrl, otherwise to CXListCtrl,
 * so rows should be read and deleted in the mode they were inserted in. Columns registered with
 * Add under a key type decide how a click on their header compares the cells. ExportToExcel asks
 * for a path, takes the header from GetDBColumns and appends the rows in that same column order.
 */
#include "controls/ListCtrlManager.h"

#include "baselib/log_core.h"
#include "platform/FileDialog.h"
#include "platform/Prompts.h"
#include "platform/Workbook.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>

BEGIN_MESSAGE_MAP(CListCtrlManager, CListCtrl)
ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClickManager)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CListCtrlManager::CListCtrlManager() = default;
CListCtrlManager::~CListCtrlManager() = default;

int CListCtrlManager::InsertItemText(int row, const char* text)
{
    return m_plainMode ? CListCtrl::InsertItem(row, text) : CXListCtrl::InsertItem(row, text);
}

int CListCtrlManager::InsertItemStruct(const LVITEM* item)
{
    if (m_plainMode)
        return CListCtrl::InsertItem(item);
    int row = CXListCtrl::InsertItem(item);
    // The item's lParam is stored in a second step through CXListCtrl::SetItemData, and only if
    // LVIF_PARAM marks the field as filled in. It is cut to a DWORD on the way.
    if (row >= 0 && item != nullptr && (item->mask & LVIF_PARAM))
        CXListCtrl::SetItemData(row, static_cast<DWORD>(item->lParam));
    return row;
}

int CListCtrlManager::InsertItemImage(int row, const char* text, int image)
{
    return m_plainMode ? CListCtrl::InsertItem(row, text, image) : CXListCtrl::InsertItem(row, text, image);
}

int CListCtrlManager::InsertItemColors(int row, const char* text, COLORREF textColor, COLORREF backgroundColor)
{
    return CXListCtrl::InsertItem(row, text, textColor, backgroundColor);
}

DWORD_PTR CListCtrlManager::GetItemData(int row)
{
    return m_plainMode ? CListCtrl::GetItemData(row) : CXListCtrl::GetItemData(row);
}

BOOL CListCtrlManager::SetItemData(int row, DWORD_PTR value)
{
    // Outside plain mode the value is narrowed to a DWORD, so a pointer or other 64-bit value does
    // not survive the round trip through GetItemData.
    return m_plainMode ? CListCtrl::SetItemData(row, value) : CXListCtrl::SetItemData(row, static_cast<DWORD>(value));
}

BOOL CListCtrlManager::DeleteItem(int row)
{
    return m_plainMode ? CListCtrl::DeleteItem(row) : CXListCtrl::DeleteItem(row);
}

BOOL CListCtrlManager::DeleteAllItems()
{
    return m_plainMode ? CListCtrl::DeleteAllItems() : CXListCtrl::DeleteAllItems();
}

std::string CListCtrlManager::GetCellText(int row, int column)
{
    if (m_plainMode)
        return GetItemText(row, column);
    // A row outside the list or without cell records yields an empty text before its checkbox
    // state is asked for.
    if (Records(row) == nullptr)
        return {};
    // A state of -1 stands for a cell without a checkbox, whose own text is returned. Cells with a
    // checkbox give words for the state, which is how they appear in the export.
    switch (GetCheckbox(row, column)) {
    case -1:
        return GetItemText(row, column);
    case 0:
        return "Not in use";
    case 1:
        return "In use";
    default:
        return {};
    }
}

int CListCtrlManager::GetItemTextBuf(int row, int column, char* buffer, int length)
{
    return GetItemText(row, column, buffer, length);
}

int CListCtrlManager::GetColumnNum()
{
    CHeaderCtrl* header = GetHeaderCtrl();
    if (header == nullptr) {
        log_error("CListCtrlManager::GetColumnNum: couldn't get HeaderCtrl");
        return -1;
    }
    return header->GetItemCount();
}

std::vector<int>* CListCtrlManager::TypeList(int keyType)
{
    // Types without a list of their own, kText among them, give null. Add then answers -1,
    // ClearColumnType does nothing and IsColumnOfType is false, so an unregistered column is
    // sorted as text.
    switch (keyType) {
    case CSortListCtrl::kNumeric:
        return &m_numeric;
    case CSortListCtrl::kDateTime:
        return &m_dateTime;
    case CSortListCtrl::kImage:
        return &m_image;
    case CSortListCtrl::kDecimal:
        return &m_decimal;
    default:
        return nullptr;
    }
}

const std::vector<int>* CListCtrlManager::TypeList(int keyType) const
{
    return const_cast<CListCtrlManager*>(this)->TypeList(keyType);
}

int CListCtrlManager::Add(int keyType, int column)
{
    std::vector<int>* list = TypeList(keyType);
    if (list == nullptr)
        return -1;
    list->push_back(column);
    // The answer is the position of the new entry in its type's list, not the column number.
    return static_cast<int>(list->size()) - 1;
}

void CListCtrlManager::ClearColumnType(int keyType)
{
    if (std::vector<int>* list = TypeList(keyType))
        list->clear();
}

bool CListCtrlManager::IsColumnOfType(int keyType, int column) const
{
    const std::vector<int>* list = TypeList(keyType);
    return list != nullptr && std::find(list->begin(), list->end(), column) != list->end();
}

void CListCtrlManager::OnCustomDraw(NMHDR* header, LRESULT* result)
{
    if (m_plainMode) {
        *result = CDRF_DODEFAULT;
        return;
    }
    CXListCtrl::OnCustomDraw(header, result);
}

BOOL CListCtrlManager::DestroyWindow()
{
    if (GetSafeHwnd() == NULL_HWND)
        return TRUE;
    // Deletes the rows through CXListCtrl while the window handle still exists, and leaves the
    // window itself alone. OnDestroy calls this before the base class handles the message; in
    // plain mode there is nothing to do here.
    if (!m_plainMode)
        CXListCtrl::DeleteAllItems();
    return TRUE;
}

void CListCtrlManager::OnDestroy()
{
    // The sort marks of the header are drawn from the sorter's image list, which goes with this object while the
    // list's widgets may still be asked for their header: the header lets go of it first.
    if (m_sortedColumn >= 0) {
        if (CHeaderCtrl* header = GetHeaderCtrl())
            header->SetImageList(nullptr);
    }
    DestroyWindow();
    CListCtrl::OnDestroy();
}

void CListCtrlManager::OnColumnClickManager(NMHDR* header, LRESULT* result)
{
    auto* notify = reinterpret_cast<NMLISTVIEW*>(header);
    int column = notify->iSubItem;
    // A new column starts ascending, and a repeated click on the same one reverses it: clicks on
    // columns 2, 2, 3 sort ascending, descending, ascending.
    m_ascending = column == m_sortedColumn ? !m_ascending : TRUE;
    m_sortedColumn = column;
    // The first match wins, so a column registered under several types is sorted as numeric before
    // date, decimal and image.
    int type = IsColumnOfType(CSortListCtrl::kNumeric, column)    ? CSortListCtrl::kNumeric
               : IsColumnOfType(CSortListCtrl::kDateTime, column) ? CSortListCtrl::kDateTime
               : IsColumnOfType(CSortListCtrl::kDecimal, column)  ? CSortListCtrl::kDecimal
               : IsColumnOfType(CSortListCtrl::kImage, column)    ? CSortListCtrl::kImage
                                                                  : CSortListCtrl::kText;
    int count = GetColumnNum();
    // GetColumnNum gives -1 when the list has no header; the sort is skipped then.
    if (count >= 0)
        m_sorter.SortColumn(column, m_ascending, 0, -1, this, count, type);
    m_sorter.SetSortMark(this, column, m_ascending, GetHeaderCtrl());
    *result = 0;
}

// --- Export -------------------------------------------------------------------------------------------

std::string CListCtrlManager::GetDeviceTypeText(int value)
{
    // Together with GetOnlineStateText this splits one image number into two facts, the low bit
    // giving the device and the next bit the state: 0 is Radio and ON, 1 is WS-GU and ON, 2 is
    // Radio and OFF, 3 is WS-GU and OFF. Other numbers give empty texts.
    if (value == 1 || value == 3)
        return "WS-GU";
    if (value == 0 || value == 2)
        return "Radio";
    return {};
}

std::string CListCtrlManager::GetOnlineStateText(int value)
{
    if (value == 2 || value == 3)
        return "OFF";
    if (value == 0 || value == 1)
        return "ON";
    return {};
}

BOOL CListCtrlManager::GetDBFileName(const std::string& folder, std::string& path)
{
    std::error_code error;
    // Creates only the last folder of the path, so its parent must exist already. On this failure
    // path keeps the proposed name, whereas cancelling the dialog empties it.
    if (!std::filesystem::is_directory(folder, error) && !std::filesystem::create_directory(folder, error))
        return FALSE;
    // A workbook is written as .xlsx: a proposed name in the older .xls is offered with the extension it gets.
    std::filesystem::path proposed(path);
    if (proposed.extension() == ".xls")
        proposed.replace_extension(".xlsx");
    path = proposed.string();
    CFileDialog dialog(FALSE, "xlsx", path.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "Worksheet Files (*.xlsx)|*.xlsx||", this);
    if (dialog.DoModal() != IDOK) {
        path.clear();
        return FALSE;
    }
    path = dialog.GetPathName();
    return TRUE;
}

namespace {

// Callers write an info column's name as a quoted identifier ("Overall Status", a quote inside doubled); the
// sheet's header cell holds the name itself. A name without the enclosing quotes is taken as it stands.
std::string UnquotedColumnName(const std::string& name)
{
    if (name.size() < 2 || name.front() != '"' || name.back() != '"')
        return name;
    std::string inside = name.substr(1, name.size() - 2);
    // The step past the kept quote stops it from pairing with the next one: four quotes in a row
    // become two, where searching again from the same place would leave one.
    for (std::size_t at = 0; (at = inside.find("\"\"", at)) != std::string::npos; ++at)
        inside.erase(at, 1);
    return inside;
}

}  // namespace

std::vector<std::string> CListCtrlManager::GetDBColumns(int deviceColumn, const sListExportInfo* info, bool& ok)
{
    std::vector<std::string> columns;
    ok = false;
    int count = GetColumnNum();
    if (count == -1)
        return columns;
    // The count is held to 0 to 3 before it indexes infoColumnNames; ExportToExcel applies the
    // same limit, so header and rows agree on the width.
    int infoColumns = info ? std::clamp(info->nInfoColumns, 0, 3) : 0;
    for (int i = 0; i < infoColumns; ++i)
        columns.push_back(UnquotedColumnName(info->infoColumnNames[i]));
    // The order here, info columns, the device pair, then the list's own columns from
    // nFirstListColumn, must match the order in which ExportToExcel fills a row.
    if (deviceColumn != -1) {
        columns.emplace_back("Device Type");
        columns.emplace_back("Online State");
    }
    CHeaderCtrl* header = GetHeaderCtrl();
    for (int column = info ? info->nFirstListColumn : 0; column < count; ++column) {
        char text[101] = {};
        HDITEM item;
        item.mask = HDI_TEXT;
        item.pszText = text;
        // The size includes the terminator, so a header text is cut after 100 characters.
        item.cchTextMax = sizeof(text);
        if (!header->GetItem(column, &item)) {
            log_error("CListCtrlManager::GetDBColumnsString: can't get column %d", column);
            return {};
        }
        std::string name = text;
        std::replace(name.begin(), name.end(), '\n', ' ');
        columns.push_back(name);
    }
    // Set only when every header was read, so the caller can tell a failure from a list that has
    // no columns.
    ok = true;
    return columns;
}

int CListCtrlManager::ExportToExcel(const std::string& folder, const std::string& fileName, int deviceColumn,
                                    const sListExportInfo* info)
{
    char stamp[64] = {};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof(stamp), "%b_%d_%Y_%H_%M_%S", &local);
    // strnlen bounds the read at 6 characters even if the prefix has no terminator there. With a
    // three-letter month the stamp has 20 characters, so the sheet name has at most 26, within
    // Excel's limit of 31.
    std::string prefix = info ? std::string(info->tablePrefix, strnlen(info->tablePrefix, 6)) : std::string();
    std::string sheet = prefix + stamp;
    std::string path = (std::filesystem::path(folder) / fileName).string();
    // This replaces path with the operator's choice. Cancelling, or a folder that cannot be
    // created, ends with -1 and no message, unlike the failures below, which log, show a message
    // box and return kExportFailed.
    if (!GetDBFileName(folder, path))
        return -1;

    auto fail = [&](const std::string& why) {
        log_error("CListCtrlManager::ExportToExcel: %s: %s", path.c_str(), why.c_str());
        AfxMessageBox("The report could not be written to " + path + ":\n" + why, MB_OK | MB_ICONSTOP);
        return kExportFailed;
    };
    bool columnsOk = false;
    std::vector<std::string> columns = GetDBColumns(deviceColumn, info, columnsOk);
    if (!columnsOk)
        return fail("the list's columns cannot be read");
    std::unique_ptr<IWorkbookWriter> book = MakeWorkbookWriter();
    if (!book->Open(path))
        return fail(book->LastError());
    // A sheet of the same name in the opened workbook is dropped first, so the new one starts
    // without its rows.
    if (book->SheetExists(sheet))
        book->DropSheet(sheet);
    if (!book->CreateSheet(sheet, columns))
        return fail(book->LastError());
    int infoColumns = info ? std::clamp(info->nInfoColumns, 0, 3) : 0;
    // The info values fill one row of their own directly under the header, with nothing in the
    // columns after them.
    if (infoColumns >= 1) {
        std::vector<std::string> values;
        for (int i = 0; i < infoColumns; ++i)
            values.emplace_back(info->infoValues[i]);
        if (!book->AppendRow(sheet, values))
            return fail(book->LastError());
    }
    int count = GetColumnNum();
    for (int row = 0; row < GetItemCount(); ++row) {
        if (info && info->bCheckedOnly && !GetCheck(row))
            continue;
        // List rows start with empty cells under the info columns. With two info columns and a
        // device column, cells 0 and 1 stay empty, 2 and 3 hold device type and state, and the
        // list's columns begin at 4.
        std::vector<std::string> values(static_cast<size_t>(infoColumns));
        if (deviceColumn != -1) {
            LVITEM item;
            item.mask = LVIF_IMAGE;
            item.iItem = row;
            item.iSubItem = deviceColumn;
            GetItem(&item);
            // nImageBase is where the device images begin in the image list: with a base of 10,
            // image 12 gives 2, exported as Radio and OFF.
            int value = item.iImage - (info ? info->nImageBase : 0);
            values.push_back(GetDeviceTypeText(value));
            values.push_back(GetOnlineStateText(value));
        }
        for (int column = info ? info->nFirstListColumn : 0; column < count; ++column)
            values.push_back(GetCellText(row, column));
        if (!book->AppendRow(sheet, values))
            return fail(book->LastError());
    }
    // Closing can fail as well, so 0 is returned only after it has succeeded.
    if (!book->Close())
        return fail(book->LastError());
    return 0;
}
