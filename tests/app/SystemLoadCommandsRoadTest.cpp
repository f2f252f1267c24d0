// The operator's commands over many units through the real main window and the simulated OMC: "Reset GUs" sent
// in a request the OMC acknowledges and whose units answer; the terminal tunnel opened and closed (requests that
// differ only in the open byte) with an OMC that never answers; and a county moved in the territory view, whose
// report reaches the move-county window through the main window and whose unit result completes the move; and the
// radio activity statistics asked of a simulated unit over UDP, its answer written into the port's row.
#include "MainWindowFixture.h"

#include "AppTestSupport.h"
#include "comm/ReplyWaits.h"
#include "comm/TerritoryRequests.h"
#include "config/SystemTreeDlg.h"
#include "database/TerritoryFixture.h"
#include "peers/SimulatedOmc.h"
#include "peers/SimulatedUnit.h"
#include "platform/FileDialog.h"
#include "support/DialogDriver.h"
#include "support/RunPython.h"
#include "support/Screenshot.h"
#include "sysload/MoveTerrDlg.h"
#include "sysload/RGUActivityStatistics.h"
#include "sysload/SystemRebootDlg.h"
#include "sysload/WSTerminalServiceDlg.h"

#include <arpa/inet.h>

#include <cstring>

namespace mainwindowtest {
namespace {

// Masks each half to one byte, high byte first: 301 is 0x012D and becomes 01 2D.
std::string Be16(unsigned value)
{
    return std::string{static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

// The high half goes first, so 12 becomes 00 00 00 0C.
std::string Be32(unsigned value)
{
    return Be16(value >> 16) + Be16(value & 0xFFFF);
}

// An OMC answer of group 10 laid out as its request: the header, byte 8 the result, the count, the entries.
std::string Group10Reply(int id, int countOffset, const std::string& entries, int count)
{
    // The bytes before the count start as zeros, so the result at byte 8 reads as success unless
    // it is changed. With the count at 13, the entries begin at 17.
    std::string body(static_cast<std::size_t>(countOffset), '\0');
    body[0] = 10;
    body[1] = static_cast<char>(id);
    return body + Be32(static_cast<unsigned>(count)) + entries;
}

// The tests share the units of AddUnits and the singleton windows that the menu commands open.
// TearDown closes most of those windows, so a test that stops at a fatal assertion does not leave
// them to the next one.
class SystemLoadCommandsRoadTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The divisor lives outside the fixture and must be set before a command starts waiting
        // for a reply. TearDown puts it back to 1.
        SetReplyWaitDivisor(10);
    }
    void TearDown() override
    {
        // The command windows go first, while the main window they were opened from still exists.
        CloseSystemRebootDlg();
        CloseWSTerminalServiceDlg();
        CloseMoveTerrDlg();
        // The tree window is created by one test only, and the main window may be missing if a
        // test stopped early, so both are checked.
        if (window && window->GetSystemTreeDlg()->GetSafeHwnd() != NULL_HWND)
            window->GetSystemTreeDlg()->DestroyWindow();
        MainWindowFixture::TearDown();
        // The waits are stopped before the divisor is put back, so none is still running when it
        // changes.
        StopReplyWaits(5000);
        SetReplyWaitDivisor(1);
    }
    // Radio units 21 and 22 and workstation unit 23 in PSAP Aspen, added as the database stands after a login.
    void AddUnits()
    {
        fixture::BuildTerritory(Db());
        const sResourceTerritory aspen = Territory(fixture::kAspen, fixture::kAlpha, fixture::kNorth, fixture::kFire);
        for (WORD unit = 21; unit <= 23; ++unit) {
            const std::string ip = "127.0.45." + std::to_string(unit);
            const std::string name = "Unit" + std::to_string(unit);
            // Resource ids 121 to 123 differ from the unit numbers. Only unit 23 is a workstation,
            // which makes it the single row of the terminal service window.
            fixture::AddTerritoryResource(Db(), static_cast<WORD>(unit + 100), unit, name.c_str(), ip.c_str(),
                                          unit == 23 ? RESOURCE_TYPE_WS : RESOURCE_TYPE_RADIO, aspen, RESOURCE_ON_LINE,
                                          RADIO_TYPE_NONE, fixture::kDispatchHost);
            Db().InsertGuIntoGUDB(Unit(unit, ip.c_str()));
        }
    }
    static void Check(CSystemLoadDlg& dialog, std::initializer_list<WORD> units)
    {
        // The rows are keyed by unit number in network order, so the number is swapped before the
        // search.
        for (WORD unit : units)
            dialog.GUList().SetCheck(dialog.Control().FindRow(htons(unit)), TRUE);
    }
    static std::string Status(CSystemLoadDlg& dialog)
    {
        std::string text;
        dialog.GetDlgItemText(IDC_SL_STATUS, text);
        return text;
    }
    // Copies the matching frames in the order they were received, so index 0 is the first request
    // and index 1 the next. Callers may change the copies.
    static std::vector<peers::ReceivedFrame> FramesOf(peers::SimulatedOmc& omc, int group, int id)
    {
        std::vector<peers::ReceivedFrame> found;
        for (const auto& frame : omc.Frames())
            if (frame.Group() == group && frame.Id() == id)
                found.push_back(frame);
        return found;
    }
};

// Goes through the whole course of a reset: the request, the acknowledge, one success and one
// error from the units, the direct reset of the failed unit, and the saved report.
TEST_F(SystemLoadCommandsRoadTest, ResetGUsGoesToTheOmcWhichAcknowledgesAndRelaysTheUnitsAnswers)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName() + ".omc");
    peers::SimulatedOmc omc(omcNet);
    ASSERT_TRUE(omc.Listening());
    // The OMC accepts every unit of the request; unit 21 answers done, unit 22 with error code -3.
    omc.SetScript([](const peers::ReceivedFrame& frame) {
        std::vector<std::string> replies;
        // The lambda names no return type, so all its returns must have the same one. That is why
        // the empty vector is returned by name.
        if (frame.Group() != 10 || frame.Id() != 5)
            return replies;
        // The count occupies bytes 13 to 16, so the three-byte entries start at 17.
        const std::string entries = frame.body.substr(17);
        // The acknowledge has id 6 and sends the request's entries back unchanged. Two units give
        // 6 bytes, and 6 / 3 is the count of 2.
        replies.push_back(peers::Frame(Group10Reply(6, 13, entries, static_cast<int>(entries.size() / 3))));
        replies.push_back(peers::Frame(Group10Reply(5, 13, Be16(21) + std::string(1, '\0'), 1)));
        // 0xFD is -3 as a signed byte. Each unit's own result comes as a separate answer with the
        // request's id, 5.
        replies.push_back(peers::Frame(Group10Reply(5, 13, Be16(22) + std::string(1, '\xFD'), 1)));
        return replies;
    });
    MakeWindow();
    OpenWindow();
    LogIn(omcNet);
    AddUnits();
    Command(cmd::SystemReboot);
    CSystemRebootDlg* dialog = GetSystemRebootDlgInstance();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(GetSystemRebootDlg(), NULL_HWND) << "the OMC link reaches the window";
    Check(*dialog, {21, 22});
    ClickButton(*dialog, IDC_SL_ACTIVATE);
    ASSERT_TRUE(PumpUntil([&] { return !FramesOf(omc, 10, 5).empty(); }, 5000)) << Status(*dialog);
    const std::string request = FramesOf(omc, 10, 5).at(0).body;
    EXPECT_EQ(request.size(), 17u + 3 * 2);
    // After the header come five zero bytes, the count 2 and the entries 00 15 00 and 00 16 00.
    // The zeros are added as single characters, since an empty C string would add nothing.
    EXPECT_EQ(request.substr(8), std::string(5, '\0') + Be32(2) + Be16(21) + '\0' + Be16(22) + '\0');
    // A unit's error does not fail the operation: state 11 is reached once both units have
    // answered, with 1 out of 2 in the status.
    ASSERT_TRUE(PumpUntil([&] { return dialog->Control().m_nState == 11; }, 10000)) << Status(*dialog);
    EXPECT_EQ(Status(*dialog), "1 out of 2 units have successfully activated Reset GUs command\nOperation Completed.");
    EXPECT_TRUE(dialog->GetDlgItem(IDC_SL_RESET_FAILED)->IsWindowVisible()) << "unit 22 may be reset directly";

    // The direct reset sends unit 22 its reboot datagram; with no answer to it, the row says it was sent.
    ClickButton(*dialog, IDC_SL_RESET_FAILED);
    EXPECT_EQ(dialog->GUList().GetItemText(dialog->Control().FindRow(htons(22)), SL_COL_STATUS),
              "Reset message sent to GU.");
    // Sending the datagram is enough to count unit 22 as a success, so the total rises from 1 to 2
    // without its answer. The spelling is compared exactly as the program shows it.
    EXPECT_EQ(Status(*dialog), "2 out of 2 Succeded to activate Reset GUs\nOperation Completed");
    SaveScreenshot(*dialog, "SystemRebootDlg");

    // The result, saved and read back with an independent workbook reader.
    const std::string saved = (root / "reset-report.xlsx").string();
    auto files = std::make_shared<ScriptedFileDialogs>();
    files->answers.push_back(saved);
    auto previous = SetFileDialogService(files);
    dialog->OnButtonSave();
    SetFileDialogService(previous);
    ASSERT_EQ(files->requests.size(), 1u);
    EXPECT_NE(files->requests[0].fileName.find("SystemLoadStatus_"), std::string::npos);
    // Empty cells print as nothing between two bars, hence the double bar in the text searched
    // for. The two lines of the status appear there joined by a space.
    const std::string book = RunPython("import sys, openpyxl\n"
                                       "book = openpyxl.load_workbook(open(sys.argv[1], 'rb'))\n"
                                       "for row in book.worksheets[0].iter_rows(values_only=True):\n"
                                       "    print('|'.join('' if v is None else str(v) for v in row))\n",
                                       saved);
    // The operation and its overall status, then the checked units: unit 22, the one reset directly.
    EXPECT_NE(book.find("Reset GUs||2 out of 2 Succeded to activate Reset GUs Operation Completed"), std::string::npos)
        << book;
    EXPECT_NE(book.find("|22|127.0.45.22|"), std::string::npos) << book;
    EXPECT_NE(book.find("Reset message sent to GU."), std::string::npos) << book;
}

// The OMC has no script here, so the requests of group 10 arrive and are recorded but stay
// unanswered.
TEST_F(SystemLoadCommandsRoadTest, TunnelOpenAndCloseDifferOnlyInTheOpenByteAndTheSilentOmcIsNamed)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName() + ".omc");
    peers::SimulatedOmc omc(omcNet);
    ASSERT_TRUE(omc.Listening());
    MakeWindow();
    OpenWindow();
    LogIn(omcNet);
    AddUnits();
    Command(cmd::WSTerminalService);
    CWSTerminalServiceDlg* dialog = GetWSTerminalServiceDlgInstance();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->GUList().GetItemCount(), 1) << "radio units are not listed";
    Check(*dialog, {23});
    ClickButton(*dialog, IDC_SL_DOWNLOAD);
    ASSERT_TRUE(PumpUntil([&] { return !FramesOf(omc, 10, 7).empty(); }, 5000)) << Status(*dialog);
    // State 12 goes with "Operation Failed." It is reached only when the wait for the reply runs
    // out, so the limit here is longer than in the other waits.
    ASSERT_TRUE(PumpUntil([&] { return dialog->Control().m_nState == 12; }, 20000));
    EXPECT_EQ(Status(*dialog), "No reply from OMC server.\nOperation Failed.");
    SaveScreenshot(*dialog, "WSTerminalServiceDlg");

    // In this window the activate button sends the close request and the download button the open
    // one. The close goes out even though the open was never answered.
    ClickButton(*dialog, IDC_SL_ACTIVATE);
    ASSERT_TRUE(PumpUntil([&] { return FramesOf(omc, 10, 7).size() == 2; }, 5000));
    const auto frames = FramesOf(omc, 10, 7);
    std::string open = frames[0].body;
    std::string close = frames[1].body;
    ASSERT_EQ(open.size(), 34u + 3);
    // Seven zeros fill bytes 8 to 14, the open byte is 15, and fourteen zeros lead to the count at
    // 30. The entry 00 17 00 for unit 23 follows at 34, which gives 37 bytes.
    EXPECT_EQ(open.substr(8), std::string(7, '\0') + '\x01' + std::string(14, '\0') + Be32(1) + Be16(23) + '\0');
    EXPECT_EQ(close[15], '\0');
    // Setting the open byte in the copy of the close request lets one comparison show that nothing
    // else after the header differs.
    close[15] = '\x01';
    EXPECT_EQ(close.substr(8), open.substr(8));
}

// The move starts from the territory view's command. The report then lists the county's unit in
// the move window, and the unit's result completes the row.
TEST_F(SystemLoadCommandsRoadTest, MovedCountyReportsThroughTheMainWindowAndCompletes)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName() + ".omc");
    peers::SimulatedOmc omc(omcNet);
    ASSERT_TRUE(omc.Listening());
    // The OMC reports unit 21 of the county and then its result, both with the request's sequence number.
    omc.SetScript([](const peers::ReceivedFrame& frame) {
        std::vector<std::string> replies;
        if (frame.Group() != 15 || frame.Id() != 22)
            return replies;
        // The four bytes at 24 identify the move and go back unchanged in both answers.
        const std::string sequence = frame.body.substr(24, 4);
        // The fixed part of the report is 80 bytes long, and one 16-byte entry for each unit
        // follows it.
        std::string report(80, '\0');
        report[0] = 15;
        report[1] = 23;
        report.replace(24, 4, sequence);
        report.replace(76, 4, Be16(1) + Be16(1));
        std::string entry(16, '\0');
        entry.replace(0, 2, Be16(21));
        entry.replace(2, 4, std::string("\x15\x2d\x00\x7f", 4));  // 127.0.45.21, least significant byte first
        report += entry;
        // The result names the unit at 32 and leaves the other bytes zero, which the window is
        // expected to count as a success.
        std::string result(48, '\0');
        result[0] = 15;
        result[1] = 22;
        result.replace(24, 4, sequence);
        result.replace(32, 2, Be16(21));
        // The report goes first because it brings the unit that the result then refers to.
        replies.push_back(peers::Frame(report));
        replies.push_back(peers::Frame(result));
        return replies;
    });
    MakeWindow();
    OpenWindow();
    LogIn(omcNet);
    AddUnits();
    CSystemTreeDlg* tree = window->GetSystemTreeDlg();
    // The units are already in the database at this point, so the tree is created with them in
    // place.
    ASSERT_TRUE(tree->Create(IDD_SYSTEM_TREE, window.get()));
    CTerritoryView& view = tree->GetTerritoryView();
    HTREEITEM county = nullptr;
    // A depth-first walk with its own stack that ends at the first match. The label is compared by
    // its beginning only, so text after the county's name does not matter.
    std::vector<HTREEITEM> stack{view.Tree().GetRootItem()};
    while (!stack.empty() && county == nullptr) {
        HTREEITEM item = stack.back();
        stack.pop_back();
        if (view.Tree().GetItemText(item).rfind("Alpha", 0) == 0)
            county = item;
        for (HTREEITEM child = view.Tree().GetChildItem(item); child != nullptr;
             child = view.Tree().GetNextSiblingItem(child))
            stack.push_back(child);
    }
    ASSERT_NE(county, nullptr);
    // The move command works on the view's current item, so the county is selected before the
    // command is sent.
    view.SetCurrentItem(county);
    boxes->Clear();
    // The dialog for the new place opens while the command below is being handled, so its answer
    // is scripted first.
    ScriptNextModal(IDD_ADD_MODIFY_TERR, [](CDialog& shown) {
        ChooseComboItem(shown, IDC_TERR_COMBO, 0);
        ClickButton(shown, IDOK);
    });
    view.SendMessage(WM_COMMAND, ID_TERR_MOVE_COUNTY, 0);
    ASSERT_TRUE(omc.WaitForFrame(15, 22));
    CMoveTerrDlg* dialog = GetMoveTerrDlgInstance();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return dialog->Control().m_nState == 11; }, 10000)) << Status(*dialog);
    // The address sent as 15 2D 00 7F must appear in its usual order, which shows that the
    // reversed bytes were read correctly.
    EXPECT_EQ(dialog->GUList().GetItemText(0, SL_COL_UNIT_IP), "127.0.45.21");
    EXPECT_EQ(Status(*dialog), "1 out of 1 units have successfully received move county command\nOperation Completed.");
    // The sequence number returns to 0 once the move has completed.
    EXPECT_EQ(GetMoveCountySeqNum(), 0u);
    bool told = false;
    for (const auto& box : boxes->Requests())
        told = told || box.request.caption == "Move County GU's Status";
    EXPECT_TRUE(told);
    SaveScreenshot(*dialog, "MoveTerrDlg");
}

// No login takes place here, because the window asks the unit itself over UDP.
TEST_F(SystemLoadCommandsRoadTest, RadioActivityStatisticsAreAskedOfTheUnitAndWrittenIntoItsPortRow)
{
    MakeWindow();
    OpenWindow();
    const std::uint32_t unitNet = peers::LoopbackAddressFor(TestName() + ".unit");
    peers::SimulatedUnit unit(unitNet);
    ASSERT_TRUE(unit.Listening());
    // The unit answers with the counters of its port 0 (resource 301): 30 presses in 12 minutes, at most 4.
    unit.SetDatagramScript([unitNet](const peers::ReceivedDatagram& datagram) {
        std::vector<std::string> replies;
        // Only a request of exactly 12 bytes is answered: the eight-byte header and the four bytes
        // that the reply sends back.
        if (datagram.Group() != 7 || datagram.Id() != 10 || datagram.bytes.size() != 12)
            return replies;
        std::string answer = peers::SimulatedUnit::Reply(7, 10, 966, datagram.bytes.substr(8, 4));
        // The 1 stands just before the single 117-byte record, which starts at 30.
        answer.replace(28, 2, Be16(1));
        std::string record(117, '\0');
        // The resource id ties the record to the window's row, so it must match the resource 301
        // added below.
        record.replace(1, 2, Be16(301));
        record.replace(4, 7, "Harbor1");
        record.replace(68, 4, std::string(reinterpret_cast<const char*>(&unitNet), 4));
        // The minutes are at 85, the presses at 89 and the maximum at 93. 30 presses in 12 minutes
        // give the 2.500000 expected in the row.
        record.replace(85, 12, Be32(12) + Be32(30) + Be32(4));
        answer.replace(30, 117, record);
        replies.push_back(answer);
        return replies;
    });
    fixture::BuildTerritory(Db());
    const std::string ip = peers::AddressText(unitNet);
    // Resource 301 belongs to unit 31, and this window finds its rows by the resource, not by the
    // unit.
    fixture::AddTerritoryResource(Db(), 301, 31, "Port301", ip.c_str(), RESOURCE_TYPE_RADIO,
                                  Territory(fixture::kAspen, fixture::kAlpha, fixture::kNorth, fixture::kFire),
                                  RESOURCE_ON_LINE, RADIO_TYPE_NONE, fixture::kDispatchHost);
    Db().InsertGuIntoGUDB(Unit(31, ip.c_str()));

    Command(cmd::RGUActivityStatistics);
    CRGUActivityStatistics* dialog = GetRGUActivityStatisticsDlgInstance();
    ASSERT_NE(dialog, nullptr);
    const int row = dialog->Control().FindRow(htons(301));
    ASSERT_GE(row, 0);
    dialog->GUList().SetCheck(row, TRUE);
    ClickButton(*dialog, IDC_SL_ACTIVATE);
    ASSERT_TRUE(PumpUntil([&] { return dialog->Control().m_nState == 11; }, 10000)) << Status(*dialog);
    const auto datagrams = unit.Datagrams();
    ASSERT_EQ(datagrams.size(), 1u);
    EXPECT_EQ(datagrams[0].bytes.substr(0, 2), std::string("\x07\x0a", 2));
    // The row is looked up again, so the checks below do not depend on it keeping its earlier
    // position.
    const int at = dialog->Control().FindRow(htons(301));
    // The database calls this port Port301, so Harbor1 can come only from the unit's answer.
    EXPECT_EQ(dialog->GUList().GetItemText(at, RAS_COL_NAME), "Harbor1");
    // Ports are shown counting from 1, so port 0 appears as 1.
    EXPECT_EQ(dialog->GUList().GetItemText(at, RAS_COL_PORT), "1");
    EXPECT_EQ(dialog->GUList().GetItemText(at, 10), "2.500000");
    EXPECT_EQ(dialog->GUList().GetItemText(at, RAS_COL_STATUS), "Completed");
    EXPECT_EQ(Status(*dialog), "1 out of 1 units have successfully sent Statistics Information\nOperation Completed.");
    SaveScreenshot(*dialog, "RGUActivityStatistics");
    // TearDown does not close this window, so the test does it here.
    CloseRGUActivityStatisticsDlg();
}

}  // namespace
}  // namespace mainwindowtest
