/*
 * Turns records of the resource database into rows of a report list, and rows back into database
 * entries. The fill operations walk the database and hand the records they accept to
 * InsertResource, which formats the texts, inserts the item for column 0 and then sets the other
 * columns. Two keys tie a row to its record: deleting and updating go by item data, while look-ups
 * and selection go by the name shown in column 0. The image list is the only state kept between
 * calls, and the list control gets just a plain pointer to it.
 */
#include "controls/UserListCtrlManagment.h"

#include "baselib/net_address.h"
#include "database/RoutingTblIterator.h"
#include "database/UpwardServices.h"
#include "platform/Format.h"
#include "platform/GdiObjects.h"
#include "platform/ImageList.h"
#include "platform/ListCtrl.h"
#include "platform/Notifications.h"

#include <algorithm>
#include <cstring>

namespace {

// The order must match the indexes FormatResourceRow writes: texts[0] is the resource name,
// texts[4] the radio type.
constexpr const char* COLUMN_HEADERS[CUserListCtrlManagment::COLUMN_COUNT] = {"Resource Name", "PSAP Name", "Type",
                                                                              "IP", "Radio Type"};
constexpr int INITIAL_COLUMN_WIDTH = 170;
constexpr int IMAGE_SIZE = 18;
constexpr int ITEM_TEXT_SIZE = 256;
// Pixels of this colour become the transparent part of each row image.
constexpr COLORREF IMAGE_MASK_COLOUR = RGB(255, 255, 255);
constexpr BYTE CONNECTABLE_PRIVILEGE = 1;

// The bound passed on is TEXT_SIZE whatever the caller's buffer is, so text must point at that
// many bytes, as each entry of RowTexts does.
void CopyColumnText(char* text, const std::string& value)
{
    CopyText(text, CUserListCtrlManagment::TEXT_SIZE, value.c_str());
}

}  // namespace

CUserListCtrlManagment::CUserListCtrlManagment() = default;

CUserListCtrlManagment::~CUserListCtrlManagment() = default;

// ---- Columns and images ----

void CUserListCtrlManagment::InitColumns(CListCtrl& list)
{
    if (list.GetItemCount() > 0)
        list.DeleteAllItems();
    // Column 0 is deleted each time because the remaining columns move left after a deletion.
    // Counting the index up would skip every second column.
    for (int column = 0; column < COLUMN_COUNT; ++column)
        list.DeleteColumn(0);
    for (int column = 0; column < COLUMN_COUNT; ++column)
        list.InsertColumn(column, COLUMN_HEADERS[column], LVCFMT_LEFT, INITIAL_COLUMN_WIDTH);
}

void CUserListCtrlManagment::InitImageList(CListCtrl& list)
{
    m_imageList.reset();
    auto images = std::make_unique<CImageList>();
    // On failure the member is already empty, and the list keeps the styles it had.
    if (!images->Create(IMAGE_SIZE, IMAGE_SIZE, ILC_COLOR32 | ILC_MASK, 2, 200))
        return;
    // In the order of the RESOURCE_IMAGE_ values.
    const UINT bitmaps[] = {IDB_RADIO_ON_LINE, IDB_WS_ON_LINE, IDB_RADIO_OFF_LINE, IDB_WS_OFF_LINE};
    // RowImage returns positions in this image list, so reordering the bitmaps would put the wrong
    // picture on the rows.
    for (UINT id : bitmaps) {
        CBitmap bitmap;
        if (bitmap.LoadBitmap(id))
            images->Add(&bitmap, IMAGE_MASK_COLOUR);
    }
    m_imageList = std::move(images);
    list.SetImageList(m_imageList.get(), LVSIL_SMALL);
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES | LVS_EX_GRIDLINES);
}

void CUserListCtrlManagment::AutoSizeColumns(CListCtrl& list)
{
    // The width fits the widest text or the header, so the result depends on the rows present:
    // call this after filling. For the last column this mode takes up the remaining width of the
    // list.
    for (int column = 0; column < COLUMN_COUNT; ++column)
        list.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
}

// ---- Rows ----

int CUserListCtrlManagment::RowImage(const sResourceRecord& record)
{
    bool onLine = record.routing.onLineStatus != 0;
    // Only the workstation type gets a workstation image; every other resource type is shown as a
    // radio.
    if (record.routing.resourceType == RESOURCE_TYPE_WS)
        return onLine ? RESOURCE_IMAGE_WS_ON_LINE : RESOURCE_IMAGE_WS_OFF_LINE;
    return onLine ? RESOURCE_IMAGE_RADIO_ON_LINE : RESOURCE_IMAGE_RADIO_OFF_LINE;
}

void CUserListCtrlManagment::FormatResourceRow(RowTexts& texts, const sResourceRecord& record)
{
    const sRoutingTblBinRecord& routing = record.routing;
    CRoutingTblIterator* db = GetRoutingTblIterator();
    CopyColumnText(texts[0], TextFromField(routing.resourceName, sizeof routing.resourceName));
    // Without a database the row is still formatted, with a fixed word in place of the PSAP name.
    CopyColumnText(texts[1], db != nullptr ? db->GetPsapName(routing.territory.psapIdNet) : "unknown");
    CopyColumnText(texts[2], GetResourceTypeText(routing.resourceType));
    CopyColumnText(texts[3], UnitIpText(routing.guIpNet));
    // Starts out empty and is shown as it is when ReadRadioTypeName puts nothing in it, since its
    // result is not looked at.
    std::string radioType;
    if (routing.resourceType == RESOURCE_TYPE_WS)
        radioType = "N/A";
    else
        ReadRadioTypeName(routing.radioSettings.radioType, radioType);
    CopyColumnText(texts[4], radioType);
}

// The item points into textBuffer and holds no text itself, so the buffer must stay alive until
// the item has been inserted.
void CUserListCtrlManagment::BuildResourceItem(LVITEM& item, char* textBuffer, const RowTexts& texts, int position,
                                               const sResourceRecord& record)
{
    CopyText(textBuffer, ITEM_TEXT_SIZE, texts[0]);
    item = LVITEM{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = position;
    item.pszText = textBuffer;
    item.iImage = RowImage(record);
    // FindRowByData later searches for this value. It stays with the row when other rows are
    // inserted or deleted, unlike the row index.
    item.lParam = position;
}

// The fill operations pass the resource id as position, which is usually far beyond the end. With
// id 5 in network order, read as 1280 on a little-endian machine, and three rows present, the row
// lands at index 3 with item data 1280. Later calls must therefore use the returned index, not
// position.
int CUserListCtrlManagment::InsertResource(CListCtrl& list, int position, const sResourceRecord& record)
{
    RowTexts texts = {};
    FormatResourceRow(texts, record);
    char textBuffer[ITEM_TEXT_SIZE] = {};
    LVITEM item;
    BuildResourceItem(item, textBuffer, texts, position, record);
    int row = list.InsertItem(&item);
    if (row < 0)
        return row;
    // Column 0 already got its text with the item, so only the subitems are left.
    for (int column = 1; column < COLUMN_COUNT; ++column)
        list.SetItemText(row, column, texts[column]);
    return row;
}

// The text parameters run backwards, from column 3 to column 0; swapping them compiles without
// complaint. Each new row goes in at index 0, so the last one inserted stands on top.
int CUserListCtrlManagment::InsertTextRow(CListCtrl& list, const char* column3Text, const char* column2Text,
                                          const char* column0Text)
{
    int row = list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, 0, column0Text, 0, 0, I_IMAGENONE, 0);
    if (row < 0)
        return row;
    list.SetItemText(row, 1, "N/A");
    list.SetItemText(row, 2, column2Text);
    list.SetItemText(row, 3, column3Text);
    return row;
}

// A linear search in which the first match wins. Both sides are compared in network order, so
// callers must not convert the id.
int CUserListCtrlManagment::FindRowByData(CListCtrl& list, WORD resIdNet)
{
    for (int row = 0; row < list.GetItemCount(); ++row) {
        if (list.GetItemData(row) == resIdNet)
            return row;
    }
    return -1;
}

int CUserListCtrlManagment::DeleteResource(CListCtrl& list, WORD resIdNet)
{
    int row = FindRowByData(list, resIdNet);
    if (row >= 0)
        list.DeleteItem(row);
    return row;
}

// Rewrites the row in place when the id is found, otherwise adds it as a new row. Either way the
// result is the row's index, or negative when the insertion failed.
int CUserListCtrlManagment::UpdateResource(CListCtrl& list, WORD resIdNet, const sResourceRecord& record)
{
    int row = FindRowByData(list, resIdNet);
    if (row < 0)
        return InsertResource(list, resIdNet, record);
    RowTexts texts = {};
    FormatResourceRow(texts, record);
    // Column 0 is included because the name may have changed, and look-ups depend on it.
    for (int column = 0; column < COLUMN_COUNT; ++column)
        list.SetItemText(row, column, texts[column]);
    LVITEM item{};
    // With only the image in the mask, SetItem leaves the item data alone, so the row can still be
    // found by its id.
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = RowImage(record);
    list.SetItem(&item);
    return row;
}

// ---- Selection and look-ups ----

int CUserListCtrlManagment::GetSelectedIndex(CListCtrl& list)
{
    return list.GetNextItem(-1, LVNI_SELECTED);
}

int CUserListCtrlManagment::GetNeighbourIndex(CListCtrl& list, UINT key)
{
    int row = GetSelectedIndex(list);
    if (row < 0)
        return -1;
    if (key == VK_DOWN)
        ++row;
    else if (key == VK_UP)
        --row;
    // Keeps the result on an existing row: with four rows, VK_DOWN on row 3 gives 4 and is held at
    // 3, and VK_UP on row 0 stays at 0. The inner max stops the upper bound from falling below the
    // lower one.
    return std::clamp(row, 0, std::max(0, list.GetItemCount() - 1));
}

// Reads the name from column 0 and searches the database for it, so a row whose text is no
// resource name leads to no resource through its item data either.
std::pair<ResourceDBIter, bool> CUserListCtrlManagment::GetResourceAtRow(CListCtrl& list, int row)
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    // Without a database there is not even an end iterator to return, so callers must test the
    // bool before they touch or compare the iterator.
    if (db == nullptr)
        return {ResourceDBIter{}, false};
    if (row < 0 || row >= list.GetItemCount())
        return {db->GetResourceDBEnd(), false};
    char name[TEXT_SIZE + 1] = {};
    list.GetItemText(row, 0, name, sizeof name);
    return db->FindResourceByName(name);
}

std::pair<ResourceDBIter, bool> CUserListCtrlManagment::GetResourceByKey(CListCtrl& list, UINT key)
{
    int row = GetNeighbourIndex(list, key);
    if (row < 0) {
        CRoutingTblIterator* db = GetRoutingTblIterator();
        return {db != nullptr ? db->GetResourceDBEnd() : ResourceDBIter{}, false};
    }
    return GetResourceAtRow(list, row);
}

std::pair<ResourceDBIter, bool> CUserListCtrlManagment::GetSelectedResource(CListCtrl& list)
{
    // Key 0 is neither arrow key, so GetNeighbourIndex stays on the selected row.
    return GetResourceByKey(list, 0);
}

int CUserListCtrlManagment::SelectByName(CListCtrl& list, const std::string& name)
{
    int count = list.GetItemCount();
    int row = -1;
    for (int i = 0; i < count && row < 0; ++i) {
        if (list.GetItemText(i, 0) == name)
            row = i;
    }
    // The row count comes back whether or not the name was found, so the result does not tell the
    // caller if a row was selected.
    if (count == 0 || row < 0)
        return count;
    list.SetFocus();
    list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    CRect rowRect;
    CRect client;
    list.GetClientRect(&client);
    // Scrolls until one row height is left above the row: with top 200 and height 20 it moves by
    // 180, which puts the row at 20. A row already at the top edge or above it is not scrolled.
    if (list.GetItemRect(row, &rowRect, LVIR_BOUNDS) && rowRect.top > client.top)
        list.Scroll(CSize(rowRect.left, rowRect.top - rowRect.Height()));
    return count;
}

// ---- Fill operations ----

void CUserListCtrlManagment::SelectResourceName(CListCtrl& list, ResourceDBIter resource)
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    std::string name;
    // The iterator is checked before it is used for the name. If it is not valid, the selection
    // stays as it was.
    if (db != nullptr && db->IsResourceIterValid(resource) && db->GetResourceName(resource, name) >= 0)
        SelectByName(list, name);
}

// Adds to whatever the list already holds; emptying it first is up to the caller.
void CUserListCtrlManagment::FillAllResources(CListCtrl& list, ResourceDBIter toSelect)
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (db == nullptr)
        return;
    db->ForEachResource(
        [&](CRoutingTblIterator&, ResourceDBIter resource, void*) {
            InsertResource(list, resource->first, resource->second);
            return 0;
        },
        nullptr);
    SelectResourceName(list, toSelect);
}

// The kind is fixed in the callback: only workstations are added.
void CUserListCtrlManagment::FillResourcesOfKind(CListCtrl& list, ResourceDBIter toSelect)
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (db == nullptr)
        return;
    db->ForEachResource(
        [&](CRoutingTblIterator&, ResourceDBIter resource, void*) {
            if (resource->second.routing.resourceType == RESOURCE_TYPE_WS)
                InsertResource(list, resource->first, resource->second);
            return 0;
        },
        nullptr);
    SelectResourceName(list, toSelect);
}

void CUserListCtrlManagment::FillConnectableResources(CListCtrl& list, ResourceDBIter resource)
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (db == nullptr)
        return;
    db->ForEachResource(
        [&](CRoutingTblIterator& table, ResourceDBIter other, void*) {
            // A resource is not offered as a partner for itself.
            if (other == resource || other->second.routing.resourceType != RESOURCE_TYPE_WS)
                return 0;
            if (table.GetResourcePriv(other) != CONNECTABLE_PRIVILEGE || table.IsResourceOnLine(other) != 1)
                return 0;
            // Only a link in both directions rules a workstation out. If resource is connected to
            // other but not the other way round, other is still listed.
            if (table.IsResourceConnectedTo(resource, other) && table.IsResourceConnectedTo(other, resource))
                return 0;
            InsertResource(list, other->first, other->second);
            return 0;
        },
        nullptr);
    SelectResourceName(list, resource);
}
