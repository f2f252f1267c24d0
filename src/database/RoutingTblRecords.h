// Resource records of the system database: the routing record of RoutingTBL.bin and of the resource
// messages, the territory placement, talk paths and the in-memory resource entry.
// Ids of units, resources and territory entities are 16-bit values in network byte order everywhere
// (map keys, records, files); group ids are 32-bit, also in network order; IPv4 addresses are in
// network order; latitudes and longitudes are doubles in the machine's own (little-endian) order.
#pragma once

#include "database/ByteOrder.h"
#include "platform/WinTypes.h"

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <map>
#include <memory>

constexpr int MAX_GROUPS_PER_RESOURCE = 20;

// Resource types of the routing record.
constexpr BYTE RESOURCE_TYPE_RADIO = 0;
constexpr BYTE RESOURCE_TYPE_WS = 1;

// On-line status of the routing record.
constexpr BYTE RESOURCE_OFF_LINE = 0;
constexpr BYTE RESOURCE_ON_LINE = 1;

// Radio type "none" of the radio settings.
constexpr BYTE RADIO_TYPE_NONE = 0xFF;

#pragma pack(push, 1)

// A resource's place in the territory hierarchy.
struct sResourceTerritory {
    WORD psapIdNet;
    WORD countyIdNet;
    WORD regionIdNet;
    WORD agencyIdNet;
};

// Radio settings, copied and compared as one block: bytes 24 to 35 of a radio-port configuration.
struct sResourceRadioSettings {
    BYTE radioType;        // index into the radio-type table, RADIO_TYPE_NONE for none
    BYTE controlProtocol;  // written after the radio type in the routing text file
    BYTE rfEncrypted;      // non-zero: the radio is secured
    BYTE carried[9];       // carried as received
};

// A resource's routing record (RoutingTBL.bin, TempRoutingTBL.bin, head of each resource entry).
struct sRoutingTblBinRecord {
    WORD guIdNet;       // the hosting unit, key of the unit database
    BYTE onLineStatus;  // RESOURCE_ON_LINE or RESOURCE_OFF_LINE
    double latitude;
    double longitude;
    BYTE carried19;         // not interpreted; carried as received
    DWORD guIpNet;          // IPv4 address of the hosting unit
    BYTE resourceType;      // RESOURCE_TYPE_RADIO or RESOURCE_TYPE_WS
    WORD resourceIdNet;     // key of the resource database
    char resourceName[20];  // unique in the database
    char proxyName[24];     // taken from the hosting unit's configuration
    BYTE priority;
    BYTE privilege;  // derived from the resource's groups
    sResourceTerritory territory;
    sResourceRadioSettings radioSettings;
};

// A group count and the group ids of a resource, as the unit and OMC records carry them.
struct sResourceGroupList {
    DWORD groupCountNet;  // at most MAX_GROUPS_PER_RESOURCE
    DWORD groupIdsNet[MAX_GROUPS_PER_RESOURCE];
};

// The resource entry of the OMC and unit resource messages.
struct sResourceGroupsEntry {
    sRoutingTblBinRecord routing;
    sResourceGroupList groups;
};

#pragma pack(pop)

static_assert(sizeof(sResourceTerritory) == 8);
static_assert(offsetof(sResourceTerritory, psapIdNet) == 0);
static_assert(offsetof(sResourceTerritory, countyIdNet) == 2);
static_assert(offsetof(sResourceTerritory, regionIdNet) == 4);
static_assert(offsetof(sResourceTerritory, agencyIdNet) == 6);

static_assert(sizeof(sResourceRadioSettings) == 12);
static_assert(offsetof(sResourceRadioSettings, radioType) == 0);
static_assert(offsetof(sResourceRadioSettings, controlProtocol) == 1);
static_assert(offsetof(sResourceRadioSettings, rfEncrypted) == 2);
static_assert(offsetof(sResourceRadioSettings, carried) == 3);

static_assert(sizeof(sRoutingTblBinRecord) == 93);
static_assert(offsetof(sRoutingTblBinRecord, guIdNet) == 0);
static_assert(offsetof(sRoutingTblBinRecord, onLineStatus) == 2);
static_assert(offsetof(sRoutingTblBinRecord, latitude) == 3);
static_assert(offsetof(sRoutingTblBinRecord, longitude) == 11);
static_assert(offsetof(sRoutingTblBinRecord, carried19) == 19);
static_assert(offsetof(sRoutingTblBinRecord, guIpNet) == 20);
static_assert(offsetof(sRoutingTblBinRecord, resourceType) == 24);
static_assert(offsetof(sRoutingTblBinRecord, resourceIdNet) == 25);
static_assert(offsetof(sRoutingTblBinRecord, resourceName) == 27);
static_assert(offsetof(sRoutingTblBinRecord, proxyName) == 47);
static_assert(offsetof(sRoutingTblBinRecord, priority) == 71);
static_assert(offsetof(sRoutingTblBinRecord, privilege) == 72);
static_assert(offsetof(sRoutingTblBinRecord, territory) == 73);
static_assert(offsetof(sRoutingTblBinRecord, radioSettings) == 81);

static_assert(sizeof(sResourceGroupList) == 84);
static_assert(sizeof(sResourceGroupsEntry) == 177);
static_assert(offsetof(sResourceGroupsEntry, routing) == 0);
static_assert(offsetof(sResourceGroupsEntry, groups.groupCountNet) == 93);
static_assert(offsetof(sResourceGroupsEntry, groups.groupIdsNet) == 97);

// The type text of a routing record: "Radio", "WS-GU", or "Error" for any type of 2 and up.
const char* GetResourceTypeText(BYTE resourceType);

// The type byte of a talk path.
enum ConnResType : BYTE {
    REGULAR_TALKPATH = 0,
    CONFERENCE_BRIDGE = 1,
    CONFERENCE_USER = 2,
    TWO_CONFERENCE_CONNECTION = 3,
    PHONE_CALL = 6,
};

// The text that the talk-path views show for a type; an empty text for a value without one.
const char* GetConnResTypeText(BYTE type);

// A talk path of type 1 or 2 is a conference talk path.
bool IsConferenceConnection(BYTE type);

struct sResourceRecord;

// One talk path of a resource: the value of the resource's talk-path map, keyed by the peer's id.
// A talk path between two resources exists as two records, one in each resource's map.
struct sConnectionRecord {
    BYTE connType = REGULAR_TALKPATH;  // ConnResType
    char connName[19] = {};            // at most 18 characters
    DWORD connTime = 0;                // seconds since 1970, host order
    sResourceRecord* peer = nullptr;   // the peer's entry in the resource database
};

// Stores a talk-path name in the record, cut to 18 characters.
void SetConnectionName(sConnectionRecord& record, const char* name);

// Resource modes (meaningful for workstations only).
constexpr BYTE RESOURCE_MODE_NORMAL = 0;  // "NORMAL"
constexpr BYTE RESOURCE_MODE_BRIDGE = 1;  // "BRIDGE_MODE": the workstation bridges a conference

constexpr std::size_t TARGET_VERSIONS_SIZE = 263;

// The opaque target-versions block of a resource. Few resources ever get one, so the 263 bytes are made (all zero)
// the first time the block is reached; copies of a record copy the block.
class TargetVersionsBlock {
public:
    TargetVersionsBlock() = default;
    TargetVersionsBlock(const TargetVersionsBlock& other) { CopyFrom(other); }
    TargetVersionsBlock& operator=(const TargetVersionsBlock& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }
    TargetVersionsBlock(TargetVersionsBlock&&) noexcept = default;
    TargetVersionsBlock& operator=(TargetVersionsBlock&&) noexcept = default;

    // The block's 263 bytes, made on the first call.
    BYTE* Bytes()
    {
        if (!m_bytes)
            m_bytes = std::make_unique<BYTE[]>(TARGET_VERSIONS_SIZE);
        return m_bytes.get();
    }
    bool IsMade() const { return m_bytes != nullptr; }

private:
    void CopyFrom(const TargetVersionsBlock& other)
    {
        m_bytes.reset();
        if (other.m_bytes)
            std::copy_n(other.m_bytes.get(), TARGET_VERSIONS_SIZE, Bytes());
    }

    std::unique_ptr<BYTE[]> m_bytes;
};

// The in-memory entry of a resource: the value of the resource database, keyed by the resource id.
// A new record is all zero with an empty talk-path map.
struct sResourceRecord {
    DWORD callCount = 0;  // 0 to 3; selects the icon variant
    DWORD iconId = 0;     // chosen by the icon rule
    BYTE mode = RESOURCE_MODE_NORMAL;
    BYTE historyPending = 0;  // the next history push records the resource
    DWORD number = 0;
    DWORD timeStamp = 0;                 // seconds since 1970
    TargetVersionsBlock targetVersions;  // opaque; made when first reached
    // Puts the routing record at an odd offset, as it always was: its resource id and territory ids (offsets 25 and
    // 73) then sit on even addresses, where the routing-data senders read them as 16-bit values.
    BYTE routingParity = 0;
    sRoutingTblBinRecord routing = {};
    std::map<WORD, sConnectionRecord> connections;  // keyed by the peer's id, network order
};

// The resource database: resource id (network order) to the resource's entry. Positions stay valid
// until that resource is erased.
using ResourceDB = std::map<WORD, sResourceRecord>;

// The handle by which every subsystem reaches a resource; the end of the map means "no resource".
using ResourceDBIter = ResourceDB::iterator;

// Icon ids of the icon rule.
constexpr DWORD RESOURCE_ICON_ERROR = 203;

// The icon rule: the kind is the resource type, or 2 for a workstation in bridge mode; with the call
// count it selects an icon from the table. A kind above 2 or a count above 3 gives
// RESOURCE_ICON_ERROR. fromTable (may be null) tells whether the icon came from the table.
DWORD GetResourceIconId(const sResourceRecord& resource, bool* fromTable);

// Stores the icon of the rule in the resource. Returns true when the icon came from the table: the
// caller then raises the resources-changed flag.
bool ApplyResourceIconRule(sResourceRecord& resource);
