// The dialogs that ask the OMC to act on many units: the request portions byte by byte, the OMC's acknowledgement,
// the units' answers and the direct reset offered after failures; the tunnel's workstation-only list.
#include "database/TerritoryFixture.h"

#include "baselib/omc_errors.h"
#include "comm/OmcMessages.h"
#include "database/RoutingTblIterator.h"
#include "support/DialogDriver.h"
#include "support/ScriptedMessageBoxes.h"
#include "sysload/SystemRebootDlg.h"
#include "sysload/WSTerminalServiceDlg.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

using namespace fixture;

namespace {

// Global because RecordSend is a plain function without an object to write to. It outlives a test,
// so each portion test clears it first.
std::vector<std::vector<BYTE>> g_sent;
// Zero-based index of the send that is to fail; -1 matches none, as the index is never negative.
int g_failAt = -1;

// Takes the place of the OMC link's send function. It copies the bytes, since the buffer belongs
// to the caller and may be filled again for the next portion. A failing send is recorded too,
// because the comparison comes after the push.
int RecordSend(BYTE id, BYTE* message, int length)
{
    std::vector<BYTE> copy(message, message + length);
    copy[1] = id;
    g_sent.push_back(copy);
    return static_cast<int>(g_sent.size()) - 1 == g_failAt ? -1 : 0;
}

// The count stands at offset 13 and takes four bytes, so the entries begin at 17, three bytes
// each. The tests below use the same offsets and have to change along with it.
const UnitRequestLayout kRecordedLayout{13, 3, 5, RecordSend, "portion %d of %d", "done %d of %d"};

// Checks the cutting of a long request: 45 units with the numbers 100 to 144 give portions of 20,
// 20 and 5. Each portion repeats the 17 header bytes and carries its own count.
TEST(UnitRequestPortions, FortyFiveUnitsGoOutAsTwentyTwentyFiveWithTheCountInNetworkOrder)
{
    g_sent.clear();
    g_failAt = -1;
    CUnitRequestPortions portions(kRecordedLayout);
    // Start receives no length, so the buffer is given the full size that Capacity() names.
    std::vector<BYTE> request(static_cast<std::size_t>(portions.Capacity()), 0);
    for (int i = 0; i < 45; ++i) {
        const WORD idNet = htons(static_cast<WORD>(100 + i));
        std::memcpy(request.data() + 17 + 3 * i, &idNet, 2);
    }
    // The count goes in as a host-order number, whereas the entries are already in network order.
    // Converting the count is left to the portions, as the ReadNet32 check shows.
    WriteHost32(request.data() + 13, 45);
    portions.Start(request.data());
    int position = 0;
    bool more = true;
    std::vector<int> positions;
    while (more) {
        ASSERT_TRUE(portions.SendNext(position, more));
        positions.push_back(position);
    }
    // The position is the number of units sent so far and returns to 0 with the last portion, when
    // more turns false and ends the loop.
    EXPECT_EQ(positions, (std::vector<int>{20, 40, 0}));
    ASSERT_EQ(g_sent.size(), 3u);
    const int sizes[] = {20, 20, 5};
    for (int p = 0; p < 3; ++p) {
        // The expected lengths are 77, 77 and 32 bytes: a short last portion is sent short, not
        // padded.
        ASSERT_EQ(g_sent[p].size(), static_cast<std::size_t>(17 + 3 * sizes[p])) << p;
        EXPECT_EQ(ReadNet32(g_sent[p].data() + 13), static_cast<std::uint32_t>(sizes[p]));
        // The portions start with units 100, 120 and 140, so none is skipped or sent twice at a
        // cut.
        EXPECT_EQ(ReadNet16(g_sent[p].data() + 17), 100 + 20 * p);
        EXPECT_EQ(g_sent[p][19], 0);
    }
    // The fifth entry of the last portion, at offset 29, has to be the last unit of the request.
    EXPECT_EQ(ReadNet16(g_sent[2].data() + 17 + 3 * 4), 144);
}

TEST(UnitRequestPortions, AFailedSendStopsAtPositionZero)
{
    g_sent.clear();
    // Lets the first portion pass and fails the second, so the position has to fall back from 20
    // to 0.
    g_failAt = 1;
    CUnitRequestPortions portions(kRecordedLayout);
    std::vector<BYTE> request(static_cast<std::size_t>(portions.Capacity()), 0);
    WriteHost32(request.data() + 13, 45);
    portions.Start(request.data());
    int position = 0;
    // Starts as false, so the check after the first call proves that SendNext set it.
    bool more = false;
    EXPECT_TRUE(portions.SendNext(position, more));
    EXPECT_TRUE(more);
    EXPECT_FALSE(portions.SendNext(position, more));
    EXPECT_EQ(position, 0);
    EXPECT_FALSE(more);
    // Put back so that a later user of RecordSend does not inherit the failure.
    g_failAt = -1;
}

// Units 11..13 are radio units, 14 a workstation unit.
class UnitOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildTerritory(db);
        const sResourceTerritory aspen = Territory(kAspen, kAlpha, kNorth, kFire);
        for (WORD unit = 1; unit <= 4; ++unit) {
            const std::string ip = "127.0.41." + std::to_string(unit);
            const std::string name = "Unit" + std::to_string(10 + unit);
            AddTerritoryResource(db, static_cast<WORD>(40 + unit), static_cast<WORD>(10 + unit), name.c_str(),
                                 ip.c_str(), unit == 4 ? RESOURCE_TYPE_WS : RESOURCE_TYPE_RADIO, aspen,
                                 RESOURCE_ON_LINE, RADIO_TYPE_NONE, kDispatchHost);
            db.InsertGuIntoGUDB(Unit(static_cast<WORD>(10 + unit), ip.c_str()));
        }
    }
    // A test opens one of the two windows, yet both are closed here, so each close function has to
    // cope with a window that is not open.
    void TearDown() override
    {
        CloseSystemRebootDlg();
        CloseWSTerminalServiceDlg();
        EXPECT_EQ(GetSystemRebootDlgInstance(), nullptr);
        EXPECT_EQ(GetWSTerminalServiceDlgInstance(), nullptr);
    }

    CSystemRebootDlg* OpenReboot()
    {
        // The third argument, TRUE, selects the way through the OMC, which the first reboot test
        // confirms by the flag. A failed open is only recorded here, so the caller may receive a
        // null pointer.
        EXPECT_TRUE(OpenSystemRebootDlg(&db, FALSE, TRUE, nullptr, ResourceDBIter{}, FALSE));
        return GetSystemRebootDlgInstance();
    }
    static void Check(CSystemLoadDlg* dialog, std::initializer_list<WORD> units)
    {
        for (WORD unit : units)
            dialog->GUList().SetCheck(dialog->Control().FindRow(Id(unit)), TRUE);
    }
    static std::string Status(CSystemLoadDlg* dialog)
    {
        std::string text;
        dialog->GetDlgItemText(IDC_SL_STATUS, text);
        return text;
    }
    static std::string Cell(CSystemLoadDlg* dialog, WORD unit)
    {
        // The row is searched at each call, since finishing an operation can reorder the list.
        return dialog->GUList().GetItemText(dialog->Control().FindRow(Id(unit)), SL_COL_STATUS);
    }
    // An acknowledgement or answer laid out as the request: result byte 8, count at countOffset, entries after.
    static std::vector<BYTE> Reply(int countOffset, signed char result,
                                   std::vector<std::pair<WORD, signed char>> entries)
    {
        // For the reset the count is at 13 and the entries start at 17, so three units give 26
        // bytes, the third with its number at 23 and its result at 25. The tunnel has its count at
        // 30 and its entries from 34.
        std::vector<BYTE> message(static_cast<std::size_t>(countOffset + 4 + 3 * entries.size()), 0);
        // This is the result for the whole request; each entry has its own as well. The message id
        // is not written into the bytes, because SendReply hands it over separately.
        message[8] = static_cast<BYTE>(result);
        WriteNet32(message.data() + countOffset, static_cast<std::uint32_t>(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            WriteNet16(message.data() + countOffset + 4 + 3 * i, entries[i].first);
            message[countOffset + 4 + 3 * i + 2] = static_cast<BYTE>(entries[i].second);
        }
        return message;
    }
    // Sends a reply to the dialog as the group handler does: the message with its length.
    static void SendReply(CSystemLoadDlg* dialog, UINT message, WPARAM id, const std::vector<BYTE>& reply)
    {
        // Points into the caller's vector and lives on the stack, which is enough because
        // SendMessage waits for the handler to return.
        const sReceivedMsg received{reinterpret_cast<const char*>(reply.data()), static_cast<int>(reply.size())};
        dialog->SendMessage(message, id, reinterpret_cast<LPARAM>(&received));
    }
    // Starts the reset without the OMC link's sending, so that the acknowledgements can be fed by hand.
    static void StartWithoutSending(CSystemLoadDlg* dialog)
    {
        // The flag is off only during the button press, which still takes the dialog to state 9.
        // It has to be on again before a reply is fed.
        dialog->Control().m_bViaOMC = false;
        dialog->OnButtonActivate();
        dialog->Control().m_bViaOMC = true;
    }

    CRoutingTblIterator db;
};

TEST_F(UnitOperationsTest, RebootOpensThroughTheOmcAndAsksForAUnit)
{
    CSystemRebootDlg* dialog = OpenReboot();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetWindowText(), "Reset GUs");
    EXPECT_TRUE(dialog->Control().m_bViaOMC);
    EXPECT_EQ(dialog->GetDlgItem(IDC_SL_ACTIVATE)->GetWindowText(), "Reset GUs via OMC");
    EXPECT_FALSE(dialog->GetDlgItem(IDC_SL_DOWNLOAD)->IsWindowVisible());
    EXPECT_FALSE(dialog->GetDlgItem(IDC_SL_RESET_FAILED)->IsWindowVisible());
    EXPECT_EQ(dialog->GUList().GetItemCount(), 4);
    // With no unit checked the dialog asks for one and stays in state 0, so the operator can
    // simply try again.
    dialog->OnButtonActivate();
    EXPECT_EQ(dialog->Control().m_nState, 0);
    EXPECT_EQ(Status(dialog), "\nPlease Select a Gateway Unit");
}

// Here the flag stays on and a send is really attempted. The failure is waited for through the
// event loop, and state 12 has to come without any reply being fed.
TEST_F(UnitOperationsTest, RebootWithoutAnOmcLinkEndsAtOnceWithCommunicationError)
{
    CSystemRebootDlg* dialog = OpenReboot();
    Check(dialog, {11, 12});
    dialog->OnButtonActivate();
    ASSERT_TRUE(PumpUntil([&] { return dialog->Control().m_nState == 12; }, 5000));
    EXPECT_EQ(Status(dialog), "Communication Error.\nOperation Failed.");
}

// Each unit takes its own path: 11 succeeds, 12 is acknowledged but answers -2, and 13 is already
// refused in the acknowledgement with -3. That makes 1 out of 3, and the two failures are what the
// direct reset is offered for.
TEST_F(UnitOperationsTest, RebootAcknowledgedAndAnsweredOfferingTheDirectResetForTheFailures)
{
    CSystemRebootDlg* dialog = OpenReboot();
    Check(dialog, {11, 12, 13});
    StartWithoutSending(dialog);
    ASSERT_EQ(dialog->Control().m_nState, 9);

    // A unit's answer before the acknowledgement changes nothing.
    const auto early = Reply(13, 0, {{11, 0}});
    SendReply(dialog, WM_SYSTEM_REBOOT_REPLY, SYSTEM_REBOOT, early);
    EXPECT_EQ(dialog->Control().GetGUStatus(Id(11)), GU_STATUS_ACTIVATION_SENT);

    const auto ack = Reply(13, 0, {{11, 0}, {12, 0}, {13, -3}});
    SendReply(dialog, WM_SYSTEM_REBOOT_REPLY, SYSTEM_REBOOT_OMC_ACK, ack);
    // The refusal of unit 13 does not stop the operation, since 11 and 12 still have to answer.
    EXPECT_EQ(dialog->Control().m_nState, 10);
    EXPECT_EQ(dialog->Control().GetGUStatus(Id(13)), GU_STATUS_FAILED);
    EXPECT_EQ(Cell(dialog, 13), "Failed: " + GetOMCErrorString(-3));

    // Only two answers are fed. Unit 13 already counts as failed, so nothing is awaited from it
    // and the second answer completes the operation.
    for (auto [unit, result] : {std::pair<WORD, signed char>{11, 0}, {12, -2}}) {
        const auto answer = Reply(13, 0, {{unit, result}});
        SendReply(dialog, WM_SYSTEM_REBOOT_REPLY, SYSTEM_REBOOT, answer);
    }
    EXPECT_EQ(dialog->Control().m_nState, 11);
    EXPECT_EQ(Status(dialog), "1 out of 3 units have successfully activated Reset GUs command\nOperation Completed.");
    EXPECT_TRUE(dialog->GetDlgItem(IDC_SL_RESET_FAILED)->IsWindowVisible());
    EXPECT_TRUE(dialog->GetDlgItem(IDC_SL_RESET_FAILED)->IsWindowEnabled());

    // The direct reset takes the two failed units; without a unit messenger neither datagram goes out.
    dialog->OnButtonResetFailed();
    EXPECT_EQ(Cell(dialog, 12), "Failed to send reset message to GU.");
    EXPECT_EQ(Cell(dialog, 13), "Failed to send reset message to GU.");
    // Neither failed unit was won back, so the count is still the 1 success of unit 11 out of the
    // 3 selected.
    EXPECT_EQ(Status(dialog), "1 out of 3 Succeded to activate Reset GUs\nOperation Completed");
    // The button goes away after its use even though both sends failed, so the direct reset is not
    // offered a second time.
    EXPECT_FALSE(dialog->GetDlgItem(IDC_SL_RESET_FAILED)->IsWindowVisible());
}

TEST_F(UnitOperationsTest, RebootAcknowledgementWithANegativeResultFailsTheWholeRequest)
{
    CSystemRebootDlg* dialog = OpenReboot();
    Check(dialog, {11});
    StartWithoutSending(dialog);
    // The entry list is empty; the negative result in byte 8 alone decides, and unit 11 needs no
    // result of its own.
    const auto ack = Reply(13, -3, {});
    SendReply(dialog, WM_SYSTEM_REBOOT_REPLY, SYSTEM_REBOOT_OMC_ACK, ack);
    EXPECT_EQ(dialog->Control().m_nState, 12);
    EXPECT_EQ(Status(dialog), GetOMCErrorString(-3) + "\nOperation Failed.");
}

TEST_F(UnitOperationsTest, RebootTimeOutFailsTheWaitingUnitsNamingTheOmcAndOffersTheDirectReset)
{
    CSystemRebootDlg* dialog = OpenReboot();
    Check(dialog, {11, 12});
    StartWithoutSending(dialog);
    // Calls the handler for state 9 directly instead of waiting. In that state the acknowledgement
    // is still missing, so the text blames the OMC and not the unit.
    dialog->OnTimer(9);
    EXPECT_EQ(dialog->Control().m_nState, 12);
    EXPECT_EQ(Cell(dialog, 11), "Failed: no reply from OMC");
    // The direct reset is offered after state 12 too, since it goes to the units without the OMC.
    EXPECT_TRUE(dialog->GetDlgItem(IDC_SL_RESET_FAILED)->IsWindowVisible());
}

TEST_F(UnitOperationsTest, TunnelListsWorkstationUnitsOnlyAndFailsAUnitWithTheOmcText)
{
    ASSERT_TRUE(OpenWSTerminalServiceDlg(&db, FALSE, TRUE, nullptr, ResourceDBIter{}, FALSE));
    CWSTerminalServiceDlg* dialog = GetWSTerminalServiceDlgInstance();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetWindowText(), "Dispatcher PC Terminal Service Tunnel");
    // Four units are stored, but the three radio units are left out; the id check that follows
    // shows the remaining row is unit 14.
    ASSERT_EQ(dialog->GUList().GetItemCount(), 1);
    EXPECT_EQ(dialog->GUList().GetItemData(0), Id(14));
    EXPECT_EQ(dialog->GetDlgItem(IDC_SL_DOWNLOAD)->GetWindowText(), "Open Tunnel");
    EXPECT_EQ(dialog->GetDlgItem(IDC_SL_ACTIVATE)->GetWindowText(), "Close Tunnel");

    Check(dialog, {14});
    // Does by hand what StartWithoutSending does, because that helper presses the Activate button,
    // which closes a tunnel in this window. Opening one is the Download button.
    dialog->Control().m_bViaOMC = false;
    dialog->OnButtonDownload();
    dialog->Control().m_bViaOMC = true;
    ASSERT_EQ(dialog->Control().m_nState, 9);
    // The tunnel's replies have their count at offset 30, not at 13 as for the reset; the wrong
    // offset would put the unit where the dialog does not look.
    const auto ack = Reply(30, 0, {{14, 0}});
    SendReply(dialog, WM_TERMINAL_SERVICE_REPLY, SYSTEM_ROUTING_MSG_OMC_ACK, ack);
    ASSERT_EQ(dialog->Control().m_nState, 10);
    const auto answer = Reply(30, 0, {{14, -3}});
    SendReply(dialog, WM_TERMINAL_SERVICE_REPLY, SYSTEM_ROUTING_MSG, answer);
    // The only unit fails, so the end is state 12 with "0 out of 1", unlike the reboot above,
    // where one success led to 11.
    EXPECT_EQ(dialog->Control().m_nState, 12);
    EXPECT_EQ(Cell(dialog, 14), "Failed: " + GetOMCErrorString(-3));
    EXPECT_EQ(Status(dialog), "0 out of 1 units have successfully received the command\nOperation Failed.");
}

}  // namespace
