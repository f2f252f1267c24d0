// The add/modify user dialog on its own: a received record fills it, OK builds the record to send (modify without
// and with a new password), a rejected record is shown with the OMC's error, and the e-mail rule refuses half an
// address.
#include "admin/AddModifyUserDlg.h"
#include "comm/LoginData.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "support/DialogDriver.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Takes ids in host order and stores them in network order. A parent of 0, the default, is used
// for entries that have none, such as regions and agencies.
sTerritoryHead Head(unsigned idHost, const char* name, unsigned parentHost = 0)
{
    sTerritoryHead head{};
    head.idNet = HostToNet16(static_cast<WORD>(idHost));
    std::snprintf(head.name, sizeof head.name, "%s", name);
    head.parentIdNet = HostToNet16(static_cast<WORD>(parentHost));
    return head;
}

// Holds a small territory tree, a logged-in administrator and the dialog under test. Receive
// prepares the record the dialog is filled from and has to be called before the dialog is run;
// each test then sets the mode and drives the controls inside RunModal.
class AddModifyUserDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Parents are added before their children: region 1, then county 11 under it, then PSAP
        // 101 under the county. Receive refers to these same ids.
        ASSERT_EQ(db.AddRegion(Head(1, "North Region")), 0);
        ASSERT_EQ(db.AddRegion(Head(2, "South Region")), 0);
        ASSERT_EQ(db.AddCounty(Head(11, "Lake County", 1)), 0);
        ASSERT_EQ(db.AddPsap(Head(101, "Harbour", 11)), 0);
        ASSERT_EQ(db.AddAgency(Head(7, "Fire Service")), 0);
        // Group id 500 is given in network order, and Receive uses the same value for the user's
        // group.
        db.AddGroup(HostToNet32(500), "Fire", 1);
        LoginData login{};
        login.userType = USER_TYPE_STATEWIDE_ADMINISTRATOR;
        std::strcpy(login.userName, "alice");
        SetLoggedInUserData(login);
    }
    // The login data lives outside the fixture, so it is reset to keep one test's administrator
    // out of the next.
    void TearDown() override { ResetLoginData(); }

    // Bob's record with the status, e-mail text and region id.
    void Receive(signed char status, const char* email, unsigned regionHost = 1)
    {
        UserRecordBytes record;
        InitUserRecord(record, USER_SYSTEM_GET_DATA, 1);
        // The status is signed: the tests use 0 for an accepted record and -5 for a rejected one.
        record.Head().status = status;
        CopyField(record.Head().userName, 16, "bob");
        CopyField(record.Head().details.email, 40, email);
        record.Head().details.pttPriority = 3;
        record.Head().details.userType = USER_TYPE_LOCAL_DISPATCHER;
        // PSAP 101, county 11, the region and agency 7, in network order. Only the region varies;
        // 99 matches neither of the regions in the database.
        record.Head().details.territory = {HostToNet16(101), HostToNet16(11), HostToNet16(regionHost), HostToNet16(7)};
        record.Groups()[0].groupIdNet = HostToNet32(500);
        CopyField(record.Groups()[0].groupName, 40, "Fire");
        record.Groups()[0].privilege = 1;
        dialog.SetReceivedRecord(record.bytes.data(), record.bytes.size());
    }
    std::string Text(int id)
    {
        std::string text;
        dialog.GetDlgItemText(id, text);
        return text;
    }

    // Members are destroyed in reverse order, so the dialog goes first, while the message box
    // script and the database still exist.
    CRoutingTblIterator db;
    ScriptedMessageBoxes boxes{IDOK};
    CAddModifyUserDlg dialog;
};

// Runs the same dialog twice from one received record. The first run changes no password and must
// yield USER_SYSTEM_MODIFY; the second sets one and must yield USER_SYSTEM_MODIFY_WTH_PASSWORD
// with the password in the record.
TEST_F(AddModifyUserDlgTest, ModifySendsIdOneWithoutAndIdFiveWithANewPassword)
{
    Receive(0, "bob");
    dialog.SetDialogMode(USER_DLG_MODIFY);
    ASSERT_EQ(RunModal(dialog,
                       [&] {
                           EXPECT_EQ(Text(IDC_USER_EMAIL_NAME), "bob") << "an address without @ fills only the name";
                           EXPECT_EQ(Text(IDC_USER_EMAIL_DOMAIN), "");
                           EXPECT_FALSE(dialog.GetDlgItem(IDC_USER_NAME)->IsWindowEnabled());
                           // The record's privilege 1 is shown as this text, and the same 1 is
                           // expected back in the built record below.
                           EXPECT_EQ(dialog.GroupList().GetItemText(0, 1), "View and Operate");
                           // This first OK must not end the dialog: the name "bob" has no domain,
                           // so a message box appears, which the script answers. Only the second
                           // OK, after the domain is typed, closes it with IDOK.
                           ClickButton(dialog, IDOK);
                           EXPECT_EQ(boxes.Last().request.caption, "Missing data!") << "half an address is refused";
                           TypeText(dialog, IDC_USER_EMAIL_DOMAIN, "harbour");
                           ClickButton(dialog, IDOK);
                       }),
              IDOK);
    UserRecordBytes record;
    dialog.BuildUserRecord(record);
    // The full size of a record that carries one group.
    ASSERT_EQ(record.bytes.size(), 224u);
    EXPECT_EQ(record.bytes[1], USER_SYSTEM_MODIFY);
    EXPECT_STREQ(record.Head().details.email, "bob@harbour");
    // EXPECT_EQ binds its arguments to references, so the field is first read into a plain local.
    const WORD regionIdNet = record.Head().details.territory.regionIdNet;
    EXPECT_EQ(regionIdNet, HostToNet16(1));
    EXPECT_EQ(record.Groups()[0].privilege, 1);

    // Registered before the dialog runs, because the click on the password button opens this
    // second modal dialog from inside the first one's run.
    ScriptNextModal(IDD_CHANGE_PASSWORD, [](CDialog& shown) {
        TypeText(shown, IDC_NEW_PASSWORD, "newpw");
        TypeText(shown, IDC_CONFIRM_PASSWORD, "newpw");
        ClickButton(shown, IDOK);
    });
    ASSERT_EQ(RunModal(dialog,
                       [&] {
                           ClickButton(dialog, IDC_USER_SET_PASSWORD);
                           // The domain is typed again for this run instead of relying on what the
                           // first run left in the field.
                           TypeText(dialog, IDC_USER_EMAIL_DOMAIN, "harbour");
                           ClickButton(dialog, IDOK);
                       }),
              IDOK);
    // The record object from the first run is reused, so these checks also need BuildUserRecord to
    // replace its earlier content.
    dialog.BuildUserRecord(record);
    EXPECT_EQ(record.bytes[1], USER_SYSTEM_MODIFY_WTH_PASSWORD);
    EXPECT_STREQ(record.Head().password, "newpw");
    EXPECT_STREQ(record.Head().details.email, "bob@harbour");
}

// The group list asks for a combo column's items: the privilege column, asked while the focus is in the list, gets
// the two privileges; any other column, or a focus elsewhere, an emptied list.
TEST_F(AddModifyUserDlgTest, TheGroupListsPrivilegeColumnOffersTheTwoPrivileges)
{
    Receive(0, "bob@harbour");
    dialog.SetDialogMode(USER_DLG_MODIFY);
    const std::vector<std::string> privileges{"View Only", "View and Operate"};
    // Only column 1 with the focus in the list yields items. The other two rows each break one of
    // the two conditions, which shows that both are needed.
    const struct {
        int column;
        bool focusInList;
        std::vector<std::string> expected;
    } cases[] = {{1, true, privileges}, {0, true, {}}, {1, false, {}}};
    ASSERT_EQ(RunModal(dialog,
                       [&] {
                           for (const auto& c : cases) {
                               SCOPED_TRACE(testing::Message()
                                            << "column " << c.column << " focus in list " << c.focusInList);
                               const int focusId = c.focusInList ? IDC_USER_GROUP_LIST : IDC_USER_EMAIL_NAME;
                               ASSERT_TRUE(FocusControl(dialog, focusId));
                               // The handler's answer depends on the focus, so the test waits
                               // until the focus has really arrived before sending the message.
                               ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == dialog.GetDlgItem(focusId); }));
                               // Starts with an entry so that an expected empty list proves the
                               // handler cleared it, not merely that it added nothing.
                               std::vector<std::string> items{"left over"};
                               // The message counts as handled in all three cases, including those
                               // that offer no items.
                               EXPECT_EQ(WM_COMBOLIST_GET_ITEMS.Send(dialog.GetSafeHwnd(), {c.column, &items}), TRUE);
                               EXPECT_EQ(items, c.expected);
                           }
                           ClickButton(dialog, IDCANCEL);
                       }),
              IDCANCEL);
}

// Opens with a record of status -5 in the "modify again" mode. The error box has to appear on
// opening, and the dialog then has to behave like an ordinary modification.
TEST_F(AddModifyUserDlgTest, RejectedRecordShowsTheErrorAndSendsAModifyAgain)
{
    Receive(-5, "bob@harbour", 99);
    dialog.SetDialogMode(USER_DLG_MODIFY_AGAIN);
    ASSERT_EQ(RunModal(dialog,
                       [&] {
                           EXPECT_EQ(boxes.Last().request.caption, "Add/Modify user error");
                           EXPECT_NE(boxes.Last().request.text.find(
                                         "An error occured while trying to add/modify user [bob]!"),
                                     std::string::npos);
                           EXPECT_EQ(Text(IDC_USER_REGION), "North Region") << "an unknown region selects the first";
                           // The mode has already fallen back to plain modify once the error was
                           // shown, which is why the record built afterwards carries
                           // USER_SYSTEM_MODIFY.
                           EXPECT_EQ(dialog.GetDialogMode(), USER_DLG_MODIFY);
                           ClickButton(dialog, IDOK);
                       }),
              IDOK);
    UserRecordBytes record;
    dialog.BuildUserRecord(record);
    EXPECT_EQ(record.bytes[1], USER_SYSTEM_MODIFY);
}

// Covers the half that the modify test leaves out: here the domain is given and the name is
// missing. No record is received, since a new user is being added.
TEST_F(AddModifyUserDlgTest, HalfAnEmailAddressIsRefused)
{
    dialog.SetDialogMode(USER_DLG_ADD);
    ASSERT_EQ(RunModal(dialog,
                       [&] {
                           TypeText(dialog, IDC_USER_NAME, "carol");
                           TypeText(dialog, IDC_USER_EMAIL_DOMAIN, "harbour");
                           dialog.SetDlgItemText(IDC_USER_PASSWORD, "pw");
                           ClickButton(dialog, IDOK);
                           EXPECT_EQ(boxes.Last().request.text,
                                     "Invalid E-mail addres.\n Please enter Full E-mail address");
                           EXPECT_EQ(boxes.Last().request.caption, "Missing data!");
                           // Cancel can still be clicked because the refused OK left the dialog
                           // open, and RunModal therefore returns IDCANCEL.
                           ClickButton(dialog, IDCANCEL);
                       }),
              IDCANCEL);
}

}  // namespace
