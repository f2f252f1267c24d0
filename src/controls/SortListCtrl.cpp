/*
 * Sorts list rows by typed keys and shows the sort direction in the column header. SortColumn
 * reads a key per row, sorts the keys away from the control and passes the finished order to the
 * list in one call. SortByCheck instead works on the list itself, exchanging neighbouring rows
 * through SwapRows. The header functions share one lazily created image list and the number of the
 * marked column, so that SetSortMark can unmark the previous column. Date keys are compared as
 * fixed-position text by CompareDateTime, without conversion to a time value.
 */
#include "controls/SortListCtrl.h"

#include "platform/GdiObjects.h"

#include <cctype>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace {

constexpr UINT kIconDescending = 377;
constexpr UINT kIconAscending = 376;
constexpr const char* kNoTime = "N/A";

struct SortKey {
    std::string text;
    int type = 0;
    int integer = 0;     // numeric and image keys: the text's value, read once
    double decimal = 0;  // decimal keys
};

// Builds the key for one cell. The text is filled for image keys too, because SortKeyedRows
// decides by text whether two entries are swapped. An unknown type leaves the key empty, so all
// rows compare equal and keep their order.
SortKey KeyOf(CListCtrl* list, int row, int column, int type)
{
    SortKey key{std::string(), type};
    switch (type) {
    case CSortListCtrl::kText:
    case CSortListCtrl::kDateTime:
        key.text = list->GetItemText(row, column);
        break;
    case CSortListCtrl::kNumeric:
    case CSortListCtrl::kDecimal:
        key.text = list->GetItemText(row, column);
        // An empty cell counts as -1 and so sorts below 0 and the positive values.
        if (key.text.empty())
            key.text = "-1";
        break;
    case CSortListCtrl::kImage: {
        LVITEM item;
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        item.iSubItem = column;
        list->GetItem(&item);
        // Only the low 16 bits of the image index take part, so an index of -1 becomes 65535.
        key.text = std::to_string(item.iImage & 0xFFFF);
        break;
    }
    default:
        break;
    }
    key.integer = std::atoi(key.text.c_str());
    key.decimal = type == CSortListCtrl::kDecimal ? std::atof(key.text.c_str()) : 0;
    return key;
}

// Strict "comes before" for two keys of the same sort, chosen by the type of a. Text is compared
// by character code: "Z" comes before "a", and "10" before "9", which is why number columns need a
// numeric type.
bool Less(const SortKey& a, const SortKey& b)
{
    switch (a.type) {
    case CSortListCtrl::kText:
        return a.text < b.text;
    case CSortListCtrl::kNumeric:
    case CSortListCtrl::kImage:
        return a.integer < b.integer;
    case CSortListCtrl::kDecimal:
        return a.decimal < b.decimal;
    case CSortListCtrl::kDateTime:
        return CSortListCtrl::CompareDateTime(a.text, b.text) < 0;
    default:
        return false;
    }
}

// A row's key and the row it was read from, the unit the quicksort moves.
struct KeyedRow {
    SortKey key;
    int row = 0;
};

// The quicksort of the list's rows, step for step, over their keys (index i stands for row low + i of the list):
// the middle entry's key as pivot, entries with equal keys not swapped.
void SortKeyedRows(std::vector<KeyedRow>& rows, int low, int high, bool ascending)
{
    int lo = low;
    int hi = high;
    if (lo >= hi)
        return;
    // The pivot is a copy because the swaps below move entries, including the middle one. Example,
    // ascending 3, 1, 2: the pivot is 1, lo stops at 3 and hi at 1, and the swap gives 1, 3, 2;
    // the call for the last two entries then gives 1, 2, 3.
    const SortKey pivot = rows[static_cast<size_t>((lo + hi) / 2)].key;
    auto keyAt = [&rows](int index) -> const SortKey& { return rows[static_cast<size_t>(index)].key; };
    while (lo <= hi) {
        if (ascending) {
            // The scans stop on a key equal to the pivot, and the bounds low and high keep them
            // inside the range.
            while (lo < high && Less(keyAt(lo), pivot))
                ++lo;
            while (hi > low && Less(pivot, keyAt(hi)))
                --hi;
        } else {
            while (lo < high && Less(pivot, keyAt(lo)))
                ++lo;
            while (hi > low && Less(keyAt(hi), pivot))
                --hi;
        }
        if (lo <= hi) {
            // The texts decide here, not the values: "1" and "01" are equal as numbers but are
            // still swapped. The sort is therefore not stable.
            if (keyAt(lo).text != keyAt(hi).text)
                std::swap(rows[static_cast<size_t>(lo)], rows[static_cast<size_t>(hi)]);
            ++lo;
            --hi;
        }
    }
    if (low < hi)
        SortKeyedRows(rows, low, hi, ascending);
    if (lo < high)
        SortKeyedRows(rows, lo, high, ascending);
}

// The characters from..to of text as a number; characters past the end count as an empty field (0).
int NumberAt(const std::string& text, size_t from, size_t to)
{
    if (from >= text.size())
        return 0;
    // Both ends are inclusive, hence the + 1: 8..9 reads two characters. A field without leading
    // digits gives 0.
    return std::atoi(text.substr(from, to - from + 1).c_str());
}

std::string MonthAt(const std::string& text)
{
    return text.size() > 4 ? text.substr(4, 3) : std::string();
}

}  // namespace

CSortListCtrl::CSortListCtrl() = default;
CSortListCtrl::~CSortListCtrl() = default;

// Only rows low..high take part; rows outside keep their places. The range is checked against the
// item count before any key is read, since its numbers index the order array below.
BOOL CSortListCtrl::SortColumn(int column, BOOL ascending, int low, int high, CListCtrl* list, int columnCount,
                               int type)
{
    if (list == nullptr || column < 0 || column >= columnCount)
        return FALSE;
    if (high == -1)
        high = list->GetItemCount() - 1;
    if (low < 0 || low >= high || high >= list->GetItemCount())
        return FALSE;
    // The keys are read once and sorted with their rows; the list then takes the new order in one step, each row
    // with its texts, images, item data and state.
    std::vector<KeyedRow> rows;
    rows.reserve(static_cast<size_t>(high - low + 1));
    for (int row = low; row <= high; ++row)
        rows.push_back({KeyOf(list, row, column, type), row});
    SortKeyedRows(rows, 0, high - low, ascending != FALSE);
    std::vector<int> order(static_cast<size_t>(list->GetItemCount()));
    // Starts from the identity, then overwrites the sorted range: order[new place] = old row. With
    // five rows, low = 2 and sorted rows 4, 2, 3, the result is 0, 1, 4, 2, 3.
    std::iota(order.begin(), order.end(), 0);
    for (size_t i = 0; i < rows.size(); ++i)
        order[static_cast<size_t>(low) + i] = rows[i].row;
    list->ReorderItems(order);
    return TRUE;
}

// Exchanges two rows in place. Everything of row a that will be overwritten is read first: its
// texts into saved, its image, item data and state into itemA.
void CSortListCtrl::SwapRows(int a, int b, CListCtrl* list, int columnCount)
{
    std::vector<std::string> saved;
    for (int column = 0; column < columnCount; ++column)
        saved.push_back(list->GetItemText(a, column));
    // Covers focus and selection as well as the state image bits, which hold the check box.
    // SortByCheck relies on the check mark moving with its row.
    constexpr UINT kStateMask = 0xFF0F;
    LVITEM itemA;
    itemA.mask = LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
    itemA.iItem = a;
    itemA.stateMask = kStateMask;
    list->GetItem(&itemA);
    LVITEM itemB = itemA;
    itemB.iItem = b;
    list->GetItem(&itemB);
    for (int column = 0; column < columnCount; ++column)
        list->SetItemText(a, column, list->GetItemText(b, column));
    // Redirecting iItem writes the values read from row b into row a; the same is done the other
    // way round below.
    itemB.iItem = a;
    list->SetItem(&itemB);
    for (int column = 0; column < columnCount; ++column)
        list->SetItemText(b, column, saved[static_cast<size_t>(column)]);
    itemA.iItem = b;
    list->SetItem(&itemA);
    // The items above carry the image of column 0 only, so subitem images are exchanged
    // separately. A column whose image cannot be read for both rows is skipped.
    for (int sub = 1; sub <= 3; ++sub) {
        LVITEM imageA;
        imageA.mask = LVIF_IMAGE;
        imageA.iItem = a;
        imageA.iSubItem = sub;
        LVITEM imageB = imageA;
        imageB.iItem = b;
        if (!list->GetItem(&imageA) || !list->GetItem(&imageB))
            continue;
        std::swap(imageA.iItem, imageB.iItem);
        list->SetItem(&imageA);
        list->SetItem(&imageB);
    }
}

// Does nothing once the list exists. The order of the two Add calls matters: SetSortMark uses
// image 0 for descending and 1 for ascending.
void CSortListCtrl::CreateSortImageList()
{
    if (m_images)
        return;
    m_images = std::make_unique<CImageList>();
    m_images->Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2);
    m_images->Add(LoadIconResource(kIconDescending));
    m_images->Add(LoadIconResource(kIconAscending));
}

// Passes null to the header until CreateSortImageList has run. This object keeps ownership of the
// images.
CImageList* CSortListCtrl::SetHeaderImageList(CListCtrl* list)
{
    CHeaderCtrl* header = list ? list->GetHeaderCtrl() : nullptr;
    return header ? header->SetImageList(m_images.get()) : nullptr;
}

// Marks one column at a time: a different column marked earlier is cleared first, while marking
// the same column again just changes the triangle. An explicit header takes precedence over the
// list's own; with neither, the result is FALSE.
BOOL CSortListCtrl::SetSortMark(CListCtrl* list, int column, BOOL ascending, CHeaderCtrl* header)
{
    if (header == nullptr && list != nullptr)
        header = list->GetHeaderCtrl();
    if (header == nullptr)
        return FALSE;
    CreateSortImageList();
    if (m_markedColumn >= 0 && m_markedColumn != column)
        ClearSortMark(list, m_markedColumn, header);
    header->SetImageList(m_images.get());
    HDITEM item;
    item.mask = HDI_FORMAT | HDI_IMAGE;
    item.fmt = HDF_STRING | HDF_IMAGE | HDF_BITMAP_ON_RIGHT | HDF_LEFT;
    item.iImage = ascending ? 1 : 0;
    BOOL result = header->SetItem(column, &item);
    m_markedColumn = column;
    return result;
}

// Reads the title and writes it back together with a plain string format, which drops the image
// bits set by SetSortMark. m_markedColumn is left alone; SetSortMark assigns it right after
// calling this.
void CSortListCtrl::ClearSortMark(CListCtrl* list, int column, CHeaderCtrl* header)
{
    if (header == nullptr && list != nullptr)
        header = list->GetHeaderCtrl();
    if (header == nullptr)
        return;
    char text[256] = {};
    HDITEM item;
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    if (!header->GetItem(column, &item))
        return;
    item.mask = HDI_FORMAT | HDI_TEXT;
    item.fmt = HDF_STRING;
    header->SetItem(column, &item);
    header->Invalidate();
}

// Gives 0 for "Jan" to 11 for "Dec". The match is case-sensitive, and any other text gives -1,
// which sorts before January.
int CSortListCtrl::GetMonthIndex(const std::string& month)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        if (month == kMonths[i])
            return i;
    return -1;
}

// Gives -1, 0 or 1. "N/A" ranks before every date and equals another "N/A".
int CSortListCtrl::CompareDateTime(const std::string& a, const std::string& b)
{
    bool noA = a == kNoTime;
    bool noB = b == kNoTime;
    if (noA && noB)
        return 0;
    if (noA)
        return -1;
    if (noB)
        return 1;
    // Fields run from year down to second, so the first difference decides. "Fri Dec 31 23:59:59
    // 2021" against "Sat Jan 01 00:00:00 2022" gives -1 on the year, before the months 11 and 0
    // are looked at.
    int fieldsA[] = {NumberAt(a, 20, 23), GetMonthIndex(MonthAt(a)), NumberAt(a, 8, 9),
                     NumberAt(a, 11, 12), NumberAt(a, 14, 15),       NumberAt(a, 17, 18)};
    int fieldsB[] = {NumberAt(b, 20, 23), GetMonthIndex(MonthAt(b)), NumberAt(b, 8, 9),
                     NumberAt(b, 11, 12), NumberAt(b, 14, 15),       NumberAt(b, 17, 18)};
    for (size_t i = 0; i < 6; ++i)
        if (fieldsA[i] != fieldsB[i])
            return fieldsA[i] < fieldsB[i] ? -1 : 1;
    return 0;
}

// Accepts "N/A" or the fixed layout "Tue Mar 05 14:07:09 2024" plus one more character at index
// 24, which is not checked. Only character classes are tested, so a month such as "Xyz" passes.
// The day needs two digits.
bool CSortListCtrl::IsDateTimeText(const std::string& text)
{
    if (text == kNoTime)
        return true;
    if (text.size() != 25)
        return false;
    auto alpha = [&](size_t i) { return std::isalpha(static_cast<unsigned char>(text[i])) != 0; };
    auto digit = [&](size_t i) { return std::isdigit(static_cast<unsigned char>(text[i])) != 0; };
    for (size_t i : {0, 1, 2, 4, 5, 6})
        if (!alpha(i))
            return false;
    for (size_t i : {3, 7, 10, 19})
        if (text[i] != ' ')
            return false;
    for (size_t i : {8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 22, 23})
        if (!digit(i))
            return false;
    return text[13] == ':' && text[16] == ':';
}

int CSortListCtrl::FindEarliestDateRow(CListCtrl* list, int column, int start)
{
    int candidate = 0;
    std::string candidateText = list->GetItemText(0, column);
    for (int row = start; row < list->GetItemCount(); ++row) {
        std::string text = list->GetItemText(row, column);
        // Only a strictly earlier date replaces the candidate, so among equal dates the one met
        // first stays.
        if (CompareDateTime(candidateText, text) == 1) {
            candidate = row;
            candidateText = text;
        }
    }
    return candidate;
}

BOOL CSortListCtrl::SortByCheck(int column, BOOL ascending, int low, int high, CListCtrl* list, int columnCount)
{
    if (list == nullptr || column < 0 || column >= columnCount)
        return FALSE;
    if (high == -1)
        high = list->GetItemCount() - 1;
    if (low >= high)
        return FALSE;
    // A stable insertion pass: a row moves up past every row of the other group before it.
    for (int row = low + 1; row <= high; ++row) {
        for (int at = row; at > low; --at) {
            bool upper = list->GetCheck(at - 1) != FALSE;
            bool lower = list->GetCheck(at) != FALSE;
            bool outOfOrder = ascending ? (lower && !upper) : (upper && !lower);
            // The rows above are already grouped, so the first pair in order ends this row's
            // climb. Ascending with A unchecked, B and C checked: B passes A, then C passes A and
            // stops below B, giving B, C, A.
            if (!outOfOrder)
                break;
            SwapRows(at - 1, at, list, columnCount);
        }
    }
    return TRUE;
}
