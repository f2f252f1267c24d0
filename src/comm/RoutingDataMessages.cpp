// The routing-data group of the OMC link.
#include "comm/RoutingDataMessages.h"

#include "baselib/log_core.h"
#include "comm/LoginData.h"
#include "comm/OmcMainWindow.h"
#include "comm/ProfileManager.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/Format.h"

#include <algorithm>
#include <cstring>

namespace {

// The place of a table's date in the download-date signature.
enum class DateSlot { Resources, Groups, Psaps, Counties, Regions, Agencies };

// Stores the date at offset 8 (as it comes) into the logged-in user data's signature.
void StoreDate(const char* message, DateSlot slot)
{
    // The date keeps its network byte order, as the signature fields do. Callers check the message
    // head before coming here.
    const DWORD dateNet = LoadRaw32(message + 8);
    // A local copy is changed: signature refers into it, so nothing is stored until the whole
    // record is written back at the end.
    LoginData data = GetLoggedInUserData();
    DownloadDateSignature& signature = data.signature;
    switch (slot) {
    case DateSlot::Resources:
        signature.resourceDateNet = dateNet;
        break;
    case DateSlot::Groups:
        signature.groupDateNet = dateNet;
        break;
    case DateSlot::Psaps:
        signature.psapDateNet = dateNet;
        break;
    case DateSlot::Counties:
        signature.countyDateNet = dateNet;
        break;
    case DateSlot::Regions:
        signature.regionDateNet = dateNet;
        break;
    case DateSlot::Agencies:
        signature.agencyDateNet = dateNet;
        break;
    }
    SetLoggedInUserData(data);
}

// True when a message of the given length holds head + count x entry bytes; else logs and false.
bool EntriesFit(const char* who, int length, int head, int count, int entrySize)
{
    // The callers cap the count before this product is formed. With 2-byte ids, 10 entries need
    // the head plus 20 bytes; a message longer than needed is accepted.
    const long needed = static_cast<long>(head) + static_cast<long>(count) * entrySize;
    if (length < needed) {
        log_error("%s: %d entries need %ld bytes, message has %d, dropped", who, count, needed, length);
        return false;
    }
    return true;
}

// Has to run before the date or the count is read, since both lie inside the head. A message of
// exactly the head's size passes, and a negative length fails because the comparison is signed.
bool HeadFits(const char* who, int length, int head)
{
    if (length < head) {
        log_error("%s: message of %d bytes is shorter than its head, dropped", who, length);
        return false;
    }
    return true;
}

// The entry count of a resource or resource delete message (the 32-bit count at 28), or NO_COUNT when the
// message has no head or announces more entries than the main window's copy holds (logged).
constexpr DWORD NO_COUNT = 0xFFFFFFFF;

DWORD ResourceCount(const char* message, int length, const char* who, DWORD limit)
{
    if (!HeadFits(who, length, static_cast<int>(RESOURCE_MSG_HEAD_SIZE)))
        return NO_COUNT;
    // This count is 32 bits wide at its own offset, unlike the 16-bit count at offset 12 of the
    // territory messages.
    const DWORD count = LoadNet32(message + RESOURCE_MSG_COUNT_OFFSET);
    // The comparison is unsigned, so a count such as 0x80000000 is refused here, although the log
    // line prints it as a negative number.
    if (count > limit) {
        log_error("%s resources number = %d", who, static_cast<int>(count));
        return NO_COUNT;
    }
    return count;
}

// Posts the received bytes, at most the copy's fixed size, as they came.
void PostReceivedCopy(UINT windowMessage, const char* message, int length, std::size_t copySize)
{
    // A longer message is cut to copySize and a shorter one is posted at its own length. A
    // negative length would become a huge size in the cast, so the callers let ResourceCount
    // refuse it first.
    PostCopyToMainWindow(windowMessage, message, std::min(static_cast<std::size_t>(length), copySize), 0);
}

// The count of a territory table message, -1 when the message is refused.
int TerritoryTableCount(const char* message, int length, const char* who, const char* overLimitFormat)
{
    // The order matters: the head must be there before the count is read, and the count is capped
    // before the entries' size is worked out from it.
    if (!HeadFits(who, length, TERRITORY_MSG_HEAD_SIZE))
        return -1;
    const int count = LoadNet16(message + 12);
    // The caller's format must take exactly one int, the refused count.
    if (count > TERRITORY_TABLE_MAX) {
        log_error(overLimitFormat, count);
        return -1;
    }
    // A count of 0 is a valid empty table and is returned as 0, so callers must test for a
    // negative result, not for zero.
    return EntriesFit(who, length, TERRITORY_MSG_HEAD_SIZE, count, TERRITORY_HEAD_SIZE) ? count : -1;
}

// Copies the entry out because its place in the byte buffer need not be aligned for the struct.
// The index must be below the count TerritoryTableCount accepted; entry 2 starts two entry sizes
// after the head.
sTerritoryHead TerritoryEntry(const char* message, int index)
{
    sTerritoryHead head;
    std::memcpy(&head, message + TERRITORY_MSG_HEAD_SIZE + TERRITORY_HEAD_SIZE * index, sizeof head);
    return head;
}

// Selects both the database calls and, through SlotOf, the date field, so that one table reader
// and one delete reader serve all four tables. The organization messages use Agency.
enum class TerritoryKind { Psap, County, Region, Agency };

// The results of the adds are ignored, so a refused entry does not stop the rest of the table.
// UpdateTerritory is the variant that reacts to a refusal.
void AddTerritory(CRoutingTblIterator& db, TerritoryKind kind, const sTerritoryHead& head)
{
    switch (kind) {
    case TerritoryKind::Psap:
        db.AddPsap(head);
        break;
    case TerritoryKind::County:
        db.AddCounty(head);
        break;
    case TerritoryKind::Region:
        db.AddRegion(head);
        break;
    case TerritoryKind::Agency:
        db.AddAgency(head);
        break;
    }
}

// Tries to add first and takes -1 as "already there", which leads to an edit and, for PSAPs and
// counties, a move when the parent differs. A PSAP stored under county 2 and received with county
// 3 is edited, then moved from 2 to 3.
void UpdateTerritory(CRoutingTblIterator& db, TerritoryKind kind, const sTerritoryHead& head)
{
    switch (kind) {
    case TerritoryKind::Psap:
        if (db.AddPsap(head) == -1) {
            db.EditPsap(head);
            // Read after the edit, so the move depends on what the database holds by then. Both
            // ids are in network order and can be compared directly; level 0 asks for a PSAP's
            // parent.
            const WORD storedCounty = db.GetTerritoryParentId(head.idNet, 0);
            if (storedCounty != head.parentIdNet)
                db.MovePsapToCounty(head.idNet, storedCounty, head.parentIdNet);
        }
        break;
    case TerritoryKind::County:
        if (db.AddCounty(head) == -1) {
            db.EditCounty(head);
            // Level 1 asks for a county's parent, its region.
            const WORD storedRegion = db.GetTerritoryParentId(head.idNet, 1);
            if (storedRegion != head.parentIdNet)
                db.MoveCountyToRegion(head.idNet, storedRegion, head.parentIdNet);
        }
        break;
    case TerritoryKind::Region:
        // No parent is compared for a region; an edit is all that follows a refused add.
        if (db.AddRegion(head) == -1)
            db.EditRegion(head);
        break;
    case TerritoryKind::Agency:
        db.AddAgency(head);
        break;
    }
}

// Ties each kind to its date in the signature. A new kind needs its own case here, or its date
// would land in the agency slot through the final return.
DateSlot SlotOf(TerritoryKind kind)
{
    switch (kind) {
    case TerritoryKind::Psap:
        return DateSlot::Psaps;
    case TerritoryKind::County:
        return DateSlot::Counties;
    case TerritoryKind::Region:
        return DateSlot::Regions;
    case TerritoryKind::Agency:
        break;
    }
    return DateSlot::Agencies;
}

// Callers fetch the database before locking, because the lock needs an existing object. On null
// the loss is already logged and they just return.
CRoutingTblIterator* RoutingDatabase(const char* who)
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (db == nullptr)
        log_error("%s: system database is not available, message dropped", who);
    return db;
}

// Common path of the fill and update messages: check the whole message, find the database, lock
// it, note the table's date, then apply the entries in message order. Nothing is changed until
// every check has passed.
void ReadTerritoryTable(const char* message, int length, TerritoryKind kind, bool update, const char* who,
                        const char* overLimitFormat)
{
    const int count = TerritoryTableCount(message, length, who, overLimitFormat);
    // A refused message skips the database lookup, so it is logged once, and both failures leave
    // through the same return.
    CRoutingTblIterator* db = count < 0 ? nullptr : RoutingDatabase(who);
    if (db == nullptr)
        return;
    // Held until the last entry is stored. The set handlers already hold a RoutingTblLock on the
    // same database when they get here, so the lock must allow nesting on one thread.
    RoutingTblLock lock(*db);
    // Stored only for an accepted message, so a refused one leaves the old date in the signature.
    // An accepted empty table still updates it.
    StoreDate(message, SlotOf(kind));
    for (int i = 0; i < count; ++i) {
        const sTerritoryHead head = TerritoryEntry(message, i);
        if (update)
            UpdateTerritory(*db, kind, head);
        else
            AddTerritory(*db, kind, head);
    }
}

// Looks the record up by its id because the delete calls want a whole head, while the message
// carries only ids. An id that is not found is passed over without a log line.
void DeleteTerritory(CRoutingTblIterator& db, TerritoryKind kind, WORD idNet)
{
    switch (kind) {
    case TerritoryKind::Psap:
        if (sPsapRecord* psap = db.GetPsapById(idNet)) {
            // A copy, so that the argument does not refer into the record that is being deleted.
            // The other kinds do the same with a temporary.
            sTerritoryHead head = psap->head;
            db.DeletePsap(head);
        }
        break;
    case TerritoryKind::County:
        if (sCountyRecord* county = db.GetCountyById(idNet))
            db.DeleteCounty(sTerritoryHead(county->head));
        break;
    case TerritoryKind::Region:
        if (sRegionRecord* region = db.GetRegionById(idNet))
            db.DeleteRegion(sTerritoryHead(region->head));
        break;
    case TerritoryKind::Agency:
        if (sAgencyRecord* agency = db.GetAgencyById(idNet))
            db.DeleteAgency(sTerritoryHead(agency->head));
        break;
    }
}

// Works like ReadTerritoryTable, but the entries are bare ids and the limit is
// TERRITORY_DELETE_MAX. All checks come before the lock, so a refused message changes neither the
// tables nor the date.
void ReadTerritoryDelete(const char* message, int length, TerritoryKind kind, const char* who,
                         const char* overLimitFormat)
{
    if (!HeadFits(who, length, TERRITORY_MSG_HEAD_SIZE))
        return;
    const int count = LoadNet16(message + 12);
    if (count > TERRITORY_DELETE_MAX) {
        log_error(overLimitFormat, count);
        return;
    }
    // Each entry is a 2-byte id: three deletions need the head plus 6 bytes.
    if (!EntriesFit(who, length, TERRITORY_MSG_HEAD_SIZE, count, 2))
        return;
    CRoutingTblIterator* db = RoutingDatabase(who);
    if (db == nullptr)
        return;
    RoutingTblLock lock(*db);
    StoreDate(message, SlotOf(kind));
    for (int i = 0; i < count; ++i) {
        // The id stays in network order, as the lookups expect it; converting it here would make
        // them search for another id. Index 2 is read 4 bytes after the head.
        DeleteTerritory(*db, kind, LoadRaw16(message + TERRITORY_MSG_HEAD_SIZE + 2 * i));
    }
}

// Serves as the list of accepted ids as well as for the log: HandleRoutingDataGrpMsg drops an id
// that gets nullptr here. A new message therefore needs an entry here and a case in that switch.
const char* RoutingMsgName(BYTE id)
{
    switch (id) {
    case SET_ROUTING_TABLE:
        return "SET_ROUTING_TABLE";
    case UPDATE_ROUTING_ENTITY:
        return "UPDATE_ROUTING_ENTITY";
    case REMOVE_ROUTING_ENTITY:
        return "REMOVE_ROUTING_ENTITY";
    case SET_ALL_GROUPS:
        return "SET_ALL_GROUPS";
    case UPDATE_GROUPS:
        return "UPDATE_GROUPS";
    case REMOVE_GROUPS:
        return "REMOVE_GROUPS";
    case SET_PSAP_TABLE_MSG:
        return "SET_PSAP_TABLE_MSG";
    case UPDATE_PSAP_TABLE_MSG:
        return "UPDATE_PSAP_TABLE_MSG";
    case DELETE_FROM_PSAP_TABLE_MSG:
        return "DELETE_FROM_PSAP_TABLE_MSG";
    case SET_COUNTY_TABLE_MSG:
        return "SET_COUNTY_TABLE_MSG";
    case UPDATE_COUNTY_TABLE_MSG:
        return "UPDATE_COUNTY_TABLE_MSG";
    case DELETE_FROM_COUNTY_TABLE_MSG:
        return "DELETE_FROM_COUNTY_TABLE_MSG";
    case SET_REGION_TABLE_MSG:
        return "SET_REGION_TABLE_MSG";
    case UPDATE_REGION_TABLE_MSG:
        return "UPDATE_REGION_TABLE_MSG";
    case DELETE_FROM_REGION_TABLE_MSG:
        return "DELETE_FROM_REGION_TABLE_MSG";
    case SET_ORGANIZATION_TABLE_MSG:
        return "SET_ORGANIZATION_TABLE_MSG";
    case UPDATE_ORGANIZATION_TABLE_MSG:
        return "UPDATE_ORGANIZATION_TABLE_MSG";
    case DELETE_FROM_ORGANIZATION_TABLE_MSG:
        return "DELETE_FROM_ORGANIZATION_TABLE_MSG";
    case SET_CONNECTION_TABLE_MSG:
        return "SET_CONNECTION_TABLE_MSG";
    case END_UPDATE_DATA:
        return "END_UPDATE_DATA";
    case ADMIN_SET_ALL_GROUPS:
        return "ADMIN_SET_ALL_GROUPS";
    case ADMIN_UPDATE_GROUPS:
        return "ADMIN_UPDATE_GROUPS";
    case CONNECTION_TABLE_ADDITIONAL_DATA:
        return "CONNECTION_TABLE_ADDITIONAL_DATA";
    default:
        return nullptr;
    }
}

void SetPsapTable(const char* message, int length)
{
    // Checked before anything is cleared, so a malformed message leaves the present table in
    // place. FillPSAPsFromMsg repeats the check on the same bytes with the same result.
    if (TerritoryTableCount(message, length, "FillPSAPsFromMsg", "FillPSAPsFromMsg: PSAPS number = %d") < 0)
        return;
    CRoutingTblIterator* db = RoutingDatabase("FillPSAPsFromMsg");
    if (db == nullptr)
        return;
    // Spans the clearing and the refill, so that no other holder of the lock sees the table empty
    // or half filled.
    RoutingTblLock lock(*db);
    // The counties drop their links while the PSAP records still exist; clearing first would leave
    // links to records that are gone.
    db->UnlinkAllPsapsFromCounties();
    db->ClearPsapDB();
    FillPSAPsFromMsg(message, length);
}

// Same sequence as SetPsapTable one level up: check, lock, unlink the counties from their regions,
// clear, refill.
void SetCountyTable(const char* message, int length)
{
    if (TerritoryTableCount(message, length, "FillCountiesFromMsg", "FillCountiesFromMsg: Counties number = %d") < 0)
        return;
    CRoutingTblIterator* db = RoutingDatabase("FillCountiesFromMsg");
    if (db == nullptr)
        return;
    RoutingTblLock lock(*db);
    db->UnlinkAllCountiesFromRegions();
    db->ClearCountyDB();
    FillCountiesFromMsg(message, length);
}

// Regions are cleared without an unlink step before it, as no parent table is touched here. The
// check again comes first, so that a bad message cannot empty the table.
void SetRegionTable(const char* message, int length)
{
    if (TerritoryTableCount(message, length, "FillRegionsFromMsg", "FillRegionsFromMsg: Regions number = %d") < 0)
        return;
    CRoutingTblIterator* db = RoutingDatabase("FillRegionsFromMsg");
    if (db == nullptr)
        return;
    RoutingTblLock lock(*db);
    db->ClearRegionDB();
    FillRegionsFromMsg(message, length);
}

// Replaces the agency table in the same way as the regions, with the check ahead of the clearing
// and one lock around both steps.
void SetAgencyTable(const char* message, int length)
{
    if (TerritoryTableCount(message, length, "FillOrganizationsFromMsg",
                            "FillOrganizationsFromMsg Organizations number = %d") < 0)
        return;
    CRoutingTblIterator* db = RoutingDatabase("FillOrganizationsFromMsg");
    if (db == nullptr)
        return;
    RoutingTblLock lock(*db);
    db->ClearAgencyDB();
    FillOrganizationsFromMsg(message, length);
}

// Ends a download: the dates that StoreDate gathered in the login data, message by message, are
// handed to the profile manager as one signature.
void EndUpdateData()
{
    CProfileManager* profiles = GetProfileManager();
    if (profiles != nullptr)
        profiles->SetSignature(GetLoggedInUserData().signature);
    else
        log_message(2, "HandleRoutingDataGrpMsg: profile manager is not available, signature not copied");
    // Posted last, so the signature is in place before the main window can react, and posted even
    // without a profile manager, so the window still learns that the data is complete.
    PostToMainWindow(WM_END_UPDATE_DATA);
}

// During a reconnect the tables in memory are kept: only two ids are acted on, and the others are
// dropped without a log line. The end message is what marks the link as connected and starts
// polling again.
void HandleWhileReconnecting(const char* message, int length, BYTE id)
{
    if (id == CONNECTION_TABLE_ADDITIONAL_DATA) {
        ForwardConnectionTableAdditionalData(message, length);
    } else if (id == END_UPDATE_DATA) {
        RequestSetConnectedToOMC(TRUE);
        RequestStartConnectPollTimer();
    }
}

}  // namespace

// Adds entries without clearing the table first; a full replacement goes through SetPsapTable,
// which clears and then calls this.
void FillPSAPsFromMsg(const char* message, int length)
{
    ReadTerritoryTable(message, length, TerritoryKind::Psap, false, "FillPSAPsFromMsg",
                       "FillPSAPsFromMsg: PSAPS number = %d");
}
// Unlike the fill, an entry that is already stored is edited and, if needed, moved to its new
// county.
void UpdatePSAPsFromMsg(const char* message, int length)
{
    ReadTerritoryTable(message, length, TerritoryKind::Psap, true, "UpdatePSAPsFromMsg",
                       "UpdatePSAPsFromMsg: PSAPS number = %d");
}
void DeletePSAPsFromMsg(const char* message, int length)
{
    ReadTerritoryDelete(message, length, TerritoryKind::Psap, "DeletePSAPsFromMsg",
                        "DeletePSAPsFromMsg: PSAPS number = %d");
}
void FillCountiesFromMsg(const char* message, int length)
{
    ReadTerritoryTable(message, length, TerritoryKind::County, false, "FillCountiesFromMsg",
                       "FillCountiesFromMsg: Counties number = %d");
}
// A known county is edited and moves to another region when the message names one.
void UpdateCountiesFromMsg(const char* message, int length)
{
    ReadTerritoryTable(message, length, TerritoryKind::County, true, "UpdateCountiesFromMsg",
                       "UpdateCountiesFromMsg: Counties number = %d");
}
void DeleteCountiesFromMsg(const char* message, int length)
{
    ReadTerritoryDelete(message, length, TerritoryKind::County, "DeleteCountiesFromMsg",
                        "DeleteCountiesFromMsg: Counties number = %d");
}
void FillRegionsFromMsg(const char* message, int length)
{
    ReadTerritoryTable(message, length, TerritoryKind::Region, false, "FillRegionsFromMsg",
                       "FillRegionsFromMsg: Regions number = %d");
}
void UpdateRegionsFromMsg(const char* message, int length)
{
    ReadTerritoryTable(message, length, TerritoryKind::Region, true, "UpdateRegionsFromMsg",
                       "UpdateRegionsFromMsg: Regions number = %d");
}
void DeleteRegionsFromMsg(const char* message, int length)
{
    ReadTerritoryDelete(message, length, TerritoryKind::Region, "DeleteRegionsFromMsg",
                        "DeleteRegionsFromMsg: Regions number = %d");
}
void FillOrganizationsFromMsg(const char* message, int length)
{
    ReadTerritoryTable(message, length, TerritoryKind::Agency, false, "FillOrganizationsFromMsg",
                       "FillOrganizationsFromMsg Organizations number = %d");
}
void DeleteOrganizationsFromMsg(const char* message, int length)
{
    ReadTerritoryDelete(message, length, TerritoryKind::Agency, "DeleteOrganizationsFromMsg",
                        "DeleteOrganizationsFromMsg: Organizations number = %d");
}

// The kind only selects the limit: exactly "Admin" gives ADMIN_GROUPS_MAX, while null or other
// text gives GROUPS_MAX. Layout, date and storing are the same for both.
void FillGroupsFromMsg(const char* message, int length, const char* kind)
{
    if (!HeadFits("FillGroupsFromMsg", length, GROUPS_MSG_HEAD_SIZE))
        return;
    const bool admin = kind != nullptr && std::strcmp(kind, "Admin") == 0;
    const DWORD count = LoadNet32(message + 28);
    // Compared as unsigned before the cast to int below, so a huge count is refused instead of
    // turning negative and passing the size check.
    if (count > static_cast<DWORD>(admin ? ADMIN_GROUPS_MAX : GROUPS_MAX)) {
        log_error("FillGroupsFromMsg: groups number = %d", static_cast<int>(count));
        return;
    }
    if (!EntriesFit("FillGroupsFromMsg", length, GROUPS_MSG_HEAD_SIZE, static_cast<int>(count), GROUP_ENTRY_SIZE))
        return;
    CRoutingTblIterator* db = RoutingDatabase("FillGroupsFromMsg");
    if (db == nullptr)
        return;
    RoutingTblLock lock(*db);
    // Both the normal and the admin messages write the same group date, so the later one counts.
    StoreDate(message, DateSlot::Groups);
    for (DWORD i = 0; i < count; ++i) {
        sGroupHead group;
        // Copied out because the entry may be unaligned in the buffer; i stays below the count
        // that EntriesFit confirmed.
        std::memcpy(&group, message + GROUPS_MSG_HEAD_SIZE + GROUP_ENTRY_SIZE * i, sizeof group);
        // The name is a field of fixed width, so its size goes along instead of the raw array
        // being handed to AddGroup as a C string.
        const std::string name = TextFromField(group.groupName, sizeof group.groupName);
        db->AddGroup(group.groupIdNet, name.c_str(), group.privilege);
    }
}

// Uses the territory head with its 16-bit count at offset 12, not the groups head that
// FillGroupsFromMsg reads.
void RemoveGroupsFromMsg(const char* message, int length)
{
    if (!HeadFits("RemoveGroupsFromMsg", length, TERRITORY_MSG_HEAD_SIZE))
        return;
    const int count = LoadNet16(message + 12);
    if (count > REMOVE_GROUPS_MAX) {
        log_error("RemoveGroupsFromMsg: groups number = %d", count);
        return;
    }
    // Group ids take 4 bytes each, twice the size of a territory id: three groups need the head
    // plus 12 bytes.
    if (!EntriesFit("RemoveGroupsFromMsg", length, TERRITORY_MSG_HEAD_SIZE, count, 4))
        return;
    CRoutingTblIterator* db = RoutingDatabase("RemoveGroupsFromMsg");
    if (db == nullptr)
        return;
    RoutingTblLock lock(*db);
    StoreDate(message, DateSlot::Groups);
    for (int i = 0; i < count; ++i) {
        const DWORD groupIdNet = LoadRaw32(message + TERRITORY_MSG_HEAD_SIZE + 4 * i);
        // Made anew on each pass, so a lookup that finds nothing cannot leave the previous group's
        // name for the delete call, which takes both id and name.
        std::string name;
        db->GetGroupName(groupIdNet, name);
        db->DeleteGroup(groupIdNet, name.c_str());
    }
}

// Does not touch the routing database: only the date is kept here, and the entries go to the main
// window as a copy of the message. Returns -1 when the message is refused, else 0.
int UpdateResourcesFromOMC(const char* message, int length)
{
    const DWORD count = ResourceCount(message, length, "UpdateResourcesFromOMC", RESOURCE_MSG_MAX_ENTRIES);
    if (count == NO_COUNT)
        return -1;
    // Follows the count check, so a refused message cannot make the signature claim newer
    // resources.
    StoreDate(message, DateSlot::Resources);
    log_message(2, "Resources number is %d", static_cast<int>(count));
    PostReceivedCopy(WM_ROUTING_RESOURCES, message, length, RESOURCE_MSG_SIZE);
    return 0;
}

// Has its own limit and copy size, since a delete message is smaller than a resource message; the
// removal itself is left to the main window.
int DeleteResourcesFromOMC(const char* message, int length)
{
    const DWORD count = ResourceCount(message, length, "DeleteResourcesFromOMC", RESOURCE_DELETE_MAX);
    if (count == NO_COUNT)
        return -1;
    log_message(2, "Removed resources number is %d", static_cast<int>(count));
    PostReceivedCopy(WM_ROUTING_REMOVE_RESOURCES, message, length, RESOURCE_DELETE_MSG_SIZE);
    return 0;
}

// Passes on the whole message, with no count check and no cut to a fixed size. The length must not
// be negative because of the cast; HandleRoutingDataGrpMsg has refused anything below 8 bytes.
int ForwardConnectionTableMsg(const char* message, int length)
{
    PostCopyToMainWindow(WM_CONNECTION_TABLE, message, static_cast<std::size_t>(length));
    return 0;
}

int ForwardConnectionTableAdditionalData(const char* message, int length)
{
    PostCopyToMainWindow(WM_CONNECTION_TABLE_ADDITIONAL_DATA, message, static_cast<std::size_t>(length));
    return 0;
}

// Reports only a shrinking group count and changes nothing but the log. With 120 groups stored, a
// count of 100 logs the notice and returns true, while 120 or 130 returns false.
bool CheckGroupsDatabaseChanged(int groupCount, const char* siteText)
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    const int stored = db != nullptr ? static_cast<int>(db->GetGroupDBSize()) : 0;
    // A missing database counts as 0 stored groups, and with nothing stored there is nothing to
    // reload, so both cases end here.
    if (groupCount >= stored || stored < 1)
        return false;
    // The parentheses matter: with braces this would be a list of two characters instead of 56
    // stars.
    const std::string stars(56, '*');
    log_message(2, "%s", stars.c_str());
    // A null text is replaced, because passing null to %s is undefined.
    log_message(2, "VELDRAN %s Groups database changed.", siteText != nullptr ? siteText : "");
    log_message(2, "It's recommended to reload data in your ACP application!");
    log_message(4, "Old groups number is %d, new groups number is %d.", stored, groupCount);
    log_message(4, "%s", stars.c_str());
    return true;
}

// Entry point of the group: checks the header, sorts out the reconnecting state, refuses unknown
// ids, then dispatches. The result is 0 in every case, so a caller cannot tell a dropped message
// from a handled one.
int HandleRoutingDataGrpMsg(const char* message, int length)
{
    if (message == nullptr || length < 8) {
        log_error("HandleRoutingDataGrpMsg: message of %d bytes is shorter than its header, dropped", length);
        return 0;
    }
    // The cast keeps ids from 0x80 up positive where char is signed: 0x90 is read as 144, not
    // -112.
    const BYTE id = static_cast<BYTE>(message[1]);
    // Tested before the id is looked up, so nothing received while reconnecting reaches the
    // handlers that clear or fill tables.
    if (GetOMCConnectionState() == OMC_STATE_RECONNECTING) {
        HandleWhileReconnecting(message, length, id);
        return 0;
    }
    const char* name = RoutingMsgName(id);
    if (name == nullptr) {
        log_error("HandleRoutingDataGrpMsg Routing Msg Type %x len=%d", id, length);
        return 0;
    }
    log_message(4, "Received %s", name);
    switch (id) {
    // Both ids take the same way; the posted bytes include the header, so the receiver can still
    // tell them apart.
    case SET_ROUTING_TABLE:
    case UPDATE_ROUTING_ENTITY:
        UpdateResourcesFromOMC(message, length);
        break;
    case REMOVE_ROUTING_ENTITY:
        DeleteResourcesFromOMC(message, length);
        break;
    case SET_ALL_GROUPS:
    case UPDATE_GROUPS:
        FillGroupsFromMsg(message, length, "");
        break;
    case REMOVE_GROUPS:
        RemoveGroupsFromMsg(message, length);
        break;
    case SET_PSAP_TABLE_MSG:
        SetPsapTable(message, length);
        break;
    case UPDATE_PSAP_TABLE_MSG:
        UpdatePSAPsFromMsg(message, length);
        break;
    case DELETE_FROM_PSAP_TABLE_MSG:
        DeletePSAPsFromMsg(message, length);
        break;
    case SET_COUNTY_TABLE_MSG:
        SetCountyTable(message, length);
        break;
    case UPDATE_COUNTY_TABLE_MSG:
        UpdateCountiesFromMsg(message, length);
        break;
    case DELETE_FROM_COUNTY_TABLE_MSG:
        DeleteCountiesFromMsg(message, length);
        break;
    case SET_REGION_TABLE_MSG:
        SetRegionTable(message, length);
        break;
    case UPDATE_REGION_TABLE_MSG:
        UpdateRegionsFromMsg(message, length);
        break;
    case DELETE_FROM_REGION_TABLE_MSG:
        DeleteRegionsFromMsg(message, length);
        break;
    case SET_ORGANIZATION_TABLE_MSG:
        SetAgencyTable(message, length);
        break;
    case UPDATE_ORGANIZATION_TABLE_MSG:
        FillOrganizationsFromMsg(message, length);
        break;
    case DELETE_FROM_ORGANIZATION_TABLE_MSG:
        DeleteOrganizationsFromMsg(message, length);
        break;
    case SET_CONNECTION_TABLE_MSG:
        ForwardConnectionTableMsg(message, length);
        // Set after the table has been posted, and only for the full table; the additional data
        // below is forwarded without it.
        SetConnectionsChangedFlag();
        break;
    case END_UPDATE_DATA:
        EndUpdateData();
        break;
    case ADMIN_SET_ALL_GROUPS:
    case ADMIN_UPDATE_GROUPS:
        FillGroupsFromMsg(message, length, "Admin");
        break;
    case CONNECTION_TABLE_ADDITIONAL_DATA:
        ForwardConnectionTableAdditionalData(message, length);
        break;
    // Not reached at present, because each id that RoutingMsgName knows has its own case above.
    default:
        break;
    }
    return 0;
}
