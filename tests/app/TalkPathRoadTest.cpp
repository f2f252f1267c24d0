// Talk paths through the real main window: a simulated unit is added with its ports and workstation; the operator
// connects one of its radios to another resource with the connection dialog, and the unit receives the one-to-one
// request; the OMC reports the talk path, the connections view lists it and exports it, and the operator
// disconnects it again.
#include "MainWindowFixture.h"
#include "UnitViewTestSupport.h"

#include "app/AddNewResDlg.h"
#include "app/ConnectionDlg.h"
#include "app/ConnectionsViewDlg.h"
#include "app/CreateConfDlg.h"
#include "app/TreeMultiColumnDlg.h"
#include "baselib/install_folders.h"
#include "comm/IniParser.h"
#include "comm/OmcGroups.h"
#include "comm/ReplyWaits.h"
#include "config/ManageCardConfig.h"
#include "database/UpwardServices.h"
#include "peers/SimulatedUnit.h"
#include "platform/ComboBox.h"
#include "platform/FileDialog.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/MouseDriver.h"
#include "support/RunPython.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/UpwardServiceDoubles.h"

#include <map>
#include <mutex>

namespace mainwindowtest {
namespace {

using apptest::DbInfoMessage;
using apptest::Head;
using apptest::UnitRecord;
using peers::SimulatedUnit;

// Stands in for the system's file dialog. It keeps each request for the test to inspect and
// answers OK with the file name the caller proposed, so the export really writes to its default
// path without an operator.
class ScriptedSaveDialog : public IFileDialogService {
public:
    std::vector<FileDialogRequest> requests;
    FileDialogAnswer Show(const FileDialogRequest& request) override
    {
        requests.push_back(request);
        return {IDOK, request.fileName};
    }
};

// High byte first: 300 is 0x012C and gives the bytes 01 2C. Values are expected to fit 16 bits,
// since the high part is cast to a char without a mask.
std::string Be16(unsigned value)
{
    return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

// The OMC's talk-path report (group 0, id 10): the two resources, the kind, the creation time and the name.
std::string ConnectionReport(unsigned from, unsigned to, int kind, unsigned time, const std::string& name)
{
    // The eight header bytes come first, so the source id is at offset 8, the destination id at 10
    // and the kind at 12. Both ids are passed in host order and turned here.
    std::string m =
        std::string{0, 10, 3, 0, 0, 0, 0, 0} + Be16(from) + Be16(to) + std::string(1, static_cast<char>(kind));
    // The time takes offsets 13 to 16, high byte first, whatever the byte order of the machine.
    m += std::string{static_cast<char>(time >> 24), static_cast<char>(time >> 16), static_cast<char>(time >> 8),
                     static_cast<char>(time)};
    // Two zero bytes put the name at offset 19.
    m += std::string(2, '\0') + name;
    // The message has a fixed size of 67 bytes, which leaves 48 for the name. A shorter name is
    // padded with zeros; a name of 48 characters or more would be sent without a terminating zero.
    m.resize(67, '\0');
    return m;
}

// Shared ground of the talk-path tests: OpenWithUnit brings up a window with one on-line unit,
// Select picks the resource a command acts on, OmcSays plays the OMC, and TalkPathFrames shows
// what the unit was sent. The OMC has no socket here; its messages are handed straight to the
// program's handler.
class TalkPathRoadTest : public QuickUnitLinksFixture {
protected:
    void ReleasePeers() override { unit.reset(); }

    // A unit with radios 300 and 301 and workstation 309 in the PSAP "Harbour", added by its address and connected.
    void OpenWithUnit()
    {
        // The territory is added before the window is opened, and the unit is listening and
        // scripted before its address is added, because adding it starts the exchange in which the
        // unit must describe itself.
        MakeWindow();
        AddHarbourTerritory();
        OpenWindow();
        ipNet = unittest::UnitAddress(0);
        UnitRecord r;
        r.Unit(7, ipNet).Territory("Harbour", 11, 1).Version("4.3_10");
        r.Port(0, 300, "Radio 300", 1);
        r.Port(1, 301, "Radio 301", 2);
        r.Workstation(309, "Desk 309");
        unit = std::make_unique<SimulatedUnit>(ipNet);
        ASSERT_TRUE(unit->Listening());
        DBConfigUpdate record = r.record;
        // The script keeps its own copy of the record, because the builder is local to this method
        // while the unit goes on answering after it returns. The reply carries the stamp taken
        // from the request; other frames get no reply.
        unit->SetScript([record](const peers::ReceivedFrame& frame) {
            std::vector<std::string> replies;
            if (frame.Group() == 5 && frame.Id() == 22)
                replies.push_back(peers::Frame(DbInfoMessage(record, SimulatedUnit::StampOf(frame.body))));
            return replies;
        });
        AddByAddress(ipNet);
        // Waits until all three resources are in the database and on line and the Add command is
        // enabled again (menu state 0). The database is searched by ids in network byte order,
        // hence htons on each id.
        ASSERT_TRUE(PumpUntil(
            [&] {
                for (WORD id : {300, 301, 309}) {
                    auto resource = Db().FindResourceById(htons(id));
                    if (!resource.second || Db().IsResourceOnLine(resource.first) != 1)
                        return false;
                }
                return MenuState(cmd::AddGU) == 0;
            },
            10000));
        // Boxes shown while the unit was being added are dropped, so a test can count its own from
        // zero.
        boxes->Clear();
    }

    // Selects the resource's row in the unit tree.
    void Select(const std::string& name)
    {
        // Goes through the visible rows, whose first column is "0:" and the name, as in "0:Radio
        // 300". If no row matches, nothing is clicked and the previous selection stays, without a
        // failure here.
        CTreeMultiColumnDlg& tree = *window->GetUnitTreeDlg();
        CTreeMultiColumnCtrl& list = tree.Tree();
        for (int row = 0; row < list.GetVisibleItemCount(); ++row)
            if (list.GetItemText(row, 0) == "0:" + name)
                tree.OnTreeItemClicked(row);
    }

    // The OMC's reports reach the main window through the OMC link's group handler.
    void OmcSays(const std::string& message)
    {
        // The message is the body without framing, starting with the group and id bytes. The
        // handler runs in the calling thread, so it has returned when this method returns.
        HandleIntercomRadioGrpMsg(message.data(), static_cast<int>(message.size()));
    }

    // The frames of group 0 the unit received (bodies without the framing).
    std::vector<std::string> TalkPathFrames()
    {
        // Other traffic with the unit, such as the group 5 exchange from adding it, is left out,
        // so a count of 1 means one talk-path request since the last ClearRecords.
        std::vector<std::string> found;
        for (const peers::ReceivedFrame& frame : unit->Frames())
            if (frame.Group() == 0)
                found.push_back(frame.body);
        return found;
    }

    // Gives one string per row with the columns joined by bars, both ends included: columns 0 to 2
    // give "Radio 301|Harbour|Radio".
    static std::vector<std::string> Rows(CListCtrl& list, int firstColumn, int lastColumn)
    {
        std::vector<std::string> rows;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            std::string text;
            for (int column = firstColumn; column <= lastColumn; ++column)
                text += (column > firstColumn ? "|" : "") + list.GetItemText(row, column);
            rows.push_back(text);
        }
        return rows;
    }

    // Clicks the row of the dialog's list (with Control: adds it to the selection).
    static void ClickRow(CConnectionDlg& dialog, int row, MouseModifier modifier = MouseModifier::None)
    {
        // A real mouse click, 10 pixels in from the left edge and halfway down the row. The events
        // are pumped afterwards so that the selection, and the Connect button that depends on it,
        // are up to date when the test looks.
        RECT rect{};
        dialog.List().GetItemRect(row, &rect, LVIR_BOUNDS);
        ClickAt(dialog.List(), POINT{rect.left + 10, (rect.top + rect.bottom) / 2}, modifier);
        PumpEvents();
    }

    // The unit's address exactly as it lies in memory; the first test compares these four bytes
    // with the ones in the sent frame.
    DWORD ipNet = 0;
    std::unique_ptr<SimulatedUnit> unit;
};

// Follows one talk path through its whole life. The steps build on each other: the view and the
// export need the connection the OMC reported, and the disconnect at the end needs it still in the
// database.
TEST_F(TalkPathRoadTest, ARadioConnectedInTheDialogReachesItsUnitThenIsListedExportedAndDisconnected)
{
    OpenWithUnit();
    Select("Radio 300");
    Command(cmd::ConnectResource);
    CConnectionDlg* dialog = window->GetConnectionDlg();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->GetSafeHwnd(), NULL_HWND);
    ASSERT_TRUE(dialog->IsWindowVisible());
    EXPECT_EQ(dialog->GetWindowText(), "Radio 300 resource Connect");
    // The other two on-line resources are offered, in id order.
    EXPECT_EQ(Rows(dialog->List(), 0, 2),
              (std::vector<std::string>{"Radio 301|Harbour|Radio", "Desk 309|Harbour|WS-GU"}));
    EXPECT_FALSE(dialog->GetDlgItem(IDC_CONNECT)->IsWindowEnabled());
    // Row 1 is Desk 309, the resource expected as the second one in the frame.
    ClickRow(*dialog, 1);
    EXPECT_TRUE(dialog->GetDlgItem(IDC_CONNECT)->IsWindowEnabled());
    EXPECT_FALSE(SaveScreenshot(*dialog, "talk-paths-dialog-connect").empty());

    ClickButton(*dialog, IDC_CONNECT);
    ASSERT_TRUE(PumpUntil([&] { return TalkPathFrames().size() == 1; }))
        << unit->Frames().size() << " frames; boxes " << boxes->Count() << ": " << boxes->Last().request.text;
    // The body holds two resource blocks 84 bytes apart, Radio 300 at offset 11 and Desk 309 at
    // 95. Within a block the id is at 0, the name at 3, the territory at 23, the unit's address at
    // 67 and the workstation mark at 71, so the first name is at 11 + 3 = 14.
    std::string sent = TalkPathFrames()[0];
    ASSERT_EQ(sent.size(), 233u);
    EXPECT_EQ(sent.substr(0, 3), std::string("\x00\x01\x03", 3));
    EXPECT_EQ(sent.substr(8, 3), Be16(300) + std::string(1, 1));
    EXPECT_EQ(sent.substr(11, 3), Be16(300) + std::string(1, 1));
    EXPECT_EQ(sent.substr(14, 10), "Radio 300" + std::string(1, '\0'));
    EXPECT_EQ(sent.substr(34, 8), "Harbour" + std::string(1, '\0'));
    EXPECT_EQ(sent.substr(78, 4), std::string(reinterpret_cast<const char*>(&ipNet), 4));
    EXPECT_EQ(sent.substr(95, 3), Be16(309) + std::string(1, 1));
    EXPECT_EQ(sent[95 + 71], '\1');  // a workstation
    EXPECT_EQ(sent.substr(185, 9), std::string("Korla-CT\0", 9));
    EXPECT_FALSE(dialog->IsWindowVisible());

    // The OMC answers the request and reports the new talk path both ways.
    OmcSays(std::string{0, 1, 3, 0, 0, 0, 0, 0} + std::string(177, '\0'));
    // The talk path is reported from each end, since the wait below needs one connection on both
    // resources and the view must later call it BIDIRECTIONAL.
    OmcSays(ConnectionReport(300, 309, 0, 1700000000, "Harbour Patch"));
    OmcSays(ConnectionReport(309, 300, 0, 1700000000, "Harbour Patch"));
    ASSERT_TRUE(PumpUntil([&] {
        auto radio = Db().FindResourceById(htons(300));
        return radio.second && Db().GetResourceConnectionsNum(radio.first) == 1 &&
               Db().GetResourceConnectionsNum(Db().FindResourceById(htons(309)).first) == 1;
    }));

    // The connections view lists the two-way talk path once and saves it under Reports.
    std::filesystem::path install = installDir;
    // The state name becomes part of the proposed file name, "Connections List_Nordvale.xlsx". The
    // program gets a pointer to this local object, so the previous settings must be put back
    // before the test ends.
    IniParser settings;
    settings.SetStateName("Nordvale");
    IniParser* previousSettings = GetIniParser();
    SetIniParser(&settings);
    auto dialogs = std::make_shared<ScriptedSaveDialog>();
    auto previousDialogs = SetFileDialogService(dialogs);
    std::vector<std::string> listed;
    std::string total;
    // The script is set before the command because the view is modal and the command returns only
    // after it closes. The rows and the total are copied out while the controls still exist.
    ScriptNextModal(IDD_CONNECTIONS_VIEW, [&](CDialog& shown) {
        auto& view = static_cast<CConnectionsViewDlg&>(shown);
        listed = Rows(view.List(), 1, 6);
        view.GetDlgItemText(IDC_CONNECTIONS_TOTAL, total);
        EXPECT_TRUE(IsConnectionsViewVisible());
        EXPECT_FALSE(SaveScreenshot(view, "connections-view").empty());
        ClickButton(view, IDC_CONNECTIONS_SAVE);
        ClickButton(view, IDCANCEL);
    });
    Command(cmd::ConnectionList);
    SetFileDialogService(previousDialogs);
    SetIniParser(previousSettings);
    ASSERT_EQ(listed.size(), 1u);
    // Compared up to the initiator, because the creation time that follows is not written out in
    // this test.
    EXPECT_EQ(listed[0].substr(0, listed[0].find("|Harbour Patch")), "Radio 300 (1)|Desk 309 (1)|R to WS");
    EXPECT_NE(listed[0].find("|BIDIRECTIONAL"), std::string::npos) << listed[0];
    EXPECT_EQ(total, "Total number of Talkpath's is 1");
    ASSERT_EQ(dialogs->requests.size(), 1u);
    std::filesystem::path saved =
        std::filesystem::path(GetInstallDirFromReg()) / "Reports" / "Connections List_Nordvale.xlsx";
    EXPECT_EQ(dialogs->requests[0].fileName, saved.string());
    std::string read = RunPython("import sys, openpyxl\n"
                                 "book = openpyxl.load_workbook(sys.argv[1])\n"
                                 "for row in book.worksheets[0].iter_rows(values_only=True):\n"
                                 "    print('|'.join('' if v is None else str(v) for v in row[:9]))\n",
                                 saved.string());
    // The expected creation time is cut from the list row. The row ends in "|BIDIRECTIONAL", 14
    // characters, so searching back from size - 15, the last character of the time, finds the bar
    // before it; the 24 characters after that bar are the time.
    EXPECT_EQ(read, "Device Type(From)|Online State (From)|From Resource|Device Type(To)|Online State (To)|"
                    "To Resource|Connection Type|Initiator|Creation Time\n"
                    "Radio|Online|Radio 300 (1)|WS-GU|Online|Desk 309 (1)|R to WS|Harbour Patch|" +
                        listed[0].substr(listed[0].rfind('|', listed[0].size() - 15) + 1, 24) + "\n");

    // Disconnect: the one connected resource is offered at once, and OK sends the disconnect to the unit.
    unit->ClearRecords();
    boxes->Clear();
    boxes->Answer(IDOK);
    Select("Radio 300");
    Command(cmd::DisconnectResource);
    ASSERT_GE(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().request.caption, "Disconnect resource");
    EXPECT_EQ(boxes->Last().request.text, "Are you sure you want to disconnect between Radio 300 and Desk 309?");
    ASSERT_TRUE(PumpUntil([&] { return TalkPathFrames().size() == 1; }));
    // Id 0 of group 0 is the disconnect, where the connect had id 1. The second resource is again
    // at offset 95.
    EXPECT_EQ(TalkPathFrames()[0].substr(0, 2), std::string("\x00\x00", 2));
    EXPECT_EQ(TalkPathFrames()[0].substr(95, 2), Be16(309));
    OmcSays(std::string{0, 0, 3, 0, 0, 0, 0, 0} + std::string(177, '\0'));
}

// A resource may have 60 talk paths. Each case gives Radio 300 a number of them, selects two more
// resources and checks how many requests leave: with 59 there is room for one, with 60 or 61 for
// none.
TEST_F(TalkPathRoadTest, TheRoomLeftOfSixtyTalkPathsLimitsWhatIsConnected)
{
    OpenWithUnit();
    // Off-line resources on a unit that is not in the database, each joined to Radio 300 as the case needs.
    for (unsigned id = 1000; id < 1061; ++id) {
        // Ids 1000 to 1060 make 61 resources, as many as the largest case needs.
        sRoutingTblBinRecord record{};
        record.resourceIdNet = htons(static_cast<WORD>(id));
        std::snprintf(record.resourceName, sizeof record.resourceName, "Far %u", id);
        record.guIpNet = htonl(0x7F0A0A0A);
        ASSERT_TRUE(Db().AddResourceRecord(record).second);
    }
    struct Case {
        int existing;
        std::vector<std::string> boxTexts;
        std::size_t sent;
    } cases[] = {
        {59, {"Only first 1 resources will be connected, instead of 2."}, 1},
        {60, {"Only first 0 resources will be connected, instead of 2.", "Please select resources to connect."}, 0},
        // More talk paths than the limit (as the OMC may report them) leave no room, never a negative one.
        {61, {"Only first 0 resources will be connected, instead of 2.", "Please select resources to connect."}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing);
        ResourceDBIter radio = Db().FindResourceById(htons(300)).first;
        // The cases share one database, so the connections of the previous case are removed first;
        // otherwise the counts would add up.
        Db().ClearResourceConnections(radio);
        for (int i = 0; i < c.existing; ++i)
            Db().AddConnection(radio, Db().FindResourceById(htons(static_cast<WORD>(1000 + i))).first,
                               sConnectionRecord{});
        unit->ClearRecords();
        boxes->Clear();
        Select("Radio 300");
        Command(cmd::ConnectResource);
        CConnectionDlg& dialog = *window->GetConnectionDlg();
        // Just Radio 301 and Desk 309 are offered; the far resources are off line and must not
        // appear.
        ASSERT_EQ(dialog.List().GetItemCount(), 2);
        ClickRow(dialog, 0);
        ClickRow(dialog, 1, MouseModifier::Control);
        ASSERT_EQ(dialog.List().GetSelectedCount(), 2);
        ClickButton(dialog, IDC_CONNECT);
        std::vector<std::string> texts;
        for (const RecordedMessageBox& box : boxes->Requests())
            texts.push_back(box.request.text);
        EXPECT_EQ(texts, c.boxTexts);
        // When nothing should be sent there is no event to wait for, so the events are pumped for
        // 300 ms to let an unwanted frame arrive before the count is checked.
        if (c.sent > 0)
            ASSERT_TRUE(PumpUntil([&] { return TalkPathFrames().size() == c.sent; }));
        else
            PumpEvents(300);
        ASSERT_EQ(TalkPathFrames().size(), c.sent);
        if (c.sent > 0) {
            EXPECT_EQ(TalkPathFrames()[0].substr(95, 2), Be16(301));  // the first selected row
            OmcSays(std::string{0, 1, 3, 0, 0, 0, 0, 0} + std::string(177, '\0'));
        }
    }
}

TEST_F(TalkPathRoadTest, PatchingASecuredRadioToAPlainOneIsAskedFirstAndNoSendsNothing)
{
    OpenWithUnit();
    // Marks Radio 301 alone as encrypted, directly in the database, so the two ends of the patch
    // differ.
    Db().GetResourceRadioSettings(Db().FindResourceById(htons(301)).first).rfEncrypted = 1;
    unit->ClearRecords();
    Select("Radio 300");
    Command(cmd::ConnectResource);
    CConnectionDlg& dialog = *window->GetConnectionDlg();
    ASSERT_EQ(dialog.List().GetItemText(0, 0), "Radio 301");
    ClickRow(dialog, 0);
    // The answer is queued before the click, because the question is asked while the click is
    // being handled.
    boxes->Answer(IDNO);
    ClickButton(dialog, IDC_CONNECT);
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().request.caption, "Connect");
    EXPECT_EQ(boxes->Last().request.text, "WARNING: You have attempted to patch a Secured Talkpath (Radio 301) to a "
                                          "Non-Secured Talkpath (Radio 300)!\n Are you sure you want to continue?");
    EXPECT_EQ(boxes->Last().Buttons(), static_cast<UINT>(MB_YESNO));
    PumpEvents(300);
    EXPECT_TRUE(TalkPathFrames().empty());
}

TEST_F(TalkPathRoadTest, TheChooserKnowsItsResourceAndModeAndTakesRowsOutAndIn)
{
    OpenWithUnit();
    Select("Radio 300");
    Command(cmd::ConnectResource);
    CConnectionDlg& dialog = *window->GetConnectionDlg();
    EXPECT_EQ(dialog.GetResource(), Db().FindResourceById(htons(300)).first);
    EXPECT_EQ(dialog.GetChoosenStatus(), 0);  // connecting
    // The row count is compared with this starting value: taking Radio 301 out must lower it by
    // one, and putting it back must restore it.
    const int rows = dialog.List().GetItemCount();
    ASSERT_GT(rows, 0);
    dialog.DeleteResourceRow(htons(301));
    EXPECT_EQ(dialog.List().GetItemCount(), rows - 1);
    dialog.InsertResourceRow(htons(301), Db().FindResourceById(htons(301)).first->second);
    EXPECT_EQ(dialog.List().GetItemCount(), rows);
    ClickButton(dialog, IDCANCEL);
}

// The conference dialog's mode: it starts on the bridge it was given (none when that resource cannot be a bridge),
// on the first bridge without one, and with nothing to choose when it adds members.
TEST_F(TalkPathRoadTest, TheConferenceDialogStartsOnTheGivenBridgeOrAddsMembers)
{
    OpenWithUnit();
    const ResourceDBIter desk = Db().FindResourceById(htons(309)).first;
    const ResourceDBIter radio = Db().FindResourceById(htons(300)).first;
    // With this privilege Desk 309 is the one resource that can be a bridge, so the list has one
    // entry, or none when members are added.
    Db().SetResourcePriv(desk, 1);
    struct Case {
        const char* name;
        bool setMode;
        BOOL givenBridge;
        ResourceDBIter bridge;
        BOOL addMember;
        int selected;
        const char* confName;
        const char* box;
    };
    // The first case leaves SetMode out to check the dialog's own defaults. The radio cannot be a
    // bridge, so giving it selects nothing (-1) and leaves the conference name empty. The box
    // texts are compared character for character.
    const Case cases[] = {
        {"first bridge", false, FALSE, {}, FALSE, 0, "Desk 309", "No avaliable resources"},
        {"given bridge", true, TRUE, desk, FALSE, 0, "Desk 309", "No avaliable resources"},
        {"given radio", true, TRUE, radio, FALSE, -1, "", "No avaliable resources"},
        {"adding members", true, FALSE, {}, TRUE, -1, "", "No avalible resources to be conference bridge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes->Clear();
        // A new dialog for each case, with its mode set before it opens, so no mode carries over
        // from the case before.
        CCreateConfDlg dialog(window.get());
        if (c.setMode)
            dialog.SetMode(c.givenBridge, c.bridge, c.addMember);
        RunModal(dialog, [&] {
            auto* bridges = dynamic_cast<CComboBox*>(dialog.GetDlgItem(IDC_CONF_BRIDGE));
            ASSERT_NE(bridges, nullptr);
            EXPECT_EQ(bridges->GetCount(), c.addMember ? 0 : 1);
            EXPECT_EQ(bridges->GetCurSel(), c.selected);
            std::string name;
            dialog.GetDlgItemText(IDC_CONF_NAME, name);
            EXPECT_EQ(name, c.confName);
            ASSERT_EQ(boxes->Count(), 1u);
            EXPECT_EQ(boxes->Last().request.text, c.box);
            ClickButton(dialog, IDCANCEL);
        });
    }
}

TEST_F(TalkPathRoadTest, DisconnectingAConferenceMemberAsksTheOmcNotTheUnit)
{
    OpenWithUnit();
    ResourceDBIter radio = Db().FindResourceById(htons(300)).first;
    ResourceDBIter desk = Db().FindResourceById(htons(309)).first;
    // The connection is entered at both ends as a conference membership; this type is what should
    // send the disconnect to the OMC rather than to the unit.
    sConnectionRecord member;
    member.connType = CONFERENCE_USER;
    Db().AddConnection(radio, desk, member);
    Db().AddConnection(desk, radio, member);
    unit->ClearRecords();
    // Capturing starts before the command, as the log line is the evidence that the request took
    // the OMC's way.
    LogCapture log;
    boxes->Answer(IDOK);
    Select("Radio 300");
    Command(cmd::DisconnectResource);
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().request.text, "Are you sure you want to disconnect between Radio 300 and Desk 309?");
    // No conference of that bridge is known: the request still goes to the OMC, with an empty conference name.
    EXPECT_TRUE(
        log.Has("Conference wasn't found. Sending message to OMC in order to disconnect resource 300 from 309"));
    PumpEvents(300);
    EXPECT_TRUE(TalkPathFrames().empty());
}

}  // namespace
}  // namespace mainwindowtest
