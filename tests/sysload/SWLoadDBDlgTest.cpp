// The release manager over answers of group 14: the release list (with a count larger than its bytes hold), the
// remove and set-active acknowledges, and the states in which an answer is taken.
#include "database/TerritoryFixture.h"

#include "comm/OmcGroups.h"
#include "database/RoutingTblIterator.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"
#include "sysload/SWLoadDBDlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace fixture;

namespace {

// Builds the nine-byte head shared by the answers in these tests: group at 0, id at 1, status at
// 8, with bytes 2 to 7 left zero. The status is a signed char, so a refusal such as -10 travels as
// the byte 0xF6.
std::vector<BYTE> Answer(int id, signed char status)
{
    std::vector<BYTE> message(9, 0);
    message[0] = 14;
    message[1] = static_cast<BYTE>(id);
    message[8] = static_cast<BYTE>(status);
    return message;
}

// Appends a fixed field of 20 bytes, zero-padded after the name. The copy is not bounded, so a
// name may have at most 20 characters.
void AddName(std::vector<BYTE>& message, const char* name)
{
    BYTE field[20] = {};
    std::memcpy(field, name, std::strlen(name));
    message.insert(message.end(), field, field + 20);
}

// The claimed count goes into byte 9 independently of the entries, so a test can announce more
// than it sends. Each entry takes 21 bytes, a 20-byte name and its kind; two entries give 10 + 42
// = 52 bytes.
std::vector<BYTE> ReleaseList(int claimed, const std::vector<std::pair<const char*, BYTE>>& entries)
{
    std::vector<BYTE> message = Answer(4, 0);
    message.push_back(static_cast<BYTE>(claimed));
    for (const auto& [name, kind] : entries) {
        AddName(message, name);
        message.push_back(kind);
    }
    return message;
}

class SWLoadDBDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildTerritory(db);
        // Opening the window already sends the list request, so each test starts from the state
        // that this request left behind, not from state 0.
        ASSERT_TRUE(OpenSWLoadDBDlg(&db, ResourceDBIter{}, FALSE));
        dialog = GetSWLoadDBDlgInstance();
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override
    {
        CloseSWLoadDBDlg();
        // The window is reached through one global instance, which must be gone before the next
        // test opens its own.
        EXPECT_EQ(GetSWLoadDBDlgInstance(), nullptr);
    }
    // Calls the window's handler directly, without the group dispatcher.
    void Feed(const std::vector<BYTE>& message)
    {
        dialog->HandleReleaseAnswer(message.data(), static_cast<int>(message.size()));
    }
    std::string Status()
    {
        std::string text;
        dialog->GetDlgItemText(IDC_SL_STATUS, text);
        return text;
    }
    std::string Kind(int row) { return dialog->VersionList().GetItemText(row, 1); }
    // Puts the window into state 3, where a list is accepted, and leaves it in state 0 with R1.0
    // active on row 0 and R2.0 standby on row 1.
    void ListTwo()
    {
        dialog->Control().m_nState = 3;
        Feed(ReleaseList(2, {{"R1.0", 0}, {"R2.0", 1}}));
    }

    CRoutingTblIterator db;
    CSWLoadDBDlg* dialog = nullptr;
};

TEST_F(SWLoadDBDlgTest, ReleaseListFillsTheVersionsAndClampsTheCountToItsBytes)
{
    // Without a unit link the list request fails at once.
    EXPECT_EQ(dialog->Control().m_nState, 12);
    EXPECT_EQ(Status(), "Communication Error.\nOperation Failed.");

    dialog->Control().m_nState = 3;
    // Five entries are claimed but (52 - 10) / 21 = 2 are present, so two rows and a reported
    // count of 2 are expected.
    Feed(ReleaseList(5, {{"R1.0", 0}, {"R2.0", 1}}));
    ASSERT_EQ(dialog->VersionList().GetItemCount(), 2);
    EXPECT_EQ(dialog->VersionList().GetItemText(0, 0), "R1.0");
    EXPECT_EQ(Kind(0), "active");
    EXPECT_EQ(Kind(1), "standby");
    EXPECT_EQ(Status(), "\n2 Release(s) found.");
    EXPECT_EQ(dialog->Control().m_nState, 0);

    // The accepted list ended state 3, so it has to be entered again. An empty list must also
    // clear the two rows shown before.
    dialog->Control().m_nState = 3;
    Feed(ReleaseList(0, {}));
    EXPECT_EQ(dialog->VersionList().GetItemCount(), 0);
    EXPECT_EQ(Status(), "\n0 Release(s) found.");

    // Outside state 3 a list is not taken.
    Feed(ReleaseList(1, {{"R3.0", 2}}));
    EXPECT_EQ(dialog->VersionList().GetItemCount(), 0);
}

// The group-14 dispatcher hands the answer with its received length to the open window.
TEST_F(SWLoadDBDlgTest, AnswerReachesTheWindowThroughTheGroupDispatcher)
{
    dialog->Control().m_nState = 3;
    std::vector<BYTE> list = ReleaseList(3, {{"R1.0", 0}, {"R2.0", 1}});
    // The message grows to 62 bytes: two whole entries and 10 bytes of a third. The 0xEE filler
    // would show up as a third row if the partial entry were read.
    list.resize(list.size() + 10, 0xEE);  // a partial third entry
    HandleGuLoadReleaseGrpMsg(reinterpret_cast<const char*>(list.data()), static_cast<int>(list.size()));
    EXPECT_EQ(dialog->VersionList().GetItemCount(), 2);
    EXPECT_EQ(Status(), "\n2 Release(s) found.");
}

TEST_F(SWLoadDBDlgTest, SetActiveOnAUnitSwapsActiveAndStandby)
{
    ListTwo();
    dialog->VersionList().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // The set-active acknowledge is fed in state 14. It carries the name directly after the
    // status, at offset 9, and names only R2.0, yet both rows have to change their kind.
    dialog->Control().m_nState = 14;
    std::vector<BYTE> ack = Answer(2, 0);
    AddName(ack, "R2.0");
    Feed(ack);
    EXPECT_EQ(dialog->Control().m_nState, 11);
    EXPECT_EQ(Kind(0), "standby");
    EXPECT_EQ(Kind(1), "active");
    EXPECT_EQ(Status(), "The Release R2.0 was successfully set as active.\nOperation Completed.");
}

TEST_F(SWLoadDBDlgTest, RemoveAcknowledges)
{
    ListTwo();
    dialog->Control().m_nState = 5;
    std::vector<BYTE> refused = Answer(1, -10);
    AddName(refused, "R1.0");
    Feed(refused);
    EXPECT_EQ(dialog->Control().m_nState, 12);
    EXPECT_EQ(Status(), "Cannot remove Active SW Release.\nOperation Failed.");

    dialog->VersionList().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    // The refusal ended the operation in state 12, so state 5 is set again before the second
    // acknowledge.
    dialog->Control().m_nState = 5;
    std::vector<BYTE> removed = Answer(1, 0);
    AddName(removed, "R2.0");
    Feed(removed);
    EXPECT_EQ(dialog->Control().m_nState, 0);
    EXPECT_EQ(Status(), "\nThe Release R2.0 was successfully removed from GU.");
    ASSERT_EQ(dialog->VersionList().GetItemCount(), 1);
    EXPECT_EQ(dialog->VersionList().GetItemText(0, 0), "R1.0");

    // A short answer is dropped.
    dialog->Control().m_nState = 5;
    // Four bytes end before the status at offset 8. The state must stay 5, which shows that the
    // answer did not end the operation.
    const BYTE shortAnswer[4] = {14, 1, 0, 0};
    dialog->HandleReleaseAnswer(shortAnswer, 4);
    EXPECT_EQ(dialog->Control().m_nState, 5);
}

TEST_F(SWLoadDBDlgTest, InstallOnAUnitWithTwoReleasesAsksAndNoChangesNothing)
{
    ListTwo();
    // Must exist before InstallVersion is called, so that the question is answered with No by the
    // script.
    ScriptedMessageBoxes boxes(IDNO);
    EXPECT_FALSE(dialog->InstallVersion());
    ASSERT_EQ(boxes.Count(), 1u);
    // rfind with start position 0 tests for a prefix, so the rest of the question may change
    // freely.
    EXPECT_EQ(boxes.Last().request.text.rfind("Only two releases can be installed on GU.", 0), 0u);
    EXPECT_EQ(dialog->Control().m_nState, 0);
}

}  // namespace

namespace {

// Window rectangles come in screen coordinates; converting them to client coordinates makes them
// comparable with GetClientRect. The control must exist, as its pointer is used unchecked.
RECT ClientRectOf(CWnd& dialog, int id)
{
    RECT rect;
    dialog.GetDlgItem(id)->GetWindowRect(&rect);
    dialog.ScreenToClient(&rect);
    return rect;
}

// Without the unit list the window ends where Download begins; Close and the progress bar end 10 pixels before.
TEST_F(SWLoadDBDlgTest, WindowIsNarrowedToTheVersionList)
{
    const RECT download = ClientRectOf(*dialog, IDC_SL_DOWNLOAD);
    RECT client;
    dialog->GetClientRect(&client);
    EXPECT_LE(client.right, download.left);
    EXPECT_GT(client.right, download.left - 40);  // the frame's width, at most
    EXPECT_EQ(ClientRectOf(*dialog, IDCANCEL).right, download.left - 10);
    EXPECT_EQ(ClientRectOf(*dialog, IDC_SL_PROGRESS).right, download.left - 10);
    SaveScreenshot(*dialog, "release-manager");
}

}  // namespace
