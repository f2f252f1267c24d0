/*
 * Drives the two-list chooser dialog through its controls and checks the list contents while it is
 * open, then the block or the owner's records after it closes. Each test prepares its input, hands
 * it over with SetData before RunModal, and scripts clicks and keys in the lambda that runs with
 * the dialog up, ending with OK or Cancel. The group tests take names from the fixture's database,
 * while the key tests get their items from a CKeyOwner and pass no block. Group ids lie in network
 * order in the block and the database, so the helpers convert them and the expectations read in
 * host order.
 */
#include "config/GroupSelectDlg.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "support/DialogDriver.h"
#include "support/PlainWindow.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int kKeyInsert = 0x01000006;
constexpr int kKeyDelete = 0x01000007;

// Items come back in list order, so comparisons check the order as well as the content. The id
// must name a list box of an open dialog, because the pointer is cast and used directly.
std::vector<std::string> Texts(CDialog& dlg, int id)
{
    auto* list = static_cast<CListBox*>(dlg.GetDlgItem(id));
    std::vector<std::string> texts;
    for (int i = 0; i < list->GetCount(); ++i) {
        std::string text;
        list->GetText(i, text);
        texts.push_back(text);
    }
    return texts;
}

CListBox& List(CDialog& dlg, int id)
{
    return *static_cast<CListBox*>(dlg.GetDlgItem(id));
}

// The block starts zeroed, so slots past the count hold 0. The count stays in host order while the
// ids are converted: {3, 99} gives a count of 2 and two network-order ids. The caller must not
// pass more ids than the array has room for.
sGroupMembershipBlock Block(std::vector<DWORD> idsHost)
{
    sGroupMembershipBlock block{};
    block.groupCount = static_cast<DWORD>(idsHost.size());
    for (size_t i = 0; i < idsHost.size(); ++i)
        block.groupIdsNet[i] = HostToNet32(idsHost[i]);
    return block;
}

// Reads only the first groupCount slots, so an id lying past the count does not show up in a
// comparison.
std::vector<DWORD> IdsHost(const sGroupMembershipBlock& block)
{
    std::vector<DWORD> ids;
    for (DWORD i = 0; i < block.groupCount; ++i)
        ids.push_back(NetToHost32(block.groupIdsNet[i]));
    return ids;
}

class GroupSelectDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here is fatal, and gtest then skips the test body instead of running it with
        // an owner that has no window.
        ASSERT_TRUE(AttachPlainWidget(owner));
        // Ids and names rise together, so list order and id order agree. No group has id 99, which
        // the unknown-group test relies on.
        for (const auto& [id, name] :
             std::vector<std::pair<DWORD, const char*>>{{1, "Alpha"}, {2, "Bravo"}, {3, "Charlie"}, {4, "Delta"}})
            db.AddGroup(HostToNet32(id), name, 1);
    }

    CRoutingTblIterator db;
    // Declared before the chooser, so it is destroyed after it and outlives the dialog that was
    // given its address.
    CWnd owner;
    CGroupSelectDlg chooser;
};

}  // namespace

TEST_F(GroupSelectDlgTest, UnknownGroupIsShownByItsIdAndWrittenBackWithTheChoice)
{
    sGroupMembershipBlock block = Block({3, 99});
    chooser.SetData(&block, &owner);
    INT_PTR result = RunModal(chooser, [&]() {
        EXPECT_EQ(Texts(chooser, IDC_GROUP_CHOSEN), (std::vector<std::string>{"Charlie", "Unknown(99)"}));
        EXPECT_EQ(Texts(chooser, IDC_GROUP_AVAILABLE), (std::vector<std::string>{"Alpha", "Bravo", "Delta"}));
        EXPECT_EQ(List(chooser, IDC_GROUP_AVAILABLE).GetSel(0), 1) << "the first available group is selected";
        EXPECT_EQ(chooser.GetExStyle() & WS_EX_TOPMOST, WS_EX_TOPMOST);
        SaveScreenshot(chooser, "group_select_dialog");
        // Alpha is already selected, so Add needs no click in the list first.
        ClickButton(chooser, IDC_GROUP_ADD);
        EXPECT_EQ(Texts(chooser, IDC_GROUP_AVAILABLE), (std::vector<std::string>{"Bravo", "Delta"}));
        ClickButton(chooser, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // The block began as 3, 99. Alpha sorts ahead of Charlie, which gives 1, 3, 99, and 99
    // survives although the database has no name for it.
    EXPECT_EQ(IdsHost(block), (std::vector<DWORD>{1, 3, 99})) << "in list order, by name";
}

TEST_F(GroupSelectDlgTest, ListHelpersRemoveMatchesCopyTextsAndOfferTheResourcesNotChosen)
{
    // The names exercise prefix matching: "Char" begins the group name "Charlie", "Charlie" equals
    // it, and "Echo" does neither.
    for (const auto& [id, name] : std::vector<std::pair<WORD, const char*>>{{1, "Char"}, {2, "Echo"}, {3, "Charlie"}}) {
        sRoutingTblBinRecord record{};
        record.resourceIdNet = HostToNet16(id);
        // Copying one byte less than the field leaves the last byte of the zeroed record as the
        // terminator, whatever the length of the name.
        std::strncpy(record.resourceName, name, sizeof record.resourceName - 1);
        record.guIpNet = HostToNet32(0x7F060101);
        ASSERT_TRUE(db.AddResourceRecord(record).second);
    }
    sGroupMembershipBlock block = Block({3});
    chooser.SetData(&block, &owner);
    RunModal(chooser, [&]() {
        CListBox& available = List(chooser, IDC_GROUP_AVAILABLE);
        CListBox& chosen = List(chooser, IDC_GROUP_CHOSEN);
        ASSERT_EQ(Texts(chooser, IDC_GROUP_AVAILABLE), (std::vector<std::string>{"Alpha", "Bravo", "Delta"}));

        // This 27-character text sorts ahead of Alpha, so it lands in slot 0, where it is cut to
        // its first 19 characters, ending with the space after "than".
        available.AddString("A name longer than nineteen");
        char slots[3][CListManager::kTextSlotSize];
        // The list now has four items but only three slots are offered, so the copy stops before
        // Delta and returns 3.
        EXPECT_EQ(chooser.CopyItemTexts(slots, 3, available), 3);
        EXPECT_STREQ(slots[0], "A name longer than ");
        EXPECT_STREQ(slots[1], "Alpha");
        EXPECT_STREQ(slots[2], "Bravo");
        EXPECT_EQ(chooser.CopyItemTexts(slots, 3, chosen), 1);

        // Every item of the first list takes its match out of the second; the second's first item is selected.
        chosen.AddString("bravo");
        // The chosen list holds bravo and Charlie. Only Bravo has a match, found despite the
        // different case, so the other list shrinks from four items to three.
        chooser.RemoveAllMatching(chosen, available);
        EXPECT_EQ(Texts(chooser, IDC_GROUP_AVAILABLE),
                  (std::vector<std::string>{"A name longer than nineteen", "Alpha", "Delta"}));
        EXPECT_EQ(available.GetSel(0), 1);

        // The resources whose names the other list does not begin an item with.
        chooser.FillResourceList(available, chosen);
        // The list is refilled from the resources, so the group names are gone. The chosen item
        // Charlie begins with both "Char" and "Charlie" and hides them; only Echo is left.
        EXPECT_EQ(Texts(chooser, IDC_GROUP_AVAILABLE), (std::vector<std::string>{"Echo"}));
        EXPECT_EQ(available.GetSel(0), 1);
        ClickButton(chooser, IDC_GROUP_CANCEL);
    });
}

TEST_F(GroupSelectDlgTest, TooManyChosenGroupsAreRefusedWithTheModesLimitAndNouns)
{
    // Ids 10 to 27 add 18 groups to the fixture's four, 22 in all, which is over the limit in both
    // modes.
    for (DWORD id = 10; id < 28; ++id)
        db.AddGroup(HostToNet32(id), ("Group" + std::to_string(id)).c_str(), 1);
    struct Case {
        int singleGroup;
        const char* text;
    };
    const Case cases[] = {
        {0, "22 groups were selected.\n You can't choose more than 20 groups.Please change your selection!\n"},
        {1, "22 groups were selected.\n You can't choose more than 1 group.Please change your selection!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.singleGroup);
        // A new box script and a new chooser for each case keep the expected box count at one.
        ScriptedMessageBoxes boxes;
        sGroupMembershipBlock block = Block({2});
        CGroupSelectDlg dlg;
        dlg.m_singleGroup = c.singleGroup;
        dlg.SetData(&block, &owner);
        INT_PTR result = RunModal(dlg, [&]() {
            // Group 2 is already chosen, so this moves the other 21 across and brings the chosen
            // list to 22.
            ClickButton(dlg, IDC_GROUP_ADD_ALL);
            ClickButton(dlg, IDOK);
            EXPECT_TRUE(dlg.IsWindowVisible()) << "the chooser stays open";
            ClickButton(dlg, IDC_GROUP_CANCEL);
        });
        EXPECT_EQ(result, IDCANCEL);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().request.caption, "Invalid data!");
        EXPECT_EQ(boxes.Last().request.text, c.text);
        EXPECT_EQ(boxes.Last().Icon(), MB_ICONEXCLAMATION);
        EXPECT_EQ(IdsHost(block), (std::vector<DWORD>{2})) << "nothing written";
    }
}

TEST_F(GroupSelectDlgTest, SingleGroupModeAcceptsOneGroup)
{
    sGroupMembershipBlock block = Block({});
    chooser.m_singleGroup = 1;
    chooser.SetData(&block, &owner);
    // The block starts empty. Add takes the preselected Alpha, id 1, and one group is exactly what
    // this mode allows.
    EXPECT_EQ(RunModal(chooser,
                       [&]() {
                           ClickButton(chooser, IDC_GROUP_ADD);
                           ClickButton(chooser, IDOK);
                       }),
              IDOK);
    EXPECT_EQ(IdsHost(block), (std::vector<DWORD>{1}));
}

TEST_F(GroupSelectDlgTest, RemovingTheLastChosenGroupDisablesRemovalAndWritesACountOfZero)
{
    sGroupMembershipBlock block = Block({2});
    chooser.SetData(&block, &owner);
    INT_PTR result = RunModal(chooser, [&]() {
        List(chooser, IDC_GROUP_CHOSEN).SetSel(0, TRUE);
        ClickButton(chooser, IDC_GROUP_REMOVE);
        EXPECT_FALSE(chooser.GetDlgItem(IDC_GROUP_REMOVE)->IsWindowEnabled());
        EXPECT_FALSE(chooser.GetDlgItem(IDC_GROUP_REMOVE_ALL)->IsWindowEnabled());
        EXPECT_TRUE(chooser.GetDlgItem(IDC_GROUP_ADD)->IsWindowEnabled());
        // Queued events run before the focus is read, so a focus change that is still pending has
        // taken effect. With Remove disabled, the focus is expected on OK.
        PumpEvents();
        EXPECT_EQ(CWnd::GetFocus(), chooser.GetDlgItem(IDOK));
        ClickButton(chooser, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(block.groupCount, 0u);
}

TEST_F(GroupSelectDlgTest, AChosenNameHidesEveryGroupOfThatName)
{
    // Ids 1 and 7 now share the name Alpha. Choosing 7 also takes 1 off the available list,
    // because the lists are matched by text and not by id.
    db.AddGroup(HostToNet32(7), "Alpha", 1);
    sGroupMembershipBlock block = Block({7});
    chooser.SetData(&block, &owner);
    RunModal(chooser, [&]() {
        EXPECT_EQ(Texts(chooser, IDC_GROUP_AVAILABLE), (std::vector<std::string>{"Bravo", "Charlie", "Delta"}));
        ClickButton(chooser, IDC_GROUP_CANCEL);
    });
}

TEST_F(GroupSelectDlgTest, KeysMoveLikeTheButtonsAndCancelChangesNothing)
{
    sGroupMembershipBlock block = Block({1});
    chooser.SetData(&block, &owner);
    INT_PTR result = RunModal(chooser, [&]() {
        CListBox& available = List(chooser, IDC_GROUP_AVAILABLE);
        // Index -1 addresses every item. Clearing them first keeps the preselected Bravo from
        // moving together with Delta.
        available.SetSel(-1, FALSE);
        available.SetSel(2, TRUE);  // Delta
        ASSERT_TRUE(FocusControl(chooser, IDC_GROUP_AVAILABLE));
        PressKey(chooser, kKeyInsert);
        EXPECT_EQ(Texts(chooser, IDC_GROUP_CHOSEN), (std::vector<std::string>{"Alpha", "Delta"}));
        CListBox& chosen = List(chooser, IDC_GROUP_CHOSEN);
        // Cleared again so that Delete takes Alpha alone, whatever the insertion left selected.
        chosen.SetSel(-1, FALSE);
        chosen.SetSel(0, TRUE);  // Alpha
        ASSERT_TRUE(FocusControl(chooser, IDC_GROUP_CHOSEN));
        PressKey(chooser, kKeyDelete);
        EXPECT_EQ(Texts(chooser, IDC_GROUP_CHOSEN), (std::vector<std::string>{"Delta"}));
        ClickButton(chooser, IDC_GROUP_CANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // Both lists changed, yet the block still holds only id 1: moves stay in the list boxes until
    // OK writes them.
    EXPECT_EQ(IdsHost(block), (std::vector<DWORD>{1}));
}

namespace {

// A programmable-buttons owner: fills the key lists and records what the chooser tells it.
class CKeyOwner : public CWnd, public IKeyChooserOwner {
public:
    // The test sets these two vectors before RunModal; FillKeyLists appends them to the lists in
    // vector order.
    std::vector<std::string> available;
    std::vector<std::string> chosen;
    // The fixed answer to AnyActiveKeyLeftOut, whatever the list holds; TRUE is what makes OK ask
    // for a confirmation.
    BOOL activeLeftOut = FALSE;
    // One element per call, so an empty vector shows that the chooser has told the owner nothing
    // yet.
    std::vector<BOOL> inactiveCalls;

    void FillKeyLists(CListBox& availableList, CListBox& chosenList) override
    {
        for (const std::string& key : available)
            availableList.AddString(key);
        for (const std::string& key : chosen)
            chosenList.AddString(key);
    }
    BOOL AnyActiveKeyLeftOut(CListBox&) override { return activeLeftOut; }
    void SetDynamicKeysInactive(BOOL inactive) override { inactiveCalls.push_back(inactive); }
};

}  // namespace

TEST(GroupSelectDlgKeys, MovesKeepTheSelectionNearAndLeftOutKeysNeedAConfirmation)
{
    CKeyOwner owner;
    ASSERT_TRUE(AttachPlainWidget(owner));
    owner.available = {"Key A", "Key B", "Key C", "Key D", "Key E"};
    owner.activeLeftOut = TRUE;
    ScriptedMessageBoxes boxes;
    // Answers are used in the order queued: the first OK gets No and the second gets Yes.
    boxes.Answer(IDNO);
    boxes.Answer(IDYES);
    CGroupSelectDlg chooser;
    chooser.SetKeysMode();
    // In keys mode the items come from the owner and the outcome goes back to it, so there is no
    // block to pass.
    chooser.SetData(nullptr, &owner);
    INT_PTR result = RunModal(chooser, [&]() {
        std::string caption;
        chooser.GetWindowText(caption);
        EXPECT_EQ(caption, "Choose Keys to Program");
        std::string label;
        chooser.GetDlgItemText(IDC_GROUP_AVAILABLE_LABEL, label);
        EXPECT_EQ(label, "Available Keys");
        chooser.GetDlgItemText(IDC_GROUP_CHOSEN_LABEL, label);
        EXPECT_EQ(label, "Chosen Keys");

        CListBox& available = List(chooser, IDC_GROUP_AVAILABLE);
        available.SetSel(-1, FALSE);
        // Indexes 1 and 3 are Key B and Key D. Once they are gone, index 1 is Key C.
        available.SetSel(1, TRUE);
        available.SetSel(3, TRUE);
        ClickButton(chooser, IDC_GROUP_ADD);
        EXPECT_EQ(Texts(chooser, IDC_GROUP_AVAILABLE), (std::vector<std::string>{"Key A", "Key C", "Key E"}));
        EXPECT_EQ(available.GetSelItems(), (std::vector<int>{1})) << "Key C took Key B's place";
        EXPECT_EQ(Texts(chooser, IDC_GROUP_CHOSEN), (std::vector<std::string>{"Key B", "Key D"}));
        SaveScreenshot(chooser, "key_chooser_dialog");

        ClickButton(chooser, IDOK);  // No: stays open
        EXPECT_TRUE(chooser.IsWindowVisible());
        EXPECT_TRUE(owner.inactiveCalls.empty());
        ClickButton(chooser, IDOK);  // Yes
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().request.caption, "Programmable Buttons");
    EXPECT_EQ(boxes.Last().request.text, "Are you sure\nyou want to inactivate \nkeys in the left panel?");
    EXPECT_EQ(boxes.Last().Icon(), MB_ICONQUESTION);
    EXPECT_EQ(boxes.Last().Buttons(), static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(owner.inactiveCalls, (std::vector<BOOL>{TRUE}));
}

TEST(GroupSelectDlgKeys, ThirteenKeysAreRefusedAndTwelveAccepted)
{
    CKeyOwner owner;
    ASSERT_TRUE(AttachPlainWidget(owner));
    // Thirteen keys, 10 to 22. Two-digit numbers keep text order and number order the same.
    for (int i = 10; i < 23; ++i)
        owner.chosen.push_back("Key " + std::to_string(i));
    ScriptedMessageBoxes boxes;
    CGroupSelectDlg chooser;
    chooser.SetKeysMode();
    chooser.SetData(nullptr, &owner);
    INT_PTR result = RunModal(chooser, [&]() {
        ClickButton(chooser, IDOK);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().request.text,
                  "13 keys were selected.\n You can't choose more than 12 keys.Please change your selection!\n");
        // Taking out one key leaves 12, the largest number accepted.
        List(chooser, IDC_GROUP_CHOSEN).SetSel(0, TRUE);
        ClickButton(chooser, IDC_GROUP_REMOVE);
        ClickButton(chooser, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(boxes.Count(), 1u);
    // One key was left out, but activeLeftOut is FALSE, so no question follows the refusal and the
    // owner is told FALSE.
    EXPECT_EQ(owner.inactiveCalls, (std::vector<BOOL>{FALSE}));
}
