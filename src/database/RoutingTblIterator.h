// CRoutingTblIterator: the one system-database object. It walks the stores (resources, groups,
// territories, units, talk paths) for the file writers, the senders to the units and the views,
// removes resources everywhere, works out privileges and finds units by resource address.
// Every operation holds the system-database lock for its whole duration, a walk across all its
// callbacks: a callback may call other database operations but must not wait for another thread.
#pragma once

#include "database/RoutingTbl.h"
#include "platform/Notifications.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

class CComboBox;
class CListBox;
class CListCtrl;
class CRoutingTblIterator;
class CWnd;
struct sProfileSnapshot;

// Callbacks of the walks: the object first, then the entry, then the caller's arguments unchanged.
using ResourceCallback = std::function<int(CRoutingTblIterator&, ResourceDBIter, void*)>;
using GroupCallback = std::function<int(CRoutingTblIterator&, sGroupRecord&, void*, void*)>;
using PsapCallback = std::function<int(CRoutingTblIterator&, sPsapRecord&, void*, void*)>;
using CountyCallback = std::function<int(CRoutingTblIterator&, sCountyRecord&, void*, void*)>;
using RegionCallback = std::function<int(CRoutingTblIterator&, sRegionRecord&, void*, void*)>;
using AgencyCallback = std::function<int(CRoutingTblIterator&, sAgencyRecord&, void*)>;
using TalkPathCallback = std::function<int(CRoutingTblIterator&, ResourceDBIter, TalkPathIter, void*)>;
using MemberSet = ResourceMemberMap;
using MemberCallback = std::function<int(CRoutingTblIterator&, MemberSet::value_type&, void*, void*)>;
using GUCallback = std::function<BYTE(CRoutingTblIterator&, GuDBIter, void*, void*)>;

// ---- Resource and talk-path messages of the OMC (group 3) ----
// Resource message (ids 0 and 1): header, date, a 16-byte text, the entry count at 28 (network order), then up
// to 15 entries of 177 bytes; at most 2687 bytes. The operations below read the message as received.
constexpr std::size_t RESOURCE_MSG_SIZE = 2687;
constexpr std::size_t RESOURCE_MSG_HEAD_SIZE = 32;
constexpr std::size_t RESOURCE_MSG_COUNT_OFFSET = 28;
constexpr DWORD RESOURCE_MSG_MAX_ENTRIES = 15;
// Resource delete message (id 2): the same head, then up to 2400 16-bit ids; the copy is 4832 bytes.
constexpr std::size_t RESOURCE_DELETE_MSG_SIZE = 4832;
constexpr DWORD RESOURCE_DELETE_MAX = 2400;
// Connection-table message (id 20): header, 16-bit count at 8, entries of 185 bytes from 10.
constexpr std::size_t CONNECTION_TABLE_HEAD_SIZE = 10;
constexpr std::size_t CONNECTION_ENTRY_SIZE = 185;
constexpr int CONNECTION_ENTRY_MAX_TALK_PATHS = 60;

// Whole-message checks of the received (wire) forms: the head fits, the count is within its limit, the entries
// fit the length and (resources) no entry lists more than 20 groups. False (and a log_error line) otherwise.
bool IsResourceMessageValid(const BYTE* message, int length, const char* who);
bool IsResourceDeleteMessageValid(const BYTE* message, int length, const char* who);
bool IsConnectionTableMessageValid(const BYTE* message, int length, const char* who);

#pragma pack(push, 1)
// One talk path of a connection-table entry.
struct sConnectionTableItem {
    WORD peerIdNet;
    BYTE connType;
};
// One resource of the connection-table message.
struct sConnectionTableEntry {
    WORD resIdNet;
    BYTE onLineStatus;
    BYTE mode;
    BYTE talkPathCount;
    sConnectionTableItem items[CONNECTION_ENTRY_MAX_TALK_PATHS];
};
#pragma pack(pop)
static_assert(sizeof(sConnectionTableEntry) == CONNECTION_ENTRY_SIZE);

// The talk-path record handed to the talk-path operations.
struct sTalkPathRecord {
    BYTE connType = REGULAR_TALKPATH;
    char name[20] = {};
    DWORD connTime = 0;
};

// ---- Routing data to the units ----
constexpr std::size_t TERRITORY_TO_GU_MSG_SIZE = 4934;
constexpr std::size_t GROUPS_TO_GU_MSG_SIZE = 4532;
constexpr std::size_t ROUTING_TO_GU_MSG_SIZE = 2387;
constexpr std::size_t ROUTING_TO_GU_ENTRY_SIZE = 157;
constexpr int TERRITORY_TO_GU_MAX_ENTRIES = 120;
constexpr int ROUTING_TO_GU_MAX_ENTRIES = 15;
constexpr std::size_t DEFAULT_GROUP_TO_GU_LENGTH = 77;

// The controls the view fillers fill.
class CTreeCtrl;
class CTreeMultiColumnCtrl;

class CRoutingTblIterator : public CRoutingTbl {
public:
    CRoutingTblIterator();
    ~CRoutingTblIterator() override;

    // The folder of the unit configuration files ("<folder>/<unit id>-<unit IP>.cfg").
    void SetConfigurationFolder(const std::string& folder);
    std::string GetConfigurationFolder();

    // ---- Walks ----
    int ForEachResource(const ResourceCallback& callback, void* arg);
    int ForEachGroup(const GroupCallback& callback, void* arg1, void* arg2);
    int ForEachGroupWithContext(const GroupCallback& callback, void* arg, void* argBlock);
    int ForEachPsap(const PsapCallback& callback, void* arg1, void* arg2);
    int ForEachCounty(const CountyCallback& callback, void* arg1, void* arg2);
    int ForEachRegion(const RegionCallback& callback, void* arg1, void* arg2);
    int ForEachAgency(const AgencyCallback& callback, void* arg);
    void ForEachCountyOfRegion(WORD regionIdNet, const CountyCallback& callback, void* arg1, void* arg2);
    void ForEachPsapOfCounty(WORD countyIdNet, const PsapCallback& callback, void* arg1, void* arg2);
    int ForEachResourceConnection(ResourceDBIter resource, const TalkPathCallback& callback, void* arg);
    int ForEachMemberOfSet(const MemberSet& members, const MemberCallback& callback, void* value1, void* value2);
    int ForEachGU(const GUCallback& callback, void* arg1, void* arg2);

    // ---- Removing resources ----
    void DeleteResource(ResourceDBIter resource, int unitIndexFlag);
    void RemoveResourceFromAllGroups(ResourceDBIter resource);
    void ClearResourceTalkPaths(WORD resIdNet);
    int RemoveUnitResourceEntry(GUResourcesIter position);

    // ---- Small look-ups ----
    WORD GetResourceGUIdByName(const char* name);
    int FindGUIdByResourceIp(DWORD ipNet, WORD& guIdNet);
    bool IsRegionUsedByGUs(WORD regionIdNet);
    void GetPsapLocation(WORD psapIdNet, double location[2]);

    // Every resource's privilege from its groups; resources in no group are deleted.
    void CalculatePrivileges();

    // ---- Updates from the OMC ----
    // The main window's copies of the resource messages (count at 28 in host order). Each is checked whole
    // first; a message that fails the check changes nothing.
    int UpdateResourcesFromOMC(const BYTE* message);
    int DeleteResrcRecord(const BYTE* message);
    int AddOrUpdateResourceFromEntry(const sResourceGroupsEntry& entry, int unused, signed char& error);
    // The received connection-table message and its length.
    int UpdateConnectionTableMsg(const BYTE* message, int length);
    int ApplyConnectionTableEntry(ResourceDBIter resource, const sConnectionTableEntry& entry);
    int SetConnBetweenTwoResources(ResourceDBIter resource, WORD peerIdNet, const sTalkPathRecord& record);
    int SetConnBetweenTwoResIds(WORD resIdNet, WORD peerIdNet, const sTalkPathRecord& record);
    int RemoveConnBetweenTwoResIds(WORD resIdNet, WORD peerIdNet);
    void SetResourceMode(ResourceDBIter resource, BYTE mode);
    int IsResourceConnectedTo(ResourceDBIter resource, ResourceDBIter other);
    int AddSipCall(WORD wsIdNet, const sSipCallRecord& line);
    int RemoveSipCall(WORD wsIdNet, int lineIndex);
    int ReleaseSipCallRadio(WORD wsIdNet, int lineIndex);
    void ClearAllGroupsMembers();
    void ClearAllPsapsResources();
    // Before a PSAP (county) table is set: every PSAP leaves its county (every county its region).
    void UnlinkAllPsapsFromCounties();
    void UnlinkAllCountiesFromRegions();

    // ---- Gateway units and their resources ----
    // The OMC's add or modify answer (record, its received length). TRUE when applied; FALSE when it is
    // refused whole (more than 9 resources, or shorter than its resources) or when a resource name is held
    // by another unit: then nothing changed and guIdNet names that unit.
    BOOL AddNewDevice(sAddDeviceRecord record, std::size_t length, WORD& guIdNet);
    // A message holding a DBConfigUpdate from byte 12 on, and the unit's address.
    std::pair<GuDBIter, bool> TreskInsertGuIntoRoutingTbl(const BYTE* message, std::size_t length, DWORD guIpNet);
    int RemoveGUWithResources(WORD guIdNet);
    int GetGUResourcesText(std::string& text, WORD guIdNet);
    BYTE GetResPriv(const sResourceGroupList& groups);
    int FillEntriesFromDeviceRecord(const sAddDeviceRecord& record, sResourceGroupsEntry* entries);
    int FillEntriesFromUnitConfig(const DBConfigUpdate& config, DWORD guIpNet, sResourceGroupsEntry* entries);
    int RemoveStaleUnitResources(const sResourceGroupsEntry* entries, int count, WORD guIdNet);
    std::pair<GuDBIter, bool> InsertUnitFromEntry(const sResourceGroupsEntry& entry, BYTE localAreaMode);

    // ---- Routing data to the units ----
    int SendProfileToGUs(int oneUnit, GuDBIter target);
    int SendRegionsToGUs(int oneUnit, GuDBIter target);
    int SendCountiesToGUs(int oneUnit, GuDBIter target);
    int SendPsapsToGUs(int oneUnit, GuDBIter target);
    int SendAgenciesToGUs(int oneUnit, GuDBIter target);
    int SendDefaultGroupToGUs(int oneUnit, GuDBIter target);
    int SendRoutingTableToGUs(int oneUnit, GuDBIter target);
    int SendTcpMsgToGU(GuDBIter unit, const BYTE* message, std::size_t length);
    // Starts the unit's persistent link through the unit links (the parent window and argument are not used).
    BOOL InitTcpConnToGU(CWnd* parent, GuDBIter unit, int argument);
    int SendTcpMsgToAllGUs(const BYTE* message, std::size_t length);
    // One unit's own territory (one entity of each kind) and the groups its resources are members of; the number
    // of failed sends.
    int SendGUTerritoryAndGroups(GuDBIter unit);
    int SendGUGroups(GuDBIter unit);
    int IsGroupUsedByGUs(const sGroupRecord& group);

    // ---- Data files (defined with the database's file readers and writers) ----
    void SetRoutingTblFileNames(const char* routingFolder, const char* dataFolder, int load);
    void BuildRoutingTblFileNames(const char* routingFolder, const char* dataFolder, sRoutingTblFiles& files);
    sFileSlot* GetIniFile();
    int CreateRoutingTblFile(sRoutingTblFiles& files, int flag);
    int CreateGroupTblFile(sRoutingTblFiles& files, int flag);
    int CreatePsapTblFile(sRoutingTblFiles& files, int flag);
    int CreateCountyTblFile(sRoutingTblFiles& files, int flag);
    int CreateRegionTblFile(sRoutingTblFiles& files, int flag);
    int CreateAgencyTblFile(sRoutingTblFiles& files, int flag);
    int CreateStateTblFile(sRoutingTblFiles& files, int flag);
    int CreateAllTblFiles();
    int CreateMiniRoutingTblFile(sRoutingTblFiles& files);
    int CreateMiniSystemParamsFile(sRoutingTblFiles& files, int flag);
    int CreateMiniAudioKeyFile(sRoutingTblFiles& files, int flag);
    int CreateTempMiniRoutingTblFile();
    // The tables of the profile files and the paths of `files`, under one hold of the lock (ProfileSnapshot.h).
    sProfileSnapshot TakeProfileSnapshot(const sRoutingTblFiles& files,
                                         std::vector<sRoutingTblBinRecord> resourceRoom = {});
    int ReadTempMiniRoutingTblBinFile();
    int SaveUserTypePermsDataToFile(const BYTE* permissions);
    int ReadUserTypePermsDataToStruct(BYTE* permissions);
    void SaveUserMapFiltersPreference(int filterFlag, const sResourceTerritory& filter, int areaFlag,
                                      const double mapArea[4]);

    // ---- View fillers, view counters and log dumps (GUI thread; each holds the lock across its walk) ----
    // A resource's unit configuration file "<configuration folder>/<unit id>-<unit IP>.cfg" exists.
    bool HasConfigurationFile(ResourceDBIter resource);
    // A resource counts as online in the views: its unit is in the GU DB, online by its address and not held by
    // another configuration tool.
    bool IsResourceOnLineInViews(ResourceDBIter resource);
    // Territory tree: region, county and PSAP items read "name{n/m}" (n resources below, m of them with a
    // configuration file), resource items their name; every item is inserted sorted and carries its id as stored.
    void FillRegionTree(CTreeCtrl& tree, HTREEITEM parent);
    HTREEITEM InsertPsapTreeItem(const sPsapRecord& psap, CTreeCtrl& tree, HTREEITEM countyItem);
    // The same with the PSAP's counts already made.
    HTREEITEM InsertPsapTreeItem(const sPsapRecord& psap, CTreeCtrl& tree, HTREEITEM countyItem, int total,
                                 int unconfigured);
    HTREEITEM InsertResourceTreeItem(WORD resIdNet, CTreeCtrl& tree, HTREEITEM parent);
    // 1 when the resource has an item below parent (its image is set again), else 0.
    int UpdateResourceTreeItemImage(WORD resIdNet, CTreeCtrl& tree, HTREEITEM parent);
    // The resources of all PSAPs (of one PSAP); those without a configuration file are added to unconfigured.
    int CountResourcesAndUnconfigured(int& unconfigured);
    int CountPsapResourcesAndUnconfigured(const sPsapRecord& psap, int& total, int& unconfigured);
    // Adds dn and dm to the counters of the item's text (the last "{n/m}" in it); a PSAP item (three ancestors)
    // is counted again from the database instead. Returns the change of m.
    int UpdateTreeItemCounters(CTreeCtrl& tree, HTREEITEM item, int dn, int dm);
    // The same for the item and each of its ancestors; the ancestors get the change the item's m really made.
    void UpdateTreeCountersUpToRoot(CTreeCtrl& tree, HTREEITEM item, int dn, int dm);
    static HTREEITEM FindTreeChildItemById(const CTreeCtrl& tree, HTREEITEM parent, WORD idNet);
    static HTREEITEM FindTreeChildItemByGroupId(const CTreeCtrl& tree, HTREEITEM parent, DWORD groupIdNet);
    BOOL RegionHasCounties(WORD regionIdNet);
    BOOL CountyHasPsaps(WORD countyIdNet);
    BOOL PsapHasResources(WORD psapIdNet);
    // Groups tree: group items "name{members/online}" with their member resources below.
    void FillGroupsTree(CTreeCtrl& tree, HTREEITEM parent);
    void AddResourceToGroupsTree(WORD resIdNet, CTreeCtrl& tree);
    void RemoveResourceFromGroupsTree(WORD resIdNet, CTreeCtrl& tree);
    void AddResIdToAGroup(WORD resIdNet, const sGroupRecord& group, CTreeCtrl& tree);
    void RemoveResIdFromAGroup(WORD resIdNet, const sGroupRecord& group, CTreeCtrl& tree);
    // Copies the 40-byte name of each group that has the resource as member, as many as fit in size bytes;
    // returns their number.
    int GetResourceGroupNames(WORD resIdNet, char* names, std::size_t size);
    // Tree list of the unit tree (defined with the tree-list control): region, county, PSAP and resource rows of
    // the resources whose unit is in the GU DB, below parentRow.
    void FillRegionTreeList(CTreeMultiColumnCtrl& treeList, int parentRow);
    // The resources (of one PSAP) whose unit is in the GU DB; those of them offline are added to offline.
    int CountResourcesAndOffline(int& offline);
    int CountPsapResourcesAndOffline(const sPsapRecord& psap, int& total, int& offline);
    // Dumps of the database into the log.
    void PrintGroupsDB();
    void PrintPsapsDB();
    void PrintCountiesDB();
    void PrintRegionsDB();
    void PrintAgenciesDB();
    void PrintResourcesDB();
    void PrintGUResourcesDB();
    void PrintSipDB();
    void PrintLocalGUs();
    // The id (as stored) of the first PSAP in key order with that name; -1 when none has it.
    int FindPsapIdByName(const char* name);
    // The name and creation time ("ctime" form without its line end) of the resource's talk path to the peer;
    // FALSE, both texts empty, when it has none.
    BOOL GetTalkPathNameAndTime(ResourceDBIter resource, WORD peerIdNet, std::string& timeText, std::string& nameText);

private:
    // HasConfigurationFile for a resource record known to be in the database.
    bool UnitHasConfigurationFile(const sRoutingTblBinRecord& routing);
    int SendTerritoriesToGUs(int oneUnit, GuDBIter target, int kind);
    int SendToTarget(int oneUnit, GuDBIter target, const BYTE* message, std::size_t oneUnitLength,
                     std::size_t allUnitsLength);
    // AddNewDevice after its checks: the error report collected for the operator, FALSE when refused.
    BOOL ApplyDeviceRecord(sAddDeviceRecord& record, WORD& guIdNet, std::string& report);
    // The unit holding a name that one of the entries would take from it, 0 when none.
    WORD FindUnitNameConflict(const sResourceGroupsEntry* entries, int count, WORD guIdNet);

    // Within a view fill a unit's configuration file is looked for once: the answers by unit (id and address) while
    // m_configFileCacheDepth is above 0.
    friend class ConfigurationFileCacheScope;
    std::unordered_map<unsigned long long, bool> m_configFileCache;
    int m_configFileCacheDepth = 0;

    long m_totalConnections = 0;
    std::string m_configurationFolder;

public:
    // ---- Combo, list-box and list-control fillers (RoutingTblListFillers.cpp) ----
    // Each empties its control first and fills it in key order under the database lock; the item text is the
    // entity's name and the item data its id as stored (16-bit territory and resource ids, 32-bit group ids).
    // "Select": an empty control is disabled; otherwise it is enabled with its first item selected.
    void FillPsapCombo(CComboBox& combo);
    void FillPsapComboOfCounty(CComboBox& combo, WORD countyIdNet);  // select
    void FillCountyCombo(CComboBox& combo);
    void FillCountyComboOfRegion(CComboBox& combo, WORD regionIdNet);  // select
    void FillRegionCombo(CComboBox& combo);
    void FillAgencyCombo(CComboBox& combo);
    void FillAgencyComboAndSelect(CComboBox& combo);  // select
    // Groups; the first item selected.
    void FillGroupsListBox(CListBox& listBox);
    // Groups appended to the list; the first item's check box set.
    void FillGroupsCheckList(CListCtrl& list);
    // Resources as "<resource name>.<PSAP name>"; the first item selected.
    void FillResourcesListBox(CListBox& listBox);
    // Resources as "<resource name>.<PSAP name>", image = resource type, appended; the list scrolled to the left.
    void FillResourcesListCtrl(CListCtrl& list);
};

// For the time of a view fill: a unit's configuration file is looked for once, and the database lock is held.
class ConfigurationFileCacheScope {
public:
    explicit ConfigurationFileCacheScope(CRoutingTblIterator& db);
    ~ConfigurationFileCacheScope();
    ConfigurationFileCacheScope(const ConfigurationFileCacheScope&) = delete;
    ConfigurationFileCacheScope& operator=(const ConfigurationFileCacheScope&) = delete;

private:
    CRoutingTblIterator& m_db;
    CriticalSectionLock m_lock;
};

// The one system-database object, created by the main dialog; the two accessors are the same.
CRoutingTblIterator* GetRoutingTblIterator();
CRoutingTblIterator* GetRoutingTbl();
