// Program Buttons of a radio port through the real main window: the unit tree's command asks the simulated unit for
// the radio's buttons report, the dialog opens with it, a key's definition is fetched, the radio's key press and
// release and its display reach the dialog over UDP, and Apply Command stores the detected command. A unit that never
// answers the report request gets the no-reply box, above the configuration sheet when Program buttons was pressed on
// the sheet's radio page.
#include "MainWindowFixture.h"
#include "UnitViewTestSupport.h"

#include "app/AddNewResDlg.h"
#include "app/TreeMultiColumnDlg.h"
#include "comm/ReplyWaits.h"
#include "comm/UnitLinkState.h"
#include "config/ConfigDevice.h"
#include "config/GroupSelectDlg.h"
#include "config/KRDProgramBtnsDlg.h"
#include "config/ManageCardConfig.h"
#include "peers/SimulatedUnit.h"
#include "platform/App.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstring>
#include <mutex>

namespace mainwindowtest {
namespace {

using apptest::DbInfoMessage;
using apptest::Head;
using apptest::UnitRecord;
using peers::SimulatedUnit;

constexpr BYTE kKrdRadioType = 6;

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// The radio's report: Mode Up programmable, the other fixed keys not; Home and Phone active.
std::string ButtonsReport(const std::string& request)
{
    std::string report = SimulatedUnit::Reply(4, static_cast<unsigned char>(request[1]), krd::kReportSize);
    report.replace(6, 2, request.substr(6, 2));
    report.replace(12, 2, request.substr(12, 2));
    report[14] = static_cast<char>(kKrdRadioType);
    for (int code = 1; code <= 30; ++code) {
        std::size_t entry = krd::kReportEntries + krd::kKeyEntrySize * code;
        report[entry + krd::kFixed] = code <= 4 ? 1 : 0;
        report[entry + krd::kProgrammable] = code == 1 || code > 4 ? 1 : 0;
        report[entry + krd::kStatus] = code == 6 || code == 7 ? 1 : 0;
    }
    return report;
}

// The unit's answer to a definition request or a stored definition: the request echoed, the key active.
std::string DefinitionReply(const std::string& request)
{
    std::string reply = request.substr(0, krd::kCmdDefSize);
    reply[krd::kEntry + krd::kStatus] = 1;
    reply[krd::kEntry + krd::kProgrammable] = 1;
    return reply;
}

// A detection report as the unit sends it: an 8-byte prefix, then the 33-byte definition.
std::string DetectReport(int port, bool press, BYTE opcode)
{
    std::string definition = SimulatedUnit::Reply(4, 6, krd::kCmdDefSize);
    definition[13] = static_cast<char>(port);
    if (press) {
        definition[krd::kEntry + krd::kPressSize] = 1;
        definition[krd::kEntry + krd::kPressOpcode] = static_cast<char>(opcode);
    } else {
        definition[krd::kEntry + krd::kReleaseSize] = 1;
        definition[krd::kEntry + krd::kReleaseOpcode] = static_cast<char>(opcode);
    }
    return SimulatedUnit::Reply(4, 6, 8) + definition;
}

std::string DisplayReport(const std::string& text)
{
    std::string report = SimulatedUnit::Reply(4, 1, 77);
    report.replace(13, text.size(), text);
    return report;
}

// Clicks the button as the window system delivers a click: through its window, so that modality applies.
void ClickThroughWindow(CWnd& window, int id)
{
    QWidget* button = window.GetDlgItem(id)->GetWidget();
    QWidget* top = button->window();
    ASSERT_NE(top->windowHandle(), nullptr);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, button->mapTo(top, button->rect().center()));
    QCoreApplication::processEvents();
}

// A real box as it stood on the screen while it was open.
struct SeenBox {
    bool answered = false;
    QWidget* over = nullptr;
    bool visible = false;
    bool onTop = false;
    bool innermostModal = false;
    std::string caption;
    std::string text;
};

class ProgramButtonsRoadTest : public QuickUnitLinksFixture {
protected:
    void ReleasePeers() override { peer.reset(); }

    // A unit with a radio of programmable keys on port 1 (index 1), connected and shown in the unit tree.
    // With app, the window is made the application's main window, as the program does.
    void ConnectUnit(bool answersButtons, CWinApp* app = nullptr)
    {
        MakeWindow();
        if (app != nullptr)
            app->m_pMainWnd = window.get();
        AddHarbourTerritory();
        OpenWindow();
        ipNet = unittest::UnitAddress(0);
        UnitRecord r;
        r.Unit(7, ipNet).Territory("Harbour", 11, 1).Version("4.3_10");
        r.Port(0, 300, "Radio 300", 1);
        r.Port(1, 301, "Keys 301", kKrdRadioType);
        auto record = std::make_shared<DBConfigUpdate>(r.record);
        peer = std::make_unique<SimulatedUnit>(ipNet);
        ASSERT_TRUE(peer->Listening());
        peer->SetScript([record, answersButtons](const peers::ReceivedFrame& frame) {
            std::vector<std::string> replies;
            if (frame.Group() == 5 && frame.Id() == 22)
                replies.push_back(peers::Frame(DbInfoMessage(*record, SimulatedUnit::StampOf(frame.body))));
            if (frame.Group() == 4 && (frame.Id() == 8 || frame.Id() == 9 || frame.Id() == 10) && answersButtons)
                replies.push_back(peers::Frame(ButtonsReport(frame.body)));
            if (frame.Group() == 4 && (frame.Id() == 4 || frame.Id() == 5))
                replies.push_back(peers::Frame(DefinitionReply(frame.body)));
            return replies;
        });
        peer->SetDatagramScript([](const peers::ReceivedDatagram& datagram) {
            std::vector<std::string> replies;
            if (datagram.Group() == 4 && datagram.Id() == 6 && datagram.bytes.size() == 11 && datagram.bytes[10] == 1)
                replies = {DetectReport(1, true, 0x41), DetectReport(1, false, 0x42), DisplayReport("CH 12 NORTH")};
            return replies;
        });
        AddByAddress(ipNet);
        ASSERT_TRUE(PumpUntil([&] { return RowOf("Keys 301") >= 0; }, 10000));
        // The record is no valid configuration for the sheet's pages: the operator was offered to configure it.
        ASSERT_EQ(boxes->Count(), 1u);
        EXPECT_EQ(boxes->Last().request.text,
                  "Gateway Unit is not configured properly.\nWould you like to configure it now?");
        boxes->Clear();
        Tree().OnTreeItemClicked(RowOf("Keys 301"));
    }

    CTreeMultiColumnDlg& Tree() { return *window->GetUnitTreeDlg(); }
    int RowOf(const std::string& name)
    {
        CTreeMultiColumnCtrl& list = Tree().Tree();
        for (int row = 0; row < list.GetVisibleItemCount(); ++row)
            if (list.GetItemText(row, 0) == "0:" + name)
                return row;
        return -1;
    }
    // The frames of the group and id the unit received.
    std::vector<std::string> FramesOf(int group, int id)
    {
        std::vector<std::string> bodies;
        for (const peers::ReceivedFrame& frame : peer->Frames())
            if (frame.Group() == group && frame.Id() == id)
                bodies.push_back(frame.body);
        return bodies;
    }

    DWORD ipNet = 0;
    std::unique_ptr<SimulatedUnit> peer;
};

TEST_F(ProgramButtonsRoadTest, TheButtonsOfARadioAreFetchedDetectedAndStored)
{
    ConnectUnit(true);
    bool ran = false;
    ScriptNextModal(IDD_KRD_PROGRAM_BTNS, [&](CDialog& shown) {
        ran = true;
        auto& dialog = static_cast<CKRDProgramBtnsDlg&>(shown);
        // The report request: header, four zero bytes, the port, one zero byte; sequence number 0.
        std::vector<std::string> requests = FramesOf(4, 8);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0], Bytes({4, 8, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
        // The report laid out: the radio's name, the two active keys in the first slots, the others hidden.
        EXPECT_EQ(shown.GetDlgItem(IDC_KRD_RADIO_TYPE)->GetWindowText(), "KRD");
        EXPECT_EQ(shown.GetDlgItem(IDC_KRD_PORT_NUMBER)->GetWindowText(), "2");
        EXPECT_EQ(dialog.GetKeySlot(6), 0);
        EXPECT_EQ(dialog.GetKeySlot(7), 1);
        EXPECT_EQ(dialog.GetKeySlot(8), -1);
        EXPECT_FALSE(shown.GetDlgItem(KeyControlId(8))->IsWindowVisible());
        EXPECT_TRUE(shown.GetDlgItem(KeyControlId(6))->IsWindowVisible());
        EXPECT_FALSE(shown.GetDlgItem(IDC_KRD_APPLY)->IsWindowEnabled());

        // Home: its definition is asked for, stamped, and the unit's answer selects it again.
        ASSERT_TRUE(ClickButton(shown, KeyControlId(6)));
        ASSERT_TRUE(PumpUntil([&] { return !FramesOf(4, 4).empty(); }));
        std::string get = FramesOf(4, 4).at(0);
        ASSERT_EQ(get.size(), krd::kCmdDefSize);
        WORD stamp = dialog.GetLastSequence();
        EXPECT_EQ(get.substr(0, 8), Bytes({4, 4, 3, 0, 0, 0, stamp >> 8, stamp & 0xFF}));
        EXPECT_EQ(get.substr(8), Bytes({0, 0, 0, 0, 0, 1, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        ASSERT_TRUE(PumpUntil([&] { return shown.GetDlgItem(IDC_KRD_APPLY)->IsWindowEnabled(); }));
        EXPECT_EQ(dialog.GetSelectedKey(), 6);
        EXPECT_EQ(shown.GetDlgItem(IDC_KRD_DETECT)->GetWindowText(), "Detect\nHome Command");

        // Try before Detect is refused, naming the Detect button with blanks for its line feeds.
        ASSERT_TRUE(ClickButton(shown, IDC_KRD_TRY));
        EXPECT_EQ(boxes->Last().request.caption, "Invalid mode for Try option");
        EXPECT_EQ(boxes->Last().request.text,
                  "Please press \"Detect Home Command\" to enter detect mode for using Try option!");
        EXPECT_TRUE(FramesOf(4, 7).empty());

        // Detect: the unit reports a press and a release and the radio's display.
        ASSERT_TRUE(ClickButton(shown, IDC_KRD_DETECT));
        ASSERT_TRUE(PumpUntil([&] { return !peer->Datagrams().empty(); }));
        EXPECT_EQ(peer->Datagrams()[0].bytes.substr(8), Bytes({0, 1, 1}));
        CListCtrl* monitor = static_cast<CListCtrl*>(shown.GetDlgItem(IDC_KRD_MONITOR_LIST));
        CListCtrl* display = static_cast<CListCtrl*>(shown.GetDlgItem(IDC_KRD_DISPLAY_LIST));
        ASSERT_TRUE(PumpUntil([&] { return monitor->GetItemCount() == 2 && display->GetItemCount() == 1; }));
        EXPECT_EQ(monitor->GetItemText(0, 0), "Release");
        EXPECT_EQ(monitor->GetItemText(1, 0), "Press");
        EXPECT_EQ(display->GetItemText(0, 0), "CH 12 NORTH");
        EXPECT_FALSE(SaveScreenshot(shown, "program-buttons-detected").empty());

        // Apply Command: the double command of the press and the release, stamped, status and request flag set.
        peer->ClearRecords();
        ASSERT_TRUE(ClickButton(shown, IDC_KRD_APPLY));
        ASSERT_TRUE(PumpUntil([&] { return !FramesOf(4, 5).empty(); }));
        std::string set = FramesOf(4, 5).at(0);
        stamp = dialog.GetLastSequence();
        EXPECT_EQ(set, Bytes({4, 5, 3, 0,    0,    0, stamp >> 8, stamp & 0xFF, 0, 0, 0, 0,    0, 1, 6, 1, 0,
                              0, 1, 1, 0x01, 0xF4, 1, 1,          0x41,         0, 0, 0, 0x42, 0, 0, 0, 0}));
        ASSERT_TRUE(PumpUntil([&] { return shown.GetDlgItem(IDC_KRD_APPLY)->IsWindowEnabled(); }));

        // Set Default Values: asked, then the 15-byte request with the dialog's stamp; the new report re-enables.
        peer->ClearRecords();
        boxes->Answer(IDYES);
        ASSERT_TRUE(ClickButton(shown, IDC_KRD_SET_DEFAULT));
        EXPECT_EQ(boxes->Last().request.text, "Are you sure you want to set\ndefault values for this Radio?");
        ASSERT_TRUE(PumpUntil([&] { return !FramesOf(4, 10).empty(); }));
        stamp = dialog.GetLastSequence();
        EXPECT_EQ(FramesOf(4, 10).at(0), Bytes({4, 10, 3, 0, 0, 0, stamp >> 8, stamp & 0xFF, 0, 0, 0, 0, 0, 1, 0}));
        EXPECT_EQ(dialog.GetSelectedKey(), -1);
        ASSERT_TRUE(PumpUntil([&] { return dialog.IsWaitingForReport() == 0; }));
        EXPECT_TRUE(PumpUntil([&] { return shown.GetDlgItem(IDC_KRD_SET_DEFAULT)->IsWindowEnabled(); }));

        // Choose Dynamic Keys to Program: Phone left out, confirmed; the report goes back with only Phone's entry
        // inactive and marked as a request.
        peer->ClearRecords();
        ScriptNextModal(IDD_GROUP_SELECT, [](CDialog& chooser) {
            auto* chosen = static_cast<CListBox*>(chooser.GetDlgItem(IDC_GROUP_CHOSEN));
            chosen->SetSel(-1, FALSE);
            chosen->SetSel(chosen->FindStringExact(-1, "Phone"), TRUE);
            ClickButton(chooser, IDC_GROUP_REMOVE);
            ClickButton(chooser, IDOK);
        });
        boxes->Answer(IDYES);
        ASSERT_TRUE(ClickButton(shown, IDC_KRD_CHOOSE_KEYS));
        EXPECT_EQ(boxes->Last().request.text, "Are you sure\nyou want to inactivate \nkeys in the left panel?");
        ASSERT_TRUE(PumpUntil([&] { return !FramesOf(4, 9).empty(); }));
        std::string inactive = FramesOf(4, 9).at(0);
        ASSERT_EQ(inactive.size(), krd::kReportSize);
        std::string expected = ButtonsReport(std::string(15, '\0'));
        expected[1] = 9;
        stamp = dialog.GetLastSequence();
        expected[6] = static_cast<char>(stamp >> 8);
        expected[7] = static_cast<char>(stamp & 0xFF);
        expected[13] = 1;
        expected[krd::kReportEntries + krd::kKeyEntrySize * 7 + krd::kStatus] = 0;
        expected[krd::kReportEntries + krd::kKeyEntrySize * 7 + krd::kRequestFlag] = 1;
        EXPECT_EQ(inactive, expected);
        EXPECT_TRUE(dialog.IsKeyActive(6));
        EXPECT_FALSE(dialog.IsKeyActive(7));
        EXPECT_FALSE(shown.GetDlgItem(KeyControlId(7))->IsWindowVisible());

        // Close: detection stops.
        peer->ClearRecords();
        ClickButton(shown, IDCANCEL);
        ASSERT_TRUE(PumpUntil([&] { return !peer->Datagrams().empty(); }));
        EXPECT_EQ(peer->Datagrams()[0].bytes.substr(8), Bytes({0, 1, 0}));
    });
    ASSERT_TRUE(ClickButton(Tree(), IDC_PROGRAM_BUTTONS));
    ASSERT_TRUE(PumpUntil([&] { return ran; }, 10000));
    EXPECT_EQ(boxes->Count(), 3u) << boxes->Last().request.text;
    EXPECT_EQ(GetProgButtonsPendingGU(), 0u);
}

TEST_F(ProgramButtonsRoadTest, AUnitThatNeverAnswersTheReportRequestGetsTheNoReplyBox)
{
    ConnectUnit(false);
    ASSERT_TRUE(ClickButton(Tree(), IDC_PROGRAM_BUTTONS));
    ASSERT_TRUE(PumpUntil([&] { return !FramesOf(4, 8).empty(); }));
    EXPECT_EQ(GetProgButtonsPendingGU(), ipNet);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 1; }, 10000));
    EXPECT_EQ(boxes->Last().request.caption, "No Reply from GU");
    EXPECT_EQ(boxes->Last().request.text, "No response from Gateway Unit " + peers::AddressText(ipNet) +
                                              "\nPlease check connection to GU\nor update GU software version.");
    EXPECT_EQ(GetProgButtonsPendingGU(), 0u);
    EXPECT_TRUE(PumpUntil([&] { return Tree().GetDlgItem(IDC_PROGRAM_BUTTONS)->IsWindowEnabled(); }));
}

}  // namespace
}  // namespace mainwindowtest

namespace mainwindowtest {
namespace {

// The configuration sheet is kept above the other windows. Program buttons on its radio page, and the unit never
// sends the report: the no-reply box (a real one) opens above the sheet, not under it; while the box is open the
// sheet takes no click, and once the box is answered it does again.
TEST_F(ProgramButtonsRoadTest, TheNoReplyBoxOpensAboveTheConfigurationSheetAndFreesItWhenAnswered)
{
    CWinApp app("korla-ct");
    boxes->Answer(IDYES);  // the unit's record is offered for configuration when it connects: the sheet opens
    SeenBox seen;
    bool sheetShown = false;
    bool sheetClosed = false;
    bool closedByCancel = false;
    QWidget* sheetWidget = nullptr;
    QWidget* mainWidget = nullptr;
    CConfigDevice probe;
    ScriptNextModal(probe.GetTemplateId(), [&](CDialog& shown) {
        sheetShown = true;
        auto& sheet = static_cast<CConfigDevice&>(shown);
        struct Closed {
            bool& flag;
            ~Closed() { flag = true; }
        } closed{sheetClosed};
        sheetWidget = sheet.GetWidget();
        mainWidget = window->GetWidget();
        ASSERT_EQ(sheet.GetExStyle() & WS_EX_TOPMOST, WS_EX_TOPMOST);
        CRGUResourceProperties& radio = *sheet.GetRadioPage();
        ASSERT_TRUE(ChooseTab(sheet, sheet.GetPageIndex(&radio)));
        ASSERT_TRUE(ClickButton(radio, IDC_RGU_PROGRAM_BUTTONS));
        ASSERT_TRUE(PumpUntil([&] { return !FramesOf(4, 8).empty(); }));

        // From here the boxes are real ones; the test looks at the box once it is up, then answers it.
        auto scripted = SetMessageBoxService(nullptr);
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            poll.stop();
            seen.over = box->parentWidget();
            seen.visible = box->isVisible();
            seen.onTop = (box->windowFlags() & Qt::WindowStaysOnTopHint) != 0;
            seen.innermostModal = QApplication::activeModalWidget() == box;
            seen.caption = box->windowTitle().toStdString();
            seen.text = box->text().toStdString();
            ClickThroughWindow(sheet, IDCANCEL);  // the box is modal to the sheet: this click goes nowhere
            box->buttons().at(0)->click();
            seen.answered = true;
        });
        poll.start();
        const bool answered = PumpUntil([&] { return seen.answered; }, 15000);
        poll.stop();
        SetMessageBoxService(scripted);
        ASSERT_TRUE(answered);
        EXPECT_TRUE(sheet.IsWindowVisible()) << "the sheet took a click while the box was open";

        ClickThroughWindow(sheet, IDCANCEL);
        closedByCancel = !sheet.IsWindowVisible();
        if (!closedByCancel)
            sheet.EndDialog(IDCANCEL);
    });
    ConnectUnit(false, &app);  // boxes asked for without an owner name the main window, as in the program
    // The sheet opens from a message the main window posted itself when the operator said Yes.
    const bool closed = PumpUntil([&] { return sheetClosed; }, 20000);
    app.m_pMainWnd = nullptr;
    ASSERT_TRUE(closed);
    ASSERT_TRUE(sheetShown);
    EXPECT_EQ(seen.caption, "No Reply from GU");
    EXPECT_EQ(seen.text, "No response from Gateway Unit " + peers::AddressText(ipNet) +
                             "\nPlease check connection to GU\nor update GU software version.");
    EXPECT_EQ(seen.over, sheetWidget) << "the box is not the sheet's (the main window's: " << (seen.over == mainWidget)
                                      << ")";
    EXPECT_TRUE(seen.visible);
    EXPECT_TRUE(seen.onTop);
    EXPECT_TRUE(seen.innermostModal);
    EXPECT_TRUE(closedByCancel) << "the sheet did not take Cancel after the box was answered";
}

}  // namespace
}  // namespace mainwindowtest
