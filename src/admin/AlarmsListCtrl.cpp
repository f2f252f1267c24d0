/*
 * Shows alarm records as rows of a list and offers a resource menu on them. For a received packet,
 * AlarmsPacketRecordCount() limits the count to what the bytes hold, then each record is decoded
 * and inserted at the top. The same list also shows a status text as a single row; the searching
 * text gives way to the first alarm. Each alarm's item data leads OnRclick() back to the resources
 * of its GU. InitColumns() has to run before rows are added.
 */
#include "admin/AlarmsListCtrl.h"

#include "admin/AdminMainWindow.h"
#include "baselib/log_core.h"
#include "controls/SortListCtrl.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/GdiObjects.h"
#include "platform/Menu.h"
#include "platform/Notifications.h"

#include <cstring>
#include <ctime>

namespace {

constexpr int kImageSize = 18;

// In column order; InsertItemToList() fills its cells in the same order.
const char* const kHeadings[CAlarmsListCtrl::kColumnCount] = {
    "Type", "Level", "Resource Type", "Resource Name", "GU ID", "GU IP", "Time", "Description",
};

// The resource context menus: with "&HideName" when the resource's name is shown, "&ShowName" otherwise; the
// workstation menus carry the conference commands.
std::vector<MenuItemTemplate> ResourceMenuItems(bool nameShown, bool workstation)
{
    std::vector<MenuItemTemplate> items;
    items.push_back(nameShown ? menu::Item("&HideName", 42876) : menu::Item("&ShowName", 42877));
    items.push_back(menu::Item("&Zoom to", 42883));
    items.push_back(menu::Item("&Connect Resource", 32791));
    items.push_back(menu::Item("&Disconnect Resource", 32796));
    items.push_back(menu::Item("&View properties", 32827));
    items.push_back(menu::Item("Modify GU Configuration", 42881));
    items.push_back(menu::Item("Remove Gateway Unit", 42885));
    items.push_back(menu::Item("Audio Monitoring", workstation ? 42916 : 42984));
    items.push_back(menu::Item("Gateway Unit &SW Load", 42968, MF_GRAYED));
    if (workstation) {
        items.push_back(menu::Item("C&reate conference", 42985));
        items.push_back(menu::Item("&End conference call", 32835));
    }
    return items;
}

// OnRclick() picks one of these four menus by its id, so the ids must agree with the ones there.
const MenuTemplateRegistration wsNameShownMenu{{2028, {menu::Popup("", ResourceMenuItems(true, true))}}};
const MenuTemplateRegistration radioNameShownMenu{{2029, {menu::Popup("", ResourceMenuItems(true, false))}}};
const MenuTemplateRegistration wsMenu{{135, {menu::Popup("", ResourceMenuItems(false, true))}}};
const MenuTemplateRegistration radioMenu{{213, {menu::Popup("", ResourceMenuItems(false, false))}}};

}  // namespace

BEGIN_MESSAGE_MAP(CAlarmsListCtrl, CListCtrlManager)
ON_WM_DESTROY()
ON_NOTIFY_REFLECT(NM_RCLICK, OnRclick)
END_MESSAGE_MAP()

CAlarmsListCtrl::CAlarmsListCtrl() = default;

CAlarmsListCtrl::~CAlarmsListCtrl() = default;

void CAlarmsListCtrl::InitColumns()
{
    ClearList();
    // Column 0 each time, as the remaining columns move down after a deletion; on a list without
    // columns the calls do nothing.
    for (int i = 0; i < kColumnCount; ++i)
        DeleteColumn(0);
    for (int column = 0; column < kColumnCount; ++column) {
        InsertColumn(column, kHeadings[column]);
        SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
    }
    CreateImages();
    SetImageList(m_images.get(), LVSIL_SMALL);
    SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_SUBITEMIMAGES | LVS_EX_GRIDLINES);
    // Column 4, GU ID, is registered as numeric; compared as text, 10 would come before 9.
    Add(CSortListCtrl::kNumeric, 4);
    Add(CSortListCtrl::kDateTime, kTimeColumn);
}

void CAlarmsListCtrl::CreateImages()
{
    // The order of the Add() calls gives the images the indexes 0 to 4, so a new image belongs at
    // the end.
    m_images = std::make_unique<CImageList>();
    m_images->Create(kImageSize, kImageSize, ILC_COLOR32 | ILC_MASK, 5, 200);
    m_images->Add(LoadStandardIcon(IDI_ERROR));
    m_images->Add(LoadStandardIcon(IDI_WARNING));
    m_images->Add(LoadStandardIcon(IDI_INFORMATION));
    CBitmap emergency;
    if (emergency.LoadBitmap(IDB_EMERGENCY_ALARM))
        m_images->Add(&emergency, RGB(255, 255, 255));
    else
        m_images->Add(LoadStandardIcon(IDI_EXCLAMATION));  // keeps the question mark at its index
    m_images->Add(LoadStandardIcon(IDI_QUESTION));
}

void CAlarmsListCtrl::ClearList()
{
    if (GetItemCount() > 0)
        DeleteAllItems();
}

void CAlarmsListCtrl::InsertAlarm(const sAlarmRecord* record)
{
    if (record == nullptr)
        return;
    sAlarmListRow row;
    DWORD itemData = DecodeAlarmRecord(*record, std::time(nullptr), GetRoutingTbl(), row);
    InsertItemToList(&row, itemData);
}

// Gives the number of records that can be read without passing the end of the message. With 10
// announced but room for 7 and part of an eighth, the division drops the remainder and the result
// is 7.
int AlarmsPacketRecordCount(const BYTE* message, std::size_t length)
{
    if (message == nullptr || length < ALARMS_PACKET_RECORDS_OFFSET)
        return 0;
    int count = LoadNet16(message + ALARMS_PACKET_COUNT_OFFSET);
    int held = static_cast<int>((length - ALARMS_PACKET_RECORDS_OFFSET) / ALARM_RECORD_SIZE);
    if (count > held) {
        log_error("CAlarmsListCtrl::InsertAlarmsPacket: %d records announced, the message of %zu bytes holds %d", count,
                  length, held);
        count = held;
    }
    return count;
}

int CAlarmsListCtrl::InsertAlarmsPacket(const BYTE* message, std::size_t length)
{
    int count = AlarmsPacketRecordCount(message, length);
    for (int i = 0; i < count; ++i) {
        sAlarmRecord record;
        // Copied because a record inside the byte buffer need not be aligned for direct access.
        std::memcpy(&record, message + ALARMS_PACKET_RECORDS_OFFSET + static_cast<std::size_t>(i) * ALARM_RECORD_SIZE,
                    sizeof record);
        InsertAlarm(&record);
    }
    // SetEmptyListText() clears the extended style, so grid lines and full-row selection are
    // restored here.
    SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
    return count;
}

void CAlarmsListCtrl::InsertItemToList(const sAlarmListRow* row, DWORD itemData)
{
    // A full list gives up its earliest alarm, so the new row doesn't take it past kMaxRows.
    if (GetItemCount() >= kMaxRows)
        RemoveEarliestRow();
    if (GetItemCount() > 0 && GetItemText(0, 0) == kSearchingText)
        DeleteItem(0);
    // Inserted at index 0, so the record handled last stands on top.
    if (InsertItemImage(0, row->alarmName, row->image) < 0) {
        log_message(2, "CKTRNStatusDlg::InsertItemToList: could not insert item to list");
        return;
    }
    // A plain list: the cells are the standard list's, drawn with the next paint.
    const char* const cells[] = {row->level, row->resourceType, row->resourceName, row->guId,
                                 row->guIp,  row->time,         row->description};
    // Column 0 was set by the insertion, hence the shift by one: column 1 takes cells[0], the
    // level.
    for (int column = 1; column < kColumnCount; ++column)
        CListCtrl::SetItemText(0, column, cells[column - 1]);
    SetItemData(0, itemData);
}

void CAlarmsListCtrl::SetEmptyListText(const char* text)
{
    DeleteAllItems();
    if (InsertItemImage(0, text, ALARM_IMAGE_UNKNOWN) < 0) {
        log_message(4, "CAlarmsListCtrl::SetEmptyListText: could not insert item to list");
        return;
    }
    SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    // Takes away grid lines and full-row selection, which suit alarm rows but not a lone message.
    SetExtendedStyle(0);
}

void CAlarmsListCtrl::RemoveEarliestRow()
{
    if (GetItemCount() == 0)
        return;
    CSortListCtrl sorter;
    // The sorter only lends its date search; it has no window of its own.
    DeleteItem(sorter.FindEarliestDateRow(this, kTimeColumn, 0));
}

void CAlarmsListCtrl::OnDestroy()
{
    CListCtrlManager::OnDestroy();
    // The list control uses these images, so they are freed only after the base class has handled
    // the destruction.
    m_images.reset();
}

void CAlarmsListCtrl::OnRclick(NMHDR*, LRESULT* result)
{
    *result = 0;
    int selected = GetNextItem(-1, LVNI_SELECTED);
    CRoutingTblIterator* db = GetRoutingTbl();
    if (selected < 0 || db == nullptr)
        return;
    // The GU id comes from the row's item data, where InsertItemToList() stored it, not from the
    // text of a cell.
    WORD guIdNet = GuIdNetOfItemData(static_cast<DWORD>(GetItemData(selected)));
    GUResourcesRange resources = db->GetGUResources(guIdNet);
    // The GU of an alarm may have no resources in the table; resources.first must not be used
    // then.
    if (CBaseRoutingTbl::IsGUResourcesRangeEmpty(resources))
        return;
    ResourceDBIter resource = CBaseRoutingTbl::GetGUIndexResource(resources.first);
    std::shared_ptr<IAdminMainWindow> mainWindow = AdminMainWindow();
    mainWindow->SetCurrentResource(resource, TRUE);
    BOOL flag = FALSE;
    BOOL shown = mainWindow->IsResourceNameShown(resource, flag);
    bool workstation = db->GetResourceType(resource) == 1;
    // Menus 2028 and 2029 offer to hide the name, 135 and 213 to show it; the first of each pair
    // is for workstations and has the conference commands.
    UINT menuId = shown ? (workstation ? 2028 : 2029) : (workstation ? 135 : 213);
    CMenu menu;
    if (!menu.LoadMenu(menuId))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (popup == nullptr)
        return;
    mainWindow->UpdateResourceContextMenu(resource, popup);
    // 42877 is the &ShowName command. Menus 2028 and 2029 don't contain it, and EnableMenuItem()
    // then changes nothing.
    if (flag == 1)
        popup->EnableMenuItem(42877, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
    POINT point{};
    GetCursorPos(&point);
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, mainWindow->MenuOwner());
}
