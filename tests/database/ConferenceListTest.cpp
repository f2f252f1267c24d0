// The conference list: taking places, replacing by name, removing records and members, limits, and
// conference messages checked against their length.
#include "DbTestRecords.h"
#include "support/LogCapture.h"

#include "database/ConferenceList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a conference from host-order ids. The record is zeroed first, so names and details that
// are not given read as empty and no stray bytes enter a message.
sConfRecord Conference(const char* name, WORD bridgeHost, std::vector<WORD> membersHost = {})
{
    sConfRecord record;
    std::memset(&record, 0, sizeof record);
    CopyText(record.confName, sizeof record.confName, name);
    record.bridgeUniqueIdNet = Id(bridgeHost);
    record.membersNum = static_cast<BYTE>(membersHost.size());
    // Stops at the array's capacity, while membersNum keeps the number asked for.
    for (std::size_t i = 0; i < membersHost.size() && i < MAX_CONF_MEMBERS; ++i) {
        record.membersIdNet[i] = Id(membersHost[i]);
    }
    return record;
}

// Lays out a list message as one count byte followed by fixed-size blocks. The count is a separate
// argument so that a test can announce more blocks than it sends.
std::vector<BYTE> ListMessage(const std::vector<sConfRecord>& conferences, int count)
{
    std::vector<BYTE> body(1 + conferences.size() * CONF_BLOCK_SIZE);
    body[0] = static_cast<BYTE>(count);
    for (std::size_t i = 0; i < conferences.size(); ++i) {
        // Copies the first CONF_BLOCK_SIZE bytes of the record, so the block in the message must
        // be the leading part of sConfRecord.
        std::memcpy(body.data() + 1 + i * CONF_BLOCK_SIZE, &conferences[i], CONF_BLOCK_SIZE);
    }
    return body;
}

class ConferenceListTest : public ::testing::Test {
protected:
    // Storing takes two calls: TakePlaceForNewConference picks the index or refuses, then
    // InsertNewConfRecord writes at that index. A refusal of any kind is returned as -1.
    int Add(const char* name, WORD bridgeHost, std::vector<WORD> members = {})
    {
        int index = -1;
        const sConfRecord conference = Conference(name, bridgeHost, members);
        if (list.TakePlaceForNewConference(conference, index) != 0) {
            return -1;
        }
        list.InsertNewConfRecord(conference, index);
        return index;
    }
    // Gives the names in storage order, which shows how removals move records.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 0; i < list.GetConfCount(); ++i) {
            names.push_back(list.GetConfRecord(i)->confName);
        }
        return names;
    }

    // Declared before the list, so it is already capturing when the list is constructed and
    // outlives it.
    LogCapture log;
    CConferenceList list;
};

TEST_F(ConferenceListTest, TheOneListIsReachedThroughItsAccessor)
{
    // The fixture does nothing but construct the list, so construction itself must make the
    // accessor return it.
    EXPECT_EQ(GetConferenceList(), &list);
}

TEST_F(ConferenceListTest, SameNameReplacesAndRemovalMovesTheLastRecord)
{
    Add("conf-a", 1, {11, 12});
    Add("conf-b", 2);
    Add("conf-c", 3);
    // Taken before the replacement below, when index 0 still holds the first conf-a.
    EXPECT_EQ(list.GetConfMemberCount(0), 2);

    // A conference of an existing name replaces it: the last record moves into its place.
    EXPECT_EQ(Add("conf-a", 4), 2);
    // From a, b, c the old conf-a goes and conf-c fills index 0; the new record is then appended
    // at index 2.
    EXPECT_EQ(Names(), (std::vector<std::string>{"conf-c", "conf-b", "conf-a"}));
    EXPECT_EQ(list.GetConfBridgeUniqueId(2), Id(4));

    // The order was c, b, a: the last record, conf-a, moves to index 0 and two remain.
    list.RemoveConfRecordByIx(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"conf-a", "conf-b"}));

    // Only the record asked for goes: an index that is not in use changes nothing.
    list.RemoveConfRecordByIx(5);
    // Index 5 lies within the table but is unused and logs one message. Index 1250 lies outside
    // the table and logs the range message as well.
    list.RemoveConfRecordByIx(1250);
    EXPECT_EQ(Names(), (std::vector<std::string>{"conf-a", "conf-b"}));
    EXPECT_TRUE(log.Has("RemoveConfRecordByIx illegal ix 5"));
    EXPECT_TRUE(log.Has("Index 1250 is not in range =[0, 1250)"));
    EXPECT_TRUE(log.Has("RemoveConfRecordByIx illegal ix 1250"));

    list.RemoveConfRecordByBridgeUniqueId(Id(2));
    // No conference has bridge 77, so the list stays as it is.
    list.RemoveConfRecordByBridgeUniqueId(Id(77));
    EXPECT_EQ(Names(), (std::vector<std::string>{"conf-a"}));
    // By name the outcome is reported: -1 for an unknown name, 0 for a removal.
    EXPECT_EQ(list.RemoveConfRecordByName("conf-x"), -1);
    EXPECT_EQ(list.RemoveConfRecordByName("conf-a"), 0);
    EXPECT_EQ(list.GetConfCount(), 0);
}

TEST_F(ConferenceListTest, MembersAreLimitedAndRemovedOnlyWhereAsked)
{
    std::vector<WORD> members;
    // Fifteen members fill the record, so the next one must be refused.
    for (WORD m = 1; m <= 15; ++m) {
        members.push_back(m);
    }
    const int index = Add("full", 100, members);
    list.SetConfMemberDetail("full", 0, "member", "text");
    sConfRecord* record = list.GetConfRecord(index);
    // Filled to show that the refused sixteenth member does not spill into another field of the
    // record.
    CopyText(record->linkedConfName, sizeof record->linkedConfName, "linked");
    EXPECT_EQ(list.AddUserToConfRecord(index, Id(16)), -1);
    EXPECT_STREQ(record->linkedConfName, "linked");
    EXPECT_EQ(list.GetConfMemberCount(index), 15);

    sConfRecord tooMany = Conference("too-many", 101);
    // Just the count is raised, with no members behind it, so the refusal goes by membersNum.
    tooMany.membersNum = 16;
    int unused = -1;
    EXPECT_EQ(list.TakePlaceForNewConference(tooMany, unused), CONF_TOO_MANY_MEMBERS);

    // Positions run from 0 to 14, so 15 is the first one out of range.
    EXPECT_EQ(list.RemoveUserFromConfRecord(index, 15), -1);
    // A successful removal returns the number of members left.
    EXPECT_EQ(list.RemoveUserFromConfRecord(index, 0), 14);
    EXPECT_EQ(list.GetConfMember(index, 0), Id(15));  // the last member moved into the place
    EXPECT_EQ(list.FindUserInConfRecord(index, Id(1)), -1);
    // A member already present has its own result code, distinct from the -1 of a full record.
    EXPECT_EQ(list.AddUserToConfRecord(index, Id(2)), CONF_MEMBER_EXISTS);

    // A position beyond the members removes nobody.
    const int small = Add("small", 102, {1, 2});
    EXPECT_EQ(list.RemoveUserFromConfRecord(small, 5), -1);
    EXPECT_EQ(list.GetConfMemberCount(small), 2);
    EXPECT_EQ(list.RemoveUserFromConfRecord(small, 1), 1);
    EXPECT_EQ(list.RemoveUserFromConfRecord(small, 0), 0);
    // On an empty conference position 0 gives 0, the number left, and not the -1 of the bad
    // position above.
    EXPECT_EQ(list.RemoveUserFromConfRecord(small, 0), 0);
}

TEST_F(ConferenceListTest, AFullListRefusesNewConferences)
{
    for (int i = 0; i < MAX_CONFERENCES; ++i) {
        // Each name is new, so nothing is replaced and record i lands at index i until the table
        // is full.
        ASSERT_EQ(Add(Format("conf-%d", i).c_str(), static_cast<WORD>(i)), i);
    }
    int index = -1;
    EXPECT_EQ(list.TakePlaceForNewConference(Conference("one-more", 1), index), CONF_LIST_FULL);
    EXPECT_EQ(list.FindEmptyRecord(), -1);
    EXPECT_TRUE(log.Has("FindEmptyRecord no empty conference record."));
    // An invalid index yields 0xFFFF in place of a bridge id, along with two log lines.
    EXPECT_EQ(list.GetConfBridgeUniqueId(1250), 0xFFFF);
    EXPECT_TRUE(log.Has("Index 1250 is not in range =[0, 1250)"));
    EXPECT_TRUE(log.Has("GetConfBridgeUniqueId invalid conference index 1250."));
    list.ClearConferences();
    EXPECT_EQ(list.GetConfCount(), 0);
}

TEST_F(ConferenceListTest, ConferenceListMessagesAreCheckedAgainstTheirLength)
{
    const std::vector<sConfRecord> two = {Conference("msg-a", 1, {5}), Conference("msg-b", 2, {6, 7})};
    std::vector<BYTE> message = ListMessage(two, 2);
    // The result is the index of the last record stored: 1 for two records in an empty list.
    EXPECT_EQ(list.InsertConferenceList(message.data(), message.size()), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"msg-a", "msg-b"}));
    EXPECT_EQ(list.GetConfMemberCount(1), 2);

    // A count that the message does not carry is refused before anything is read.
    list.ClearConferences();
    // Three blocks are announced and two are sent, so the length falls one block short.
    std::vector<BYTE> shortMessage = ListMessage(two, 3);
    EXPECT_EQ(list.InsertConferenceList(shortMessage.data(), shortMessage.size()), -1);
    // With length 0 not even the count byte may be read.
    EXPECT_EQ(list.InsertConferenceList(message.data(), 0), -1);
    EXPECT_EQ(list.GetConfCount(), 0);

    // The length matches the count here, so the limit of 10 is the sole reason for the refusal.
    std::vector<BYTE> eleven = ListMessage(std::vector<sConfRecord>(11, Conference("x", 1)), 11);
    EXPECT_EQ(list.InsertConferenceList(eleven.data(), eleven.size()), -1);
    EXPECT_TRUE(log.Has("InsertConferenceList, conferences number is 11, greater than maximum 10"));

    // A name without a terminator in the message is read within its field.
    sConfRecord unterminated = Conference("", 3);
    std::memset(unterminated.confName, 'N', sizeof unterminated.confName);
    std::vector<BYTE> one = ListMessage({unterminated}, 1);
    EXPECT_EQ(list.InsertConferenceList(one.data(), one.size()), 0);
    // The field is filled with no terminator; 19 characters are kept, which leaves room for one.
    EXPECT_EQ(std::string(list.GetConfRecord(0)->confName), std::string(19, 'N'));

    // The single-conference message carries its description and time after the block.
    std::vector<BYTE> single(CONF_MSG_TIME_OFFSET + 4, 0);
    const sConfRecord described = Conference("described", 4);
    std::memcpy(single.data() + CONF_MSG_BLOCK_OFFSET, &described, CONF_BLOCK_SIZE);
    // Thirteen characters and the terminator make 14 bytes.
    std::memcpy(single.data() + CONF_MSG_DESCRIPTION_OFFSET, "a description", 14);
    const DWORD timeNet = HostToNet32(1000);
    std::memcpy(single.data() + CONF_MSG_TIME_OFFSET, &timeNet, 4);
    const int index = list.InsertConferenceListFromMsg(single.data(), single.size());
    ASSERT_EQ(index, 1);
    // The time travels in network order and is held in host order.
    EXPECT_EQ(list.GetConfRecord(index)->confTime, 1000u);
    EXPECT_STREQ(list.GetConfRecord(index)->description, "a description");
    // One byte less cuts the time field, and the whole message is refused.
    EXPECT_EQ(list.InsertConferenceListFromMsg(single.data(), single.size() - 1), -1);
}

TEST_F(ConferenceListTest, LinksDescriptionsAndUniqueNames)
{
    const int first = Add("first", 1);
    const int second = Add("second", 2);
    // One call links both sides: each conference then knows the other's bridge.
    list.LinkTwoConferences(first, second);
    EXPECT_TRUE(list.IsConferenceLinked(first));
    EXPECT_TRUE(list.AreConferencesLinked(first, second));
    EXPECT_EQ(list.GetLinkedBridgeId(second), Id(1));
    list.ClearConfLink(first);
    EXPECT_FALSE(list.IsConferenceLinked(first));
    EXPECT_EQ(list.GetLinkedBridgeId(first), -1);

    // Finds the conference by its bridge id and sets description and time. The description is cut
    // to 15 characters, so "a-description-l" remains.
    list.UpdateConfMemberInConfRecord(Id(2), "a-description-longer-than-15", 60);
    std::string text;
    std::string timeText;
    list.GetConfDescription(second, text, timeText);
    EXPECT_EQ(text, "a-description-l");
    EXPECT_FALSE(timeText.empty());
    // This overload adds a member to the conference with the given bridge: 0 when the bridge is
    // known, -1 when it is not.
    EXPECT_EQ(list.UpdateConfMemberInConfRecord(Id(2), Id(9)), 0);
    EXPECT_EQ(list.FindUserInConfRecord(second, Id(9)), 0);
    EXPECT_EQ(list.UpdateConfMemberInConfRecord(Id(3), Id(9)), -1);

    std::string name = "a-very-long-conference-name";
    CConferenceList::MakeUniqueConfName(name);
    // Ten characters of the name, '_' and eight more make 19.
    EXPECT_EQ(name.size(), 19u);
    EXPECT_EQ(name.substr(0, 10), "a-very-lon");
    EXPECT_EQ(name[10], '_');
    EXPECT_EQ(name[13], ':');
}

}  // namespace

TEST_F(ConferenceListTest, MemberDetailCountIsTheNumberOfEntriesInUse)
{
    // A peer's count is not taken as sent: the entries in use are counted.
    sConfRecord sent = Conference("details", 30);
    // The message claims 200 entries but names one, so 1 must be stored.
    sent.memberDetailsNum = 200;
    CopyText(sent.memberDetails[2].memberName, sizeof sent.memberDetails[2].memberName, "Anna");
    const std::vector<BYTE> body = ListMessage({sent}, 1);
    const int index = list.InsertConferenceList(body.data(), body.size());
    ASSERT_GE(index, 0);
    // The pointer stays usable through the steps because no conference is added or removed; a
    // removal could move another record into its place.
    sConfRecord* record = list.GetConfRecord(index);
    EXPECT_EQ(record->memberDetailsNum, 1);

    // One change to an entry and the count expected after it. The steps build on each other, so
    // their order matters.
    struct Step {
        bool set;
        int entry;
        const char* name;
        int expected;
    };
    const Step steps[] = {
        {true, 0, "", 1},                                // an empty name leaves the entry free
        {true, 0, "Bob", 2},    {true, 0, "Carl", 2},    // filling a used entry again
        {false, 2, nullptr, 1}, {false, 2, nullptr, 1},  // clearing a free entry
        {false, 0, nullptr, 0},
    };
    for (const Step& step : steps) {
        if (step.set) {
            list.SetConfMemberDetail("details", step.entry, step.name, "text");
        } else {
            list.ClearConfMemberDetail("details", step.entry);
        }
        // A clearing step has a null name, which must not be streamed as text.
        EXPECT_EQ(record->memberDetailsNum, step.expected) << step.entry << " " << (step.name ? step.name : "clear");
    }
}
