// Groups through the real program: "Group" under "Resource Management" of the full control panel's main window opens
// the group management dialog; adding and removing a group go to the simulated OMC byte by byte, and its replies
// update the database and the tree. A group with member resources is not removed.
#include "FullPanelWindow.h"
#include "MainWindowFixture.h"

#include "admin/GroupManagement.h"
#include "app/UserAdminWindows.h"
#include "peers/SimulatedOmc.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"

#include <arpa/inet.h>
#include <cstring>

namespace mainwindowtest {
namespace {

// Adds to the main-window fixture a lookup in the group tree and a filter for the group frames the
// simulated OMC has received.
class GroupManagementRoadTest : public MainWindowFixture {
protected:
    // The group command is in the full panel's message map, so the fixture has to build that
    // window.
    std::unique_ptr<CAdminpnlDlg> NewWindow() override { return std::make_unique<CFullPanelWindow>(); }
    // Searches the direct children of the root and returns the first match, or null. Comparing the
    // prefix lets an item carry more text after its name.
    HTREEITEM ItemStartingWith(CMyTreeCtrl& tree, const std::string& prefix)
    {
        HTREEITEM root = tree.GetRootItem();
        for (HTREEITEM item = tree.GetChildItem(root); item != nullptr; item = tree.GetNextSiblingItem(item))
            if (tree.GetItemText(item).rfind(prefix, 0) == 0)
                return item;
        return nullptr;
    }
    // Keeps the order of arrival and drops other traffic such as the login. In group 15, id 19
    // adds a group and id 18 removes one.
    std::vector<peers::ReceivedFrame> GroupFrames(peers::SimulatedOmc& omc)
    {
        std::vector<peers::ReceivedFrame> found;
        for (const auto& frame : omc.Frames())
            if (frame.Group() == 15 && (frame.Id() == 18 || frame.Id() == 19))
                found.push_back(frame);
        return found;
    }
};

TEST_F(GroupManagementRoadTest, AddAndRemoveAGroupThroughTheOmc)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName() + ".omc");
    peers::SimulatedOmc omc(omcNet);
    ASSERT_TRUE(omc.Listening());
    // The OMC answers with the group's id at 12 and its name at 16; a new group gets id 900.
    omc.SetScript([](const peers::ReceivedFrame& frame) {
        std::vector<std::string> replies;
        if (frame.Group() == 15 && (frame.Id() == 18 || frame.Id() == 19)) {
            // The reply is the request echoed back. For an add, the four id bytes are overwritten
            // in network order: 3 * 256 + 0x84 (132) = 900. A remove already carries its id and
            // goes back unchanged.
            std::string reply = frame.body;
            if (frame.Id() == 19)
                reply.replace(12, 4, std::string{0, 0, 3, static_cast<char>(0x84)});
            replies.push_back(peers::Frame(reply));
        }
        return replies;
    });
    MakeWindow();
    OpenWindow();
    LogIn(omcNet);
    // Group ids are held in network order, hence htonl. This one group accounts for the "1 GROUPS"
    // the tree starts with.
    Db().AddGroup(htonl(500), "Fire", 1);
    boxes->Clear();
    // Removing a group asks for confirmation; Yes lets it go ahead without an operator.
    boxes->SetDefaultAnswer(IDYES);

    // The checks sit inside the dialog script, so a dialog that did not open would pass them
    // silently; this flag is tested afterwards to catch that.
    bool ran = false;
    // Scripts are matched by template id, so the inner name dialog can be scripted ahead of the
    // dialog that opens it. Both must be in place before the command is sent.
    ScriptNextModal(IDD_ADD_MODIFY_TERR, [](CDialog& shown) {
        TypeText(shown, IDC_TERR_NAME, "Harbour-Boats");
        ClickButton(shown, IDOK);
    });
    ScriptNextModal(IDD_GROUP_MANAGEMENT, [&](CDialog& shown) {
        auto& dialog = static_cast<CGroupManagement&>(shown);
        CMyTreeCtrl& tree = dialog.Tree();
        EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), "1 GROUPS");
        ClickButton(shown, IDC_GROUP_ADD_BUTTON);
        // The item appears once the OMC's reply has come back over the socket, so messages are
        // pumped until then.
        EXPECT_TRUE(PumpUntil([&] { return ItemStartingWith(tree, "Harbour-Boats") != nullptr; }));
        EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), "2 GROUPS");
        // The item holds the id from the reply, which shows that the tree was not filled from the
        // request alone.
        EXPECT_EQ(tree.GetItemData(ItemStartingWith(tree, "Harbour-Boats")), htonl(900));
        SaveScreenshot(shown, "GroupManagement");

        tree.SelectItem(ItemStartingWith(tree, "Harbour-Boats"));
        ClickButton(shown, IDC_GROUP_REMOVE_BUTTON);
        EXPECT_TRUE(PumpUntil([&] { return ItemStartingWith(tree, "Harbour-Boats") == nullptr; }));
        EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), "1 GROUPS");
        ran = true;
        ClickButton(shown, IDOK);
    });
    // Returns after the modal dialog has closed, so the flag and the received frames can be read
    // next.
    Command(ID_GROUP_MANAGEMENT_COMMAND);
    ASSERT_TRUE(ran);

    std::vector<peers::ReceivedFrame> frames = GroupFrames(omc);
    ASSERT_EQ(frames.size(), 2u);
    const std::string& add = frames[0].body;
    ASSERT_EQ(add.size(), 58u);
    // A new group has no id yet, so bytes 12 to 15 are zero, as are the four before them.
    EXPECT_EQ(add.substr(8, 8), std::string(8, '\0'));
    EXPECT_EQ(add.substr(16, 14), std::string("Harbour-Boats\0", 14));
    EXPECT_EQ(add[57], 0);
    const std::string& remove = frames[1].body;
    ASSERT_EQ(remove.size(), 58u);
    EXPECT_EQ(remove[1], 18);
    EXPECT_EQ(remove.substr(12, 4), (std::string{0, 0, 3, static_cast<char>(0x84)})) << "the group's id";
    EXPECT_EQ(remove.substr(16, 14), std::string("Harbour-Boats\0", 14));
    std::string name;
    // Looking up an id the database does not hold gives -1.
    EXPECT_EQ(Db().GetGroupName(htonl(900), name), -1) << "the database lost the removed group";
    EXPECT_EQ(boxes->Last().request.text, "Are you sure you want to remove Harbour-Boats group?");
}

TEST_F(GroupManagementRoadTest, AResourceJoinsAndLeavesItsGroupsItemInTheOpenTree)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName() + ".omc");
    peers::SimulatedOmc omc(omcNet);
    ASSERT_TRUE(omc.Listening());
    MakeWindow();
    OpenWindow();
    LogIn(omcNet);
    Db().AddGroup(htonl(500), "Fire", 1);
    bool ran = false;
    ScriptNextModal(IDD_GROUP_MANAGEMENT, [&](CDialog& shown) {
        auto& dialog = static_cast<CGroupManagement&>(shown);
        CMyTreeCtrl& tree = dialog.Tree();
        HTREEITEM fire = ItemStartingWith(tree, "Fire");
        // A failed ASSERT in here leaves just the lambda, with ran still false.
        ASSERT_NE(fire, nullptr);
        EXPECT_EQ(tree.GetChildItem(fire), nullptr);
        sRoutingTblBinRecord record{};
        record.resourceIdNet = htons(7);
        // The record was zeroed, so copying one byte less than the field keeps the name
        // terminated.
        std::strncpy(record.resourceName, "Radio 7", sizeof record.resourceName - 1);
        record.guIpNet = htonl(0x7F0C0C01);
        auto resource = Db().AddResourceRecord(record);
        ASSERT_TRUE(resource.second);
        const DWORD group = htonl(500);
        // The link to the group is stored first, because the tree call below is given nothing but
        // the resource id.
        Db().AddResourceToGroups(resource.first, 1, &group);
        dialog.AddResourceToTree(htons(7));
        HTREEITEM member = tree.GetChildItem(fire);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(tree.GetItemData(member), htons(7));
        dialog.RemoveResourceFromTree(htons(7));
        // The group's item stays and loses its one child.
        EXPECT_EQ(tree.GetChildItem(fire), nullptr);
        ran = true;
        ClickButton(shown, IDOK);
    });
    Command(ID_GROUP_MANAGEMENT_COMMAND);
    ASSERT_TRUE(ran);
}

}  // namespace
}  // namespace mainwindowtest
