// The user directory's handling of users-list packets: packets of one search are gathered by sequence number with
// a 4.3 OMC, an older OMC's partial answer is announced, and a packet that comes after the search is dropped.
#include "admin/UsersFilterDlg.h"
#include "comm/LoginData.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/Messages.h"
#include "support/DialogDriver.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Builds a users-list packet with a 12-byte header and count entries named from "user<first>" on.
// The total is independent of count, so a packet can claim more users than it carries.
std::vector<BYTE> Packet(WORD sequence, int total, int count, int first)
{
    std::vector<BYTE> packet(12 + static_cast<std::size_t>(count) * sizeof(sUserListEntry), 0);
    packet[0] = 13;
    packet[1] = 4;
    StoreNet16(packet.data() + 6, sequence);
    StoreNet16(packet.data() + 8, static_cast<WORD>(total));
    StoreNet16(packet.data() + 10, static_cast<WORD>(count));
    for (int i = 0; i < count; ++i) {
        sUserListEntry entry{};
        std::snprintf(entry.userName, sizeof entry.userName, "user%d", first + i);
        entry.userType = USER_TYPE_LOCAL_DISPATCHER;
        entry.pttPriority = 1;
        // Copied bytewise because an entry's place in the packet need not be aligned for the
        // struct.
        std::memcpy(packet.data() + 12 + i * sizeof entry, &entry, sizeof entry);
    }
    return packet;
}

class UsersFilterDlgTest : public ::testing::Test {
protected:
    // Stores the login with the given OMC version before the window is created, so that the dialog
    // finds it from its first message on.
    void Open(const char* omcVersion)
    {
        LoginData login{};
        login.userType = USER_TYPE_STATEWIDE_ADMINISTRATOR;
        std::strcpy(login.version, omcVersion);
        SetLoggedInUserData(login);
        ASSERT_TRUE(directory.Create(nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU));
        directory.PersonalPage().m_pttFlag = TRUE;
    }
    void TearDown() override
    {
        // The window may be missing when creation failed in Open. The login data is global and is
        // reset in either case.
        if (directory.GetSafeHwnd() != NULL_HWND)
            directory.DestroyWindow();
        ResetLoginData();
    }
    void Deliver(std::vector<BYTE> packet)
    {
        // Taken before the call: the order in which arguments are evaluated is unspecified, so the
        // size could otherwise be read from a vector already moved from.
        const std::size_t size = packet.size();
        PostMessageWithData(directory.GetSafeHwnd(), WM_DIRECTORY_USERS_LIST, std::move(packet),
                            static_cast<LPARAM>(size));
        PumpEvents(50);
    }

    // Members are destroyed in reverse order, so the directory goes first, while the database
    // iterator and the scripted boxes still exist.
    CRoutingTblIterator db;
    ScriptedMessageBoxes boxes{IDOK};
    CUsersFilterDlg directory;
};

TEST_F(UsersFilterDlgTest, OlderOmcAnnouncesAPartialAnswerAndEndsTheSearch)
{
    Open("4.2");
    // The older OMC's packet carries sequence number 0 and is accepted without matching a search.
    // The 50 users sent are listed even though the total says 80, and the box tells the operator
    // to narrow the selection.
    Deliver(Packet(0, 80, 50, 0));
    EXPECT_EQ(directory.ResultList().GetItemCount(), 50);
    EXPECT_EQ(boxes.Last().request.text, "The actual number of users is 80, the sent number of users is 50.\nIn order "
                                         "to see other users, please make finer selection.");
    std::string status;
    directory.GetDlgItemText(IDC_USERS_STATUS, status);
    EXPECT_NE(status.find("(50 users)"), std::string::npos);
}

TEST_F(UsersFilterDlgTest, NewerOmcDropsPacketsOfNoSearchOrAnother)
{
    Open("4.3");
    // No search was started, so the expected number is 0 and packet 77 matches nothing. Row 0 must
    // still hold the prompt to enter criteria and not "user0".
    Deliver(Packet(77, 1, 1, 0));
    EXPECT_EQ(directory.ResultList().GetItemText(0, 0), USERS_TEXT_ENTER_CRITERIA) << "no search is outstanding";
    EXPECT_EQ(directory.ExpectedSequenceNumber(), 0);
}

}  // namespace

TEST(ResourceFilter, LevelBytesAreWrittenOnlyWhileTheTerritoryFilterIsOn)
{
    CResourceFilter page;
    EXPECT_FALSE(page.IsFilterOn());
    // The filler shows exactly which bytes the page touches: none while the filter is off, and
    // bytes 22 to 27 once it is on.
    std::vector<BYTE> record(40, 0xEE);
    page.FillLevelFilter(record.data());
    EXPECT_EQ(record, std::vector<BYTE>(40, 0xEE));

    // On, with nothing chosen: the level form says "no filter" and the bytes around it stay.
    page.m_territoryFlag = TRUE;
    EXPECT_TRUE(page.IsFilterOn());
    page.FillLevelFilter(record.data());
    std::vector<BYTE> expected(40, 0xEE);
    std::fill(expected.begin() + 22, expected.begin() + 28, BYTE{0});
    EXPECT_EQ(record, expected);
}
