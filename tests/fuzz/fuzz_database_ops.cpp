// The system database driven by what peers send: resource records with their groups (the OMC's routing data),
// groups, territories and their moves, SIP lines and deletions, in any order, with ids from a small range so that
// they meet. After every step: every PSAP (county) is a member of its own county (region) only; every
// workstation's SIP entry counts the lines it uses; and after a privilege calculation every resource that is in a
// known group is still there.
#include "FuzzDatabase.h"

#include "database/SipCallRecord.h"

#include <set>

namespace {

// Plays the input as up to 64 operations on a database built anew for each input. Each case reads
// its own operands, mostly ids squeezed into small ranges and put in network byte order, and calls
// the database; CheckTerritories and CheckSipLines then walk the resulting tables. The privilege
// check sits inside its own case because it compares the state before and after one call. kOpCount
// must stay last, as it is the modulus that turns a byte into an operation.
enum Op : uint8_t {
    kAddResource,
    kUpdateOrAdd,
    kAddGroup,
    kDeleteGroup,
    kCalculatePrivileges,
    kAddPsap,
    kAddCounty,
    kAddRegion,
    kDeletePsap,
    kDeleteCounty,
    kDeleteRegion,
    kMovePsap,
    kMoveCounty,
    kSetSipLine,
    kDeleteSipLine,
    kClearSipRadio,
    kDeleteResource,
    kOpCount
};

// Uses one input byte and gives an id from 1 to 8, never 0, in network order: byte 10 gives 10 % 8
// + 1 = 3.
WORD SmallId(fuzz::Reader& in)
{
    return HostToNet16(static_cast<WORD>(in.Byte() % 8 + 1));
}

// Fills a whole record with raw input, then lets one more byte decide about its ids. With the top
// bit set the raw ids stay, so arbitrary values are tried too. Otherwise all ids come from that
// byte: 20 gives resource 5, unit 3 at 0x0A000003 and PSAP 5. Unit id and address share the same
// remainder, so a small-range unit id is always paired with the same address.
sRoutingTblBinRecord ResourceRecord(fuzz::Reader& in)
{
    sRoutingTblBinRecord record = in.Record<sRoutingTblBinRecord>();
    const BYTE pick = in.Byte();
    if ((pick & 0x80) == 0) {  // ids from the small range, so that records meet
        record.resourceIdNet = HostToNet16(static_cast<WORD>(pick % 16 + 1));
        record.guIdNet = HostToNet16(static_cast<WORD>(pick % 3 + 1));
        record.guIpNet = HostToNet32(0x0A000000u + (pick % 3 + 1));
        record.territory.psapIdNet = HostToNet16(static_cast<WORD>(pick % 8 + 1));
    }
    return record;
}

// Walks from parents to members only. A PSAP or county whose parent id names no existing parent
// therefore passes, as long as no other parent lists it.
void CheckTerritories(CRoutingTblIterator& db)
{
    // Declared outside the loop so that it spans all counties; an id that fails to insert was
    // already met.
    std::set<WORD> psapsSeen;
    for (CountyDBIter county = db.GetCountyDBBegin(); county != db.GetCountyDBEnd(); ++county)
        for (const auto& [psapIdNet, psap] : county->second.psaps) {
            if (!psapsSeen.insert(psapIdNet).second)
                fuzz::Fail("a PSAP is a member of two counties");
            // Compares addresses, not contents: the link must lead to the very entry the lookup by
            // id returns, so an equal copy would fail.
            if (db.GetPsapById(psapIdNet) != &psap->second)
                fuzz::Fail("a county holds a PSAP that is not in the PSAP database");
            if (psap->second.head.parentIdNet != county->first)
                fuzz::Fail("a county holds a PSAP whose parent is another county");
        }
    std::set<WORD> countiesSeen;
    for (RegionDBIter region = db.GetRegionDBBegin(); region != db.GetRegionDBEnd(); ++region)
        for (const auto& [countyIdNet, county] : region->second.counties) {
            if (!countiesSeen.insert(countyIdNet).second)
                fuzz::Fail("a county is a member of two regions");
            if (db.GetCountyById(countyIdNet) != &county->second)
                fuzz::Fail("a region holds a county that is not in the county database");
            if (county->second.head.parentIdNet != region->first)
                fuzz::Fail("a region holds a county whose parent is another region");
        }
}

// Recounts the used lines of each entry with IsSipLineInUse and compares the result with the
// stored count.
void CheckSipLines(CRoutingTblIterator& db)
{
    for (auto entry = db.GetSipDBBegin(); entry != db.GetSipDBEnd(); ++entry) {
        int used = 0;
        for (const sSipCallRecord& line : entry->second.lines)
            used += IsSipLineInUse(line) ? 1 : 0;
        if (entry->second.linesInUse != used)
            fuzz::Fail("a workstation's SIP count differs from the lines in use");
    }
}

// Resources that are members of a group with a real privilege (not one made on demand).
std::set<WORD> ResourcesInKnownGroups(CRoutingTblIterator& db)
{
    // Holds ids rather than iterators, so the set stays usable after records are deleted, and a
    // resource in several groups appears once.
    std::set<WORD> ids;
    for (GroupDBIter group = db.GetGroupDBBegin(); group != db.GetGroupDBEnd(); ++group)
        if (group->second.head.privilege != 255)
            for (const auto& member : group->second.members)
                ids.insert(member.first);
    return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::FuzzDatabase fdb;
    CRoutingTblIterator& db = *fdb.db;
    fuzz::Reader in(data, size);
    for (int step = 0; step < 64 && !in.AtEnd(); ++step) {
        const uint8_t op = in.Byte() % kOpCount;
        switch (op) {
        case kAddResource:
            db.AddResourceFromBinRecord(ResourceRecord(in));
            break;
        case kUpdateOrAdd: {
            sResourceGroupsEntry entry{};
            entry.routing = ResourceRecord(in);
            entry.groups = in.Record<sResourceGroupList>();
            const BYTE count = in.Byte();
            // The count becomes 0 to 3 (byte 6 gives 2), but three ids are read whatever it is, so
            // the bytes used do not depend on it. With the top bit set, the raw count and ids stay
            // and the count may be far too large.
            if ((count & 0x80) == 0) {  // a sensible count with ids from the small range
                entry.groups.groupCountNet = HostToNet32(count % 4);
                for (int i = 0; i < 3; ++i)
                    entry.groups.groupIdsNet[i] = HostToNet32(static_cast<DWORD>(in.Byte() % 8 + 1));
            }
            signed char error = 0;
            int nameChanged = 0;
            db.UpdateOrAddResource(entry, error, nameChanged);
            break;
        }
        case kAddGroup: {
            // Group ids are 32 bits wide, unlike the 16-bit territory ids, and use the same range
            // of 1 to 8 as the group lists above, so resources and groups can meet.
            const DWORD id = HostToNet32(static_cast<DWORD>(in.Byte() % 8 + 1));
            std::string name = in.Bytes(in.Byte() % 48);
            db.AddGroup(id, name.c_str(), in.Byte());
            break;
        }
        case kDeleteGroup: {
            const DWORD id = HostToNet32(static_cast<DWORD>(in.Byte() % 8 + 1));
            db.DeleteGroup(id, "");
            break;
        }
        case kCalculatePrivileges: {
            // Must be taken before the calculation, since afterwards a deleted resource could no
            // longer be noticed.
            std::set<WORD> known = ResourcesInKnownGroups(db);
            db.CalculatePrivileges();
            for (WORD id : known)
                if (!db.FindResourceById(id).second)
                    fuzz::Fail("a resource in a known group was deleted by the privilege calculation");
            break;
        }
        case kAddPsap:
        case kAddCounty:
        case kAddRegion: {
            sTerritoryHead head = in.Record<sTerritoryHead>();
            // Replaces the raw ids only; the rest of the head stays arbitrary. The parent need not
            // exist yet, so members can arrive before their parents.
            head.idNet = SmallId(in);
            head.parentIdNet = SmallId(in);
            if (op == kAddPsap)
                db.AddPsap(head);
            else if (op == kAddCounty)
                db.AddCounty(head);
            else
                db.AddRegion(head);
            break;
        }
        case kDeletePsap:
        case kDeleteCounty:
        case kDeleteRegion: {
            sTerritoryHead head{};
            head.idNet = SmallId(in);
            if (op == kDeletePsap)
                db.DeletePsap(head);
            else if (op == kDeleteCounty)
                db.DeleteCounty(head);
            else
                db.DeleteRegion(head);
            break;
        }
        case kMovePsap:
        case kMoveCounty: {
            const WORD id = SmallId(in);
            // Drawn independently of the real parent, so a move may name the wrong source, or the
            // same source and target; the territory checks must hold all the same.
            const WORD from = SmallId(in);
            const WORD to = SmallId(in);
            if (op == kMovePsap)
                db.MovePsapToCounty(id, from, to);
            else
                db.MoveCountyToRegion(id, from, to);
            break;
        }
        case kSetSipLine: {
            sSipCallRecord line = in.Record<sSipCallRecord>();
            // Keeps the line index within 0 to 5, while the other fields stay raw.
            line.lineIndex = static_cast<BYTE>(line.lineIndex % 6);
            db.SetSipCallLine(HostToNet16(static_cast<WORD>(in.Byte() % 16 + 1)), line);
            break;
        }
        case kDeleteSipLine:
        case kClearSipRadio: {
            const WORD ws = HostToNet16(static_cast<WORD>(in.Byte() % 16 + 1));
            // Signed, so negative line numbers are tried as well as ones that are too large.
            const int line = static_cast<int8_t>(in.Byte());
            if (op == kDeleteSipLine)
                db.DeleteSipCallLine(ws, line);
            else
                db.ClearSipCallRadio(ws, line);
            break;
        }
        case kDeleteResource: {
            std::pair<ResourceDBIter, bool> resource =
                db.FindResourceById(HostToNet16(static_cast<WORD>(in.Byte() % 16 + 1)));
            // The iterator is used only if the lookup succeeded. Memberships are removed first,
            // while the iterator still refers to a stored record.
            if (resource.second) {
                db.RemoveResourceFromAllGroups(resource.first);
                db.DeleteResource(resource.first, 1);
            }
            break;
        }
        }
        CheckTerritories(db);
        CheckSipLines(db);
    }
    db.ClearAllDBs();
    return 0;
}
