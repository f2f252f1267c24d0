// The conference answers of the OMC applied to the conference list, the conference creation dialog's checks of the
// name, and the messenger pick's list of the users connected to the OMC.
#include "app/ConnectionDlg.h"
#include "app/CreateConfDlg.h"
#include "app/TCPConferenceMsgs.h"
#include "baselib/omc_errors.h"
#include "comm/TalkPathMessages.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Two bytes, high byte first, as the messages carry ids: 309 (0x0135) becomes 01 35. Zero bytes
// are kept.
std::string Be16(unsigned value)
{
    return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

// A fixed-width text field that ends in at least one NUL: the text is cut to width - 1 and the
// rest is filled up. In a width of 20, "Morning Call" takes 12 bytes and 8 NULs follow. The width
// must be at least 1.
std::string Field(const std::string& text, std::size_t width)
{
    std::string field = text.substr(0, width - 1);
    field.resize(width, '\0');
    return field;
}

// A resource part (71 bytes) as the OMC echoes it: id, kind 2, name, PSAP, proxy, unit address.
std::string Part(unsigned id, const std::string& name)
{
    // The sizes add up to 2 + 1 + 20 + 20 + 24 + 4 = 71. With round brackets, std::string(1, 2) is
    // one byte of value 2; braces would make two bytes of it.
    return Be16(id) + std::string(1, 2) + Field(name, 20) + Field("Harbour", 20) + Field("proxy", 24) +
           std::string(4, '\0');
}

// One entry of a CREATE_CONFERENCE answer; its result is for this member alone, apart from the
// result of the whole answer.
struct Member {
    unsigned id;
    std::string name;
    int result;
};

// The CREATE_CONFERENCE answer (1514 bytes) with the entry count at 99 and the member count at 100.
std::string CreateAnswer(const std::string& name, unsigned bridge, const std::vector<Member>& members, int entries,
                         int memberCount, int result)
{
    // Header 8, bridge part 71 and name 20 put the entry count at offset 99. The entries start at
    // 101, each 71 + 2 + 1 = 74 bytes long. Both counts come from the caller and not from
    // members.size(), so a test can send counts that don't match the entries.
    std::string m = std::string{1, 1, 3, 0, 0, 0, 0, 0} + Part(bridge, "Bridge Desk") + Field(name, 20);
    m += std::string(1, static_cast<char>(entries)) + std::string(1, static_cast<char>(memberCount));
    for (const Member& member : members)
        m += Part(member.id, member.name) + std::string(2, '\0') + std::string(1, static_cast<char>(member.result));
    // Fills the unused entry slots with zeros so that the overall result lands at offset 1513. Up
    // to 19 entries fit before resize would cut one: 101 + 19 * 74 = 1507.
    m.resize(1513, '\0');
    m += std::string(1, static_cast<char>(result));
    return m;
}

// The add and remove messages share this layout and differ in the command id at byte 1. The length
// is 8 + 2 + 20 + 2 + 71 + 2 + 1 = 106 bytes, with the bridge id in it twice.
std::string MemberMessage(int id, unsigned bridge, const std::string& conference, unsigned member,
                          const std::string& memberName, int result)
{
    std::string m = std::string{1, static_cast<char>(id), 3, 0, 0, 0, 0, 0} + Be16(bridge) + Field(conference, 20) +
                    Be16(bridge) + Part(member, memberName) + std::string(2, '\0');
    return m + std::string(1, static_cast<char>(result));
}

// Points into the given string without copying, so the string must stay alive and unchanged while
// a handler reads it.
const BYTE* Bytes(const std::string& text)
{
    return reinterpret_cast<const BYTE*>(text.data());
}

// GoogleTest builds a new fixture for each test, so no conference or recorded box carries over.
// Members are destroyed in reverse order, which keeps db alive longer than conferences.
class ConferenceTest : public ::testing::Test {
protected:
    std::unique_ptr<CRoutingTblIterator> db = std::make_unique<CRoutingTblIterator>();
    CTCPConferenceMsgs conferences;
    ScriptedMessageBoxes boxes;
};

// The answer has two entries but counts one member: 310 was accepted, 311 refused with -14. The
// conference itself succeeds, so the handler returns 0 and 311 only appears in the box.
TEST_F(ConferenceTest, ACreatedConferenceEntersTheListAndItsRefusedMembersAreShown)
{
    std::string answer = CreateAnswer("Morning Call", 309, {{310, "Desk 310", 0}, {311, "Desk 311", -14}}, 2, 1, 0);
    // This handler takes the body behind the 8-byte header, so pointer and size both move by 8
    // (1514 becomes 1506). The add, remove and destroy handlers get the message with its header.
    ASSERT_EQ(conferences.HandleCreateConfMsg(Bytes(answer) + 8, answer.size() - 8), 0);
    int index = conferences.FindConfRecordByName("Morning Call");
    ASSERT_GE(index, 0);
    EXPECT_EQ(conferences.GetConfBridgeUniqueId(index), htons(309));
    EXPECT_EQ(conferences.GetConfMemberCount(index), 1);
    EXPECT_EQ(conferences.GetConfMember(index, 0), htons(310));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Create conference");
    EXPECT_EQ(
        boxes.Last().request.text,
        "An error occured while trying to create conference with bridge [Morning Call]: \nResource [Desk 311] - " +
            GetOMCErrorString(-14) + "\n");
}

TEST_F(ConferenceTest, DestroyingTheConferenceOfABridgeAsksTheOmcOnlyForAKnownBridge)
{
    std::string answer = CreateAnswer("Morning Call", 309, {{310, "Desk 310", 0}}, 1, 1, 0);
    ASSERT_EQ(conferences.HandleCreateConfMsg(Bytes(answer) + 8, answer.size() - 8), 0);
    {
        // The inner scope ends this capture before the next one starts, so each check sees the log
        // of one call.
        LogCapture log;
        conferences.DestroyConferenceOfBridge(htons(999));
        EXPECT_FALSE(log.Has("SendMsgToOMC"));
    }
    LogCapture log;
    conferences.DestroyConferenceOfBridge(htons(309));
    EXPECT_TRUE(log.Has("SendMsgToOMC: not connected to OMC"));  // the request went to the OMC link
}

// The counts are tried just above the limit of 15 and at 255. As a byte, 255 is 0xFF, which read
// as a signed char would be -1 and pass a plain check against 15. The result is 0 in these cases,
// so the count alone causes the refusal.
TEST_F(ConferenceTest, RefusedOrOversizedCreateAnswersLeaveTheListAsItWas)
{
    struct Case {
        const char* what;
        int entries;
        int members;
        int result;
        const char* box;  // nullptr: none
    } cases[] = {
        {"refused by the OMC", 1, 1, -12, "An error occured while trying to create conference with bridge [Big] - "},
        {"sixteen entries", 16, 1, 0, nullptr},
        {"sixteen members", 1, 16, 0, nullptr},
        {"255 entries", 255, 255, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        LogCapture log;
        std::string answer = CreateAnswer("Big", 309, {{310, "Desk 310", 0}}, c.entries, c.members, c.result);
        EXPECT_EQ(conferences.HandleCreateConfMsg(Bytes(answer) + 8, answer.size() - 8), -1);
        EXPECT_EQ(conferences.GetConfCount(), 0);
        if (c.box != nullptr) {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().request.text, c.box + GetOMCErrorString(c.result) + " ");
        } else {
            EXPECT_EQ(boxes.Count(), 0u);
            EXPECT_TRUE(log.Has("at most 15, dropped"));
        }
    }
    // A short answer is dropped before anything of it is read.
    std::string shortAnswer = CreateAnswer("Big", 309, {}, 0, 0, 0).substr(0, 1000);
    // 992 bytes reach the handler instead of 1506. The counts and the result in them are 0, so
    // only the length can be the ground for the -1.
    EXPECT_EQ(conferences.HandleCreateConfMsg(Bytes(shortAnswer) + 8, shortAnswer.size() - 8), -1);
}

// The member count goes 1, 2, 2, 1: 312 is added, 313 is refused with -6 and changes nothing, then
// 310 is removed and 312 moves up to position 0.
TEST_F(ConferenceTest, MembersComeAndGoAndAMissingConferenceIsOnlyLogged)
{
    std::string answer = CreateAnswer("Morning Call", 309, {{310, "Desk 310", 0}}, 1, 1, 0);
    ASSERT_EQ(conferences.HandleCreateConfMsg(Bytes(answer) + 8, answer.size() - 8), 0);
    int index = conferences.FindConfRecordByName("Morning Call");

    std::string add = MemberMessage(ADD_USER_TO_CONFERENCE, 309, "Morning Call", 312, "Desk 312", 0);
    conferences.HandleAddUserToConfMsg(Bytes(add), add.size(), ADD_USER_TO_CONFERENCE);
    EXPECT_EQ(conferences.GetConfMemberCount(index), 2);
    std::string refused = MemberMessage(ADD_USER_TO_CONFERENCE, 309, "Morning Call", 313, "Desk 313", -6);
    conferences.HandleAddUserToConfMsg(Bytes(refused), refused.size(), ADD_USER_TO_CONFERENCE);
    EXPECT_EQ(conferences.GetConfMemberCount(index), 2);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Add member to conference");
    EXPECT_EQ(boxes.Last().request.text, "An error occured while trying to add resource [Desk 313] to conference "
                                         "[Morning Call] - " +
                                             GetOMCErrorString(-6) + " ");

    std::string remove = MemberMessage(REMOVE_USER_FROM_CONFERENCE, 309, "Morning Call", 310, "Desk 310", 0);
    conferences.HandleRemoveUserFromConfMsg(Bytes(remove), remove.size(), REMOVE_USER_FROM_CONFERENCE);
    EXPECT_EQ(conferences.GetConfMemberCount(index), 1);
    EXPECT_EQ(conferences.GetConfMember(index, 0), htons(312));

    LogCapture log;
    std::string destroyOther = std::string{1, 0, 3, 0, 0, 0, 0, 0} + Be16(777) + Field("Evening Call", 20);
    EXPECT_EQ(conferences.HandleDestroyConfMsg(Bytes(destroyOther), destroyOther.size()), -1);
    EXPECT_TRUE(log.Has("HandleDestroyConfMsg, conference Evening Call, with bridgeId 777 wasn't found"));
    EXPECT_EQ(conferences.GetConfCount(), 1);
    std::string destroy = std::string{1, 0, 3, 0, 0, 0, 0, 0} + Be16(309) + Field("Morning Call", 20);
    EXPECT_EQ(conferences.HandleDestroyConfMsg(Bytes(destroy), destroy.size()), 0);
    EXPECT_EQ(conferences.GetConfCount(), 0);
}

TEST_F(ConferenceTest, AConferenceNameWithABlankIsRepairedAndTheDialogStaysOpen)
{
    CCreateConfDlg dialog;
    // Queued before the dialog opens, because the box about the missing bridge comes up during
    // opening; the first step already finds it counted.
    boxes.Answer(IDOK);  // no bridge on line
    RunModal(dialog, [&] {
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().request.text, "No avalible resources to be conference bridge");
        TypeText(dialog, IDC_CONF_NAME, "Morning Call");
        ClickButton(dialog, IDOK);
        ASSERT_EQ(boxes.Count(), 2u);
        EXPECT_EQ(boxes.Last().request.text, "Invalid Conference Name!\nConference name can contain\n only "
                                             "alphanumeric symbols, '-' and '.'.\nAll illegal symbols replaced "
                                             "with '-'.\n");
        std::string name;
        dialog.GetDlgItemText(IDC_CONF_NAME, name);
        EXPECT_EQ(name, "Morning-Call");
        EXPECT_TRUE(dialog.IsWindowVisible());
        // The repaired name passes, so this OK gets as far as the resource check. Emptying the
        // name then brings up the name box although still no resource is selected: the name is
        // checked first.
        ClickButton(dialog, IDOK);
        EXPECT_EQ(boxes.Last().request.text, "No resources selected!");
        TypeText(dialog, IDC_CONF_NAME, "");
        ClickButton(dialog, IDOK);
        EXPECT_EQ(boxes.Last().request.text, "Empty Conference Name!");
        ClickButton(dialog, IDCANCEL);
    });
}

// The messenger pick: the OMC's connected-users text (after its 76-byte header).
class ConnectedUsersTest : public ::testing::Test {
protected:
    // Create opens the dialog modeless, so the tests can feed it and read its list without a modal
    // loop. If the assertion fails, GoogleTest skips the test body.
    void SetUp() override
    {
        dialog.SetPickMessenger(TRUE);
        ASSERT_TRUE(dialog.Create(IDD_CONNECTION_DLG, nullptr));
    }
    void TearDown() override { dialog.DestroyWindow(); }

    void Give(const std::string& text)
    {
        std::string data = std::string(ACP_USERS_TEXT_OFFSET, '\0') + text;
        dialog.SetACPUsersForMessenger(TRUE, Bytes(data), data.size());
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int row = 0; row < dialog.List().GetItemCount(); ++row)
            rows.push_back(dialog.List().GetItemText(row, 0) + "|" + dialog.List().GetItemText(row, 1) + "|" +
                           dialog.List().GetItemText(row, 2) + "|" + dialog.List().GetItemText(row, 3));
        return rows;
    }

    std::unique_ptr<CRoutingTblIterator> db = std::make_unique<CRoutingTblIterator>();
    ScriptedMessageBoxes boxes;
    CConnectionDlg dialog;
};

TEST_F(ConnectedUsersTest, UsersOfVersionOneAreListedInReverseOrderOthersOnlyLogged)
{
    // The version comes first, then a time, then one user per line with tabs between the fields;
    // the line without tabs gives no row. The first two lines may end in CR LF, as here, or in LF
    // alone.
    Give("1\r\nMon Nov 13 10:00:00 2023\r\n10.0.0.5\tACP\tanna\t3\t-1\n10.0.0.6\tWS-GU\tben\t1\t0\nbroken line\n");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"ben|N/A|WS-GU|10.0.0.6", "anna|N/A|ACP|10.0.0.5"}));
    EXPECT_TRUE(dialog.GetDlgItem(IDOK)->IsWindowEnabled());

    dialog.List().DeleteAllItems();
    LogCapture log;
    Give("2\n1700000000\n10.0.0.5\tACP\tanna\t3\t-1\n");
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(log.Has("FillACPUsersForMessenger: Wrong Command Format. Got version 2 from OMC Server. Only version "
                        "1 is supported."));
}

TEST_F(ConnectedUsersTest, ATextThatFillsTheWholeBlockWithoutAnEndIsReadWithinIt)
{
    std::string line = "10.0.0.7\tACP\tcarl\t3\t-1\n";
    std::string text = "1\nnow\n";
    // Adds whole 23-byte lines while they fit. The rest of the block, at most 22 bytes, is filled
    // with x and must not show up as a row.
    while (text.size() + line.size() <= ACP_USERS_DATA_SIZE - ACP_USERS_TEXT_OFFSET)
        text += line;
    text.resize(ACP_USERS_DATA_SIZE - ACP_USERS_TEXT_OFFSET, 'x');  // no NUL anywhere in the block
    // The extra line also keeps the string's own closing NUL away from the end of the block, so
    // only the block size can stop the reading there.
    Give(text + "10.0.0.8\tACP\tbeyond\t3\t-1\n");                  // past the block: never read
    ASSERT_FALSE(Rows().empty());
    for (const std::string& row : Rows())
        EXPECT_EQ(row, "carl|N/A|ACP|10.0.0.7");
}

}  // namespace
