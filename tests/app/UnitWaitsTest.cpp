// The unit tree's waits against simulated units on loopback: the area-mode change with its bytes, its replies
// (stale, repeated, missing) and its report; the connect-all wait over the first four units with its report and
// the routing data to the local-area units; waits that end without a progress dialog.
#include "UnitTestSupport.h"

#include "app/UnitWaits.h"
#include "baselib/omc_errors.h"
#include "controls/ProgressBarDlg.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/WindowTimers.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"

#include <map>
#include <set>

namespace {

using namespace unittest;
using peers::Frame;
using peers::SimulatedUnit;

// A fixed stamp lets the tests compare whole frames byte by byte. The value stays positive when
// cast to int, so the log texts built with %d show the same number, and kStamp - 60 serves as the
// stamp of an earlier request.
constexpr DWORD kStamp = 0x5F5E1234;

// The unit tree as the waits see it: records what they change and hands its timers and the relayed replies on.
class TreeView : public CWnd, public IUnitWaitsView {
public:
    // The waits start their timers on the window that WaitWindow() returns, and replies are posted
    // to its handle, so the view needs a real window before a test begins.
    TreeView() { AttachPlainWidget(*this); }
    // Not owned. SetUp points it at the fixture's waits and TearDown clears it; while it is null,
    // timer and reply messages fall through to CWnd.
    CUnitWaits* waits = nullptr;
    int checkedButton = 0;
    std::vector<BOOL> enables;
    // Keeps the last value for each address, so a key that is missing means the waits made no call
    // for that unit. The vectors beside it keep the order of calls and their repeats.
    std::map<DWORD, BOOL> red;
    std::vector<DWORD> areaColoured;
    std::vector<DWORD> refreshed;
    int redraws = 0;
    std::vector<BOOL> unitCommands;

    CWnd& WaitWindow() override { return *this; }
    void EnableAreaModeButtons(BOOL enable) override { enables.push_back(enable); }
    void CheckAreaModeButton(int id) override { checkedButton = id; }
    void SetUnitRowsAreaColour(DWORD ipNet) override { areaColoured.push_back(ipNet); }
    void SetUnitRowsRed(DWORD ipNet, BOOL isRed) override { red[ipNet] = isRed; }
    void RefreshUnitRowsColour(DWORD ipNet) override { refreshed.push_back(ipNet); }
    void RedrawTree() override { ++redraws; }
    void UpdateUnitCommands(BOOL waitRunning) override { unitCommands.push_back(waitRunning); }
    // The elapse time of a timer on this window in milliseconds. The tests read 0 as "no such
    // timer is running".
    UINT TimerPeriod(UINT_PTR id) { return GetWindowTimerElapse(GetSafeHwnd(), id); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A timer id that the waits don't claim goes on to CWnd. Because the tests send WM_TIMER
        // with SendMessage, a time-out is handled before the call returns and no test has to sit
        // through the real period.
        if (message == WM_TIMER && waits != nullptr && waits->OnTimer(wParam))
            return 0;
        // wParam points to the bytes of the reply, lParam holds the address of the unit it came
        // from, in network order.
        if (message == WM_LF_SYSTEM_MODE && waits != nullptr) {
            waits->OnLFSystemModeMsg(reinterpret_cast<const BYTE*>(wParam), static_cast<DWORD>(lParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Waits with a fixed stamp, and optionally without a progress dialog.
class TestWaits : public CUnitWaits {
public:
    using CUnitWaits::CUnitWaits;
    // Has to be set before a wait is started, since it is read when the wait asks for its dialog.
    bool progressFails = false;

protected:
    BOOL ShowProgress(const std::string& caption, const std::string& text, int durationMs) override
    {
        return progressFails ? FALSE : CUnitWaits::ShowProgress(caption, text, durationMs);
    }
    DWORD NewStamp() override { return kStamp; }
};

// A mode reply takes two hops here: the link brings it to the main window, which posts a copy to
// the tree, whose WindowProc calls the waits. Tests therefore have to pump messages before they
// check the effect of a reply. Connect-all results and low-tier notifications have no such relay
// and are passed to the waits by direct calls.
class UnitWaitsTest : public UnitLinkFixture {
protected:
    void SetUp() override
    {
        UnitLinkFixture::SetUp();
        tree.waits = &waits;
        // The main window hands the unit replies on to the tree, as its handlers do.
        window.onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_LF_SYSTEM_MODE) {
                const BYTE* copy = reinterpret_cast<const BYTE*>(wParam);
                // The posted message is handled later, so it carries its own copy of the bytes.
                // The source must hold at least GU_SHORT_REPLY_COPY_SIZE bytes.
                PostMessageWithData(tree.GetSafeHwnd(), message,
                                    std::vector<BYTE>(copy, copy + GU_SHORT_REPLY_COPY_SIZE), lParam);
            }
        };
    }
    void TearDown() override
    {
        // Detached before the base fixture is taken down, so that a message that still reaches the
        // tree ends in CWnd::WindowProc and not in the waits.
        tree.waits = nullptr;
        UnitLinkFixture::TearDown();
    }

    // A unit with one radio resource, so that it counts as online once its link is up.
    void AddUnitWithResource(WORD id, DWORD ipNet, BYTE localArea = 0)
    {
        // Ids are converted to network order, while ipNet is already in it and is stored as given.
        // Unit 3, for example, gets resource 103 with the name "Radio 3". A second call with the
        // same unit fails the assertion on the insert; ASSERT_TRUE then leaves this helper, not
        // the calling test.
        sGuDbRecord unit;
        unit.head.guIdNet = htons(id);
        unit.head.guIpNet = ipNet;
        unit.head.localAreaMode = localArea;
        // No link yet: the unit counts as offline until the test calls Connect for it.
        unit.connection.socket = INVALID_SOCKET;
        ASSERT_TRUE(db->InsertGuIntoGUDB(unit).second);
        sRoutingTblBinRecord resource;
        std::memset(&resource, 0, sizeof resource);
        resource.resourceIdNet = htons(static_cast<WORD>(100 + id));
        resource.guIdNet = htons(id);
        resource.guIpNet = ipNet;
        std::snprintf(resource.resourceName, sizeof resource.resourceName, "Radio %d", id);
        ASSERT_TRUE(db->AddResourceRecord(resource).second);
    }

    // A system-mode reply to a request: the stamp as given, the local-area flag the request asked for, the error.
    static std::string ModeReply(const std::string& request, const std::string& stamp, int error = 0)
    {
        // The stamp follows the 8-byte header at bytes 8 to 11, which puts the requested mode at
        // byte 12. The error takes the single byte 14, so it must fit a signed char: -22 is stored
        // as 0xEA.
        std::string reply = SimulatedUnit::Reply(GU_BOARD_CTRL_GRP, LF_SYSTEM_MODE_MSG, 32, stamp);
        reply[12] = request[12];
        reply[14] = static_cast<char>(error);
        return Frame(reply);
    }

    // Copies of the bodies with this group and id, in the order the unit lists its frames; empty
    // when there are none. It is cheap enough to be polled inside PumpUntil.
    std::vector<std::string> FramesOf(SimulatedUnit& unit, int group, int id)
    {
        std::vector<std::string> bodies;
        for (const auto& frame : unit.Frames())
            if (frame.Group() == group && frame.Id() == id)
                bodies.push_back(frame.body);
        return bodies;
    }

    // Declared before the waits because they hold a reference to it: members are built in this
    // order and destroyed in reverse, so the tree outlives them.
    TreeView tree;
    TestWaits waits{tree};
};

// Three units are in the table but two can answer, so the wait cannot finish by itself and the
// test has to fire its timer. That leaves a stretch with the wait still running in which the stale
// and the repeated replies can be checked.
TEST_F(UnitWaitsTest, AnAreaModeChangeGoesToEveryOnlineUnitAndTheReportNamesTheUnitThatDidNotAnswer)
{
    LogCapture log;
    ScriptedMessageBoxes boxes(IDYES);
    SimulatedUnit first(UnitAddress(1));
    SimulatedUnit second(UnitAddress(2));
    // In the database but without a simulated unit or a link.
    const DWORD offline = UnitAddress(3);
    // The first unit answers with a stale stamp, then twice with the right one; the second with the right one.
    first.SetScript([](const peers::ReceivedFrame& frame) -> std::vector<std::string> {
        if (frame.Group() != GU_BOARD_CTRL_GRP || frame.Id() != LF_SYSTEM_MODE_MSG)
            return {};
        // One request brings three replies in this order, of which the second alone may count.
        std::string stale = StampBytes(kStamp - 60);
        return {ModeReply(frame.body, stale), ModeReply(frame.body, SimulatedUnit::StampOf(frame.body)),
                ModeReply(frame.body, SimulatedUnit::StampOf(frame.body))};
    });
    second.SetScript([](const peers::ReceivedFrame& frame) -> std::vector<std::string> {
        if (frame.Group() == GU_BOARD_CTRL_GRP && frame.Id() == LF_SYSTEM_MODE_MSG)
            return {ModeReply(frame.body, SimulatedUnit::StampOf(frame.body))};
        return {};
    });
    AddUnitWithResource(1, first.Address());
    AddUnitWithResource(2, second.Address());
    AddUnitWithResource(3, offline);
    Connect(first);
    Connect(second);
    // Both are preconditions: the third unit has to be offline, and the system has to be in wide
    // mode, or the click on Local Area Mode would not be a change and would ask nothing.
    ASSERT_EQ(db->IsGUOnLineByIp(offline), 0);
    ASSERT_EQ(waits.AreaMode(), 0);

    waits.OnAreaModeButton(IDC_LOCAL_AREA_MODE);

    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Change Area Mode");
    EXPECT_EQ(boxes.Last().request.text, "Are you sure you want to change mode\nto Local Area Mode? \nNotice that "
                                         "changing area mode will cause GUs reset.");
    EXPECT_EQ(boxes.Last().Buttons(), static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(waits.AreaMode(), 1);
    EXPECT_EQ(waits.WaitTimer(), CUnitWaits::kSystemModeWait);
    EXPECT_EQ(tree.TimerPeriod(CUnitWaits::kSystemModeWait), CUnitWaits::kSystemModeWaitMs);
    // The offline unit is counted too, although no message goes to it; this is how it gets into
    // the report as not changed.
    EXPECT_EQ(waits.UnitCount(), 3);
    ASSERT_NE(waits.ProgressDialog(), nullptr);
    EXPECT_EQ(waits.ProgressDialog()->GetWindowText(), "Change Area Mode");
    EXPECT_EQ(waits.ProgressDialog()->m_text.GetWindowText(), "Changing mode to Local Area Mode");
    EXPECT_TRUE(waits.ProgressDialog()->IsWindowVisible());
    EXPECT_EQ(tree.unitCommands, std::vector<BOOL>{TRUE});

    // The two online units get the 32-byte message: header, the stamp as the machine holds it, the new mode (1),
    // the old one (0), zeros.
    std::string expected = Bytes({5, 7, 3, 0, 0, 0, 0, 0}) + StampBytes(kStamp) + Bytes({1, 0}) + std::string(18, '\0');
    for (SimulatedUnit* unit : {&first, &second}) {
        ASSERT_TRUE(PumpUntil([&] { return FramesOf(*unit, 5, 7).size() == 1; }));
        EXPECT_EQ(FramesOf(*unit, 5, 7)[0], expected);
    }
    ASSERT_TRUE(PumpUntil([&] { return waits.DoneCount() == 2; }));
    // The count of 2 can be reached before the repeated reply has been handled. Without this extra
    // pumping the check below could pass too early.
    PumpFor(100);
    // The stale reply is only logged; the repeated one does not count again: the wait goes on for the third unit.
    EXPECT_TRUE(log.Has(Format("CTreeMultiColumnDlg::OnLFSystemModeMsg - waiting for msg with timestamp %d, got %d",
                               static_cast<int>(kStamp), static_cast<int>(kStamp - 60))));
    EXPECT_EQ(waits.DoneCount(), 2);
    EXPECT_EQ(waits.WaitTimer(), CUnitWaits::kSystemModeWait);
    EXPECT_EQ(boxes.Count(), 1u);
    // Both units answered with mode 1, which the system now has as well, so neither is red.
    // Comparing the whole map also shows that the offline unit got no call.
    EXPECT_EQ(tree.red, (std::map<DWORD, BOOL>{{first.Address(), FALSE}, {second.Address(), FALSE}}));

    // The ten seconds run out.
    SendMessage(tree.GetSafeHwnd(), WM_TIMER, CUnitWaits::kSystemModeWait, 0);

    // No pumping is needed: the timer message was sent, not posted, and the report was shown
    // inside that call.
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().request.caption, "Updating System Mode Status");
    EXPECT_EQ(boxes.Last().Icon(), static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(boxes.Last().request.text,
              "System mode was successfully changed to following ip:\n" + peers::AddressText(first.Address()) + "\n" +
                  peers::AddressText(second.Address()) + "\nSystem mode could not be changed to following ip:\n" +
                  peers::AddressText(offline) + "\n");
    // The units that answered had their rows set on their replies; the silent one is refreshed at
    // the end.
    EXPECT_EQ(tree.refreshed, std::vector<DWORD>{offline});
    EXPECT_EQ(tree.TimerPeriod(CUnitWaits::kSystemModeWait), 0u);
    EXPECT_EQ(waits.WaitTimer(), 0u);
    // A cleared stamp matches no reply that carries kStamp, which is why the late reply below is
    // logged as "waiting for msg with timestamp 0".
    EXPECT_EQ(waits.ModeChangeStamp(), 0u);
    EXPECT_EQ(waits.UnitCount(), 0);
    // The dialog is hidden, not destroyed, so the pointer can still be used after the wait.
    EXPECT_FALSE(waits.ProgressDialog()->IsWindowVisible());
    EXPECT_EQ(tree.enables.back(), TRUE);
    EXPECT_EQ(tree.unitCommands.back(), FALSE);

    // A reply that comes after the wait is only logged.
    first.SendRaw(ModeReply(expected, StampBytes(kStamp)));
    EXPECT_TRUE(PumpUntil([&] {
        return log.Has(Format("CTreeMultiColumnDlg::OnLFSystemModeMsg - waiting for msg with timestamp 0, got %d",
                              static_cast<int>(kStamp)));
    }));
    EXPECT_EQ(boxes.Count(), 2u);
}

// With one unit in the table, its single answer makes 1 of 1 done and the report follows without
// any timer message.
TEST_F(UnitWaitsTest, TheLastAnswerEndsTheWaitAndAnErrorStillCountsAsAnAnswer)
{
    ScriptedMessageBoxes boxes(IDYES);
    SimulatedUnit unit(UnitAddress(1));
    unit.SetScript([](const peers::ReceivedFrame& frame) -> std::vector<std::string> {
        if (frame.Group() == GU_BOARD_CTRL_GRP && frame.Id() == LF_SYSTEM_MODE_MSG)
            return {ModeReply(frame.body, SimulatedUnit::StampOf(frame.body), -22)};
        return {};
    });
    AddUnitWithResource(1, unit.Address(), 1);
    Connect(unit);
    // Cleared after connecting, so that the signal checked at the end must come from this mode
    // change.
    ResetEvent(GetUnitReplyEvent());

    waits.OnAreaModeButton(IDC_LOCAL_AREA_MODE);

    // The three boxes are the question, the error from the reply and the final report.
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 3; }));
    auto requests = boxes.Requests();
    EXPECT_EQ(requests[1].request.caption, "Error");
    EXPECT_EQ(requests[1].request.text, GetOMCErrorString(-22) +
                                            ". An error occured while changing system mode to GU " +
                                            peers::AddressText(unit.Address()) + " ");
    // The report sorts units by whether they answered, not by the error they sent: this unit
    // appears as changed although it returned -22.
    EXPECT_EQ(requests[2].request.text,
              "System mode was successfully changed to following ip:\n" + peers::AddressText(unit.Address()) + "\n");
    EXPECT_EQ(tree.TimerPeriod(CUnitWaits::kSystemModeWait), 0u);
    EXPECT_EQ(WaitForSingleObject(GetUnitReplyEvent(), 0), WAIT_OBJECT_0);
    // The unit is local and the system now is too: its rows are not red.
    EXPECT_EQ(tree.red[unit.Address()], FALSE);
}

TEST_F(UnitWaitsTest, TheAreaModeButtonsAskOnlyForAChangeAndNoKeepsTheMode)
{
    ScriptedMessageBoxes boxes(IDNO);
    // The mode in force (Wide): nothing asked, nothing sent.
    waits.OnAreaModeButton(IDC_WIDE_AREA_MODE);
    EXPECT_EQ(boxes.Count(), 0u);
    // The buttons are locked and released even when the click asks for the mode already in force.
    EXPECT_EQ(tree.enables, (std::vector<BOOL>{FALSE, TRUE}));
    // No: the radio of the previous mode is checked again.
    waits.OnAreaModeButton(IDC_LOCAL_AREA_MODE);
    ASSERT_EQ(boxes.Count(), 1u);
    // checkedButton starts at 0, so this value proves that the waits set the radio themselves.
    EXPECT_EQ(tree.checkedButton, IDC_WIDE_AREA_MODE);
    EXPECT_EQ(waits.AreaMode(), 0);
    EXPECT_EQ(waits.WaitTimer(), 0u);
    EXPECT_EQ(tree.enables.back(), TRUE);
}

// Five units are stored and the table holds four. Two are reported as done and two stay silent, so
// each section of the report has something to show when the timer fires.
TEST_F(UnitWaitsTest, TheConnectAllWaitTakesTheFirstFourUnitsAndReportsWhoConnected)
{
    ScriptedMessageBoxes boxes;
    SimulatedUnit local(UnitAddress(1));
    AddUnitWithResource(1, local.Address(), 1);
    DWORD wide = UnitAddress(2);
    AddUnitWithResource(2, wide, 0);
    for (WORD id = 3; id <= 5; ++id)
        AddUnitWithResource(id, UnitAddress(id));

    waits.BeginConnectAllWait("Establish GU TCP Connections", "Establishing GU TCP connections");

    EXPECT_EQ(waits.UnitCount(), CUnitWaits::kWaitEntries);
    // Four units add 4 * 2000 = 8000 ms to the response time-out; the fifth, left out of the
    // table, adds nothing.
    EXPECT_EQ(tree.TimerPeriod(CUnitWaits::kConnectAllWait), static_cast<UINT>(GetGUResponseTimeout() + 4 * 2000));
    for (WORD id = 1; id <= 5; ++id)
        EXPECT_EQ(db->GetGUConnectAllPendingByIp(UnitAddress(id)), id <= 4 ? 1u : 0u) << id;
    EXPECT_EQ(waits.ProgressDialog()->GetWindowText(), "Establish GU TCP Connections");

    // Two units connect; another configuration tool holds the wide one.
    Connect(local);
    // Called directly because the fixture's window relays mode replies alone.
    waits.ConnectAllUnitDone(local.Address());
    std::string lowTier = SimulatedUnit::Reply(GU_BOARD_CTRL_GRP, LOW_TIER_NOTIFICATION_MSG, 32);
    // The status is the single byte 8 and the other tool's address takes bytes 9 to 12. That
    // offset is not aligned for a DWORD, hence the memcpy.
    lowTier[8] = static_cast<char>(-50);
    DWORD otherTool = UnitAddress(9);
    std::memcpy(lowTier.data() + 9, &otherTool, 4);
    waits.OnLowTierNotification(reinterpret_cast<const BYTE*>(lowTier.data()), wide);
    // This unit has no link in the test. The call by itself marks it as done, which is enough for
    // the report to list it as connected.
    waits.ConnectAllUnitDone(wide);
    EXPECT_EQ(db->GetGUConnectAllPendingByIp(wide), 0u);
    // Two of four are done, so the wait goes on and nothing has been reported.
    EXPECT_EQ(waits.DoneCount(), 2);
    EXPECT_EQ(boxes.Count(), 0u);

    SendMessage(tree.GetSafeHwnd(), WM_TIMER, CUnitWaits::kConnectAllWait, 0);

    ASSERT_EQ(boxes.Count(), 2u);
    auto requests = boxes.Requests();
    std::string a1 = peers::AddressText(local.Address());
    std::string a2 = peers::AddressText(wide);
    EXPECT_EQ(requests[0].request.caption, "TCP Connection Establishement Status");
    // A unit can appear in several sections: the wide one is connected, in wide mode and held by
    // another tool. The two mode sections list connected units only, so units 3 and 4 are missing
    // there although they are stored as wide.
    EXPECT_EQ(requests[0].request.text,
              "Following GU/s connection established successfully:\n" + a1 + "\n" + a2 +
                  "\nFollowing GU/s connection could not be established successfully:\n" +
                  peers::AddressText(UnitAddress(3)) + "\n" + peers::AddressText(UnitAddress(4)) +
                  "\nFollowing GU/s are in \"Local Area Mode\" and will get the VELDRAN Korla CT System Profile:\n" +
                  a1 + "\nFollowing GU/s are in \"Wide Area Mode\":\n" + a2 +
                  "\nFollowing GU/s are connected to another VELDRAN Korla CT, therefore will be disconnected:\n" + a2 +
                  " is connected to " + peers::AddressText(otherTool));
    // The routing data went to the local unit only.
    EXPECT_EQ(requests[1].request.caption, "Updating GUs VELDRAN Korla CT System Profile");
    EXPECT_EQ(requests[1].request.text, "Following GUs received profile successfully: \n" + a1 + "\n");
    // The box can appear before the simulated unit has received the frame, so its arrival is
    // awaited separately.
    EXPECT_TRUE(PumpUntil([&] {
        for (const auto& frame : local.Frames())
            if (frame.Group() == GU_ROUTING_DATA_GRP)
                return true;
        return false;
    }));
    // A wide unit connected: the system is in Wide Area Mode.
    EXPECT_EQ(tree.checkedButton, IDC_WIDE_AREA_MODE);
    EXPECT_EQ(waits.AreaMode(), 0);
    // All four entries are coloured in table order, whether they connected or not.
    EXPECT_EQ(tree.areaColoured, (std::vector<DWORD>{local.Address(), wide, UnitAddress(3), UnitAddress(4)}));
    EXPECT_EQ(waits.UnitCount(), 0);
    EXPECT_EQ(tree.TimerPeriod(CUnitWaits::kConnectAllWait), 0u);
}

TEST_F(UnitWaitsTest, AWaitEndsByItsTimerAlsoWithoutAProgressDialog)
{
    ScriptedMessageBoxes boxes;
    waits.progressFails = true;
    AddUnitWithResource(1, UnitAddress(1));
    // This call skips the question that OnAreaModeButton asks, so the one box counted below is the
    // report.
    waits.ChangeSystemAreaMode();
    // The timer runs although the dialog could not be shown. If it depended on the dialog, the
    // wait would have no end, since the offline unit cannot answer.
    EXPECT_EQ(tree.TimerPeriod(CUnitWaits::kSystemModeWait), CUnitWaits::kSystemModeWaitMs);
    SendMessage(tree.GetSafeHwnd(), WM_TIMER, CUnitWaits::kSystemModeWait, 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text,
              "System mode could not be changed to following ip:\n" + peers::AddressText(UnitAddress(1)) + "\n");
    EXPECT_EQ(waits.WaitTimer(), 0u);
}

TEST_F(UnitWaitsTest, ASystemModeChangeThatReachedNoUnitLeavesTheRadiosOnTheModeInForce)
{
    ScriptedMessageBoxes boxes(IDYES);
    AddUnitWithResource(1, UnitAddress(1));  // offline: it gets no message and cannot answer
    ASSERT_EQ(waits.AreaMode(), 0);
    waits.OnAreaModeButton(IDC_LOCAL_AREA_MODE);
    // The test view has no real buttons, so the click is imitated. It also makes sure that the
    // value checked after the wait was written by the waits.
    tree.checkedButton = IDC_LOCAL_AREA_MODE;  // where the operator's click left the radios
    ASSERT_EQ(waits.WaitTimer(), CUnitWaits::kSystemModeWait);

    SendMessage(tree.GetSafeHwnd(), WM_TIMER, CUnitWaits::kSystemModeWait, 0);

    EXPECT_EQ(boxes.Last().request.text,
              "System mode could not be changed to following ip:\n" + peers::AddressText(UnitAddress(1)) + "\n");
    // The mode had already gone to 1 when the request was made; with no unit changed it falls back
    // to 0.
    EXPECT_EQ(waits.AreaMode(), 0);
    EXPECT_EQ(tree.checkedButton, IDC_WIDE_AREA_MODE);
    // The next click on Local Area Mode asks again, as a change it is.
    boxes.Clear();
    waits.OnAreaModeButton(IDC_LOCAL_AREA_MODE);
    EXPECT_EQ(boxes.Count(), 1u);
    // The mode switches as soon as the operator agrees, before any unit has answered.
    EXPECT_EQ(waits.AreaMode(), 1);
}

TEST_F(UnitWaitsTest, ASingleUnitModeChangeThatCannotBeSentEndsAtOnce)
{
    ScriptedMessageBoxes boxes;
    AddUnitWithResource(1, UnitAddress(1));
    // The unit enters the table as already done, giving a count the failed change must clear.
    waits.TakeFirstUnit(UnitAddress(1));
    EXPECT_EQ(waits.DoneCount(), 1);
    ResetEvent(GetUnitReplyEvent());

    // Unit 2 is not in the database and has no link, so the send fails. The whole ending runs
    // inside this call, which is why nothing is pumped before the checks.
    waits.SendUnitModeChange(UnitAddress(2), 1, 1);

    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Updating System Mode Status");
    // This text has no newline at the end, unlike the report of a wait that ran.
    EXPECT_EQ(boxes.Last().request.text,
              "System mode could not be changed to following ip:\n" + peers::AddressText(UnitAddress(2)));
    EXPECT_EQ(tree.TimerPeriod(CUnitWaits::kUnitModeWait), 0u);
    // The event is signalled on failure too, so code waiting for the unit's reply is released.
    EXPECT_EQ(WaitForSingleObject(GetUnitReplyEvent(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(waits.UnitCount(), 0);
    EXPECT_EQ(waits.DoneCount(), 0);
    EXPECT_EQ(tree.enables.back(), TRUE);
}

TEST_F(UnitWaitsTest, ASingleUnitModeChangeEndsWithTheUnitsAnswer)
{
    ScriptedMessageBoxes boxes;
    SimulatedUnit unit(UnitAddress(2));
    unit.SetScript([](const peers::ReceivedFrame& frame) -> std::vector<std::string> {
        if (frame.Group() == GU_BOARD_CTRL_GRP && frame.Id() == LF_SYSTEM_MODE_MSG)
            return {ModeReply(frame.body, SimulatedUnit::StampOf(frame.body))};
        return {};
    });
    AddUnitWithResource(1, UnitAddress(1), 1);
    AddUnitWithResource(2, unit.Address(), 0);
    Connect(unit);
    // The first unit still fills the table, done, when the second one is switched alone.
    waits.TakeFirstUnit(UnitAddress(1));
    // The unit taken first is stored as local, and taking it puts the system in local mode.
    ASSERT_EQ(waits.AreaMode(), 1);
    ResetEvent(GetUnitReplyEvent());

    waits.SendUnitModeChange(unit.Address(), 1, static_cast<BYTE>(waits.AreaMode()));

    // The table now holds the new unit alone. Had the finished entry stayed, the counts would be 2
    // and 1.
    EXPECT_EQ(waits.UnitCount(), 1);
    EXPECT_EQ(waits.DoneCount(), 0);
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1; }));
    // Both mode bytes are 1 here because the system is already local and only this unit follows;
    // the system-wide change from wide mode sends 1 and 0.
    EXPECT_EQ(FramesOf(unit, 5, 7).at(0),
              Bytes({5, 7, 3, 0, 0, 0, 0, 0}) + StampBytes(kStamp) + Bytes({1, 1}) + std::string(18, '\0'));
    EXPECT_EQ(boxes.Last().request.text,
              "System mode was successfully changed to following ip:\n" + peers::AddressText(unit.Address()) + "\n");
    EXPECT_EQ(tree.TimerPeriod(CUnitWaits::kUnitModeWait), 0u);
    EXPECT_EQ(waits.WaitTimer(), 0u);
    EXPECT_EQ(WaitForSingleObject(GetUnitReplyEvent(), 0), WAIT_OBJECT_0);
}

TEST_F(UnitWaitsTest, AConnectAllWaitInWhichNoUnitConnectedLeavesLocalAreaMode)
{
    ScriptedMessageBoxes boxes;
    AddUnitWithResource(1, UnitAddress(1), 0);
    waits.BeginConnectAllWait("Establish GU TCP Connections", "Establishing GU TCP connections");
    SendMessage(tree.GetSafeHwnd(), WM_TIMER, CUnitWaits::kConnectAllWait, 0);
    // One box, not two: with no local unit connected there is no routing data to send and no
    // second report.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text, "Following GU/s connection could not be established successfully:\n" +
                                             peers::AddressText(UnitAddress(1)) + "\n");
    // The mode becomes local although the unit is stored as wide, because a unit that did not
    // connect has no say in it.
    EXPECT_EQ(waits.AreaMode(), 1);
    EXPECT_EQ(tree.checkedButton, IDC_LOCAL_AREA_MODE);
    EXPECT_FALSE(waits.ProgressDialog()->IsWindowVisible());
}

TEST_F(UnitWaitsTest, TheLowTierNotificationRecordsTheOtherToolOrReportsTheError)
{
    ScriptedMessageBoxes boxes;
    DWORD unit = UnitAddress(1);
    AddUnitWithResource(1, unit);
    DWORD otherTool = UnitAddress(9);
    // Builds the notification and hands it straight to the waits, without link or window. The
    // status has to fit one signed byte.
    auto notify = [&](int status) {
        std::string reply = SimulatedUnit::Reply(GU_BOARD_CTRL_GRP, LOW_TIER_NOTIFICATION_MSG, 32);
        reply[8] = static_cast<char>(status);
        std::memcpy(reply.data() + 9, &otherTool, 4);
        waits.OnLowTierNotification(reinterpret_cast<const BYTE*>(reply.data()), unit);
    };
    notify(-50);
    EXPECT_EQ(db->GetGUConnectedToOtherCTByIp(unit), 1);
    EXPECT_EQ(db->GetGUOtherCTIpByIp(unit), otherTool);
    // An error other than -50 is shown to the operator and leaves the recorded tool as it was. The
    // count of one box also proves that the -50 before it was recorded silently.
    notify(-3);
    EXPECT_EQ(db->GetGUConnectedToOtherCTByIp(unit), 1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Error");
    EXPECT_EQ(boxes.Last().request.text, GetOMCErrorString(-3) +
                                             ". An error occured while initiating connection to GU " +
                                             peers::AddressText(unit) + " ");
    // Status 0 clears both the flag and the stored address, even though the message still carries
    // the other tool's address.
    notify(0);
    EXPECT_EQ(db->GetGUConnectedToOtherCTByIp(unit), 0);
    EXPECT_EQ(db->GetGUOtherCTIpByIp(unit), 0u);
}

}  // namespace
