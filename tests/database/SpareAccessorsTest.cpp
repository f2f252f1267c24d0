// The accessors, walks and updates of the system database that the program does not call yet: each keeps to its
// rule (checks of the handle, the privilege that only rises, the icon rule, the walks over every table).
#include "DbTestRecords.h"
#include "TerritoryFixture.h"
#include "support/LogCapture.h"
#include "support/UpwardServiceDoubles.h"

#include "database/ConferenceList.h"
#include "database/RoutingTblIterator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The handle is the iterator that InsertResourceRecord returns, and the end of the table serves as
// the invalid handle. Getters answer 0 for it where that is checked here.
TEST(SpareAccessorsTest, ResourceFieldsReadAndWrittenThroughTheHandle)
{
    CRoutingTblIterator db;
    db.AddPsap(Head(Id(101), "Aspen", Id(11)));
    ResourceDBIter radio =
        db.InsertResourceRecord(Resource(7, 1, "Radio7", "127.4.0.1", RESOURCE_TYPE_RADIO, Territory(101, 11, 1, 31)))
            .first;
    const ResourceDBIter none = db.GetResourceDBEnd();

    // The privilege only rises.
    db.SetResourcePriv(radio, 2);
    // The current value is 2, so raising to 1 changes nothing, while raising to 3 replaces it.
    // SetResourcePriv stores the starting value that the later calls compare with.
    db.RaiseResourcePriv(radio, 1);
    EXPECT_EQ(db.GetResourcePriv(radio), 2);
    db.RaiseResourcePriv(radio, 3);
    EXPECT_EQ(db.GetResourcePriv(radio), 3);

    // This is a copy, so the new radio type reaches the database only through the set call. The
    // memcmp then checks that the whole block was stored, not just the field that changed.
    sResourceRadioSettings settings = db.GetResourceRadioSettings(radio);
    settings.radioType = 9;
    db.SetResourceRadioSettings(radio, settings);
    EXPECT_EQ(db.GetResourceRadioType(radio), 9);
    EXPECT_EQ(std::memcmp(&db.GetResourceRadioSettings(radio), &settings, sizeof settings), 0);

    // Both values can be held exactly in binary, so the comparisons below need no tolerance.
    db.SetResourceLatLong(radio, 32.5, -117.25);
    double latitude = 0;
    double longitude = 0;
    db.GetResourceLatLong(radio, latitude, longitude);
    EXPECT_EQ(latitude, 32.5);
    EXPECT_EQ(longitude, -117.25);
    // The record is handed out by reference to the entry in the table, so a write through it would
    // change the database directly.
    EXPECT_EQ(&db.GetResourceRecord(radio), &radio->second);

    // The bandwidth is not taken from the resource itself but from the psap its territory names,
    // here 101. An invalid handle leads to no psap and gives 0.
    EXPECT_EQ(db.GetResourcePsapBandwidth(radio), db.GetPsapBandwidth(Id(101)));
    EXPECT_EQ(db.GetResourcePsapBandwidth(none), 0);

    // The number from decimal text, the stamp of now, the call count: 0 for an invalid handle, which is never written.
    db.SetResourceNumberFromText(radio, "4294967295");
    EXPECT_EQ(db.GetResourceNumber(radio), 4294967295u);
    db.SetResourceNumberFromText(none, "12");
    EXPECT_EQ(db.GetResourceNumber(none), 0u);
    // The stamp is checked between two readings of the clock, so the test still holds when the
    // second changes during the call.
    const DWORD before = static_cast<DWORD>(std::time(nullptr));
    db.SetResourceTimeStampNow(radio);
    EXPECT_GE(db.GetResourceTimeStamp(radio), before);
    EXPECT_LE(db.GetResourceTimeStamp(radio), static_cast<DWORD>(std::time(nullptr)));
    db.SetResourceTimeStampNow(none);
    EXPECT_EQ(db.GetResourceTimeStamp(none), 0u);
    db.SetResourceCallCount(radio, 2);
    EXPECT_EQ(db.GetResourceCallCount(radio), 2u);
    db.SetResourceCallCount(none, 2);
    EXPECT_EQ(db.GetResourceCallCount(none), 0u);
}

// The icon is chosen from the call count when UpdateResourceIcon runs; setting the count alone
// does not change it. The counter in the window double shows whether the changed flag was raised.
TEST(SpareAccessorsTest, IconFollowsTheRuleAndRaisesTheChangedFlagWhenItComesFromTheTable)
{
    CRoutingTblIterator db;
    ResourceDBIter radio = db.InsertResourceRecord(Resource(7, 1, "Radio7", "127.4.0.1")).first;
    int raised = 0;
    auto window = std::make_shared<ScriptedMainWindowState>();
    window->resourcesChanged = [&raised] { ++raised; };
    ScopedService<IMainWindowState> installed(window);

    // Setting an icon directly raises no flag: the counter is still only 1 after the update that
    // follows.
    db.SetResourceIconId(radio, 1);
    EXPECT_EQ(db.GetResourceIconId(radio), 1u);
    db.SetResourceCallCount(radio, 2);
    db.UpdateResourceIcon(radio);
    EXPECT_EQ(db.GetResourceIconId(radio), 196u);  // a radio with two calls
    EXPECT_EQ(raised, 1);
    db.SetResourceCallCount(radio, 4);
    db.UpdateResourceIcon(radio);
    EXPECT_EQ(db.GetResourceIconId(radio), 203u);  // outside the table: the default icon, no flag
    EXPECT_EQ(raised, 1);
    // Both calls must ignore the end handle, and neither may raise the flag, so the counter stays
    // at 1.
    db.UpdateResourceIcon(db.GetResourceDBEnd());
    db.SetResourceIconId(db.GetResourceDBEnd(), 5);
    EXPECT_EQ(raised, 1);
}

// Being pending is used up by the push: the update adds one entry, raises the flag once and clears
// the mark, so a further update has nothing to push until the resource is marked again.
TEST(SpareAccessorsTest, HistoryIsPushedOnlyForAPendingResource)
{
    CRoutingTblIterator db;
    ResourceDBIter radio = db.InsertResourceRecord(Resource(7, 1, "Radio7", "127.4.0.1")).first;
    int raised = 0;
    auto window = std::make_shared<ScriptedMainWindowState>();
    window->resourcesChanged = [&raised] { ++raised; };
    ScopedService<IMainWindowState> installed(window);

    // Without the mark the update leaves both the history and the changed flag alone.
    db.UpdateResourceHistory(radio);
    EXPECT_EQ(db.GetHistorySize(), 0u);
    EXPECT_EQ(raised, 0);
    db.SetResourceHistoryPending(radio);
    db.UpdateResourceHistory(radio);
    EXPECT_EQ(db.GetHistorySize(), 1u);
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(db.IsResourceHistoryPending(radio));
    // An entry with key 0 is not kept; the queue is not touched.
    db.AddHistoryEntry(radio);
    EXPECT_EQ(db.GetHistorySize(), 1u);
}

// The unit's flags live in the unit record, and its resources are reached through a separate
// index. The test changes each without disturbing the rest.
TEST(SpareAccessorsTest, UnitFlagsAndTheUnitIndexErase)
{
    CRoutingTblIterator db;
    db.InsertGuIntoGUDB(Unit(1, "127.4.0.1"));
    db.InsertResourceRecord(Resource(7, 1, "Radio7", "127.4.0.1"));
    // Both resources belong to unit 1, which gives the unit two index entries for the erase below.
    db.InsertResourceRecord(Resource(8, 1, "Desk8", "127.4.0.1", RESOURCE_TYPE_WS));
    GuDBIter unit = db.FindGUById(Id(1)).first;

    db.SetGULocalAreaFlag(unit, GU_LOCAL_AREA_MODE);
    EXPECT_EQ(db.GetGULocalAreaFlag(unit), GU_LOCAL_AREA_MODE);
    db.SetGUConnectedToOtherCT(unit, 1);
    EXPECT_EQ(db.GetGUConnectedToOtherCT(unit), 1);
    db.SetGULocalAreaFlag(db.GetGUDBEnd(), 1);  // an invalid handle changes nothing

    // Only the unit-to-resources index loses the unit's entries; the resources stay.
    EXPECT_EQ(db.EraseGUResources(Id(1)), 2);
    EXPECT_EQ(db.GetGUResourcesBegin(), db.GetGUResourcesEnd());
    EXPECT_EQ(db.GetResourceDBSize(), 2u);
    EXPECT_EQ(db.EraseGUResources(Id(1)), 0);
}

// The talk path and the SIP lines are both addressed by resource ids in network order, and the
// iterator turns those ids into the records it works on.
TEST(SpareAccessorsTest, TalkPathBetweenIdsAndSipLinesThroughTheIterator)
{
    LogCapture log;
    CRoutingTblIterator db;
    ResourceDBIter radio = db.InsertResourceRecord(Resource(1, 1, "radio-1", "127.4.0.1")).first;
    ResourceDBIter ws = db.InsertResourceRecord(Resource(2, 2, "ws-2", "127.4.0.2", RESOURCE_TYPE_WS)).first;

    sTalkPathRecord record{};
    record.connType = REGULAR_TALKPATH;
    // An unknown id at either end gives -3, and the log names the missing resource by its
    // host-order number. The check that the radio and the workstation are still unconnected comes
    // after both failures, before the valid call.
    EXPECT_EQ(db.SetConnBetweenTwoResIds(Id(1), Id(9), record), -3);
    EXPECT_TRUE(log.Has("SetConnBetweenTwoResources: Resource 9 doesn't exist"));
    EXPECT_EQ(db.SetConnBetweenTwoResIds(Id(9), Id(2), record), -3);
    EXPECT_EQ(db.IsResourceConnectedTo(radio, ws), 0);
    EXPECT_EQ(db.SetConnBetweenTwoResIds(Id(1), Id(2), record), 0);
    EXPECT_EQ(db.IsResourceConnectedTo(radio, ws), 1);

    sSipCallRecord line;
    // The record is cleared first so that fields not set below hold zero rather than leftover
    // stack contents.
    std::memset(&line, 0, sizeof line);
    line.lineState = SIP_LINE_CONNECTED;
    line.wsResourceIdNet = Id(2);
    line.radioResourceIdNet = Id(1);
    line.lineIndex = 1;
    CopyText(line.sipPhoneName, sizeof line.sipPhoneName, "phone-1");
    EXPECT_EQ(db.AddSipCall(Id(2), line), 0);
    // The line is found again by workstation and line index 1, the index stored in the record.
    // ASSERT protects the dereference after the release.
    ASSERT_NE(db.GetResourceSipCallLine(ws, 1), nullptr);
    // Releasing the radio keeps the line and only sets its radio id to 0xFFFF. It takes
    // RemoveSipCall to drop the line, which leaves the SIP table empty.
    EXPECT_EQ(db.ReleaseSipCallRadio(Id(2), 1), 0);
    EXPECT_EQ(db.GetResourceSipCallLine(ws, 1)->radioResourceIdNet, 0xFFFF);
    EXPECT_EQ(db.RemoveSipCall(Id(2), 1), 0);
    EXPECT_EQ(db.GetSipDBBegin(), db.GetSipDBEnd());
    EXPECT_EQ(db.RemoveSipCall(Id(9), 0), 0);  // an unknown workstation still answers 0
}

// Each walk adds its names to one shared list, so a single check at the end covers the contents
// and order of all five tables.
TEST(SpareAccessorsTest, WalksOverEveryTablePassTheirArgumentsAndAnswerZero)
{
    CRoutingTblIterator db;
    fixture::BuildTerritory(db);
    // Only the addresses of a and b matter: they are passed as the two context arguments and must
    // arrive unchanged and not swapped.
    int a = 0;
    int b = 0;
    std::vector<std::string> seen;
    auto name = [](const auto& head) { return std::string(head.name); };
    auto check = [&](void* first, void* second) {
        EXPECT_EQ(first, &a);
        EXPECT_EQ(second, &b);
    };

    EXPECT_EQ(db.ForEachPsap(
                  [&](CRoutingTblIterator& self, sPsapRecord& psap, void* x, void* y) {
                      EXPECT_EQ(&self, &db);
                      check(x, y);
                      seen.push_back(name(psap.head));
                      return 0;
                  },
                  &a, &b),
              0);
    EXPECT_EQ(db.ForEachCounty(
                  [&](CRoutingTblIterator&, sCountyRecord& county, void* x, void* y) {
                      check(x, y);
                      seen.push_back(name(county.head));
                      return 0;
                  },
                  &a, &b),
              0);
    EXPECT_EQ(db.ForEachRegion(
                  [&](CRoutingTblIterator&, sRegionRecord& region, void* x, void* y) {
                      check(x, y);
                      seen.push_back(name(region.head));
                      return 0;
                  },
                  &a, &b),
              0);
    // The agency walk carries one context argument instead of two, so the shared check lambda does
    // not fit here.
    EXPECT_EQ(db.ForEachAgency(
                  [&](CRoutingTblIterator&, sAgencyRecord& agency, void* x) {
                      EXPECT_EQ(x, &a);
                      seen.push_back(name(agency.head));
                      return 0;
                  },
                  &a),
              0);
    EXPECT_EQ(db.ForEachGroupWithContext(
                  [&](CRoutingTblIterator&, sGroupRecord& group, void* x, void* y) {
                      check(x, y);
                      // The group name is read with the size of its field, so the read stays
                      // within the field even when the name fills it.
                      seen.push_back(TextFromField(group.head.groupName, sizeof group.head.groupName));
                      return 0;
                  },
                  &a, &b),
              0);
    // Default entries the database makes for itself may come along; the fixture's own are all there, in key order.
    auto has = [&seen](std::vector<std::string> names) {
        auto at = seen.begin();
        for (const std::string& n : names) {
            at = std::find(at, seen.end(), n);
            if (at == seen.end())
                return false;
        }
        return true;
    };
    // The names are listed in the order of the walks above, from psaps to groups, so moving a walk
    // means moving its names too.
    EXPECT_TRUE(has({"Aspen", "Birch", "Cedar", "Alpha", "Delta", "Gamma", "North", "South", "West", "Fire", "Police",
                     "Dispatch", "Field"}));

    // The members walk works on a copy: the callback may change the set it was given.
    sGroupRecord& dispatch = *db.GetGroupById(HostToNet32(fixture::kDispatchHost));
    std::vector<WORD> members;
    EXPECT_EQ(db.ForEachMemberOfSet(
                  dispatch.members,
                  [&](CRoutingTblIterator&, MemberSet::value_type& member, void* x, void* y) {
                      check(x, y);
                      members.push_back(NetToHost16(member.first));
                      // Erasing by the key of the member passed in is possible because that member
                      // belongs to the walk's copy. Both members are therefore visited although
                      // the real set shrinks under the walk and ends empty.
                      dispatch.members.erase(member.first);
                      return 0;
                  },
                  &a, &b),
              0);
    EXPECT_EQ(members, (std::vector<WORD>{fixture::kRadio7, fixture::kDesk8}));
    EXPECT_TRUE(dispatch.members.empty());
}

// The pointer leads to the list's own counter, so changes show in both directions: an increment is
// seen through it, and a 5 written through it becomes 4 after a decrement.
TEST(SpareAccessorsTest, ConferenceCountIsReachedThroughItsAddress)
{
    CConferenceList conferences;
    int* count = conferences.GetConfCountRef();
    // The starting count is read rather than assumed to be 0, so only the step of one is tested.
    const int before = *count;
    conferences.IncConfCount();
    EXPECT_EQ(*count, before + 1);
    *count = 5;
    conferences.DecConfCount();
    EXPECT_EQ(*conferences.GetConfCountRef(), 4);
}

}  // namespace
