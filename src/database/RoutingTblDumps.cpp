// Dumps of the system database into the log (the debug menu's commands) and two small look-ups.
#include "database/RoutingTblFillerTexts.h"
#include "database/RoutingTblIterator.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "platform/Format.h"

#include <ctime>

namespace {

// The list of a dump line is built in a buffer of a fixed number of characters (its end included); a longer list
// is cut there, never inside a character of several bytes.
constexpr std::size_t GROUP_MEMBERS_LIST_SIZE = 50056;
constexpr std::size_t PSAP_RESOURCES_LIST_SIZE = 4272;
constexpr std::size_t TERRITORY_MEMBERS_LIST_SIZE = 9996;

// Appends as much of the piece as still fits and drops the rest. Sizes are in bytes, so after a
// cut the tail is checked for a UTF-8 sequence that lost its end. The buffer size must be at least
// 1, as 0 would wrap the subtraction to a huge room.
void AppendToList(std::string& list, const std::string& piece, std::size_t bufferSize)
{
    std::size_t room = bufferSize - 1;
    if (list.size() >= room)
        return;
    list.append(piece, 0, room - list.size());
    if (list.size() == room && piece.size() > 0) {
        // The list is exactly full, so its last character may be cut. Walk back over the
        // continuation bytes (10xxxxxx) to reach the byte that began it.
        std::size_t end = list.size();
        std::size_t start = end;
        while (start > 0 && (static_cast<unsigned char>(list[start - 1]) & 0xC0) == 0x80)
            --start;
        if (start > 0 && (static_cast<unsigned char>(list[start - 1]) & 0x80) != 0) {
            // A cut sequence: its lead byte says how long it should be.
            unsigned char lead = static_cast<unsigned char>(list[start - 1]);
            std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            // Example: with bufferSize 8 and a list of 6 bytes, the two-byte character C3 A9 gets
            // only its C3 in. The lead asks for 2 bytes, 1 is there, and the list goes back to 6.
            // A sequence that is complete at the limit stays.
            if (end - (start - 1) < length)
                list.resize(start - 1);
        }
    }
}

std::string ResourceNameOf(const sResourceRecord& resource)
{
    return TextFromField(resource.routing.resourceName, sizeof resource.routing.resourceName);
}

// A mode outside the two known ones keeps its number in the text, so the log still shows what the
// record holds.
std::string ModeText(BYTE mode)
{
    switch (mode) {
    case RESOURCE_MODE_NORMAL:
        return "NORMAL";
    case RESOURCE_MODE_BRIDGE:
        return "BRIDGE_MODE";
    default:
        return Format("UNKNOWN(%d)", mode);
    }
}

}  // namespace

// The lock is held over the whole dump, log calls included, so the groups and the names looked up
// for their members come from one state of the database. The other dumps hold it the same way.
void CRoutingTblIterator::PrintGroupsDB()
{
    CriticalSectionLock lock(m_dbLock);
    for (const auto& [groupIdNet, group] : m_groupDB) {
        std::string name = TextFromField(group.head.groupName, sizeof group.head.groupName);
        log_message(2, "Group={%u-%s}, priv=%d. Resources in Group:", groupIdNet, name.c_str(), group.head.privilege);
        // An empty group ends with its heading; no list and no total of 0 follows.
        if (group.members.empty())
            continue;
        std::string list;
        int count = 0;
        for (const auto& [resIdNet, position] : group.members) {
            // Fresh for each member: the look-up's result is not checked, so a string kept from
            // the turn before could show another resource's name.
            std::string member;
            GetResourceNameById(resIdNet, member);
            AppendToList(list, Format("<%s> ", member.c_str()), GROUP_MEMBERS_LIST_SIZE);
            // Counts members rather than names in the list, so the total also covers those that
            // were cut.
            ++count;
        }
        log_message(2, "%s Total %d.", list.c_str(), count);
    }
    log_message(2, "Total Groups Num is %d.", static_cast<int>(m_groupDB.size()));
}

void CRoutingTblIterator::PrintPsapsDB()
{
    CriticalSectionLock lock(m_dbLock);
    for (const auto& [psapIdNet, psap] : m_psapDB) {
        // The bandwidth is printed as 64 times the stored value, so a stored 2 shows as 128. The
        // braces in double{...} refuse a narrowing conversion: a coordinate field changed to an
        // integer type would fail to compile.
        log_message(2, "PSAP=[%d - %s]. bandwidth=%d, latitude=%.04f, longitude=%.04f, Resources in Psap:",
                    NetToHost16(psapIdNet), TerritoryName(psap.head).c_str(), psap.head.bandwidth * 64,
                    double{psap.head.latitude}, double{psap.head.longitude});
        std::string list;
        for (const auto& [resIdNet, position] : psap.resources) {
            std::string name;
            GetResourceNameById(resIdNet, name);
            AppendToList(list, Format("<%s> ", name.c_str()), PSAP_RESOURCES_LIST_SIZE);
        }
        // Printed for a PSAP with no resources too, as an empty line under its heading.
        log_message(2, "%s", list.c_str());
    }
}

void CRoutingTblIterator::PrintCountiesDB()
{
    CriticalSectionLock lock(m_dbLock);
    for (const auto& [countyIdNet, county] : m_countyDB) {
        log_message(2, "COUNTY=[%d - %s]. Psaps in County:", NetToHost16(countyIdNet),
                    TerritoryName(county.head).c_str());
        std::string list;
        for (const auto& [psapIdNet, position] : county.psaps) {
            // When the county names a PSAP that is not found, the pointer is null and the entry
            // keeps its id with an empty name, such as "[12 - ] ".
            const sPsapRecord* psap = GetPsapById(psapIdNet);
            std::string name = psap != nullptr ? TerritoryName(psap->head) : std::string();
            AppendToList(list, Format("[%d - %s] ", NetToHost16(psapIdNet), name.c_str()), TERRITORY_MEMBERS_LIST_SIZE);
        }
        log_message(2, "%s", list.c_str());
    }
}

void CRoutingTblIterator::PrintRegionsDB()
{
    CriticalSectionLock lock(m_dbLock);
    for (const auto& [regionIdNet, region] : m_regionDB) {
        log_message(2, "REGION=[%d- %s]. Counties in Region:", NetToHost16(regionIdNet),
                    TerritoryName(region.head).c_str());
        std::string list;
        for (const auto& [countyIdNet, position] : region.counties) {
            const sCountyRecord* county = GetCountyById(countyIdNet);
            std::string name = county != nullptr ? TerritoryName(county->head) : std::string();
            AppendToList(list, Format("[%d - %s] ", NetToHost16(countyIdNet), name.c_str()),
                         TERRITORY_MEMBERS_LIST_SIZE);
        }
        log_message(2, "%s", list.c_str());
    }
}

void CRoutingTblIterator::PrintAgenciesDB()
{
    CriticalSectionLock lock(m_dbLock);
    for (const auto& [agencyIdNet, agency] : m_agencyDB)
        log_message(2, "AGENCY=[%d- %s] ", NetToHost16(agencyIdNet), TerritoryName(agency.head).c_str());
}

void CRoutingTblIterator::PrintResourcesDB()
{
    CriticalSectionLock lock(m_dbLock);
    for (auto resource = m_resourceDB.begin(); resource != m_resourceDB.end(); ++resource) {
        const sRoutingTblBinRecord& routing = resource->second.routing;
        std::string name = ResourceNameOf(resource->second);
        log_message(2, "id=%d, priv=%d, name={%s}, ip=%s priority=%d Call resrcs=%d type=%s mode=%s lat=%e longt=%e",
                    NetToHost16(resource->first), routing.privilege, name.c_str(), UnitIpText(routing.guIpNet).c_str(),
                    routing.priority, static_cast<int>(resource->second.connections.size()),
                    ::GetResourceTypeText(routing.resourceType), ModeText(resource->second.mode).c_str(),
                    double{routing.latitude}, double{routing.longitude});
        for (const auto& [peerIdNet, connection] : resource->second.connections) {
            // The look-up returns an iterator and a found flag. The iterator is read only when the
            // flag is set; otherwise the line shows the peer's id in place of its name.
            auto peer = FindResourceById(peerIdNet);
            if (peer.second)
                log_message(3, "Connection : [%s->%s]", name.c_str(), ResourceNameOf(peer.first->second).c_str());
            else
                log_message(3, "Connection : [%s->%d]", name.c_str(), NetToHost16(peerIdNet));
        }
    }
}

void CRoutingTblIterator::PrintGUResourcesDB()
{
    CriticalSectionLock lock(m_dbLock);
    for (const auto& [guIdNet, resource] : m_guResourcesIndex) {
        // The index holds iterators into the resources, so each is checked before it is
        // dereferenced; an entry that fails is left out of the dump.
        if (!IsResourceIterValid(resource))
            continue;
        log_message(2, "GU id=%d, resourceId=%d, name={%s}", NetToHost16(guIdNet), NetToHost16(resource->first),
                    ResourceNameOf(resource->second).c_str());
    }
}

void CRoutingTblIterator::PrintSipDB()
{
    CriticalSectionLock lock(m_dbLock);
    // Taken after m_dbLock and released before it. Code that needs both must keep this order, or
    // two threads can each wait for the lock the other holds.
    CriticalSectionLock connectionLock(m_connTableLock);
    for (const auto& [wsIdNet, calls] : m_sipDB) {
        std::string wsName;
        GetResourceNameById(wsIdNet, wsName);
        for (int index = 0; index < SIP_LINES_PER_WS; ++index) {
            const sSipCallRecord& line = calls.lines[index];
            std::string phone = TextFromField(line.sipPhoneName, sizeof line.sipPhoneName);
            std::string callId = TextFromField(line.callId, sizeof line.callId);
            // A line is skipped only when both texts are empty; one with just a phone name or just
            // a call id is still printed.
            if (phone.empty() && callId.empty())
                continue;
            // Compared as stored, before any NetToHost16. Such a line has no radio to look up, so
            // the shorter form is logged.
            if (line.radioResourceIdNet == SIP_NO_RADIO_ID_RAW) {
                log_message(2, "WS-ID=%d{%s}, lineIx=%d, SipPhoneName={%s}, call ID={%s}", NetToHost16(wsIdNet),
                            wsName.c_str(), index, phone.c_str(), callId.c_str());
                continue;
            }
            std::string radioName;
            GetResourceNameById(line.radioResourceIdNet, radioName);
            log_message(2, "WS-ID=%d{%s}, Radio-ID=%d{%s}, lineIx=%d, SipPhoneName={%s}, call ID={%s}",
                        NetToHost16(wsIdNet), wsName.c_str(), NetToHost16(line.radioResourceIdNet), radioName.c_str(),
                        index, phone.c_str(), callId.c_str());
        }
    }
}

void CRoutingTblIterator::PrintLocalGUs()
{
    CriticalSectionLock lock(m_dbLock);
    for (const auto& [guIdNet, unit] : m_guDB)
        log_message(2, "GU id = %5d,  Gu Ip = %s", NetToHost16(guIdNet), UnitIpText(unit.head.guIpNet).c_str());
    log_message(2, "Number of Local GUs is: %d", static_cast<int>(m_guDB.size()));
}

// Scans the PSAPs in map order and returns the first whose name matches exactly, case included, so
// of two equal names the earlier entry wins. The id is returned as the map's key holds it, without
// NetToHost16; -1 means a null name or no match.
int CRoutingTblIterator::FindPsapIdByName(const char* name)
{
    CriticalSectionLock lock(m_dbLock);
    if (name == nullptr)
        return -1;
    for (const auto& [psapIdNet, psap] : m_psapDB) {
        if (TerritoryName(psap.head) == name)
            return psapIdNet;
    }
    return -1;
}

BOOL CRoutingTblIterator::GetTalkPathNameAndTime(ResourceDBIter resource, WORD peerIdNet, std::string& timeText,
                                                 std::string& nameText)
{
    CriticalSectionLock lock(m_dbLock);
    // Both texts are emptied before the checks, so after FALSE the caller finds nothing left from
    // an earlier call.
    timeText.clear();
    nameText.clear();
    if (!IsResourceIterValid(resource))
        return FALSE;
    // find leaves the connections as they are; operator[] would add an entry for an unknown peer.
    auto path = resource->second.connections.find(peerIdNet);
    if (path == resource->second.connections.end())
        return FALSE;
    nameText = TextFromField(path->second.connName, sizeof path->second.connName);
    std::time_t created = static_cast<std::time_t>(path->second.connTime);
    char text[32] = {};
    // ctime_r writes local time and a line end, which is removed below: 0 gives "Thu Jan  1
    // 00:00:00 1970" in UTC. If it fails, the time text stays empty and the result is still TRUE,
    // since the path was found.
    if (ctime_r(&created, text) != nullptr) {
        timeText = text;
        if (!timeText.empty() && timeText.back() == '\n')
            timeText.pop_back();
    }
    return TRUE;
}
