// The system-parameters version windows fed with the OMC's answers: the version list, the new version selected after
// an install (row 0 when it is missing), set active turning the kinds over, and the activation through the OMC's
// acknowledgement, the unit results and the answers that arrive in the wrong state.
#include "database/TerritoryFixture.h"

#include "baselib/omc_errors.h"
#include "comm/OmcMessages.h"
#include "database/RoutingTblIterator.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"
#include "sysload/SystemParamsDBDlg.h"
#include "sysload/SystemParamsLoadDlg.h"
#include "sysload/UnitRequests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace fixture;

namespace {

// Builds a list answer: ten bytes of header, then seven per version, with the number in network
// order at the start and the kind in the last byte. For three versions that makes 31 bytes; the
// third has its number at offset 24 and its kind at 30.
std::vector<BYTE> VersionList(const std::vector<std::pair<WORD, BYTE>>& versions)
{
    std::vector<BYTE> message(10 + 7 * versions.size(), 0);
    message[0] = 17;
    message[1] = GET_OMC_SYSTEM_PARAMS_LIST;
    // The count has a single byte, so a list built here can hold no more than 255 versions.
    message[9] = static_cast<BYTE>(versions.size());
    for (std::size_t i = 0; i < versions.size(); ++i) {
        WriteNet16(message.data() + 10 + 7 * i, versions[i].first);
        message[10 + 7 * i + 6] = versions[i].second;
    }
    return message;
}

// Passes the message as a pointer with its length. SendMessage returns only after the handler has
// run, so the local struct and the caller's vector live long enough; a posted message would leave
// the handler with dead pointers.
template <class Dialog> LRESULT Answer(Dialog* dialog, BYTE id, const std::vector<BYTE>& message)
{
    const sReceivedMsg received{reinterpret_cast<const char*>(message.data()), static_cast<int>(message.size())};
    return dialog->SendMessage(WM_SYSTEM_PARAMS_LOAD_REPLY, id, reinterpret_cast<LPARAM>(&received));
}

// The status control holds two lines split by a newline. A text that starts with a newline
// therefore has an empty first line.
std::string Status(CSystemLoadDlg* dialog)
{
    std::string text;
    dialog->GetDlgItemText(IDC_SL_STATUS, text);
    return text;
}

class SystemParamsDBDlgTest : public ::testing::Test {
protected:
    // Opens the window through its public function and fetches it from the getter, so the test
    // holds a borrowed pointer and must not delete it. A failed ASSERT here skips the test body,
    // but TearDown still runs.
    void SetUp() override
    {
        BuildTerritory(db);
        ASSERT_TRUE(OpenSystemParamsDBDlg(&db, ResourceDBIter{}, FALSE));
        dialog = GetSystemParamsDBDlgInstance();
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override
    {
        CloseSystemParamsDBDlg();
        // A window left registered would be picked up by the next test, so its disappearance is
        // checked after each one.
        EXPECT_EQ(GetSystemParamsDBDlgInstance(), nullptr);
    }
    std::string Kind(int row) { return dialog->VersionList().GetItemText(row, 1); }
    // The search begins before row 0 and returns -1 when no row is selected.
    int Selected() { return dialog->VersionList().GetNextItem(-1, LVNI_SELECTED); }

    // The window works with a pointer to this object, and TearDown closes the window before the
    // object goes away.
    CRoutingTblIterator db;
    CSystemParamsDBDlg* dialog = nullptr;
};

TEST_F(SystemParamsDBDlgTest, ListsTheVersionsAndSetActiveTurnsTheKindsOver)
{
    ScriptedMessageBoxes boxes(IDYES);
    EXPECT_EQ(dialog->GetWindowText(), "Manage System Parameters Versions in OMC DB");
    ASSERT_EQ(dialog->Control().m_nState, 12) << "without an OMC link the list request fails at once";
    // State 3 is the one that waits for a version list. Opening ended in 12, so the state is put
    // back by hand before the answer is fed.
    dialog->SetState(3, nullptr);
    Answer(dialog, GET_OMC_SYSTEM_PARAMS_LIST, VersionList({{7, 0}, {8, 1}, {9, 2}}));
    ASSERT_EQ(dialog->VersionList().GetItemCount(), 3);
    EXPECT_EQ(dialog->VersionList().GetItemText(2, 0), "9");
    // Version rows keep the plain number as item data, unlike the unit rows, which keep the id in
    // the form of Id().
    EXPECT_EQ(dialog->VersionList().GetItemData(2), 9u);
    EXPECT_EQ(Status(dialog), "\n3 Release(s) found.");

    dialog->VersionList().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    // State 14 waits for the set-active answer; setting it directly replaces the button press and
    // the request.
    dialog->SetState(14, nullptr);
    std::vector<BYTE> ack(11, 0);
    // This answer carries the version at offset 9, one byte earlier than the entries of the list
    // answer begin.
    WriteNet16(ack.data() + 9, 9);
    Answer(dialog, SET_ACTIVE_OMC_SYSTEM_PARAMS, ack);
    EXPECT_EQ(dialog->Control().m_nState, 11);
    // All three kinds are checked because one acknowledgement changes more than its own row: 9
    // becomes active, 7 goes to standby and 8 shows regular. No new list is fed in between.
    EXPECT_EQ(Kind(0), "standby");
    EXPECT_EQ(Kind(1), "regular");
    EXPECT_EQ(Kind(2), "active");
    EXPECT_EQ(Status(dialog), "The System Parameters Version 9 was successfully set as active.\nOperation Completed.");
    SaveScreenshot(*dialog, "SystemParamsDBDlg");
}

TEST_F(SystemParamsDBDlgTest, AfterAnInstallTheNewVersionIsSelectedOrRowZeroWhenItIsMissing)
{
    // Both passes use the same window. The first leaves row 2 selected for version 9; the second
    // installs 42, which the list does not contain, so the selection has to move to row 0 and
    // cannot just be left over.
    for (WORD installed : {WORD{9}, WORD{42}}) {
        // State 2 waits for the install answer, whose version number stands at offset 10.
        dialog->SetState(2, nullptr);
        std::vector<BYTE> answer(16, 0);
        WriteNet16(answer.data() + 10, installed);
        WriteNet32(answer.data() + 12, 0);
        Answer(dialog, INSTALL_OMC_SYSTEM_PARAMS, answer);
        dialog->SetState(3, nullptr);  // the list request went nowhere without a link
        Answer(dialog, GET_OMC_SYSTEM_PARAMS_LIST, VersionList({{7, 0}, {8, 1}, {9, 2}}));
        EXPECT_EQ(Selected(), installed == 9 ? 2 : 0) << installed;
        // Only the beginning is compared, so the wording after "installed" may vary.
        EXPECT_EQ(
            Status(dialog).rfind("\nThe System Parameters Version " + std::to_string(installed) + " installed", 0), 0u)
            << Status(dialog);
    }
}

TEST_F(SystemParamsDBDlgTest, AnOmcErrorInAnAnswerEndsInStateTwelveWithItsText)
{
    dialog->SetState(3, nullptr);
    std::vector<BYTE> list = VersionList({});
    // Byte 8 holds the result of the whole request. Stored as a BYTE, -3 becomes 253, and the
    // dialog must read it as a signed value to find the right error text.
    list[8] = static_cast<BYTE>(-3);
    Answer(dialog, GET_OMC_SYSTEM_PARAMS_LIST, list);
    EXPECT_EQ(dialog->Control().m_nState, 12);
    EXPECT_EQ(Status(dialog), GetOMCErrorString(-3) + "\nOperation Failed.");
}

class SystemParamsLoadDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildTerritory(db);
        const sResourceTerritory aspen = Territory(kAspen, kAlpha, kNorth, kFire);
        for (WORD unit = 1; unit <= 2; ++unit) {
            const std::string ip = "127.0.47." + std::to_string(unit);
            const std::string name = "Unit" + std::to_string(10 + unit);
            AddTerritoryResource(db, static_cast<WORD>(40 + unit), static_cast<WORD>(10 + unit), name.c_str(),
                                 ip.c_str(), RESOURCE_TYPE_RADIO, aspen, RESOURCE_ON_LINE, RADIO_TYPE_NONE,
                                 kDispatchHost);
            // Without this entry in the unit store the unit gets no row, and FindRow would have
            // nothing to find.
            db.InsertGuIntoGUDB(Unit(static_cast<WORD>(10 + unit), ip.c_str()));
        }
        ASSERT_TRUE(OpenSystemParamsLoadDlg(&db, FALSE, TRUE, nullptr, ResourceDBIter{}, FALSE));
        dialog = GetSystemParamsLoadDlgInstance();
        ASSERT_NE(dialog, nullptr);
        // Feeds the list by hand, as no OMC is connected. Afterwards row 0 is selected, and the
        // activation tests rely on that because they never choose a version themselves.
        dialog->SetState(3, nullptr);
        Answer(dialog, GET_OMC_SYSTEM_PARAMS_LIST, VersionList({{7, 0}}));
    }
    void TearDown() override
    {
        CloseSystemParamsLoadDlg();
        EXPECT_EQ(GetSystemParamsLoadDlgInstance(), nullptr);
    }
    // Lays out an activation answer: the version at offset 8, the number of units at 15, and from
    // 19 on three bytes per unit, the host number in network order and a signed result. Two units
    // make 25 bytes, the second starting at 22 with its result at 24.
    std::vector<BYTE> UnitEntries(BYTE id, int resultOffset, std::vector<std::pair<WORD, signed char>> entries,
                                  signed char result = 0)
    {
        std::vector<BYTE> message(19 + 3 * entries.size(), 0);
        message[1] = id;
        message[resultOffset] = static_cast<BYTE>(result);
        // Version 7 is the one SetUp lists, so the answer matches the activation that was started.
        WriteNet16(message.data() + 8, 7);
        WriteNet32(message.data() + 15, static_cast<std::uint32_t>(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            WriteNet16(message.data() + 19 + 3 * i, entries[i].first);
            message[19 + 3 * i + 2] = static_cast<BYTE>(entries[i].second);
        }
        return message;
    }

    CRoutingTblIterator db;
    CSystemParamsLoadDlg* dialog = nullptr;
};

// Walks the whole exchange: state 9 waits for the OMC's acknowledgement, state 10 for the units,
// and state 11 is the end. Each answer is fed once its state is reached, apart from the first,
// which comes too early on purpose.
TEST_F(SystemParamsLoadDlgTest, ActivationIsAcknowledgedAndAnsweredPerUnit)
{
    EXPECT_EQ(dialog->GetWindowText(), "System Parameters Load");
    for (WORD unit : {11, 12})
        dialog->GUList().SetCheck(dialog->Control().FindRow(Id(unit)), TRUE);
    dialog->Control().m_bViaOMC = false;  // nothing sent: the answers are fed by hand
    dialog->OnButtonActivate();
    // The flag is set again before the first answer, so that the answers meet a dialog working
    // through the OMC.
    dialog->Control().m_bViaOMC = true;
    ASSERT_EQ(dialog->Control().m_nState, 9) << Status(dialog);

    // A unit's result before the OMC's acknowledgement only logs the state mismatch.
    Answer(dialog, ACTIVATE_GU_SYSTEM_PARAMS_MSG, UnitEntries(ACTIVATE_GU_SYSTEM_PARAMS_MSG, 10, {{11, 0}}));
    EXPECT_EQ(dialog->Control().GetGUStatus(Id(11)), GU_STATUS_ACTIVATION_SENT);

    Answer(dialog, ACTIVATE_GU_SYSTEM_PARAMS_OMC_ACK,
           UnitEntries(ACTIVATE_GU_SYSTEM_PARAMS_OMC_ACK, 10, {{11, 0}, {12, 0}}));
    ASSERT_EQ(dialog->Control().m_nState, 10);
    // The units answer in separate messages. State 10 lasts until the last selected unit has a
    // result; 12 fails with -3, which leaves 1 out of 2, and one success is enough for state 11.
    Answer(dialog, ACTIVATE_GU_SYSTEM_PARAMS_MSG, UnitEntries(ACTIVATE_GU_SYSTEM_PARAMS_MSG, 10, {{11, 0}}));
    Answer(dialog, ACTIVATE_GU_SYSTEM_PARAMS_MSG, UnitEntries(ACTIVATE_GU_SYSTEM_PARAMS_MSG, 10, {{12, -3}}));
    EXPECT_EQ(dialog->Control().m_nState, 11);
    EXPECT_EQ(Status(dialog), "1 out of 2 units have successfully received activation command\nOperation Completed.");
    SaveScreenshot(*dialog, "SystemParamsLoadDlg");
}

TEST_F(SystemParamsLoadDlgTest, AnAcknowledgementWithANegativeStatusFailsTheActivation)
{
    dialog->GUList().SetCheck(dialog->Control().FindRow(Id(11)), TRUE);
    dialog->Control().m_bViaOMC = false;
    dialog->OnButtonActivate();
    dialog->Control().m_bViaOMC = true;
    // The acknowledgement names no units at all; its own result of -3 ends the operation for every
    // selected one.
    Answer(dialog, ACTIVATE_GU_SYSTEM_PARAMS_OMC_ACK, UnitEntries(ACTIVATE_GU_SYSTEM_PARAMS_OMC_ACK, 10, {}, -3));
    EXPECT_EQ(dialog->Control().m_nState, 12);
    EXPECT_EQ(Status(dialog), GetOMCErrorString(-3) + "\nOperation Failed.");
}

// The version is asked for before the unit. First neither is chosen and the version text appears;
// once row 0 is selected, the missing unit is reported.
TEST_F(SystemParamsLoadDlgTest, ActivateWithoutAVersionOrAUnitAsksForIt)
{
    // A state of 0 with the mask LVIS_SELECTED clears the selection that the fed list made in
    // SetUp.
    dialog->VersionList().SetItemState(0, 0, LVIS_SELECTED);
    dialog->OnButtonActivate();
    EXPECT_EQ(Status(dialog), std::string("\n") + SELECT_SYSTEM_PARAMS_TEXT);
    dialog->VersionList().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    dialog->OnButtonActivate();
    EXPECT_EQ(Status(dialog), "\nPlease Select a Gateway Unit");
}

}  // namespace
