// Routing data to the gateway units: the territories the units live in, the default group and the
// resources of every known unit, in group-3 messages over each unit's persistent link.
#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "database/RoutingTblIterator.h"
#include "database/UpwardServices.h"
#include "platform/Format.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

namespace {

constexpr BYTE ROUTING_GROUP = 3;
constexpr BYTE MSG_SET_ROUTING_TABLE = 0;
constexpr BYTE MSG_UPDATE_ROUTING_ENTITY = 1;
constexpr BYTE MSG_SET_ALL_GROUPS = 3;
constexpr BYTE MSG_UPDATE_GROUPS = 4;
// The header, the count and this many group heads must fit into GROUPS_TO_GU_MSG_SIZE, as
// SendGUGroups checks only the entry count and not the bytes.
constexpr int GROUPS_TO_GU_MAX_ENTRIES = 20;
constexpr BYTE MSG_END_UPDATE_DATA = 22;
// A territory message has its 16-bit count at byte 12, and the entries follow directly at 14.
constexpr std::size_t TERRITORY_ENTRIES_OFFSET = 14;
// Group and routing messages have a 32-bit count at byte 28, so their entries start at 32.
constexpr std::size_t GROUPS_ENTRIES_OFFSET = 32;
constexpr std::size_t ROUTING_ENTRIES_OFFSET = 32;

// The message header: group, id, version 3, reserved 0, flags and sequence 0.
void WriteHeader(BYTE* message, BYTE id)
{
    // Clears the eight header bytes only. A sender that uses its buffer again must clear the rest
    // itself, or old entries stay behind the new ones.
    std::memset(message, 0, 8);
    message[0] = ROUTING_GROUP;
    message[1] = id;
    message[2] = 3;
}

// Copied bytewise, as the target is a position in a byte buffer and need not be aligned; the
// routing entries put a 32-bit value at the odd offset 73.
void WriteNet16(BYTE* at, WORD value)
{
    const WORD net = HostToNet16(value);
    std::memcpy(at, &net, sizeof net);
}

void WriteNet32(BYTE* at, DWORD value)
{
    const DWORD net = HostToNet32(value);
    std::memcpy(at, &net, sizeof net);
}

// The four territory kinds: their message ids, the field of a resource's territory they compare and their log text.
struct TerritoryKindInfo {
    // The id of the first message of a walk; when the entries need more than one message, the
    // later ones carry nextId. Regions, for example, go as one message 12 and then as many 13 as
    // needed.
    BYTE firstId;
    BYTE nextId;
    // A pointer to member, so that one walk can compare the right id for whichever kind it sends.
    WORD sResourceTerritory::*field;
    // Takes the territory's name and then its id, in this order.
    const char* logFormat;
};

// The position in this table is the kind number: 0 region, 1 county, 2 psap, 3 agency. The switch
// in SendTerritoriesToGUs, the four senders that call it and the heads array in
// SendGUTerritoryAndGroups rely on the same order, so they can only change together.
constexpr TerritoryKindInfo TERRITORY_KINDS[] = {
    {12, 13, &sResourceTerritory::regionIdNet, "Sending region %s id = %d"},
    {9, 10, &sResourceTerritory::countyIdNet, "Sending county %s id = %d"},
    {6, 7, &sResourceTerritory::psapIdNet, "Sending psap %s id = %d"},
    {17, 18, &sResourceTerritory::agencyIdNet, "Sending agency %s id = %d"},
};

// The messages a sender makes under the database lock are sent after the lock is released: a send may block on a
// slow unit, and a failed send reports the loss to the main window, neither of which may happen under the lock.
// The outermost sender on a thread collects; the senders it calls add to its collection.
struct Outgoing {
    int sender;  // which of the profile's senders made it (0 outside a profile)
    // An id and not a GuDBIter: the message is sent after the lock is released, when the unit may
    // already have left the database.
    WORD guIdNet;
    // Its own copy of the bytes, because the senders clear and refill their buffer after each
    // message.
    std::vector<BYTE> message;
};
struct Outbox {
    std::vector<Outgoing> messages;
    // The number given to each message collected next; it stays 0 unless SendProfileToGUs changes
    // it.
    int sender = 0;
};
// Null while no sender runs on this thread, otherwise the box inside the outermost Collecting
// object. Being per thread, it keeps senders on different threads from mixing their messages.
thread_local Outbox* t_outbox = nullptr;

// Meant as a local variable: the first one on a thread opens the collection and its destructor
// closes it, also when an exception leaves the sender. One made inside another owns nothing, and
// its own box stays empty.
class Collecting {
public:
    Collecting() : m_owner(t_outbox == nullptr)
    {
        if (m_owner)
            t_outbox = &m_box;
    }
    ~Collecting()
    {
        // Only the owner may reset the pointer; if a nested object did so, the outer sender's next
        // Collect would go through null.
        if (m_owner)
            t_outbox = nullptr;
    }
    // A copy would carry the owner flag as well and close the collection while the first object
    // still needs it.
    Collecting(const Collecting&) = delete;
    Collecting& operator=(const Collecting&) = delete;

    bool Owner() const { return m_owner; }

    // Sends the collection in order: the failed sends, or -1 at the first failure when stopAtFailure.
    int Deliver(bool stopAtFailure) { return DeliverBySender(stopAtFailure, 1)[0]; }

    // The same for each sender apart (senders 0 to count - 1): a failure with stopAtFailure ends only the messages of
    // its own sender, whose result is then -1; the next sender's messages still go.
    std::vector<int> DeliverBySender(bool stopAtFailure, int count)
    {
        std::vector<int> results(static_cast<std::size_t>(count), 0);
        for (const Outgoing& outgoing : m_box.messages) {
            // at() throws for a sender number outside the count, so the count must cover every
            // number given to StartSender. Deliver passes 1 and so fits only collections where all
            // messages are sender 0's.
            int& result = results.at(static_cast<std::size_t>(outgoing.sender));
            if (stopAtFailure && result < 0)
                continue;
            // SendMessageToGU gives 0 for success; other results count as failed sends.
            if (ServiceSlot<IUnitLinks>::Get()->SendMessageToGU(outgoing.guIdNet, outgoing.message.data(),
                                                                outgoing.message.size()) == 0)
                continue;
            // With three messages of one sender of which the first two fail, the result is 2
            // without stopAtFailure. With it the first failure gives -1 and the other two are not
            // tried.
            result = stopAtFailure ? -1 : result + 1;
        }
        return results;
    }

    // The messages collected from now on are the given sender's.
    void StartSender(int sender) { m_box.sender = sender; }

private:
    bool m_owner;
    Outbox m_box;
};

// May only run inside a collection, as t_outbox is used without a check; the senders get there
// through Collected.
void Collect(WORD guIdNet, const BYTE* message, std::size_t length)
{
    t_outbox->messages.push_back({t_outbox->sender, guIdNet, std::vector<BYTE>(message, message + length)});
}

// Runs build (which takes the database lock itself) with a collection; the outermost caller then sends what was
// collected, after build has released the lock. The failures of both, or -1 when either gave -1.
template <class Build> int Collected(bool stopAtFailure, Build build)
{
    Collecting collecting;
    // A nested call returns just this value: its messages wait in the outer collection, and
    // whether they could be sent shows only in the outermost caller's result.
    const int built = build();
    if (!collecting.Owner())
        return built;
    // The outermost caller must not hold the database lock itself, or the sends would run under it
    // after all. Messages collected before build gave -1 are still sent, since the check for
    // failure comes afterwards.
    const int delivered = collecting.Deliver(stopAtFailure);
    if (built < 0 || delivered < 0)
        return -1;
    return built + delivered;
}

}  // namespace

// Gives 1 for a unit that is no longer in the database. Called from another sender, 0 means only
// that the message was collected, so a nested call reports an invalid unit but not a failed link.
int CRoutingTblIterator::SendTcpMsgToGU(GuDBIter unit, const BYTE* message, std::size_t length)
{
    return Collected(false, [&] {
        CriticalSectionLock lock(m_dbLock);
        if (!IsGUIteratorValid(unit))
            return 1;
        Collect(unit->first, message, length);
        return 0;
    });
}

// The result is the number of units that could not be served, and 0 when there are no units. Each
// message is collected for one unit at a time, so one bad link does not keep it from the others.
int CRoutingTblIterator::SendTcpMsgToAllGUs(const BYTE* message, std::size_t length)
{
    return Collected(false, [&] {
        CriticalSectionLock lock(m_dbLock);
        int failures = 0;
        for (auto unit = m_guDB.begin(); unit != m_guDB.end(); ++unit)
            failures += SendTcpMsgToGU(unit, message, length);
        return failures;
    });
}

// A single unit gets only the used part of the message, all units get it at its full size; both
// lengths must lie within the buffer. The result differs too: 0 or -1 for one unit, a count of
// failures for all. The target is ignored when oneUnit is 0.
int CRoutingTblIterator::SendToTarget(int oneUnit, GuDBIter target, const BYTE* message, std::size_t oneUnitLength,
                                      std::size_t allUnitsLength)
{
    if (oneUnit != 0)
        return SendTcpMsgToGU(target, message, oneUnitLength) == 0 ? 0 : -1;
    return SendTcpMsgToAllGUs(message, allUnitsLength);
}

// To be called inside a collection, as the four senders below do. It holds the lock for its whole
// run, so without an outer collection each message would be sent at once, under the lock. The kind
// must be 0 to 3, as it indexes the table unchecked.
int CRoutingTblIterator::SendTerritoriesToGUs(int oneUnit, GuDBIter target, int kind)
{
    CriticalSectionLock lock(m_dbLock);
    const TerritoryKindInfo& info = TERRITORY_KINDS[kind];
    std::vector<BYTE> message(TERRITORY_TO_GU_MSG_SIZE, 0);
    WriteHeader(message.data(), info.firstId);
    int count = 0;
    int failures = 0;

    // Completes the message with its count, hands it on and prepares the buffer for a follow-up
    // message with the other id.
    auto flush = [&](std::size_t oneUnitLength) {
        WriteNet16(message.data() + 12, static_cast<WORD>(count));
        const int result = SendToTarget(oneUnit, target, message.data(), oneUnitLength, TERRITORY_TO_GU_MSG_SIZE);
        failures += result;
        // All units get the buffer at full size, so entries left from the message before would go
        // out again behind the new ones.
        std::fill(message.begin(), message.end(), 0);
        WriteHeader(message.data(), info.nextId);
        count = 0;
        return result;
    };
    // Adds a territory when at least one unit lives in it, judged by the unit's first resource. It
    // returns at the first such unit, so a territory shared by several units is still sent once.
    auto sendIfUsed = [&](const sTerritoryHead& head) {
        for (auto unit = m_guDB.begin(); unit != m_guDB.end(); ++unit) {
            const sResourceTerritory* territory = GetGUFirstResourceLocation(unit->first);
            if (territory == nullptr) {
                log_error("Territory data for GU with ip %s doesn't exist",
                          UnitIpText(unit->second.head.guIpNet).c_str());
                continue;
            }
            // Both ids are in network order, so they can be compared without conversion.
            if (territory->*info.field != head.idNet)
                continue;
            // The entries lie without gaps: the third one (count 2) starts at 14 + 2 * sizeof
            // head.
            std::memcpy(message.data() + TERRITORY_ENTRIES_OFFSET + sizeof head * count, &head, sizeof head);
            ++count;
            log_message(4, info.logFormat, TextFromField(head.name, sizeof head.name).c_str(), head.idNet);
            return true;
        }
        return false;
    };
    // Returns false when a one-unit send failed (the sender ends).
    auto walk = [&](const sTerritoryHead& head) {
        // Flushing as soon as the last place is filled keeps the next entry from being written
        // past the end of the buffer. A failure ends the walk only for a single unit; with all
        // units it is just added to the count.
        if (sendIfUsed(head) && count == TERRITORY_TO_GU_MAX_ENTRIES)
            return !(flush(TERRITORY_TO_GU_MSG_SIZE) != 0 && oneUnit != 0);
        return true;
    };
    bool going = true;
    switch (kind) {
    case 0:
        for (auto it = m_regionDB.begin(); going && it != m_regionDB.end(); ++it)
            going = walk(it->second.head);
        break;
    case 1:
        for (auto it = m_countyDB.begin(); going && it != m_countyDB.end(); ++it)
            going = walk(it->second.head);
        break;
    case 2:
        for (auto it = m_psapDB.begin(); going && it != m_psapDB.end(); ++it)
            going = walk(it->second.head);
        break;
    default:
        for (auto it = m_agencyDB.begin(); going && it != m_agencyDB.end(); ++it)
            going = walk(it->second.head);
        break;
    }
    if (!going)
        return -1;
    // Sends the rest that did not fill a message; when no territory is in use, nothing goes out at
    // all. For a single unit the length ends with the last entry, and a failure here puts -1 into
    // failures, which is 0 until then.
    if (count > 0)
        flush(TERRITORY_ENTRIES_OFFSET + sizeof(sTerritoryHead) * count);
    return failures;
}

// To one unit the delivery stops at the first failed send and gives -1; to all units it goes on
// and counts. The three senders below do the same for their kinds.
int CRoutingTblIterator::SendRegionsToGUs(int oneUnit, GuDBIter target)
{
    return Collected(oneUnit != 0, [&] { return SendTerritoriesToGUs(oneUnit, target, 0); });
}

int CRoutingTblIterator::SendCountiesToGUs(int oneUnit, GuDBIter target)
{
    return Collected(oneUnit != 0, [&] { return SendTerritoriesToGUs(oneUnit, target, 1); });
}

int CRoutingTblIterator::SendPsapsToGUs(int oneUnit, GuDBIter target)
{
    return Collected(oneUnit != 0, [&] { return SendTerritoriesToGUs(oneUnit, target, 2); });
}

int CRoutingTblIterator::SendAgenciesToGUs(int oneUnit, GuDBIter target)
{
    return Collected(oneUnit != 0, [&] { return SendTerritoriesToGUs(oneUnit, target, 3); });
}

// Sends a single fixed group that is made here and not read from the group table.
int CRoutingTblIterator::SendDefaultGroupToGUs(int oneUnit, GuDBIter target)
{
    return Collected(oneUnit != 0, [&] {
        CriticalSectionLock lock(m_dbLock);
        std::vector<BYTE> message(GROUPS_TO_GU_MSG_SIZE, 0);
        WriteHeader(message.data(), MSG_SET_ALL_GROUPS);
        WriteNet32(message.data() + 28, 1);
        sGroupHead group = {};
        // The constant is already in network order and is stored unconverted; only the log line
        // turns it into host order.
        group.groupIdNet = DEFAULT_GROUP_ID_RAW;
        CopyText(group.groupName, sizeof group.groupName, "default_group");
        group.privilege = 1;
        std::memcpy(message.data() + GROUPS_ENTRIES_OFFSET, &group, sizeof group);
        log_message(4, "Sending group default_group id = %u", NetToHost32(DEFAULT_GROUP_ID_RAW));
        return SendToTarget(oneUnit, target, message.data(), DEFAULT_GROUP_TO_GU_LENGTH, GROUPS_TO_GU_MSG_SIZE);
    });
}

// Sends the resources of every unit in the database, whichever unit is the target. The first
// message has the id that sets the table, the following ones the id that updates it, and a bare
// header with MSG_END_UPDATE_DATA closes the series.
int CRoutingTblIterator::SendRoutingTableToGUs(int oneUnit, GuDBIter target)
{
    return Collected(oneUnit != 0, [&] {
        CriticalSectionLock lock(m_dbLock);
        std::vector<BYTE> message(ROUTING_TO_GU_MSG_SIZE, 0);
        WriteHeader(message.data(), MSG_SET_ROUTING_TABLE);
        int count = 0;
        int failures = 0;
        auto flush = [&](std::size_t oneUnitLength) {
            WriteNet32(message.data() + 28, static_cast<DWORD>(count));
            const int result = SendToTarget(oneUnit, target, message.data(), oneUnitLength, ROUTING_TO_GU_MSG_SIZE);
            failures += result;
            std::fill(message.begin(), message.end(), 0);
            WriteHeader(message.data(), MSG_UPDATE_ROUTING_ENTITY);
            count = 0;
            return result;
        };
        for (auto unit = m_guDB.begin(); unit != m_guDB.end(); ++unit) {
            GUResourcesRange range = GetGUResources(unit->first);
            for (auto position = range.first; position != range.second; ++position) {
                const sRoutingTblBinRecord& routing = GetGUIndexResource(position)->second.routing;
                BYTE* entry = message.data() + ROUTING_ENTRIES_OFFSET + ROUTING_TO_GU_ENTRY_SIZE * count;
                // The 73 bytes from guIpNet on are taken from the record as they lie in memory, so
                // the field order of sRoutingTblBinRecord is part of the message format. Moving or
                // resizing a field there changes what the units receive.
                std::memcpy(entry, reinterpret_cast<const BYTE*>(&routing) + offsetof(sRoutingTblBinRecord, guIpNet),
                            73);
                // The entry goes on behind the copied bytes: the value 1 in bytes 73 to 76, then
                // the default group's id from byte 77.
                WriteNet32(entry + 73, 1);
                std::memcpy(entry + 77, &DEFAULT_GROUP_ID_RAW, sizeof DEFAULT_GROUP_ID_RAW);
                ++count;
                // The order of the tests matters: flush runs only when the message is full, and
                // its failure ends the sender only when a single unit is served.
                if (count == ROUTING_TO_GU_MAX_ENTRIES && flush(ROUTING_TO_GU_MSG_SIZE) != 0 && oneUnit != 0)
                    return -1;
            }
        }
        if (count > 0 && flush(ROUTING_ENTRIES_OFFSET + ROUTING_TO_GU_ENTRY_SIZE * count) != 0 && oneUnit != 0)
            return -1;
        // Sent even when there was no resource at all. Only the eight header bytes go out, so the
        // rest of the buffer does not matter.
        WriteHeader(message.data(), MSG_END_UPDATE_DATA);
        if (oneUnit != 0)
            return SendTcpMsgToGU(target, message.data(), 8) == 0 ? failures : -1;
        return failures + SendTcpMsgToAllGUs(message.data(), 8);
    });
}

// Sends one unit its own region, county, psap and agency, one message each, and then its groups.
// Gives 1 for an invalid unit; a unit without a resource location gets nothing, not even groups,
// and the result is 0.
int CRoutingTblIterator::SendGUTerritoryAndGroups(GuDBIter unit)
{
    return Collected(false, [&] {
        CriticalSectionLock lock(m_dbLock);
        if (!IsGUIteratorValid(unit))
            return 1;
        const sResourceTerritory* found = GetGUFirstResourceLocation(unit->first);
        if (found == nullptr) {
            log_error("Territory data for GU with ip %s doesn't exist", UnitIpText(unit->second.head.guIpNet).c_str());
            return 0;
        }
        const sResourceTerritory territory = *found;
        // In the order of TERRITORY_KINDS, as the loop below uses one index for both. An id that
        // is not in its table gives null, and that kind is skipped.
        const sTerritoryHead* heads[] = {
            GetRegionById(territory.regionIdNet) ? &GetRegionById(territory.regionIdNet)->head : nullptr,
            GetCountyById(territory.countyIdNet) ? &GetCountyById(territory.countyIdNet)->head : nullptr,
            GetPsapById(territory.psapIdNet) ? &GetPsapById(territory.psapIdNet)->head : nullptr,
            GetAgencyById(territory.agencyIdNet) ? &GetAgencyById(territory.agencyIdNet)->head : nullptr,
        };
        int failures = 0;
        std::vector<BYTE> message(TERRITORY_TO_GU_MSG_SIZE, 0);
        for (int kind = 0; kind < 4; ++kind) {
            if (heads[kind] == nullptr)
                continue;
            std::fill(message.begin(), message.end(), 0);
            WriteHeader(message.data(), TERRITORY_KINDS[kind].firstId);
            WriteNet16(message.data() + 12, 1);
            std::memcpy(message.data() + TERRITORY_ENTRIES_OFFSET, heads[kind], sizeof(sTerritoryHead));
            failures += SendTcpMsgToGU(unit, message.data(), TERRITORY_TO_GU_MSG_SIZE);
        }
        // The nested call adds the groups to the same collection, so they are sent after the
        // territories.
        return failures + SendGUGroups(unit);
    });
}

// Sends the groups that have at least one of the unit's resources as a member. With 45 such groups
// there are three messages: 20 entries under MSG_SET_ALL_GROUPS, then 20 and 5 under
// MSG_UPDATE_GROUPS. With none, no message is sent.
int CRoutingTblIterator::SendGUGroups(GuDBIter unit)
{
    return Collected(false, [&] {
        CriticalSectionLock lock(m_dbLock);
        if (!IsGUIteratorValid(unit))
            return 1;
        GUResourcesRange range = GetGUResources(unit->first);
        std::vector<BYTE> message(GROUPS_TO_GU_MSG_SIZE, 0);
        WriteHeader(message.data(), MSG_SET_ALL_GROUPS);
        int count = 0;
        int failures = 0;
        auto send = [&] {
            WriteNet32(message.data() + 28, static_cast<DWORD>(count));
            failures += SendTcpMsgToGU(unit, message.data(), GROUPS_TO_GU_MSG_SIZE);
            // The message always goes at full size, so the last, partly filled one must not carry
            // entries of the one before.
            std::fill(message.begin(), message.end(), 0);
            WriteHeader(message.data(), MSG_UPDATE_GROUPS);
            count = 0;
        };
        for (auto& [groupIdNet, group] : m_groupDB) {
            bool member = false;
            // Stops at the first member found, so a group with several of the unit's resources is
            // still sent once.
            for (auto position = range.first; !member && position != range.second; ++position)
                member = group.members.count(GetResIdFromGUIndexIter(position)) != 0;
            if (!member)
                continue;
            std::memcpy(message.data() + GROUPS_ENTRIES_OFFSET + sizeof(sGroupHead) * count, &group.head,
                        sizeof(sGroupHead));
            if (++count == GROUPS_TO_GU_MAX_ENTRIES)
                send();
        }
        if (count > 0)
            send();
        return failures;
    });
}

// Gives 1 as soon as one member turns up among the resources of some unit, and 0 for a group
// without members or when there are no units.
int CRoutingTblIterator::IsGroupUsedByGUs(const sGroupRecord& group)
{
    CriticalSectionLock lock(m_dbLock);
    for (const auto& [resIdNet, resource] : group.members) {
        (void)resource;
        for (auto unit = m_guDB.begin(); unit != m_guDB.end(); ++unit) {
            GUResourcesRange range = GetGUResources(unit->first);
            for (auto position = range.first; position != range.second; ++position)
                if (GetResIdFromGUIndexIter(position) == resIdNet)
                    return 1;
        }
    }
    return 0;
}

// The six senders make their messages under one hold of the lock, so that the units get one picture of the
// database; each is then delivered as if it ran alone: to one unit a failed send ends that sender's messages (-1)
// and the next sender still runs; the result is the sum of the six.
int CRoutingTblIterator::SendProfileToGUs(int oneUnit, GuDBIter target)
{
    // The index in this array is the sender number under which the messages are collected and the
    // results are kept. It is also the order of sending: territories first, then the default
    // group, then the routing table.
    const std::function<int()> senders[] = {
        [&] { return SendRegionsToGUs(oneUnit, target); },      [&] { return SendCountiesToGUs(oneUnit, target); },
        [&] { return SendPsapsToGUs(oneUnit, target); },        [&] { return SendAgenciesToGUs(oneUnit, target); },
        [&] { return SendDefaultGroupToGUs(oneUnit, target); }, [&] { return SendRoutingTableToGUs(oneUnit, target); },
    };
    constexpr int count = static_cast<int>(std::size(senders));
    // Declared outside the block that holds the lock, so that the collection is still there when
    // the lock has been released. It also makes the senders below nested ones, which only collect.
    Collecting collecting;
    std::vector<int> built(count, 0);
    {
        CriticalSectionLock lock(m_dbLock);
        for (int i = 0; i < count; ++i) {
            // Inside another sender's collection the messages go into the outer box and keep its
            // number, so there is nothing to mark here.
            if (collecting.Owner())
                collecting.StartSender(i);
            built[static_cast<std::size_t>(i)] = senders[i]();
        }
    }
    // Stays all zero when an outer sender does the delivery; the sum then holds only the failures
    // met while the messages were made.
    std::vector<int> delivered(count, 0);
    if (collecting.Owner())
        delivered = collecting.DeliverBySender(oneUnit != 0, count);
    int sum = 0;
    // A sender counts as -1 at most once, even when making and delivering both failed. To one
    // unit, two failed senders out of six give -2; to all units, one sender with 2 failed sends
    // and another with 1 give 3.
    for (std::size_t i = 0; i < built.size(); ++i)
        sum += built[i] < 0 || delivered[i] < 0 ? -1 : built[i] + delivered[i];
    return sum;
}

BOOL CRoutingTblIterator::InitTcpConnToGU(CWnd* /*parent*/, GuDBIter unit, int /*argument*/)
{
    DWORD ipNet = 0;
    {
        // The lock covers only the check and the copy of the address. The link is started after
        // the block, so that the database is not held up while the connection is set up.
        CriticalSectionLock lock(GetDBLock());
        if (!IsGUIteratorValid(unit))
            return FALSE;
        ipNet = GetGUIp(unit);
    }
    return ServiceSlot<IUnitLinks>::Get()->StartGULink(ipNet);
}
