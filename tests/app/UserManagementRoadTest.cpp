// Users through the real program: the User menu of the full control panel's main window opens the directory and the
// add dialog of its user manager; the requests reach the simulated OMC byte by byte and its replies come back through
// the OMC link and that window's relays to the directory's list and the confirmation boxes, including a removal the
// OMC refuses.
#include "FullPanelWindow.h"
#include "MainWindowFixture.h"

#include "admin/UserManager.h"
#include "app/UserAdminWindows.h"
#include "comm/LoginData.h"
#include "database/ByteOrder.h"
#include "peers/SimulatedOmc.h"
#include "support/DialogDriver.h"
#include "support/MouseDriver.h"
#include "support/Screenshot.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>

namespace mainwindowtest {
namespace {

sTerritoryHead Head(unsigned idHost, const char* name, unsigned parentHost = 0)
{
    sTerritoryHead head{};
    head.idNet = htons(static_cast<WORD>(idHost));
    std::snprintf(head.name, sizeof head.name, "%s", name);
    head.parentIdNet = htons(static_cast<WORD>(parentHost));
    return head;
}

// Bob's record as the OMC keeps it: a local dispatcher in the Harbour territory with one group.
std::string BobRecord(BYTE id, signed char status)
{
    UserRecordBytes record;
    InitUserRecord(record, id, 1);
    sUserRecordHead& head = record.Head();
    head.status = status;
    CopyField(head.userName, sizeof head.userName, "bob");
    CopyField(head.details.fullName, sizeof head.details.fullName, "Bob Stone");
    CopyField(head.details.email, sizeof head.details.email, "bob@harbour");
    CopyField(head.details.officePhone, sizeof head.details.officePhone, "5551234");
    head.details.pttPriority = 3;
    head.details.userType = USER_TYPE_LOCAL_DISPATCHER;
    head.details.territory = {htons(101), htons(11), htons(1), htons(7)};
    record.Groups()[0].groupIdNet = htonl(500);
    CopyField(record.Groups()[0].groupName, 40, "Fire");
    record.Groups()[0].privilege = 1;
    return std::string(record.bytes.begin(), record.bytes.end());
}

std::string UsersListReply(const std::string& request)
{
    std::string reply(12 + sizeof(sUserListEntry), '\0');
    std::memcpy(reply.data(), request.data(), 8);  // the request's header, its sequence echoed
    StoreNet16(reply.data() + 8, 1);
    StoreNet16(reply.data() + 10, 1);
    sUserListEntry entry{};
    CopyField(entry.userName, sizeof entry.userName, "bob");
    entry.pttPriority = 3;
    entry.userType = USER_TYPE_LOCAL_DISPATCHER;
    entry.territory = {htons(101), htons(11), htons(1), htons(7)};
    CopyField(entry.phone, sizeof entry.phone, "5551234");
    std::memcpy(reply.data() + 12, &entry, sizeof entry);
    return reply;
}

class UserManagementRoadTest : public MainWindowFixture {
protected:
    std::unique_ptr<CAdminpnlDlg> NewWindow() override { return std::make_unique<CFullPanelWindow>(); }
    void AddTerritoryAndGroups()
    {
        ASSERT_EQ(Db().AddRegion(Head(1, "North Region")), 0);
        ASSERT_EQ(Db().AddCounty(Head(11, "Lake County", 1)), 0);
        ASSERT_EQ(Db().AddPsap(Head(101, "Harbour", 11)), 0);
        ASSERT_EQ(Db().AddAgency(Head(7, "Fire Service")), 0);
        Db().AddGroup(htonl(500), "Fire", 1);
        Db().AddGroup(htonl(501), "Rescue", 1);
    }
    CUserManager& Manager() { return static_cast<CFullPanelWindow&>(*window).UserAdminWindows().UserManager(); }
    CUsersFilterDlg& Directory() { return Manager().Directory(); }
    int RowOf(const std::string& name)
    {
        CListCtrl& list = Directory().ResultList();
        for (int row = 0; row < list.GetItemCount(); ++row)
            if (list.GetItemText(row, 0) == name)
                return row;
        return -1;
    }
    // Clicks the row as the operator does.
    void Select(int row)
    {
        CRect rect;
        ASSERT_TRUE(Directory().ResultList().GetItemRect(row, &rect, LVIR_BOUNDS));
        ASSERT_TRUE(ClickAt(Directory().ResultList(), rect.CenterPoint()));
    }
    bool BoxShown(const std::string& text)
    {
        for (const auto& box : boxes->Requests())
            if (box.request.text == text)
                return true;
        return false;
    }
};

TEST_F(UserManagementRoadTest, AddSearchModifyAndRemoveAUser)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName() + ".omc");
    peers::SimulatedOmc omc(omcNet);
    ASSERT_TRUE(omc.Listening());
    peers::SimulatedOmc::LoginAnswer login;
    login.version = "4.3";
    omc.SetLoginAnswer(login);
    std::atomic<int> removals{0};
    omc.SetScript([&removals](const peers::ReceivedFrame& frame) {
        std::vector<std::string> replies;
        if (frame.Group() != 13)
            return replies;
        switch (frame.Id()) {
        case 0:
        case 1:
        case 5:
            replies.push_back(peers::Frame(frame.body));  // accepted: the record comes back with status 0
            break;
        case 2: {
            std::string reply = frame.body;
            reply[8] = static_cast<char>(removals++ == 0 ? -5 : 0);  // the first removal is refused
            replies.push_back(peers::Frame(reply));
            break;
        }
        case 3:
            replies.push_back(peers::Frame(BobRecord(3, 0)));
            break;
        case 4:
            replies.push_back(peers::Frame(UsersListReply(frame.body)));
            break;
        default:
            break;
        }
        return replies;
    });
    MakeWindow();
    OpenWindow();
    LogIn(omcNet);
    AddTerritoryAndGroups();
    boxes->Clear();
    // Before the directory has a window the manager's remove has nothing to work on.
    Manager().RemoveSelectedUser();
    EXPECT_EQ(boxes->Count(), 0u);

    Command(ID_USER_DIRECTORY);
    ASSERT_NE(Directory().GetSafeHwnd(), NULL_HWND);
    ASSERT_TRUE(Directory().IsWindowVisible());
    EXPECT_EQ(Directory().ResultList().GetItemText(0, 0), "Enter your search criteria to begin.");

    // Add carol: type, PTT, territory and both groups chosen in the dialog; the record goes to the OMC.
    ScriptNextModal(IDD_CHANGE_PASSWORD, [](CDialog& shown) {
        TypeText(shown, IDC_NEW_PASSWORD, "pw1");
        TypeText(shown, IDC_CONFIRM_PASSWORD, "pw1");
        ClickButton(shown, IDOK);
    });
    ScriptNextModal(IDD_GROUP_SELECT, [](CDialog& shown) {
        ClickButton(shown, IDC_GROUP_ADD_ALL);
        ClickButton(shown, IDOK);
    });
    ScriptNextModal(IDD_ADD_MODIFY_USER, [](CDialog& shown) {
        EXPECT_EQ(shown.GetWindowText(), "Add User");
        TypeText(shown, IDC_USER_NAME, "carol");
        ClickButton(shown, IDC_USER_SET_PASSWORD);
        TypeText(shown, IDC_USER_FULL_NAME, "Carol King");
        ChooseComboItem(shown, IDC_USER_TYPE, 2);  // technician 1 may give types 3 to 6: local dispatcher
        ChooseComboItem(shown, IDC_USER_PTT_PRIORITY, 1);
        ChooseComboItem(shown, IDC_USER_REGION, 0);
        ChooseComboItem(shown, IDC_USER_AGENCY, 0);
        ClickButton(shown, IDC_USER_CHOOSE_GROUPS);
        SaveScreenshot(shown, "AddModifyUserDlg");
        ClickButton(shown, IDOK);
    });
    Command(ID_USER_ADD);
    ASSERT_TRUE(omc.WaitForFrame(13, 0));
    std::string sent;
    for (const auto& frame : omc.Frames())
        if (frame.Group() == 13 && frame.Id() == 0)
            sent = frame.body;
    ASSERT_EQ(sent.size(), 179u + 2 * 45);
    EXPECT_EQ(sent.substr(13, 6), std::string("carol\0", 6));
    EXPECT_EQ(sent.substr(29, 4), std::string("pw1\0", 4));
    EXPECT_EQ(sent.substr(45, 11), std::string("Carol King\0", 11));
    EXPECT_EQ(sent[45 + 120], 2) << "PTT priority";
    EXPECT_EQ(sent[45 + 121], USER_TYPE_LOCAL_DISPATCHER);
    EXPECT_EQ(sent.substr(45 + 122, 8), (std::string{0, 101, 0, 11, 0, 1, 0, 7}));
    EXPECT_EQ(sent.substr(175, 4), (std::string{0, 0, 0, 2}));
    EXPECT_EQ(sent.substr(179, 9), (std::string{0, 0, 1, static_cast<char>(0xF4), 'F', 'i', 'r', 'e', 0}));
    EXPECT_EQ(sent[179 + 44], 1) << "new groups read View and Operate";
    ASSERT_TRUE(PumpUntil([this] { return BoxShown("User [carol] was added/modified successfully."); }));
    EXPECT_GE(RowOf("carol"), 0);

    // Search by user name prefix: the request carries the prefix and the reply's user fills the list.
    ClickButton(Directory().PersonalPage(), IDC_FILTER_PREFIX_CHECK);
    TypeText(Directory().PersonalPage(), IDC_FILTER_PREFIX, "b");
    ClickButton(Directory(), IDOK);
    ASSERT_TRUE(omc.WaitForFrame(13, 4));
    ASSERT_TRUE(PumpUntil([this] { return RowOf("bob") >= 0; }));
    EXPECT_EQ(Directory().ResultList().GetItemText(RowOf("bob"), 1), "Local Dispatcher");
    EXPECT_EQ(Directory().ResultList().GetItemText(RowOf("bob"), 6), "Harbour");
    EXPECT_EQ(Directory().ResultList().GetItemText(RowOf("bob"), 7), "Fire Service");
    EXPECT_EQ(Directory().ExpectedSequenceNumber(), 0) << "the one packet ended the search";
    SaveScreenshot(Directory(), "UsersFilterDlg");

    // Modify bob: his data is asked for, the dialog opens with it and the change goes out without a password.
    std::string shownName;
    ScriptNextModal(IDD_ADD_MODIFY_USER, [&shownName](CDialog& shown) {
        shown.GetDlgItemText(IDC_USER_NAME, shownName);
        EXPECT_FALSE(shown.GetDlgItem(IDC_USER_NAME)->IsWindowEnabled());
        TypeText(shown, IDC_USER_FULL_NAME, "Robert Stone");
        ClickButton(shown, IDOK);
    });
    Select(RowOf("bob"));
    ClickButton(Directory(), IDC_MODIFY_USER);
    auto sentModify = [&omc] {
        for (const auto& frame : omc.Frames())
            if (frame.Group() == 13 && frame.Id() == 1)
                return true;
        return false;
    };
    ASSERT_TRUE(PumpUntil(sentModify, 10000)) << "the data came, the dialog ran and the change went out";
    EXPECT_EQ(shownName, "bob");
    for (const auto& frame : omc.Frames()) {
        if (frame.Group() == 13 && frame.Id() == 3) {
            EXPECT_EQ(frame.body, std::string("\x0d\x03", 2) + frame.body.substr(2, 6) + std::string("bob", 3) +
                                      std::string(14, '\0'));
        }
        if (frame.Group() == 13 && frame.Id() == 1) {
            EXPECT_EQ(frame.body.substr(29, 16), std::string(16, '\0')) << "no password in a modify";
            EXPECT_EQ(frame.body.substr(45, 13), std::string("Robert Stone\0", 13));
        }
    }
    ASSERT_TRUE(PumpUntil([this] { return BoxShown("User [bob] was added/modified successfully."); }));

    // The OMC refuses the first removal: the error box names bob and the row stays; the second removal goes.
    boxes->Clear();
    boxes->SetDefaultAnswer(IDYES);
    Select(RowOf("bob"));
    bool clicked = ClickButton(Directory(), IDC_REMOVE_USER);
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(PumpUntil([this] { return boxes->Count() >= 2; }));
    EXPECT_EQ(boxes->Requests()[0].request.text, "Are you sure you want to remove [bob] user?");
    EXPECT_EQ(boxes->Requests()[1].request.caption, "Remove user error");
    EXPECT_NE(boxes->Requests()[1].request.text.find("An error occured while trying to remove [bob] user"),
              std::string::npos);
    EXPECT_GE(RowOf("bob"), 0);
    // The manager's remove runs the directory's: the question names the selected user, and No sends nothing.
    Select(RowOf("bob"));
    boxes->Clear();
    boxes->Answer(IDNO);
    Manager().RemoveSelectedUser();
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().request.text, "Are you sure you want to remove [bob] user?");
    Select(RowOf("bob"));
    ClickButton(Directory(), IDC_REMOVE_USER);
    ASSERT_TRUE(PumpUntil([this] { return BoxShown("User [bob] was removed successfully."); }));
    EXPECT_EQ(RowOf("bob"), -1);
    std::string remove;
    int removeFrames = 0;
    for (const auto& frame : omc.Frames())
        if (frame.Group() == 13 && frame.Id() == 2) {
            remove = frame.body;
            ++removeFrames;
        }
    EXPECT_EQ(removeFrames, 2) << "the removal answered No never went out";
    ASSERT_EQ(remove.size(), 44u);
    EXPECT_EQ(remove.substr(12, 4), std::string("bob\0", 4));

    ClickButton(Directory(), IDCANCEL);
    EXPECT_FALSE(Directory().IsWindowVisible());
}

}  // namespace
}  // namespace mainwindowtest
