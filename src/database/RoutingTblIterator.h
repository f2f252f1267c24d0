// CRoutingTblIterator: the one system-database object. It walks the stores (resources, groups,
// territories, units, talk paths) for the file writers, the senders to the units and the views,
// removes resources everywhere, works out privileges and finds units by resource address.
// Every operation holds the system-database lock for its whole duration, a walk across all its
// callbacks: a callback may call other database operations but must not wait for another thread.
#pragma once

#include "database/RoutingTbl.h"

#include <functional>
#include <string>

class CAdminpnlDlg;
class CRoutingTblIterator;

// Callbacks of the walks: the object first, then the entry, then the caller's arguments unchanged.
using ResourceCallback = std::function<int(CRoutingTblIterator&, ResourceDBIter, void*)>;
using GroupCallback = std::function<int(CRoutingTblIterator&, sGroupRecord&, void*, void*)>;
using PsapCallback = std::function<int(CRoutingTblIterator&, sPsapRecord&, void*, void*)>;
using CountyCallback = std::function<int(CRoutingTblIterator&, sCountyRecord&, void*, void*)>;
using RegionCallback = std::function<int(CRoutingTblIterator&, sRegionRecord&, void*, void*)>;
using AgencyCallback = std::function<int(CRoutingTblIterator&, sAgencyRecord&, void*)>;
using TalkPathCallback = std::function<int(CRoutingTblIterator&, ResourceDBIter, TalkPathIter, void*)>;
using MemberSet = std::map<WORD, ResourceDBIter>;
using MemberCallback = std::function<int(CRoutingTblIterator&, MemberSet::value_type&, void*, void*)>;
using GUCallback = std::function<BYTE(CRoutingTblIterator&, GuDBIter, void*, void*)>;

class CRoutingTblIterator : public CRoutingTbl {
public:
    explicit CRoutingTblIterator(CAdminpnlDlg* owner);
    ~CRoutingTblIterator() override;

    CAdminpnlDlg* GetOwner() const { return m_owner; }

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
    int ReadTempMiniRoutingTblBinFile();
    int SaveUserTypePermsDataToFile(const BYTE* permissions);
    int ReadUserTypePermsDataToStruct(BYTE* permissions);
    void SaveUserMapFiltersPreference(int filterFlag, const sResourceTerritory& filter, int areaFlag,
                                      const double mapArea[4]);

private:
    CAdminpnlDlg* const m_owner;
    std::string m_configurationFolder;
};

// The one system-database object, created by the main dialog; the two accessors are the same.
CRoutingTblIterator* GetRoutingTblIterator();
CRoutingTblIterator* GetRoutingTbl();
