// CRoutingTbl: what changes while the network runs: talk paths between resources, SIP lines of the
// workstations, a bounded connection history, and the resource update from received records.
// Talk-path maps and the SIP DB change under the connection-table lock, taken inside the
// system-database lock and never held while another operation that takes it runs.
#pragma once

#include "database/BaseRoutingTbl.h"

#include <deque>
#include <map>

constexpr std::size_t CONNECTION_HISTORY_MAX = 100;
constexpr std::size_t CONNECTION_HISTORY_ENTRY_SIZE = 48;
constexpr std::size_t CONNECTION_HISTORY_KEY_OFFSET = 28;

// One entry of the connection history: two time stamps, then what the history hook fills in
// (nothing in this edition); its key is the 32-bit value at byte 28.
struct sConnectionHistoryEntry {
    BYTE bytes[CONNECTION_HISTORY_ENTRY_SIZE] = {};
    DWORD Key() const;
};

class CRoutingTbl : public CBaseRoutingTbl {
public:
    CRoutingTbl() = default;
    ~CRoutingTbl() override = default;

    // ---- Talk paths ----
    std::pair<TalkPathIter, bool> InsertConnection(ResourceDBIter resourceA, ResourceDBIter resourceB,
                                                   sConnectionRecord connection);
    bool AddConnection(ResourceDBIter resourceA, ResourceDBIter resourceB, const sConnectionRecord& connection);
    int RemoveConnection(ResourceDBIter resourceA, ResourceDBIter resourceB);
    void ClearResourceConnections(ResourceDBIter resource);
    bool UpdateConnectionInfo(WORD resIdANet, WORD resIdBNet, const char* name, DWORD connTime);
    void UpdateConnectionInfoBothWays(WORD resIdANet, WORD resIdBNet, TalkPathIter positionInA, const char* name,
                                      DWORD connTime);
    static bool IsConferenceConnection(TalkPathIter position);
    static bool IsConferenceBridgeConnection(TalkPathIter position);
    static bool IsTwoConferenceConnection(TalkPathIter position);
    std::size_t GetResourceConnectionsNum(ResourceDBIter resource);
    static sResourceRecord* GetConnectionPeerResource(TalkPathIter position);

    // ---- SIP lines ----
    bool SetSipCallLine(WORD wsIdNet, const sSipCallRecord& line);
    bool DeleteSipCallLine(WORD wsIdNet, int lineIndex);
    bool ClearSipCallRadio(WORD wsIdNet, int lineIndex);
    BYTE GetRadioSipCallsNum(ResourceDBIter resource);
    BYTE GetResourceSipCallsNum(ResourceDBIter resource);
    bool FindSipCallByCallId(WORD wsIdNet, const char* callId, std::string& callTimeText, std::string& secondText);

    // ---- Connection history ----
    bool PushConnectionHistory(ResourceDBIter resource);
    void UpdateResourceHistory(ResourceDBIter resource);
    void AddHistoryEntry(ResourceDBIter resource);
    const sConnectionHistoryEntry* GetHistoryEntry(std::size_t index);
    std::size_t GetHistorySize();
    bool IsHistoryEmpty();
    void ClearHistory();

    // ---- Resources ----
    std::pair<ResourceDBIter, bool> FindResourceByName(const std::string& name);
    std::pair<ResourceDBIter, bool> UpdateOrAddResource(const sResourceGroupsEntry& entry, signed char& error,
                                                        int& nameChanged);
    void UpdateResourceType(ResourceDBIter resource, BYTE type);
    int UpdateWsResourceMode(ResourceDBIter resource, BYTE mode);
    std::pair<ResourceDBIter, bool> GetGUFirstResource(WORD guIdNet);
    DWORD GetGUIpByGUId(WORD guIdNet, std::string& ipText);
    void GetGURegionAndPsapNames(WORD guIdNet, std::string& regionName, std::string& psapName);
    WORD FindResourceNameOnOtherGU(const char* name, WORD guIdHost);
    void RemoveResourceFromGroup(sGroupRecord& group, WORD resIdNet);
    void SetResourceCallCount(ResourceDBIter resource, DWORD callCount);
    DWORD GetResourceIconId(ResourceDBIter resource);
    void SetResourceIconId(ResourceDBIter resource, DWORD iconId);
    void UpdateResourceIcon(ResourceDBIter resource);

    // ---- Data files (defined with the database's file readers) ----
    int LoadRoutingTblFiles(const sRoutingTblFiles& files);

private:
    static sConnectionHistoryEntry BuildHistoryEntry(ResourceDBIter resource);

    std::map<DWORD, sConnectionHistoryEntry> m_historyMap;
    std::deque<sConnectionHistoryEntry> m_historyQueue;
};
