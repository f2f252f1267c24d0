// The OMC state change dialog: system parameters that do not name the current OMC, the request to a server other
// than the current one over a temporary OMC connection, a second press while a change is pending, and the dialog
// closing while its wait and its temporary request still run.
#include "app/ChangeOMCState.h"
#include "AppTestSupport.h"
#include "comm/DeviceTCPClient.h"
#include "comm/LoginData.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/ProfileManager.h"
#include "comm/ReplyEvents.h"
#include "comm/UnitMessages.h"
#include "database/ByteOrder.h"
#include "peers/SimulatedOmc.h"
#include "platform/Sync.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string TestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// The GET_SYSTEM_PARAMETERS_MSG reply (2256 bytes): header, a zero byte, the requester, the record at 10; each OMC
// site block holds its name at 74, its mode at 98 and its address at 103.
std::string SystemParamsReply(DWORD mainNet, BYTE mainMode, DWORD secondaryNet, BYTE secondaryMode)
{
    std::string m(SYSTEM_PARAMS_MSG_SIZE, '\0');
    m[0] = 5;
    m[1] = 21;
    m[2] = 3;
    m[9] = 2;
    auto site = [&](std::size_t at, const char* name, BYTE mode, DWORD ipNet) {
        std::memcpy(&m[10 + at + 74], name, std::strlen(name));
        m[10 + at + 98] = static_cast<char>(mode);
        std::memcpy(&m[10 + at + 103], &ipNet, 4);
    };
    site(58, "North OMC", mainMode, mainNet);
    site(169, "South OMC", secondaryMode, secondaryNet);
    return m;
}

const BYTE* Bytes(const std::string& text)
{
    return reinterpret_cast<const BYTE*>(text.data());
}

class ChangeOMCStateTest : public ::testing::Test {
protected:
    void TearDown() override { SetPendingOMCModeChangeIp(0); }
    ScriptedMessageBoxes boxes;
};

TEST_F(ChangeOMCStateTest, SystemParametersThatDoNotNameTheCurrentOmcDisableBothButtons)
{
    // Not logged in: the current OMC is none, so no site can be it; a main address of 0 is refused the same way.
    for (DWORD mainNet : {DWORD{0}, peers::LoopbackAddressFor(TestName())}) {
        SCOPED_TRACE(mainNet);
        boxes.Clear();
        CChangeOMCState dialog;
        RunModal(dialog, [&] {
            std::string reply = SystemParamsReply(mainNet, 1, 0, 0);
            dialog.OnSystemParamsForModeDlg(Bytes(reply), reply.size());
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().request.caption, "Change OMC Mode");
            EXPECT_EQ(boxes.Last().request.text, "System Parameters on OMC 0.0.0.0 are not updated!\nIn order to "
                                                 "change OMC mode please update system parameters first.");
            EXPECT_FALSE(dialog.GetDlgItem(IDC_OMC_MAIN_BUTTON)->IsWindowEnabled());
            EXPECT_FALSE(dialog.GetDlgItem(IDC_OMC_SECONDARY_BUTTON)->IsWindowEnabled());
            ClickButton(dialog, IDCANCEL);
        });
    }
}

// A group-18 reply or acknowledgement: address, site, mode, the other site's mode and the result.
std::string ModeMessage(BYTE id, DWORD ipNet, BYTE site, BYTE mode, signed char result = 0)
{
    std::string m(OMC_MODE_MESSAGE_SIZE, '\0');
    BuildOMCModeMsg(reinterpret_cast<BYTE*>(m.data()), id, ipNet, site, mode);
    m[19] = static_cast<char>(result);
    return m;
}

// Logged in to the main OMC (no secondary): its mode reply and the acknowledgement of a change fill its row and
// its button; replies for the wrong site change nothing, and a refused reply marks the row.
TEST_F(ChangeOMCStateTest, ModeRepliesAndTheChangeAcknowledgementUpdateTheMainRow)
{
    TempInstallation installation;
    const DWORD omcNet = peers::LoopbackAddressFor(TestName());
    peers::SimulatedOmc omc(omcNet);
    ASSERT_TRUE(omc.Listening());
    omc.SetScript([](const peers::ReceivedFrame&) { return std::vector<std::string>{}; });
    CProfileManager profiles;
    SetProfileManager(&profiles);
    SetConnectDialogRunner([omcNet](ConnectDialogResult* result) {
        result->address = peers::AddressText(omcNet);
        result->loginName = "alice";
        result->password = "secret";
        return true;
    });
    ASSERT_EQ(ConnectToOMC(), 1);
    ASSERT_TRUE(PumpUntil([] { return GetLoggedInUserData().userType == 6; }));
    const std::string ipText = peers::AddressText(omcNet);
    LogCapture log;
    {
        CChangeOMCState dialog;
        RunModal(dialog, [&] {
            std::string params = SystemParamsReply(omcNet, 1, 0, 0);
            dialog.OnSystemParamsForModeDlg(Bytes(params), params.size());
            ASSERT_TRUE(omc.WaitForFrame(OMC_MODE_GRP, GET_KTRN_OMC_SERVER_MODE));
            EXPECT_EQ(dialog.Row(0).status, "Active");
            SetEvent(g_hOMCModeReplyEvent);  // the link's part when the reply comes

            // The server answers that it is standby: the row and its button follow.
            std::string standby = ModeMessage(GET_KTRN_OMC_SERVER_MODE, omcNet, 1, 0);
            dialog.OnGetKTRNOMCServerModeMsg(Bytes(standby), standby.size());
            EXPECT_EQ(dialog.Row(0).status, "Standby");
            EXPECT_EQ(dialog.List().GetItemText(0, 3), "Standby");
            std::string button;
            dialog.GetDlgItemText(IDC_OMC_MAIN_BUTTON, button);
            EXPECT_EQ(button, "Set Active");
            EXPECT_TRUE(dialog.GetDlgItem(IDC_OMC_MAIN_BUTTON)->IsWindowEnabled());
            EXPECT_FALSE(dialog.GetDlgItem(IDC_OMC_SECONDARY_BUTTON)->IsWindowEnabled());

            // A mode reply for the secondary site that does not exist is logged and shown; the row stays.
            boxes.Clear();
            std::string wrongSite = ModeMessage(GET_KTRN_OMC_SERVER_MODE, omcNet, 2, 1);
            dialog.OnGetKTRNOMCServerModeMsg(Bytes(wrongSite), wrongSite.size());
            EXPECT_TRUE(log.Has("OnGetKTRNOMCServerModeMsg: in received KTRNOMCSiteModeMsg from OMC ip " + ipText +
                                " site ip doesn't fit site type received in System Parameters Msg"));
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().request.caption, "Change KTRN OMC Server Mode");
            EXPECT_EQ(boxes.Last().request.text, "System Parameters on OMC Server with IP " + ipText +
                                                     " are not updated!\nIn order to change OMC mode please update "
                                                     "system parameters first.");
            EXPECT_EQ(dialog.Row(0).status, "Standby");

            // Set Active goes to the server; only its own site's acknowledgement is taken.
            ClickButton(dialog, IDC_OMC_MAIN_BUTTON);
            ASSERT_TRUE(omc.WaitForFrame(OMC_MODE_GRP, CHANGE_KTRN_OMC_MODE));
            for (const auto& frame : omc.Frames()) {
                if (frame.Group() == OMC_MODE_GRP && frame.Id() == CHANGE_KTRN_OMC_MODE) {
                    EXPECT_EQ(frame.body.substr(8, 6),
                              std::string(reinterpret_cast<const char*>(&omcNet), 4) + std::string(2, '\1'));
                }
            }
            std::string wrongAck = ModeMessage(CHANGE_KTRN_OMC_MODE, omcNet, 2, 1);
            dialog.OnChangeKTRNOMCServerModeMsg(Bytes(wrongAck), wrongAck.size());
            EXPECT_TRUE(log.Has("OnChangeKTRNOMCServerModeMsg: in received KTRNOMCSiteModeMsg from OMC ip " + ipText));
            EXPECT_EQ(dialog.Row(0).status, "Standby");
            SetEvent(g_hOMCModeChangeAckEvent);
            std::string ack = ModeMessage(CHANGE_KTRN_OMC_MODE, omcNet, 1, 1);
            dialog.OnChangeKTRNOMCServerModeMsg(Bytes(ack), ack.size());
            EXPECT_EQ(dialog.Row(0).status, "Active");
            dialog.GetDlgItemText(IDC_OMC_MAIN_BUTTON, button);
            EXPECT_EQ(button, "Set Standby");

            // A mode reply with a refusal marks the row.
            std::string refused = ModeMessage(GET_KTRN_OMC_SERVER_MODE, omcNet, 1, 0, -3);
            dialog.OnGetKTRNOMCServerModeMsg(Bytes(refused), refused.size());
            EXPECT_EQ(dialog.Row(0).status, "Active (Error)");
            EXPECT_EQ(dialog.List().GetItemText(0, 3), "Active (Error)");
            EXPECT_EQ(boxes.Count(), 1u);
            ClickButton(dialog, IDCANCEL);
        });
    }
    StopOMCLink(5000);
    ResetOmcMainWindowLink();
    ResetLoginData();
    ResetOmcGroupsState();
    ResetOMCConnectionState();
    SetConnectDialogRunner(nullptr);
    SetProfileManager(nullptr);
}

TEST_F(ChangeOMCStateTest, ASecondPressWhileAChangeIsPendingOnlyTellsTheOperator)
{
    CChangeOMCState dialog;
    RunModal(dialog, [&] {
        SetPendingOMCModeChangeIp(htonl(0x7F000102));
        boxes.Clear();
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OMC_MAIN_BUTTON, BN_CLICKED), 0);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().request.caption, "Change OMC Server Mode");
        EXPECT_EQ(boxes.Last().request.text, "Waiting for response from OMC server 127.0.1.2 - please try later");
        EXPECT_EQ(GetPendingOMCModeChangeIp(), htonl(0x7F000102));
        ClickButton(dialog, IDCANCEL);
    });
}

TEST_F(ChangeOMCStateTest, ClosingTheDialogStopsItsTemporaryRequestAndItsWaits)
{
    // A second OMC that takes the request and never answers.
    DWORD otherNet = peers::LoopbackAddressFor(TestName());
    peers::SimulatedOmc other(otherNet);
    ASSERT_TRUE(other.Listening());
    other.SetScript([](const peers::ReceivedFrame&) { return std::vector<std::string>{}; });
    LogCapture log;
    int threadsBefore = RunningThreadCount();
    {
        CChangeOMCState dialog;
        RunModal(dialog, [&] {
            ASSERT_EQ(SendGetKTRNOMCServerModeMsg(otherNet, &dialog), 0);
            ASSERT_TRUE(other.WaitForFrame(OMC_MODE_GRP, GET_KTRN_OMC_SERVER_MODE));
            std::string body = other.Frames().back().body;
            EXPECT_EQ(body, std::string("\x12\x01\x03", 3) + std::string(17, '\0'));
            EXPECT_TRUE(dialog.TempClient().IsTempOMCRequestRunning());
            ClickButton(dialog, IDCANCEL);
        });
        // The dialog object goes here, with its request and its system-parameters wait still running.
    }
    // Its wait thread and the temporary request's task have ended and were joined with it.
    EXPECT_EQ(RunningThreadCount(), threadsBefore);
    EXPECT_TRUE(other.WaitForPeerClose(1));
    // Nothing of the dialog reports afterwards: no time-out of its waits, no box.
    PumpEvents(200);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(log.Has("GetSystemParametersMsgToOMC wasn't received"));
}

}  // namespace
