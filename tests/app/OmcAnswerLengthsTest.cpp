// The OMC answers the link sends to the main window with their received length (the user configuration answers,
// the group table answers, the server performance record) and the unit's removal reply sent as a copy with its
// length: each reader checks the bytes it needs against that length, and a short answer is dropped with a log line
// that names the reader. Every answer lies in a block of exactly its length, so a read past it is reported.
#include "FullPanelWindow.h"
#include "MainWindowFixture.h"

#include "admin/OMCPerformanceMng.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMessages.h"
#include "comm/UserTypes.h"
#include "database/ByteOrder.h"
#include "support/LogCapture.h"

#include <arpa/inet.h>
#include <cstring>
#include <string>
#include <vector>

namespace mainwindowtest {
namespace {

// The user and group answers reach their windows through the full control panel's relays, which this edition's
// main window does not have.
class OmcAnswerLengthsTest : public MainWindowFixture {
protected:
    std::unique_ptr<CAdminpnlDlg> NewWindow() override { return std::make_unique<CFullPanelWindow>(); }

    // Sends the answer (group, id, then `length` bytes in all) as the OMC link does.
    void SendAnswer(UINT message, const std::vector<char>& block, LPARAM lParam)
    {
        const sReceivedMsg received{block.data(), static_cast<int>(block.size())};
        window->SendMessage(message, reinterpret_cast<WPARAM>(&received), lParam);
    }
};

std::vector<char> Answer(BYTE group, BYTE id, std::size_t length)
{
    std::vector<char> block(length, 0);
    if (length >= 2) {
        block[0] = static_cast<char>(group);
        block[1] = static_cast<char>(id);
    }
    return block;
}

std::vector<char> Counting(std::vector<char> block, std::size_t offset, DWORD count, std::size_t width)
{
    if (width == 2)
        StoreNet16(block.data() + offset, static_cast<WORD>(count));
    else
        StoreNet32(block.data() + offset, count);
    return block;
}

TEST_F(OmcAnswerLengthsTest, AShortAnswerIsDroppedWithItsReadersLogLine)
{
    MakeWindow();
    OpenWindow();
    // A whole performance record would open the modal sheet, which no script answers.
    COMCPerformanceMng::SetReplyAwaited(true);
    constexpr std::size_t head = sizeof(sUserRecordHead);
    constexpr std::size_t groupCountAt = offsetof(sUserRecordHead, groupCountNet);
    struct Case {
        const char* name;
        UINT message;
        std::vector<char> block;
        LPARAM lParam;
        const char* logged;
    };
    const Case cases[] = {
        {"a users list without its head", WM_USERS_LIST, Answer(13, 4, 11), 0,
         "CUserAdminWindows::OnUsersList: message of 11 bytes is shorter than 12 bytes, dropped"},
        {"a users list counting two entries and holding one", WM_USERS_LIST,
         Counting(Answer(13, 4, USERS_LIST_HEAD_SIZE + sizeof(sUserListEntry)), 10, 2, 2), 0,
         "CUserAdminWindows::OnUsersList: users list of 98 bytes does not hold the entries it counts, dropped"},
        {"a user record without its fixed part", WM_USER_DATA, Answer(13, 3, head - 1), 0,
         "CUserAdminWindows::OnUserData: message of 178 bytes is shorter than 179 bytes, dropped"},
        {"a user record counting a group it does not hold", WM_USER_DATA,
         Counting(Answer(13, 3, head), groupCountAt, 1, 4), 0,
         "CUserAdminWindows::OnUserData: user record of 179 bytes does not hold the groups it counts, dropped"},
        {"a refused record without its fixed part", WM_USER_CONFIG_REJECTED, Answer(13, 0, 100), 0,
         "CUserAdminWindows::OnUserConfigRejected: message of 100 bytes is shorter than 179 bytes, dropped"},
        {"a refused record counting 21 groups", WM_USER_CONFIG_REJECTED,
         Counting(Answer(13, 1, head + 21 * sizeof(sUserGroupEntry)), groupCountAt, 21, 4), 1,
         "CUserAdminWindows::OnUserConfigRejected: user record of 1124 bytes does not hold the groups it counts, "
         "dropped"},
        {"a removal answer cut in the user name", WM_USER_REMOVED, Answer(13, 2, USER_REMOVE_MESSAGE_SIZE - 1), 0,
         "CUserAdminWindows::OnUserRemoved: message of 43 bytes is shorter than 44 bytes, dropped"},
        {"an added user without its fixed part", WM_USER_ADDED_OR_MODIFIED, Answer(13, 0, 12), 0,
         "CUserAdminWindows::OnUserAddedOrModified: message of 12 bytes is shorter than 179 bytes, dropped"},
        {"a group table answer cut in the name", WM_GROUP_TABLE_CONFIG, Answer(15, 19, GROUP_TABLE_MSG_SIZE - 1), 0,
         "CUserAdminWindows::OnGroupTableConfig: message of 57 bytes is shorter than 58 bytes, dropped"},
        {"a performance record one byte short", WM_OMC_SERVER_PERFORMANCE, Answer(7, 7, OMC_PERFORMANCE_MSG_SIZE - 1),
         0, "CAdminWindows::OnOMCPerformance: message of 179 bytes is shorter than 180 bytes, dropped"},
        {"no answer at all",
         WM_USERS_LIST,
         {},
         0,
         "CUserAdminWindows::OnUsersList: message of 0 bytes is shorter than 12 bytes, dropped"},
    };
    const std::size_t groupsBefore = Db().GetGroupDBSize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        SendAnswer(c.message, c.block, c.lParam);
        PumpEvents(10);
        EXPECT_TRUE(log.Has(c.logged));
    }
    EXPECT_EQ(Db().GetGroupDBSize(), groupsBefore);
    COMCPerformanceMng::SetReplyAwaited(false);

    // A whole group table answer, in a block of exactly its length, adds its group.
    std::vector<char> added = Answer(15, 19, GROUP_TABLE_MSG_SIZE);
    const DWORD groupIdNet = htonl(900);
    std::memcpy(added.data() + 12, &groupIdNet, sizeof groupIdNet);
    std::memcpy(added.data() + 16, "Harbour", 7);
    SendAnswer(WM_GROUP_TABLE_CONFIG, added, 0);
    EXPECT_EQ(Db().GetGroupDBSize(), groupsBefore + 1);
}

// The unit's removal reply comes as a copy sent with its length (the OMC's as a posted copy): a copy shorter than
// the reply's 14 bytes is dropped with the reader's line.
TEST_F(OmcAnswerLengthsTest, AUnitsRemovalReplyIsReadWithinTheLengthItCameWith)
{
    MakeWindow();
    OpenWindow();
    LogCapture log;
    std::vector<char> copy = Answer(15, 0, 13);
    window->SendMessage(WM_CONFIG_DELETE_DEVICE, reinterpret_cast<WPARAM>(copy.data()), 13);
    EXPECT_TRUE(log.Has("HandleRemoveGUReply: message of 13 bytes is shorter than 14"));
}

}  // namespace
}  // namespace mainwindowtest
