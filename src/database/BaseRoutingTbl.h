// The system database ("routing table"): gateway units, resources with their indexes, territories,
// groups, SIP lines, the system-parameters record and the audio key, with the file sets that name
// the database's files.
//
// Locking: one recursive system-database lock guards every store; each operation holds it for its
// whole duration. A caller that keeps a position (ResourceDBIter, GuDBIter, ...) or walks a store
// across several operations holds the lock across them (RoutingTblLock) or looks the entry up
// again. The connection-table lock guards the talk-path maps and the SIP DB; it is taken inside
// the system-database lock, never around it.
//
// Ids of units, resources and territory entities are 16-bit values in network order (names ending
// in Net); group ids are 32-bit in network order. Accessors given a position or address that is not
// in the database return a neutral value (0, 0xFF, null, "N/A", "unknown").
#pragma once

#include "baselib/config_helpers.h"
#include "baselib/file_slot.h"
#include "database/AddDeviceRecord.h"
#include "database/AudioKeyBlock.h"
#include "database/GuDbRecord.h"
#include "database/LivePositions.h"
#include "database/ResourceNameIndex.h"
#include "database/RoutingTblRecords.h"
#include "database/SipCallRecord.h"
#include "database/SystemParamsRecord.h"
#include "database/TerritoryRecords.h"
#include "platform/Sync.h"
#include "platform/WinTypes.h"

#include <atomic>
#include <iterator>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct DBConfigUpdate;

// Insertion into the database's ordered maps when keys mostly come in ascending order, as they do from the files
// (written in key order): an entry above every key already there goes to the end without a walk of the tree.
// As map.emplace(key, args...) for a map with unique keys: the position of the entry with that key, and whether it
// was inserted (an existing entry is left as it is).
template <typename Map, typename Key, typename... Args>
std::pair<typename Map::iterator, bool> EmplaceInKeyOrder(Map& map, const Key& key, Args&&... args)
{
    if (map.empty() || std::prev(map.end())->first < key)
        return {map.emplace_hint(map.end(), key, std::forward<Args>(args)...), true};
    auto position = map.lower_bound(key);
    if (position != map.end() && !(key < position->first))
        return {position, false};
    return {map.emplace_hint(position, key, std::forward<Args>(args)...), true};
}

// The id of the state, the root of the territory hierarchy (host order); set from the OMC's state data.
extern std::atomic<WORD> g_stateId;
constexpr WORD INITIAL_STATE_ID = 9;

// Fixed ids of the default and reserved entities: raw 16-bit patterns, stored as they are.
constexpr WORD DEFAULT_AGENCY_ID_RAW = 0xFFF9;
constexpr WORD DEFAULT_REGION_ID_RAW = 0xFFFE;
constexpr WORD DEFAULT_COUNTY_ID_RAW = 0xFFFE;
constexpr WORD DEFAULT_PSAP_1_ID_RAW = 0xFFFA;
constexpr WORD DEFAULT_PSAP_2_ID_RAW = 0xFFFB;
constexpr WORD DEFAULT_PSAP_3_ID_RAW = 0xFFFC;
constexpr WORD DEFAULT_PSAP_4_ID_RAW = 0xFFFD;
constexpr WORD NO_TERRITORY_ID_RAW = 0xFFFF;  // none / failure of the territory look-ups
constexpr WORD NO_RESOURCE_ID_RAW = 0xFFFF;   // refused resource id; "no unit" of the name look-ups
constexpr int RESERVED_PSAP_POOL_SIZE = 5;
constexpr WORD RESERVED_PSAP_IDS_RAW[RESERVED_PSAP_POOL_SIZE] = {0xFFF8, 0xFFF7, 0xFFF6, 0xFFF5, 0xFFF4};

// The address 10.0.0.1 of a unit reached over the direct local connection, in network order.
inline DWORD GuDirectLocalIpNet()
{
    return HostToNet32(0x0A000001);
}

// Replacement coordinates of a resource placed outside the map bounds.
constexpr double OUT_OF_MAP_LATITUDE = 25.0;
constexpr double OUT_OF_MAP_LONGITUDE = -80.0;

// Result codes of the resource update (OMC error codes).
constexpr signed char RESOURCE_DATA_ILLEGAL = -22;  // "Resource Data illegal."
constexpr signed char RESOURCE_NAME_EXISTS = -14;   // "A resource with the given name already exists in the system."

// The unit database: unit id (network order) to the unit's entry; positions stay valid until the
// entry is erased.
using GuDB = std::map<WORD, sGuDbRecord>;
using GuDBIter = GuDB::iterator;

// Indexes of the resource store.
using GUResourcesIndex = std::multimap<WORD, ResourceDBIter>;  // unit id (network order) to its resources
using GUResourcesIter = GUResourcesIndex::iterator;
using GUResourcesRange = std::pair<GUResourcesIter, GUResourcesIter>;
using SipDB = std::map<WORD, sSipCallsEntry>;  // workstation id (network order)
using AgencyDBIter = AgencyDB::iterator;
using RegionDBIter = RegionDB::iterator;
using GroupDBIter = GroupDB::iterator;
using TalkPathIter = std::map<WORD, sConnectionRecord>::iterator;

// One slot of the reserved PSAP pool.
struct sReservedPsapSlot {
    WORD psapIdRaw;
    BYTE inUse;
};

class CBaseRoutingTbl {
public:
    CBaseRoutingTbl();
    virtual ~CBaseRoutingTbl();
    CBaseRoutingTbl(const CBaseRoutingTbl&) = delete;
    CBaseRoutingTbl& operator=(const CBaseRoutingTbl&) = delete;

    // The system-database lock, for callers that hold it across several operations.
    CRITICAL_SECTION& GetDBLock() { return m_dbLock; }

    // ---- Gateway-unit database ----
    std::pair<GuDBIter, bool> InsertGuIntoGUDB(const sGuDbRecord& record);
    std::pair<GuDBIter, bool> FindGUById(WORD guIdNet);
    std::pair<GuDBIter, bool> FindGUByIdOrLog(WORD guIdNet);
    std::pair<GuDBIter, bool> FindGUByIp(DWORD ipNet);
    // The first unit, in id order, at the address whose id is neither 0 nor exceptIdNet.
    std::pair<GuDBIter, bool> FindOtherGUByIp(DWORD ipNet, WORD exceptIdNet);
    GuDBIter GetGUDBBegin();
    GuDBIter GetGUDBEnd();
    bool IsGUIteratorValid(GuDBIter position);
    std::size_t GetGUDBSize();

    // Per-position accessors (neutral value for an invalid position; setters then do nothing).
    WORD GetGUId(GuDBIter position);
    DWORD GetGUIp(GuDBIter position);
    void GetGUIpText(GuDBIter position, std::string& text);
    BYTE GetGULocalAreaFlag(GuDBIter position);
    void SetGULocalAreaFlag(GuDBIter position, BYTE flag);
    HANDLE GetGUThreadHandle(GuDBIter position);
    HANDLE SetGUThreadHandle(GuDBIter position, HANDLE thread);
    GUConnectionData* GetGUConnectionData(GuDBIter position);
    int GetGUSocket(GuDBIter position);
    void SetGUSocket(GuDBIter position, int socket);
    DWORD GetGUReconnectTimerId(GuDBIter position);
    void SetGUReconnectTimerId(GuDBIter position, DWORD timerId);
    DWORD GetGULinkState(GuDBIter position);
    void SetGULinkState(GuDBIter position, DWORD state);
    DWORD GetGUConnectAllPending(GuDBIter position);
    void SetGUConnectAllPending(GuDBIter position, DWORD pending);
    BYTE GetGUConnectedToOtherCT(GuDBIter position);
    void SetGUConnectedToOtherCT(GuDBIter position, BYTE flag);

    // Per-IP accessors (0 and no change when no unit has the address).
    BYTE GetGULocalAreaFlagByIp(DWORD ipNet);
    DWORD GetGULinkStateByIp(DWORD ipNet);
    void SetGULinkStateByIp(DWORD ipNet, DWORD state);
    DWORD GetGUConnectAllPendingByIp(DWORD ipNet);
    void SetGUConnectAllPendingByIp(DWORD ipNet, DWORD pending);
    DWORD GetAddUpdateResourceFlag(DWORD ipNet);
    int SetAddUpdateResourceFlag(DWORD ipNet, DWORD flag);
    // Clears the request stamp only while it is still stamp (a newer request's stamp stays); TRUE when cleared.
    BOOL ClearAddUpdateResourceFlag(DWORD ipNet, DWORD stamp);
    DWORD GetGURemoveCardConfigMsgFlag(DWORD ipNet);
    int SetRemoveCardConfigMsgFlag(DWORD ipNet, DWORD flag);
    DWORD GetAudioMonitoringFlag(DWORD ipNet);
    int SetAudioMonitoringFlag(DWORD ipNet, DWORD flag);
    DWORD GetGUMode(DWORD ipNet);
    int SetGUMode(DWORD ipNet, DWORD mode);
    BYTE GetGUConnectedToOtherCTByIp(DWORD ipNet);
    void SetGUConnectedToOtherCTByIp(DWORD ipNet, BYTE flag);
    DWORD GetGUOtherCTIpByIp(DWORD ipNet);
    void SetGUOtherCTIpByIp(DWORD ipNet, DWORD otherIpNet);

    // Connection and removal.
    void ResetGURequestFlags(GuDBIter position);
    void CloseGUConnection(GuDBIter position);
    void CloseGUConnectionByIp(DWORD ipNet);
    void CloseAllGUConnectionsAndClearGUDB();
    void RemoveGUFromGUDB(std::pair<GuDBIter, bool> position);
    void RemoveGUFromGUDBById(WORD guIdNet);
    void RemoveGUFromGUDBByIp(DWORD ipNet);

    // Unit state seen through resources.
    int IsResourceOnLine(ResourceDBIter resource);
    // 1 when the unit's link is up (a receive task, an open socket, no reported loss), else 0: what
    // IsResourceOnLine answers for a resource of that unit.
    int IsGULinkUp(GuDBIter unit);
    int IsResourceOnLineById(WORD resIdNet);
    int IsGUOnLineByIp(DWORD ipNet);

    // ---- Resource store: accessors by ResourceDBIter ----
    bool IsResourceIterValid(ResourceDBIter resource);
    int GetResourceName(ResourceDBIter resource, std::string& name);
    int SetResourceName(ResourceDBIter resource, const char* name);
    const char* GetResourceNameOrNull(ResourceDBIter resource);
    BYTE GetResourceType(ResourceDBIter resource);
    void SetResourceType(ResourceDBIter resource, BYTE type);
    int GetResourceTypeText(ResourceDBIter resource, std::string& text);
    static BYTE ResourceTypeFromText(const char* text);
    DWORD GetResourceIp(ResourceDBIter resource);
    int GetResourceIpText(ResourceDBIter resource, std::string& text);
    WORD GetResourceGUId(ResourceDBIter resource);
    int SetResourceOnLineStatus(ResourceDBIter resource, BYTE status);
    int SetResourcesOnLineStatus(GUResourcesRange range, BYTE status);
    BYTE GetResourcePriority(ResourceDBIter resource);
    int SetResourcePriority(ResourceDBIter resource, BYTE priority);
    BYTE GetResourcePriv(ResourceDBIter resource);
    void SetResourcePriv(ResourceDBIter resource, BYTE privilege);
    void RaiseResourcePriv(ResourceDBIter resource, BYTE privilege);
    const char* GetResourceProxyName(ResourceDBIter resource);
    BYTE GetResourceMode(ResourceDBIter resource);
    int StoreResourceMode(ResourceDBIter resource, BYTE mode);
    BYTE GetResourceRadioType(ResourceDBIter resource);
    BYTE GetResourceRadioSettingsByte1(ResourceDBIter resource);
    BYTE IsResourceSecured(ResourceDBIter resource);
    sResourceRadioSettings& GetResourceRadioSettings(ResourceDBIter resource);
    void SetResourceRadioSettings(ResourceDBIter resource, const sResourceRadioSettings& settings);
    sResourceTerritory& GetResourceTerritory(ResourceDBIter resource);
    int SetResourceTerritory(ResourceDBIter resource, const sResourceTerritory& territory);
    void GetResourceLatLong(ResourceDBIter resource, double& latitude, double& longitude);
    void SetResourceLatLong(ResourceDBIter resource, double latitude, double longitude);
    sRoutingTblBinRecord* GetResourceBinRecord(ResourceDBIter resource);
    int SetResourceBinRecord(ResourceDBIter resource, const sRoutingTblBinRecord& record);
    sResourceRecord& GetResourceRecord(ResourceDBIter resource);
    static WORD GetResIdFromIter(ResourceDBIter resource);
    BYTE* GetTargetVersions(ResourceDBIter resource);
    int SetTargetVersions(ResourceDBIter resource, const BYTE* versions);
    WORD GetResourcePsapId(ResourceDBIter resource);
    const char* GetResourcePsapName(ResourceDBIter resource);
    int GetResourceCountyName(ResourceDBIter resource, std::string& name);
    int GetResourceRegionName(ResourceDBIter resource, std::string& name);
    int GetResourceAgencyName(ResourceDBIter resource, std::string& name);
    BYTE GetResourcePsapBandwidth(ResourceDBIter resource);
    DWORD GetResourceNumber(ResourceDBIter resource);
    void SetResourceNumberFromText(ResourceDBIter resource, const char* text);
    DWORD GetResourceTimeStamp(ResourceDBIter resource);
    void SetResourceTimeStampNow(ResourceDBIter resource);
    bool IsResourceHistoryPending(ResourceDBIter resource);
    void SetResourceHistoryPending(ResourceDBIter resource);
    void ClearResourceHistoryPending(ResourceDBIter resource);
    DWORD GetResourceCallCount(ResourceDBIter resource);
    static void BuildRoutingBinRecord(sRoutingTblBinRecord& record, WORD resIdNet, const char* name, DWORD ipNet,
                                      BYTE type, BYTE priority, const sResourceRadioSettings& radioSettings,
                                      const sResourceTerritory& territory);

    // ---- Resource store: look-ups and iteration ----
    std::pair<ResourceDBIter, bool> FindResourceById(WORD resIdNet);
    std::pair<ResourceDBIter, bool> GetResourceById(WORD resIdNet);
    std::pair<ResourceDBIter, bool> FindResourceByIp(DWORD ipNet);
    // TRUE when a resource at the address belongs to a unit other than guIdNet.
    bool HasResourceAtIpOfOtherGU(DWORD ipNet, WORD guIdNet);
    // The name; for an id not in the store "Unknown(<id in host order>)" and -1.
    int GetResourceNameById(WORD resIdNet, std::string& name);
    ResourceDBIter GetResourceDBBegin();
    ResourceDBIter GetResourceDBEnd();
    std::size_t GetResourceDBSize();
    // Appends the routing records of the resources with a unit address, in the store's key order (the resource id).
    // They are read through the id table: every entry's position is known before it is read, so the reads overlap
    // instead of following the store's tree from entry to entry.
    void AppendRoutingRecordsInKeyOrder(std::vector<sRoutingTblBinRecord>& records);
    GUResourcesRange GetGUResources(WORD guIdNet);
    static int IsGUResourcesRangeEmpty(GUResourcesRange range);
    GUResourcesIter GetGUResourcesBegin();
    GUResourcesIter GetGUResourcesEnd();
    static ResourceDBIter GetGUIndexResource(GUResourcesIter position);
    static WORD GetResIdFromGUIndexIter(GUResourcesIter position);
    int EraseGUResources(WORD guIdNet);
    void ClearResourceDB();

    // ---- Resource store: insertion and update ----
    std::pair<ResourceDBIter, bool> InsertResourceRecord(const sRoutingTblBinRecord& record);
    std::pair<ResourceDBIter, bool> AddResourceRecord(const sRoutingTblBinRecord& record);
    int AddResourceFromBinRecord(sRoutingTblBinRecord record);
    int PlaceResourceInTerritory(ResourceDBIter resource, const sResourceTerritory& territory);

    // ---- Comparison with what a unit reports (true when something differs or is missing) ----
    bool IsGUResourcesDataChanged(const sAddDeviceRecord& record);
    bool IsGUDBConfigChanged(const DBConfigUpdate& config);

    // ---- Talk paths and SIP lines (read side; changes are CRoutingTbl's) ----
    TalkPathIter GetResourceConnectionsBegin(ResourceDBIter resource);
    TalkPathIter GetResourceConnectionsEnd(ResourceDBIter resource);
    std::pair<TalkPathIter, bool> FindResourceConnection(ResourceDBIter resource, WORD peerIdNet);
    static WORD GetConnPeerIdFromIter(TalkPathIter position);
    static BYTE GetConnTypeFromIter(TalkPathIter position);
    sSipCallRecord* GetResourceSipCallLine(ResourceDBIter workstation, int lineIndex);
    BYTE GetWsActiveSipLines(ResourceDBIter resource);
    BYTE GetSipLinesCount(WORD wsIdNet);
    void ClearSipDB();
    SipDB::iterator GetSipDBBegin();
    SipDB::iterator GetSipDBEnd();

    // ---- Territories ----
    int AddPsap(sTerritoryHead head);
    int InsertNewPsapToPsapsDBForBackwardInsertion(WORD psapIdNet, WORD countyIdNet,
                                                   const sResourceTerritory* territory);
    int AddCounty(sTerritoryHead head);
    int AddRegion(sTerritoryHead head);
    int AddAgency(sTerritoryHead head);
    // Links a PSAP into a county (a county into a region), made when missing; the entry first leaves the county
    // (region) it was a member of, so it is never a member of two.
    void LinkPsapToCounty(PsapDBIter psap, WORD countyIdNet, WORD psapIdNet, const sResourceTerritory* territory);
    void LinkCountyToRegion(CountyDBIter county, WORD regionIdNet, WORD countyIdNet);
    std::pair<PsapDBIter, bool> AddResourceToPsap(ResourceDBIter resource, const sResourceTerritory& territory);
    int RemoveResourceFromPsap(ResourceDBIter resource);
    int EditPsap(const sTerritoryHead& head);
    int EditCounty(const sTerritoryHead& head);
    int EditRegion(const sTerritoryHead& head);
    int EditAgency(const sTerritoryHead& head);
    int DeletePsap(sTerritoryHead& head);
    int DeleteCounty(const sTerritoryHead& head);
    int DeleteRegion(const sTerritoryHead& head);
    int DeleteAgency(const sTerritoryHead& head);
    // 0 when the entry is in the new parent afterwards (the same parent: nothing changes); -1 when the entry is not
    // in the old parent or the new parent is missing, and then nothing changes.
    int MovePsapToCounty(WORD psapIdNet, WORD oldCountyIdNet, WORD newCountyIdNet);
    int MoveCountyToRegion(WORD countyIdNet, WORD oldRegionIdNet, WORD newRegionIdNet);
    WORD InsertPsapWithReservedId(const char* name);
    static bool IsReservedPsapId(WORD psapIdNet);
    static bool IsDefaultPsapId(WORD psapIdNet);
    WORD ReleaseReservedPsapId(WORD psapIdNet);
    const sResourceTerritory* GetGUFirstResourceLocation(WORD guIdNet);
    bool PsapHasResourcesOfOtherGU(WORD psapIdNet, WORD guIdNet);
    void RemoveUnusedReservedPsapOfGU(WORD guIdNet, WORD newPsapIdNet);
    bool DefaultEntitiesExist();
    void DeleteDefaultEntities();
    WORD GetTerritoryParentId(WORD idNet, int level);

    sPsapRecord* GetPsapById(WORD psapIdNet);
    const char* GetPsapName(WORD psapIdNet);
    WORD GetPsapIdByName(const char* name);
    BYTE GetPsapBandwidth(WORD psapIdNet);
    PsapDBIter GetPsapDBBegin();
    PsapDBIter GetPsapDBEnd();
    void ClearPsapDB();
    sCountyRecord* GetCountyById(WORD countyIdNet);
    int GetCountyName(WORD countyIdNet, std::string& name);
    WORD GetCountyIdByName(const char* name);
    CountyDBIter GetCountyDBBegin();
    CountyDBIter GetCountyDBEnd();
    void ClearCountyDB();
    sRegionRecord* GetRegionById(WORD regionIdNet);
    int GetRegionName(WORD regionIdNet, std::string& name);
    WORD GetRegionIdByName(const char* name);
    RegionDBIter GetRegionDBBegin();
    RegionDBIter GetRegionDBEnd();
    void ClearRegionDB();
    sAgencyRecord* GetAgencyById(WORD agencyIdNet);
    int GetAgencyName(WORD agencyIdNet, std::string& name);
    AgencyDBIter GetAgencyDBBegin();
    AgencyDBIter GetAgencyDBEnd();
    void ClearAgencyDB();

    // ---- Groups ----
    void AddGroup(DWORD groupIdNet, const char* name, BYTE privilege);
    int AddResourceToGroups(ResourceDBIter resource, int groupCount, const DWORD* groupIdsNet);
    int DeleteGroup(DWORD groupIdNet, const char* name);
    sGroupRecord* GetGroupById(DWORD groupIdNet);
    std::pair<GroupDBIter, bool> FindGroupById(DWORD groupIdNet);
    int GetGroupName(DWORD groupIdNet, std::string& name);
    static int GetGroupNameFromIter(GroupDBIter group, std::string& name);
    std::pair<GroupDBIter, bool> FindOtherGroupWithName(DWORD groupIdNet, const char* name);
    GroupDBIter GetGroupDBBegin();
    GroupDBIter GetGroupDBEnd();
    std::size_t GetGroupDBSize();
    void ClearGroupDB();

    // Empties territories, groups, resources and the SIP DB; the GU DB stays.
    void ClearAllDBs();

    // ---- System parameters, audio key and file sets (in memory) ----
    void SetSystemParams(const sSystemParamsRecord& record);
    bool GetSystemParams(sSystemParamsRecord& record);
    void SetAudioKey(const sAudioKeyBlock& key);
    bool GetAudioKey(sAudioKeyBlock& key);
    sRoutingTblFiles& GetProfileFilesTable() { return m_profileFiles; }
    sRoutingTblFiles& GetActiveFilesTable() { return m_activeFiles; }
    void SetRoutingTblFiles(const sRoutingTblFiles& files);
    void SetChangeableIniPath(const char* folder, const char* fileName);
    void GetChangeableIniPath(std::string& path);

    // ---- Data files (defined with the database's file readers) ----
    int ReadRoutingTblBinFile();
    int LoadRoutingTblBinFile();
    int LoadTerritoryFiles();
    int LoadDataFiles(const sRoutingTblFiles& files);
    int ReadMiniRoutingTblBinFile();
    int CreateEmptyMiniRoutingTblFile();
    int ReadMiniSystemParamsFile();
    int ReadMiniAudioKeyFile();
    int UpdateGuConfigFromFile(WORD guIdNet);

protected:
    // Removal of a resource from the maps that point at it; the talk-path and SIP clean-up that
    // must come first is the caller's (CRoutingTblIterator::DeleteResource).
    void RemoveResourceFromAllGroupsLocked(WORD resIdNet);
    void CloseGUConnectionLocked(sGuDbRecord& record);
    static void TakeConnection(sGuDbRecord& record, int& socket, HANDLE& thread);
    static void CloseTakenConnection(int socket, HANDLE thread);
    static void PassTakenConnection(sGuDbRecord& newRecord, int takenSocket, HANDLE takenThread, bool sameUnit);
    // A field of a unit's connection part: the neutral value 0 for a position not in the database.
    template <typename T> T ReadConnectionField(GuDBIter position, T GUConnectionData::*field)
    {
        CriticalSectionLock lock(m_dbLock);
        return IsGUIteratorValid(position) ? position->second.connection.*field : T{};
    }
    template <typename T> void WriteConnectionField(GuDBIter position, T GUConnectionData::*field, T value)
    {
        CriticalSectionLock lock(m_dbLock);
        if (IsGUIteratorValid(position))
            position->second.connection.*field = value;
    }
    DWORD ReadUnitFlag(DWORD ipNet, const char* notFoundFormat, DWORD GUConnectionData::*flag);
    int WriteUnitFlag(DWORD ipNet, const char* notFoundFormat, DWORD GUConnectionData::*flag, DWORD value);
    static bool IsOutsideMapLatitude(double latitude);
    static bool IsOutsideMapLongitude(double longitude);
    bool IsResourceSameAsReport(const sAddDeviceEntry& entry, const sAddDeviceRecord& record, ResourceDBIter resource);
    void AddToUnitIndex(WORD guIdNet, ResourceDBIter resource);
    // Puts the entries a file load collected into m_guResourcesIndex, each behind the entries of its unit.
    void AddPendingToUnitIndex(std::vector<std::pair<WORD, ResourceDBIter>>& pending);
    // A resource that joins a PSAP during a file load, kept until the file is in.
    struct PendingPsapMember {
        WORD psapIdNet;
        WORD resIdNet;
        ResourceDBIter resource;
    };
    // Puts the members a file load collected into their PSAPs' member sets, in one pass per PSAP.
    void AddPendingToPsaps(std::vector<PendingPsapMember>& pending);
    // m_psapDB.find, through m_loadPsaps during a file load.
    PsapDBIter FindPsapPosition(WORD psapIdNet);
    void AddMissingParentCounty(WORD countyIdNet, const sResourceTerritory* territory);
    void AddMissingParentRegion(WORD regionIdNet);
    // Removes the member position of a PSAP (county) from a county (region) when it is that entry's.
    void UnlinkPsapFromCounty(PsapDBIter psap, WORD countyIdNet, WORD psapIdNet);
    void UnlinkCountyFromRegion(CountyDBIter county, WORD regionIdNet, WORD countyIdNet);
    void MarkReservedPsapInUse(WORD psapIdNet);
    sReservedPsapSlot* FindReservedSlot(WORD psapIdNet);

    mutable CRITICAL_SECTION m_dbLock;
    CRITICAL_SECTION m_connTableLock;

    sRoutingTblFiles m_activeFiles;
    sRoutingTblFiles m_profileFiles;
    GuDB m_guDB;
    LivePositions<GuDBIter> m_liveGuEntries;  // kept in step with every insert and erase of m_guDB
    // By address (network order), the units there in key order: kept in step with every insert and erase of m_guDB
    // and every change of a unit's address, so that a look-up by address needs no walk of the units.
    std::unordered_map<DWORD, std::vector<GuDBIter>> m_guByIp;
    void IndexUnitAddress(GuDBIter unit);
    void UnindexUnitAddress(GuDBIter unit);
    sSystemParamsRecord m_systemParams;
    sAudioKeyBlock m_audioKey;
    ResourceDB m_resourceDB;
    // Every possible resource id (network order) to its position in m_resourceDB, end() for none: the id look-up
    // in one step. Made with the first resource; kept in step by insertion, DeleteResource and ClearResourceDB.
    std::vector<ResourceDBIter> m_resourceById;
    LiveResourcePositions m_liveResources{m_resourceById};  // kept in step with m_resourceById
    // By unit address (network order): the units (network-order id) whose resources name that address, with how many
    // resources each, so that a unit's report is checked against the others without a walk of every resource. Kept in
    // step with m_resourceById (a resource's unit address and id are set when it is inserted).
    std::unordered_map<DWORD, std::unordered_map<WORD, int>> m_resourceUnitsByIp;
    void CountResourceAtUnitIp(const sRoutingTblBinRecord& routing, int change);
    GUResourcesIndex m_guResourcesIndex;
    // While a file load holds the database lock: the entries for m_guResourcesIndex in the order the resources came,
    // put into the index in one sorted pass when the file is in (nothing reads the index during the load). Null
    // outside such a load.
    std::vector<std::pair<WORD, ResourceDBIter>>* m_pendingUnitIndex = nullptr;
    // While a file load holds the database lock: by PSAP id, the PSAP's position in m_psapDB (the PSAPs there when the
    // load began, then any other id once looked up, end() when missing), so that the file's resources find their
    // PSAPs without a walk of the map. Null outside such a load.
    std::unordered_map<WORD, PsapDBIter>* m_loadPsaps = nullptr;
    // While a file load holds the database lock: the resources that joined PSAPs, in the order they came, put into
    // the PSAPs' member sets in one sorted pass when the file is in (nothing reads those sets during the load). Null
    // outside such a load.
    std::vector<PendingPsapMember>* m_pendingPsapMembers = nullptr;
    // Resource name to resource id; the names are read from the store.
    ResourceNameIndex m_resourceNameIndex{m_resourceById};
    SipDB m_sipDB;
    PsapDB m_psapDB;
    CountyDB m_countyDB;
    RegionDB m_regionDB;
    AgencyDB m_agencyDB;
    GroupDB m_groupDB;
    sReservedPsapSlot m_reservedPsaps[RESERVED_PSAP_POOL_SIZE];
};

// Holds the system-database lock for a scope: for walks and for positions kept across operations.
class RoutingTblLock {
public:
    explicit RoutingTblLock(CBaseRoutingTbl& db) : m_lock(db.GetDBLock()) {}

private:
    CriticalSectionLock m_lock;
};
