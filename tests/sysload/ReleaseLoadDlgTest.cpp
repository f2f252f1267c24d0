// The release-load window without an OMC: the download portions it hands on (recorded instead of sent), the blocks of
// a large selection, the request bytes, and the answers fed in as the group dispatcher hands them over.
#include "database/TerritoryFixture.h"

#include "baselib/omc_errors.h"
#include "database/RoutingTblIterator.h"
#include "support/ScriptedMessageBoxes.h"
#include "sysload/ReleaseLoadDlg.h"
#include "sysload/UpdateAuxFilesDlg.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

using namespace fixture;

namespace {

// Records the download portions instead of sending them to the OMC.
template <class Base> class Recording : public Base {
public:
    int SendDownloadPortion(BYTE* portion, int length) override
    {
        portions.emplace_back(portion, portion + length);
        return 0;
    }
    std::vector<std::vector<BYTE>> portions;
};

// The unit ids (host order) in the order the list shows them.
std::vector<WORD> ListOrder(CSystemLoadDlg& dialog)
{
    std::vector<WORD> ids;
    for (const SystemLoadRow& row : dialog.Control().Rows())
        ids.push_back(ntohs(row.guIdNet));
    return ids;
}

std::uint32_t Be32At(const std::vector<BYTE>& bytes, int offset)
{
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return ntohl(value);
}

// An answer of the OMC or a unit: name, overall status, entries (id host order, result).
std::vector<BYTE> Answer(int id, signed char status, const std::vector<std::pair<WORD, signed char>>& entries,
                         std::uint32_t claimed = 0xFFFFFFFF)
{
    std::vector<BYTE> message(41, 0);
    message[0] = 14;
    message[1] = static_cast<BYTE>(id);
    std::memcpy(message.data() + 8, "R5.0", 4);
    message[32] = static_cast<BYTE>(status);
    const std::uint32_t count = htonl(claimed == 0xFFFFFFFF ? static_cast<std::uint32_t>(entries.size()) : claimed);
    std::memcpy(message.data() + 37, &count, 4);
    for (const auto& [unit, result] : entries) {
        message.push_back(static_cast<BYTE>(unit >> 8));
        message.push_back(static_cast<BYTE>(unit & 0xFF));
        message.push_back(static_cast<BYTE>(result));
    }
    return message;
}

class ReleaseLoadDlgTest : public ::testing::Test {
protected:
    void AddUnits(int count)
    {
        BuildTerritory(db);
        const sResourceTerritory aspen = Territory(kAspen, kAlpha, kNorth, kFire);
        for (int i = 1; i <= count; ++i) {
            const WORD unit = static_cast<WORD>(1000 + i);
            const std::string ip = "127.41." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1);
            AddTerritoryResource(db, static_cast<WORD>(3000 + i), unit, ("U" + std::to_string(i)).c_str(), ip.c_str(),
                                 RESOURCE_TYPE_RADIO, aspen, RESOURCE_ON_LINE, RADIO_TYPE_NONE, kDispatchHost);
            db.InsertGuIntoGUDB(Unit(unit, ip.c_str()));
        }
    }
    template <class Dialog> Dialog* Open(Dialog* made)
    {
        current = made;
        made->Control().m_bViaOMC = true;
        EXPECT_TRUE(made->OpenDialog(&db, ResourceDBIter{}, FALSE));
        made->AddVersionRow(0, "R5.0", 1);
        made->VersionList().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        return made;
    }
    void CheckAll(CSystemLoadDlg& dialog)
    {
        for (int row = 0; row < dialog.GUList().GetItemCount(); ++row)
            dialog.GUList().SetCheck(row, TRUE);
    }
    void Feed(CReleaseLoadDlg& dialog, const std::vector<BYTE>& message)
    {
        dialog.HandleLoadAnswer(message[1], message.data(), static_cast<int>(message.size()));
    }
    std::string StatusCell(CSystemLoadDlg& dialog, WORD unit)
    {
        return dialog.GUList().GetItemText(dialog.Control().FindRow(htons(unit)), SL_COL_STATUS);
    }
    void TearDown() override
    {
        if (current != nullptr && current->GetSafeHwnd() != NULL_HWND)
            current->CloseDialog();  // deletes it
    }

    CRoutingTblIterator db;
    CSystemLoadDlg* current = nullptr;
    ScriptedMessageBoxes boxes{IDYES};
};

// 45 units go out as 20, 20 and 5 ids; the first portion at once, the next one on the timer, the request head the
// same in every portion.
TEST_F(ReleaseLoadDlgTest, DownloadGoesOutInPortionsOfTwenty)
{
    AddUnits(45);
    auto* dialog = Open(new Recording<CReleaseLoadDlg>);
    CheckAll(*dialog);
    dialog->CheckDlgButton(IDC_SL_FORCED, BST_CHECKED);
    dialog->OnButtonDownload();
    EXPECT_EQ(dialog->Control().m_nState, 6);
    for (int fired = 0; fired < 3; ++fired)
        dialog->OnTimer(SL_TIMER_DOWNLOAD_PORTION);
    ASSERT_EQ(dialog->portions.size(), 3u);
    const std::size_t counts[] = {20, 20, 5};
    const std::vector<WORD> order = ListOrder(*dialog);
    std::size_t next = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::vector<BYTE>& portion = dialog->portions[i];
        ASSERT_EQ(portion.size(), 77 + 2 * counts[i]);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(portion.data() + 8), 20),
                  std::string("R5.0") + std::string(16, '\0'));
        EXPECT_EQ(portion[28], 1);           // forced
        EXPECT_EQ(Be32At(portion, 33), 0u);  // no FTP site through the OMC
        EXPECT_EQ(Be32At(portion, 73), counts[i]);
        for (std::size_t k = 0; k < counts[i]; ++k, ++next)
            EXPECT_EQ(portion[77 + 2 * k] << 8 | portion[78 + 2 * k], order[next]);
    }
    // Nothing left: another tick sends nothing.
    dialog->OnTimer(SL_TIMER_DOWNLOAD_PORTION);
    EXPECT_EQ(dialog->portions.size(), 3u);
}

// A selection larger than one request buffer is sent whole: the ids after the first 1500 follow in a queued block.
TEST_F(ReleaseLoadDlgTest, SelectionsBeyondOneBufferAreAllSent)
{
    AddUnits(1530);
    auto* dialog = Open(new Recording<CReleaseLoadDlg>);
    CheckAll(*dialog);
    dialog->OnButtonDownload();
    EXPECT_EQ(dialog->QueuedBlocks(), 1u);
    std::vector<WORD> sent;
    for (int fired = 0; fired < 200 && sent.size() < 1530; ++fired) {
        const std::size_t before = dialog->portions.size();
        dialog->OnTimer(SL_TIMER_DOWNLOAD_PORTION);
        for (std::size_t p = before; p < dialog->portions.size(); ++p) {
            const std::vector<BYTE>& portion = dialog->portions[p];
            for (std::uint32_t k = 0; k < Be32At(portion, 73); ++k)
                sent.push_back(static_cast<WORD>(portion[77 + 2 * k] << 8 | portion[78 + 2 * k]));
        }
    }
    EXPECT_EQ(sent, ListOrder(*dialog));
    EXPECT_EQ(dialog->Control().CountGUsInStatus(GU_STATUS_DOWNLOAD_SENT), 1530);
}

// The answers of a download: an entry count larger than the bytes hold is cut to them; a unit's -53 completion is a
// success; a unit failing shows its error; the report counts both.
TEST_F(ReleaseLoadDlgTest, DownloadAnswersMoveEachUnitToItsResult)
{
    AddUnits(3);
    auto* dialog = Open(new Recording<CReleaseLoadDlg>);
    CheckAll(*dialog);
    dialog->OnButtonDownload();
    dialog->OnTimer(SL_TIMER_DOWNLOAD_PORTION);

    // Claims 9 entries, holds 3: the three are taken.
    Feed(*dialog, Answer(8, 0, {{1001, 0}, {1002, 0}, {1003, -2}}, 9));
    EXPECT_EQ(dialog->Control().m_nState, 7);
    EXPECT_EQ(dialog->Control().GetGUStatus(htons(1003)), GU_STATUS_FAILED);
    // A unit's negative result is the OMC error of that code.
    EXPECT_EQ(StatusCell(*dialog, 1003), "Failed: " + GetOMCErrorString(-2));

    Feed(*dialog, Answer(7, 0, {{1001, 0}}));
    EXPECT_EQ(dialog->Control().m_nState, 8);
    Feed(*dialog, Answer(7, 0, {{1002, 0}}));
    Feed(*dialog, Answer(9, 0, {{1001, 0}}));
    Feed(*dialog, Answer(9, SL_RESULT_ALREADY_LOADED, {{1002, SL_RESULT_ALREADY_LOADED}}));
    EXPECT_EQ(StatusCell(*dialog, 1002), "Completed");
    EXPECT_EQ(dialog->Control().m_nState, 11);
    std::string status;
    dialog->GetDlgItemText(IDC_SL_STATUS, status);
    EXPECT_EQ(status, "2 out of 3 units have successfully downloaded release\nOperation Completed.");
}

TEST_F(ReleaseLoadDlgTest, NegativeOverallStatusFailsTheDownloadAtOnce)
{
    AddUnits(2);
    auto* dialog = Open(new Recording<CReleaseLoadDlg>);
    CheckAll(*dialog);
    dialog->OnButtonDownload();
    Feed(*dialog, Answer(8, -3, {{1001, 0}}));
    EXPECT_EQ(dialog->Control().m_nState, 12);
}

// Cancel: units whose portion the OMC has not acknowledged fail at once and their portions go no further; with every
// unit finished only the report follows.
TEST_F(ReleaseLoadDlgTest, CancelFailsUnacknowledgedUnitsAtOnce)
{
    AddUnits(25);
    auto* dialog = Open(new Recording<CReleaseLoadDlg>);
    CheckAll(*dialog);
    dialog->OnButtonDownload();
    dialog->OnTimer(SL_TIMER_DOWNLOAD_PORTION);
    std::vector<std::pair<WORD, signed char>> first;
    for (WORD unit = 1001; unit <= 1020; ++unit)
        first.emplace_back(unit, unit == 1001 ? -2 : 0);
    Feed(*dialog, Answer(8, 0, first));
    ASSERT_EQ(dialog->Control().m_nState, 7);

    dialog->OnButtonCancel();  // the question is answered Yes
    EXPECT_EQ(boxes.Last().request.text, "The downloading process will stop.\nDo you want to proceed?");
    EXPECT_EQ(StatusCell(*dialog, 1025), "Failed: Operation cancelled");
    dialog->OnTimer(SL_TIMER_DOWNLOAD_PORTION);
    EXPECT_EQ(dialog->portions.size(), 1u);

    // A denied cancel keeps the unit downloading; an accepted one fails it.
    Feed(*dialog, std::vector<BYTE>{14, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x03, 0xEA, 0xF0});
    EXPECT_EQ(StatusCell(*dialog, 1002), "Cancel is denied, continue downloading");
    EXPECT_EQ(dialog->Control().GetGUStatus(htons(1002)), GU_STATUS_DOWNLOAD_ACKED_BY_OMC);
    for (WORD unit = 1002; unit <= 1020; ++unit)
        Feed(*dialog, std::vector<BYTE>{14, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, static_cast<BYTE>(unit >> 8),
                                        static_cast<BYTE>(unit & 0xFF), 0});
    EXPECT_EQ(dialog->Control().m_nState, 12);
    EXPECT_EQ(StatusCell(*dialog, 1020), "Failed: Operation cancelled");
}

// The auxiliary-files window: the same flow with its own request, no Cancel, its own report text.
TEST_F(ReleaseLoadDlgTest, AuxiliaryFilesRunTheDownloadFlowWithoutCancel)
{
    AddUnits(2);
    ASSERT_TRUE(OpenUpdateAuxFilesDlg(&db, ResourceDBIter{}, FALSE));
    CUpdateAuxFilesDlg* dialog = GetUpdateAuxFilesDlgInstance();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetWindowText(), "FTP Update Auxiliary Files ");
    EXPECT_FALSE(dialog->GetDlgItem(IDC_SL_ACTIVATE)->IsWindowVisible());
    CheckAll(*dialog);
    dialog->Control().m_bViaOMC = true;
    dialog->OnButtonDownload();
    EXPECT_EQ(dialog->m_strSelectedVersion, "No Version");
    dialog->HandleLoadAnswer(22, Answer(22, 0, {{1001, 0}, {1002, 0}}).data(), 47);
    EXPECT_EQ(dialog->Control().m_nState, 7);
    EXPECT_FALSE(dialog->GetDlgItem(IDC_SL_CANCEL_OPERATION)->IsWindowVisible());
    for (WORD unit : {1001, 1002})
        dialog->HandleLoadAnswer(23, Answer(23, 0, {{unit, 0}}).data(), 44);
    std::string status;
    dialog->GetDlgItemText(IDC_SL_STATUS, status);
    EXPECT_EQ(status, "2 out of 2 units have successfully updated Auxiliary files\nOperation Completed.");
    CloseUpdateAuxFilesDlg();
    EXPECT_EQ(GetUpdateAuxFilesDlgInstance(), nullptr);
}

}  // namespace
