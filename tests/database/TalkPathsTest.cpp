// Talk paths and SIP lines: added, listed, refreshed and cleared; a deleted resource leaves no talk
// path, SIP line or group member pointing at it (run under AddressSanitizer).
#include "DbTestRecords.h"
#include "support/LogCapture.h"

#include "database/RoutingTblIterator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

sConnectionRecord TalkPath(const char* name, DWORD connTime, BYTE type = REGULAR_TALKPATH)
{
    sConnectionRecord connection;
    connection.connType = type;
    CopyText(connection.connName, sizeof connection.connName, name);
    connection.connTime = connTime;
    return connection;
}

// Builds the record of one SIP line. The state is always connected, so a line counts as in use by
// its phone name: an empty phone gives the record of a free line. A radioHost of 0xFFFF names no
// radio.
sSipCallRecord SipLine(WORD wsHost, int lineIndex, const char* phone, WORD radioHost)
{
    sSipCallRecord line;
    std::memset(&line, 0, sizeof line);
    line.lineState = SIP_LINE_CONNECTED;
    line.wsResourceIdNet = Id(wsHost);
    line.radioResourceIdNet = Id(radioHost);
    line.lineIndex = static_cast<BYTE>(lineIndex);
    CopyText(line.sipPhoneName, sizeof line.sipPhoneName, phone);
    return line;
}

// Gives each test a store with radio 1 and workstations 2 and 3, and keeps their iterators. log is
// declared ahead of db, so it is built first and destroyed last and is there for anything db
// writes in between.
class TalkPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        radio = db.InsertResourceRecord(Resource(1, 1, "radio-1", "127.4.0.1")).first;
        ws = db.InsertResourceRecord(Resource(2, 2, "ws-2", "127.4.0.2", RESOURCE_TYPE_WS)).first;
        other = db.InsertResourceRecord(Resource(3, 3, "ws-3", "127.4.0.3", RESOURCE_TYPE_WS)).first;
    }

    // Returns the peer ids of a resource's talk paths in host order and in the order of the store,
    // so tests can compare them with plain numbers.
    std::vector<WORD> Peers(ResourceDBIter resource)
    {
        std::vector<WORD> peers;
        for (auto path = db.GetResourceConnectionsBegin(resource); path != db.GetResourceConnectionsEnd(resource);
             ++path) {
            peers.push_back(NetToHost16(CBaseRoutingTbl::GetConnPeerIdFromIter(path)));
        }
        return peers;
    }

    LogCapture log;
    CRoutingTblIterator db;
    ResourceDBIter radio;
    ResourceDBIter ws;
    ResourceDBIter other;
};

// Follows one set of talk paths through adding, refreshing, walking and removal. A path is stored
// on one resource and points at its peer, so the two directions are added and removed as separate
// entries, while a refresh reaches both.
TEST_F(TalkPathsTest, AddListRefreshAndClear)
{
    EXPECT_TRUE(db.AddConnection(ws, radio, TalkPath("path-a", 100)));
    EXPECT_TRUE(db.AddConnection(radio, ws, TalkPath("path-a", 100)));
    EXPECT_TRUE(db.AddConnection(ws, other, TalkPath("a-talk-path-name-longer-than-18", 0, CONFERENCE_BRIDGE)));
    EXPECT_FALSE(db.AddConnection(db.GetResourceDBEnd(), radio, TalkPath("x", 1)));
    EXPECT_EQ(Peers(ws), (std::vector<WORD>{1, 3}));
    EXPECT_EQ(db.GetResourceConnectionsNum(ws), 2u);

    auto bridge = db.FindResourceConnection(ws, other->first);
    ASSERT_TRUE(bridge.second);
    EXPECT_STREQ(bridge.first->second.connName, "a-talk-path-name-l");
    EXPECT_TRUE(CRoutingTbl::IsConferenceConnection(bridge.first));
    EXPECT_TRUE(CRoutingTbl::IsConferenceBridgeConnection(bridge.first));
    EXPECT_FALSE(CRoutingTbl::IsTwoConferenceConnection(bridge.first));
    // The path holds the address of the stored peer record itself, not a copy, which is why a
    // deleted resource has to take the paths to it along.
    EXPECT_EQ(CRoutingTbl::GetConnectionPeerResource(bridge.first), &other->second);

    // A second insert refreshes name and time both ways.
    EXPECT_FALSE(db.AddConnection(ws, radio, TalkPath("path-b", 200)));
    EXPECT_TRUE(log.Has("Connection between 2 & 1 already exists"));
    EXPECT_STREQ(db.FindResourceConnection(ws, radio->first).first->second.connName, "path-b");
    EXPECT_EQ(db.FindResourceConnection(radio, ws->first).first->second.connTime, 200u);
    EXPECT_STREQ(db.FindResourceConnection(radio, ws->first).first->second.connName, "path-b");

    // An empty name and a zero time change nothing.
    EXPECT_TRUE(db.UpdateConnectionInfo(ws->first, radio->first, "", 0));
    EXPECT_STREQ(db.FindResourceConnection(radio, ws->first).first->second.connName, "path-b");
    EXPECT_FALSE(db.UpdateConnectionInfo(ws->first, Id(9), "x", 1));

    // The callback returns 1 and then 2. Two visits show that a non-zero return does not end the
    // walk, and the result of 1 is neither the sum nor the last return.
    int visited = 0;
    EXPECT_EQ(
        db.ForEachResourceConnection(
            ws, [&visited](CRoutingTblIterator&, ResourceDBIter, TalkPathIter, void*) { return ++visited; }, nullptr),
        1);
    EXPECT_EQ(visited, 2);

    EXPECT_EQ(db.RemoveConnection(ws, radio), 0);
    EXPECT_EQ(Peers(ws), (std::vector<WORD>{3}));
    EXPECT_EQ(Peers(radio), (std::vector<WORD>{2}));
    db.ClearResourceConnections(ws);
    EXPECT_TRUE(Peers(ws).empty());
    EXPECT_EQ(db.ForEachResourceConnection(
                  ws, [](CRoutingTblIterator&, ResourceDBIter, TalkPathIter, void*) { return 0; }, nullptr),
              0);
}

TEST_F(TalkPathsTest, SipLinesAreCountedByTheirNamesAndIndexes)
{
    // A line without an entry makes the entry with count 1.
    EXPECT_TRUE(db.SetSipCallLine(Id(2), SipLine(2, 2, "phone-2", 1)));
    EXPECT_EQ(db.GetWsActiveSipLines(ws), 1);
    for (int line : {0, 1, 3}) {
        EXPECT_FALSE(IsSipLineInUse(*db.GetResourceSipCallLine(ws, line)));
    }
    // Index 4 changes nothing and still succeeds; an unknown workstation fails.
    EXPECT_TRUE(db.SetSipCallLine(Id(2), SipLine(2, 4, "phone-4", 1)));
    EXPECT_EQ(db.GetSipLinesCount(Id(2)), 1);
    EXPECT_FALSE(db.SetSipCallLine(Id(9), SipLine(9, 0, "phone", 1)));

    // The radio on line 3 counts for the radio it names, through the workstation's talk path.
    EXPECT_TRUE(db.SetSipCallLine(Id(2), SipLine(2, 3, "phone-3", 1)));
    EXPECT_EQ(db.GetRadioSipCallsNum(radio), 0);
    db.AddConnection(radio, ws, TalkPath("p", 1));
    EXPECT_EQ(db.GetRadioSipCallsNum(radio), 2);
    EXPECT_EQ(db.GetResourceSipCallsNum(radio), 2);
    EXPECT_EQ(db.GetResourceSipCallsNum(ws), 2);
    EXPECT_TRUE(db.ClearSipCallRadio(Id(2), 3));
    EXPECT_EQ(db.GetResourceSipCallLine(ws, 3)->radioResourceIdNet, 0xFFFF);
    EXPECT_EQ(db.GetRadioSipCallsNum(radio), 1);

    // Deleting a free slot keeps the count; deleting the last line in use erases the entry.
    EXPECT_TRUE(db.DeleteSipCallLine(Id(2), 0));
    EXPECT_EQ(db.GetSipLinesCount(Id(2)), 2);
    EXPECT_TRUE(db.DeleteSipCallLine(Id(2), 2));
    EXPECT_TRUE(log.Has("SIP call [WS-ID{512} - lineIx = 2] deleted from SIP DB"));  // id 2 as held
    EXPECT_EQ(db.GetSipLinesCount(Id(2)), 1);
    EXPECT_TRUE(db.DeleteSipCallLine(Id(2), 3));
    EXPECT_EQ(db.GetResourceSipCallLine(ws, 0), nullptr);
    EXPECT_EQ(db.GetSipDBBegin(), db.GetSipDBEnd());

    sSipCallRecord withCall = SipLine(2, 1, "phone-1", 1);
    CopyText(withCall.callId, sizeof withCall.callId, "call-1");
    CopyText(withCall.secondText, sizeof withCall.secondText, "second");
    withCall.callTime = 0;
    db.SetSipCallLine(Id(2), withCall);
    std::string timeText;
    std::string second;
    EXPECT_TRUE(db.FindSipCallByCallId(Id(2), "call-1", timeText, second));
    EXPECT_EQ(second, "second");
    EXPECT_FALSE(timeText.empty());
    EXPECT_NE(timeText.back(), '\n');
    // A failed search empties the time text, so the caller cannot take the text of an earlier call
    // for this one.
    EXPECT_FALSE(db.FindSipCallByCallId(Id(2), "call-2", timeText, second));
    EXPECT_TRUE(timeText.empty());
}

// The count of lines in use is the number of slots in use, whatever order records come in: an empty record neither
// raises it nor leaves a replaced line counted, so no phantom call stays and the count never wraps.
TEST_F(TalkPathsTest, SipLineCountIsTheNumberOfSlotsInUse)
{
    const sSipCallRecord empty = SipLine(2, 1, "", 1);
    EXPECT_TRUE(db.SetSipCallLine(Id(2), empty));
    EXPECT_EQ(db.GetSipLinesCount(Id(2)), 0);
    EXPECT_EQ(db.GetSipDBBegin(), db.GetSipDBEnd());

    EXPECT_TRUE(db.SetSipCallLine(Id(2), SipLine(2, 0, "phone-0", 1)));
    EXPECT_TRUE(db.SetSipCallLine(Id(2), SipLine(2, 1, "phone-1", 1)));
    EXPECT_EQ(db.GetSipLinesCount(Id(2)), 2);
    // 300 is more than a byte can count, so a counter raised or lowered by each empty record would
    // drift or wrap.
    for (int i = 0; i < 300; ++i) {
        EXPECT_TRUE(db.SetSipCallLine(Id(2), SipLine(2, 3, "", 1)));
    }
    EXPECT_EQ(db.GetSipLinesCount(Id(2)), 2);
    EXPECT_TRUE(db.SetSipCallLine(Id(2), SipLine(2, 1, "", 1)));  // the call on line 1 ended
    EXPECT_EQ(db.GetWsActiveSipLines(ws), 1);
    EXPECT_TRUE(db.DeleteSipCallLine(Id(2), 0));
    EXPECT_EQ(db.GetSipLinesCount(Id(2)), 0);
    EXPECT_EQ(db.GetSipDBBegin(), db.GetSipDBEnd());
}

// Every way a resource leaves the store clears what points at it first.
TEST_F(TalkPathsTest, ADeletedResourceLeavesNoDanglingPeer)
{
    struct Case {
        const char* name;
        void (*remove)(CRoutingTblIterator& db, ResourceDBIter radio);
    };
    // The first case deletes the radio directly, the second removes the resources of its unit, and
    // the third relies on CalculatePrivileges dropping a resource that belongs to no group.
    const std::vector<Case> cases = {
        {"DeleteResource", [](CRoutingTblIterator& db, ResourceDBIter radio) { db.DeleteResource(radio, 1); }},
        {"RemoveUnitResourceEntry",
         [](CRoutingTblIterator& db, ResourceDBIter radio) {
             db.RemoveUnitResourceEntry(db.GetGUResources(radio->second.routing.guIdNet).first);
         }},
        {"CalculatePrivileges (no group)", [](CRoutingTblIterator& db, ResourceDBIter) { db.CalculatePrivileges(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRoutingTblIterator fresh;
        ResourceDBIter r = fresh.InsertResourceRecord(Resource(1, 1, "radio-1", "127.4.0.1")).first;
        ResourceDBIter w = fresh.InsertResourceRecord(Resource(2, 2, "ws-2", "127.4.0.2", RESOURCE_TYPE_WS)).first;
        ResourceDBIter o = fresh.InsertResourceRecord(Resource(3, 3, "ws-3", "127.4.0.3", RESOURCE_TYPE_WS)).first;
        const DWORD group = HostToNet32(7);
        fresh.AddGroup(group, "group-7", 2);
        fresh.AddResourceToGroups(w, 1, &group);
        fresh.AddResourceToGroups(o, 1, &group);
        // The radio must stay without a group in the third case, or CalculatePrivileges would keep
        // it; the workstations are in one, so they stay.
        if (std::string(c.name) != "CalculatePrivileges (no group)") {
            fresh.AddResourceToGroups(r, 1, &group);
        }
        // Paths lead to the radio from both workstations and from the radio to w. The path from w
        // to o does not touch the radio and must be the one that w still has at the end.
        fresh.AddConnection(w, r, TalkPath("p", 1));
        fresh.AddConnection(r, w, TalkPath("p", 1));
        fresh.AddConnection(o, r, TalkPath("q", 1));
        fresh.AddConnection(w, o, TalkPath("s", 1));
        fresh.SetSipCallLine(Id(1), SipLine(1, 0, "phone", 0xFFFF));

        // From here on r refers to an erased entry, so the checks look the radio up by id and
        // name.
        c.remove(fresh, r);

        EXPECT_FALSE(fresh.FindResourceById(Id(1)).second);
        EXPECT_EQ(fresh.GetSipLinesCount(Id(1)), 0);
        EXPECT_EQ(fresh.GetGroupById(group)->members.count(Id(1)), 0u);
        EXPECT_FALSE(fresh.FindResourceByName("radio-1").second);
        EXPECT_EQ(fresh.GetGUResources(Id(1)).first, fresh.GetGUResources(Id(1)).second);
        // Every remaining talk path names a resource that exists; reading through its peer is safe.
        for (auto resource = fresh.GetResourceDBBegin(); resource != fresh.GetResourceDBEnd(); ++resource) {
            for (auto path = fresh.GetResourceConnectionsBegin(resource);
                 path != fresh.GetResourceConnectionsEnd(resource); ++path) {
                EXPECT_TRUE(fresh.FindResourceById(path->first).second);
                EXPECT_EQ(path->second.peer->routing.resourceIdNet, path->first);
            }
        }
        EXPECT_EQ(fresh.GetResourceConnectionsNum(w), 1u);
    }
}

// A push needs the pending mark and clears it, so the mark is set again ahead of each one. The
// loop makes one push more than fits; the size stays at the limit and index 100 is past the last
// entry.
TEST_F(TalkPathsTest, HistoryKeepsAtMostOneHundredEntries)
{
    EXPECT_FALSE(db.PushConnectionHistory(ws));
    for (int i = 0; i < 101; ++i) {
        db.SetResourceHistoryPending(ws);
        EXPECT_TRUE(db.PushConnectionHistory(ws));
    }
    EXPECT_EQ(db.GetHistorySize(), CONNECTION_HISTORY_MAX);
    EXPECT_FALSE(db.IsResourceHistoryPending(ws));
    EXPECT_EQ(db.GetHistoryEntry(100), nullptr);
    db.ClearHistory();
    EXPECT_TRUE(db.IsHistoryEmpty());
}

// A line index above 3 changes nothing and still succeeds; a workstation that is not a resource fails.
TEST_F(TalkPathsTest, LineIndexesAboveThreeChangeNothing)
{
    ASSERT_TRUE(db.SetSipCallLine(Id(2), SipLine(2, 3, "phone-3", 1)));
    struct Case {
        const char* name;
        std::function<bool()> change;
        bool result;
    };
    const std::vector<Case> cases = {
        {"set line 4", [this] { return db.SetSipCallLine(Id(2), SipLine(2, 4, "phone-4", 1)); }, true},
        {"delete line 4", [this] { return db.DeleteSipCallLine(Id(2), 4); }, true},
        {"clear the radio of line 4", [this] { return db.ClearSipCallRadio(Id(2), 4); }, true},
        {"delete a line of no resource", [this] { return db.DeleteSipCallLine(Id(9), 3); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.change(), c.result);
        EXPECT_EQ(db.GetSipLinesCount(Id(2)), 1);
        const sSipCallRecord* line = db.GetResourceSipCallLine(ws, 3);
        // Stops before line is read when the entry is gone; an EXPECT would go on and follow a
        // null pointer.
        ASSERT_NE(line, nullptr);
        EXPECT_STREQ(line->sipPhoneName, "phone-3");
        EXPECT_EQ(line->radioResourceIdNet, Id(1));
    }
}

}  // namespace
