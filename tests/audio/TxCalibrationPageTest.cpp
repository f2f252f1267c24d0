// The TX calibration page of the monitoring sheet, run modeless against a simulated unit on loopback: its requests
// go out on the unit's real TCP link and its captures by UDP, the unit's replies come back through a main window that
// hands them on as the program's does, recordings are fetched from and calibration files uploaded to an FTP server at
// the unit's address.
#include "audio/ScopeFunctionalDlg.h"

#include "UnitTestSupport.h"
#include "WavBytes.h"
#include "baselib/install_folders.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/ProfileManager.h"
#include "comm/UdpMessanger.h"
#include "database/ByteOrder.h"
#include "peers/SimulatedFtp.h"
#include "platform/FileDialog.h"
#include "platform/Messages.h"
#include "platform/Services.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"
#include "sysload/FTPTransfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using peers::SimulatedUnit;

// Ids are held in host order and converted with HostToNet16 wherever a record, a picker or a
// message needs them. 300 is 0x012C, so this radio shows up as the bytes 01 2C at offset 8 of the
// messages checked below.
constexpr WORD kRadio = 300;
constexpr WORD kOtherRadio = 301;
constexpr WORD kUnitId = 7;
constexpr const char* kRecording = "tx_0001.wav";
// The path is relative to the FTP server's root, and the colon is part of the folder's name there.
constexpr const char* kUnitFile = "NV_RAM_DEV:Backup/Audio/calibration_play.wav";

// The chooser answers with the file the test names.
class ChosenFile : public IFileDialogService {
public:
    // An empty path stands for an operator who cancels the chooser.
    FileDialogAnswer Show(const FileDialogRequest& request) override
    {
        asked.push_back(request);
        return FileDialogAnswer{path.empty() ? IDCANCEL : IDOK, path};
    }
    std::string path;
    std::vector<FileDialogRequest> asked;
};

// The resource picker answers with the resource the test chose.
class ScriptedPicker : public IAudioResourcePicker {
public:
    // The pair is shared with the fixture, so a test can change the answer after the sheet has
    // been built. The id in it is in network order, and 0 makes Pick answer as cancelled.
    explicit ScriptedPicker(std::shared_ptr<std::pair<WORD, std::string>> pick) : m_pick(std::move(pick)) {}
    INT_PTR Pick(WORD) override { return m_pick->first != 0 ? IDOK : IDCANCEL; }
    WORD PickedId() const override { return m_pick->first; }
    std::string PickedName() const override { return m_pick->second; }
    void Close() override {}

private:
    std::shared_ptr<std::pair<WORD, std::string>> m_pick;
};

// Hands what the unit sends on to the sheet, as the main window does.
class ForwardingWindow : public unittest::UnitWindow {
public:
    HWND sheet = NULL_HWND;

protected:
    // The base class handles the message first and its result is what is returned; forwarding only
    // adds a copy for the sheet. For the routed messages wParam is the address of the bytes and
    // lParam their count.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT result = unittest::UnitWindow::WindowProc(message, wParam, lParam);
        struct Route {
            UINT message;
            std::size_t size;
        } routes[] = {{WM_REDIRECT_AUDIO_STREAM, REDIRECT_AUDIO_STREAM_SIZE},
                      {WM_SCOPE_TEST_RESULT, SCOPE_RESULT_SIZE},
                      {WM_GU_AUDIO_SETTINGS, AUDIO_SETTINGS_SIZE}};
        // A null pointer or a record shorter than its fixed size is not forwarded, and a longer
        // one is cut to that size, so the sheet gets exactly route.size bytes.
        for (const Route& route : routes)
            if (message == route.message && wParam != 0 && static_cast<std::size_t>(lParam) >= route.size) {
                // The bytes go into a vector of their own because the sheet handles the post
                // later, when the buffer behind wParam need not exist any more.
                const BYTE* bytes = reinterpret_cast<const BYTE*>(wParam);
                ::PostMessageWithData(sheet, message, std::vector<BYTE>(bytes, bytes + route.size), 0);
            }
        return result;
    }
};

// Reads in binary mode so that recordings compare byte for byte. A file that cannot be opened
// gives an empty string.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test starts with a connected unit that answers, a sheet showing the calibration page,
// "harbour" as TX resource and both channels off. Clearing the answering flag makes the unit
// ignore starts, stops and captures while its link stays up, which is how the tests reach the
// timeout paths.
class TxCalibrationPage : public unittest::UnitLinkFixture {
protected:
    void SetUp() override
    {
        UnitLinkFixture::SetUp();
        unitNet = unittest::UnitAddress();
        unit = std::make_unique<SimulatedUnit>(unitNet);
        ASSERT_TRUE(unit->Listening());
        unit->SetScript([this](const peers::ReceivedFrame& frame) { return AnswerFrame(frame); });
        unit->SetDatagramScript([this](const peers::ReceivedDatagram& datagram) { return AnswerDatagram(datagram); });

        // A folder named after the running test keeps the tests' files apart, and removing it
        // first drops what an earlier run left behind.
        folder = fs::path(KORLA_TEST_OUTPUT_DIR) / "tx-calibration" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder);
        fs::create_directories(folder / "server" / "ata0" / "Log");
        // Only the parent folder is made. Its Audio subfolder is absent, so an upload to kUnitFile
        // has to create it first.
        fs::create_directories(folder / "server" / "NV_RAM_DEV:Backup");
        std::ofstream(folder / "server" / "ata0" / "Log" / kRecording, std::ios::binary) << ToneWav();
        SetInstallFolderReader([dir = folder.string()] { return dir; });
        SetProfileManager(&profiles);
        ftp = std::make_unique<peers::SimulatedFtp>(unitNet, folder / "server", "ktrn", "unit-Secret1");
        ASSERT_TRUE(ftp->Listening());
        ftpService = std::make_unique<ScopedService<IFtpService>>(peers::MakeFtpServiceFor(*ftp));
        // The site's user and password must match those given to the simulated server above, and
        // they are filed under the unit's address.
        SetFtpSiteCredentials(unitNet, "ktrn", "unit-Secret1", FTP_SITE_GU);

        // Both resources belong to the same unit, so a change of TX resource keeps using the one
        // link. The record is reused for the second: only its id and name change.
        AddUnit(kUnitId, unitNet);
        sRoutingTblBinRecord record{};
        record.resourceIdNet = HostToNet16(kRadio);
        record.guIdNet = HostToNet16(kUnitId);
        record.guIpNet = unitNet;
        std::snprintf(record.resourceName, sizeof record.resourceName, "%s", "harbour");
        ASSERT_TRUE(db->AddResourceRecord(record).second);
        record.resourceIdNet = HostToNet16(kOtherRadio);
        std::snprintf(record.resourceName, sizeof record.resourceName, "%s", "pier");
        ASSERT_TRUE(db->AddResourceRecord(record).second);
        Connect(*unit);
        ASSERT_TRUE(messenger.OpenSocket(0));

        // The lambda holds its own reference to the shared pair, and each picker it makes reads
        // the current choice. The pair starts as 0 and an empty name, so a picker cancels until a
        // test assigns one.
        sheet = std::make_unique<CScopeFunctionalDlg>([pick = pick] { return std::make_unique<ScriptedPicker>(pick); });
        ASSERT_TRUE(sheet->Create());
        // The sheet has a window handle only after Create, and the forwarding window becomes the
        // main window only once it knows that handle.
        forward.sheet = sheet->GetSafeHwnd();
        SetOmcMainWindow(forward.GetSafeHwnd());
        sheet->SetActivePage(&Page());
        // This call takes the id in host order, while the page and its panels report theirs in
        // network order.
        sheet->SetPreselectedResource(kRadio, "harbour");
        sheet->ApplyPreselectedResource();
        // Forgets what the unit received during the setup, so that the tests can count frames and
        // captures from zero.
        unit->ClearRecords();
    }
    void TearDown() override
    {
        // The sheet goes first, while the messenger, the link and the FTP service that its pages
        // use still exist. The FTP service is withdrawn before its server stops, and the global
        // profile manager is reset before the member it points to is destroyed. A test may already
        // have closed the sheet; the reset then does nothing.
        sheet.reset();
        messenger.CloseSocket();
        UnitLinkFixture::TearDown();
        SetFtpSiteCredentials(0, "", "", FTP_SITE_GU);
        ftpService.reset();
        ftp->Stop();
        SetProfileManager(nullptr);
        SetInstallFolderReader(nullptr);
    }

    // The unit confirms a REDIRECT_AUDIO_STREAM request with its time stamp and command while it answers.
    std::vector<std::string> AnswerFrame(const peers::ReceivedFrame& frame)
    {
        // Other frames, such as PTT messages (5, 6), get no reply, nor does a redirect request of
        // the wrong size.
        if (!answering || frame.Group() != 5 || frame.Id() != 27 || frame.body.size() != REDIRECT_AUDIO_STREAM_SIZE)
            return {};
        std::string reply = SimulatedUnit::Reply(5, 27, REDIRECT_AUDIO_STREAM_SIZE);
        // Bytes 10 to 13 are the request's time stamp and byte 15 its command, at the same offsets
        // in request and reply. A start stamped 5F 5E 12 34 is confirmed with those four bytes and
        // command 1, a stop with command 0.
        reply.replace(10, 4, frame.body.substr(10, 4));
        reply[15] = frame.body[15];
        return {peers::Frame(reply)};
    }
    // The unit answers settings requests, and a capture start with a recording of channel A while it answers.
    std::vector<std::string> AnswerDatagram(const peers::ReceivedDatagram& datagram)
    {
        std::vector<std::string> replies;
        // Settings requests are answered even when answering is false; the flag covers only
        // redirects and captures. The reply names the resource asked about by echoing bytes 8 and
        // 9.
        if (datagram.Group() == 6 && datagram.Id() == 1) {
            std::string reply = SimulatedUnit::Reply(6, 1, AUDIO_SETTINGS_SIZE);
            reply.replace(8, 2, datagram.bytes.substr(8, 2));
            replies.push_back(reply);
        }
        // Start and stop requests share group, id and size. Byte 12 tells them apart, and a stop,
        // with 0 there, gets no recording.
        if (answering && datagram.Group() == 5 && datagram.Id() == 23 && datagram.bytes.size() == 82 &&
            datagram.bytes[12] == 1) {
            // The result carries the request's own stamp, since a result with another sequence
            // value is not taken. Channel 0 in byte 19 is channel A, and the address at 21 is
            // copied as it is because unitNet is already in network order.
            std::string result = SimulatedUnit::Reply(5, 23, SCOPE_RESULT_SIZE, SimulatedUnit::StampOf(datagram.bytes));
            result[13] = 1;
            result[19] = 0;
            std::memcpy(&result[21], &unitNet, 4);
            std::memcpy(&result[35], kRecording, std::strlen(kRecording));
            replies.push_back(result);
        }
        return replies;
    }

    CScopeFuncTuneDlg& Page() { return sheet->TunePage(); }
    CAudioGraph& A() { return Page().PanelA(); }

    // Returns the bodies of the frames that came over the TCP link, in the order received.
    // Captures does the same for UDP datagrams.
    std::vector<std::string> FramesOf(int group, int id) const
    {
        std::vector<std::string> found;
        for (const auto& frame : unit->Frames())
            if (frame.Group() == group && frame.Id() == id)
                found.push_back(frame.body);
        return found;
    }
    // Holds stop requests as well as starts; a caller that cares must look at byte 12.
    std::vector<std::string> Captures() const
    {
        std::vector<std::string> found;
        for (const auto& datagram : unit->Datagrams())
            if (datagram.Group() == 5 && datagram.Id() == 23)
                found.push_back(datagram.bytes);
        return found;
    }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const RecordedMessageBox& box : boxes.Requests())
            texts.push_back(box.request.text);
        return texts;
    }
    // Looks for the exact text among all boxes recorded since the last Clear, so it tells that a
    // box was shown but not when or how often.
    bool BoxShown(const std::string& text) const
    {
        for (const std::string& shown : BoxTexts())
            if (shown == text)
                return true;
        return false;
    }

    // Channel A switched on: it takes the TX resource.
    void SwitchChannelAOn()
    {
        // The picker would cancel here, as its pair still holds 0. The panel gets its resource
        // from the page instead, and that happens through messages, hence the pumping.
        ClickButton(A(), IDC_AG_ON);
        ASSERT_TRUE(PumpUntil([&] { return A().ResourceId() == HostToNet16(kRadio); }));
    }

    std::uint32_t unitNet = 0;
    // Atomic so that the unit's scripts may read it on another thread than the one the test writes
    // it on.
    std::atomic<bool> answering{true};
    std::unique_ptr<SimulatedUnit> unit;
    fs::path folder;
    CProfileManager profiles;
    std::unique_ptr<peers::SimulatedFtp> ftp;
    std::unique_ptr<ScopedService<IFtpService>> ftpService;
    Udp_messanger messenger{UDP_MESSANGER_UNITS};
    ForwardingWindow forward;
    ScriptedMessageBoxes boxes{IDOK};
    std::shared_ptr<std::pair<WORD, std::string>> pick = std::make_shared<std::pair<WORD, std::string>>();
    std::unique_ptr<CScopeFunctionalDlg> sheet;
};

TEST(TxCalibrationMessages, RedirectAndPttMessagesHoldTheirGoldenBytes)
{
    // Both file sources give the same bytes, 1 and 0, so the unit cannot tell them apart. A
    // headset start carries 2 and 2, but a headset stop carries 0 and 0.
    struct Case {
        BYTE command;
        TxSource source;
        BYTE sourceByte;
        BYTE detail;
    } cases[] = {
        {1, TxSource::Headset, 2, 2},
        {1, TxSource::DownloadFile, 1, 0},
        {1, TxSource::UnitWav, 1, 0},
        {0, TxSource::Headset, 0, 0},
    };
    for (const Case& c : cases) {
        BYTE message[REDIRECT_AUDIO_STREAM_SIZE];
        // The filler makes a byte that the builder fails to write show up as EE instead of passing
        // for a zero.
        std::memset(message, 0xEE, sizeof message);
        BuildRedirectAudioStream(message, HostToNet16(kRadio), 0x5F5E1234, c.command, c.source);
        // The id 300 becomes 01 2C and the stamp 0x5F5E1234 becomes 5F 5E 12 34, both high byte
        // first. The resize below adds the zeros expected up to the message's full size.
        std::vector<BYTE> expected = {
            5, 27, 3, 0, 0, 0, 0, 0, 0x01, 0x2C, 0x5F, 0x5E, 0x12, 0x34, 0, c.command, c.sourceByte, c.detail};
        expected.resize(REDIRECT_AUDIO_STREAM_SIZE, 0);
        EXPECT_EQ(std::vector<BYTE>(message, message + sizeof message), expected) << static_cast<int>(c.source);
    }
    BYTE ptt[TX_PTT_MSG_SIZE];
    BuildTxPttMessage(ptt, HostToNet16(kRadio), 1);
    EXPECT_EQ(std::vector<BYTE>(ptt, ptt + sizeof ptt), (std::vector<BYTE>{5, 6, 3, 0, 0, 0, 0, 0, 0x01, 0x2C, 1}));
}

TEST_F(TxCalibrationPage, HeadsetCalibrationSendsRedirectAndPttOnTheUnitsLink)
{
    EXPECT_EQ(Page().TxResourceName(), "harbour");
    // The stamp is in whole seconds, so the two clock readings bracket it inclusively: all three
    // can be the same second.
    auto before = static_cast<DWORD>(std::time(nullptr));
    ClickButton(Page(), IDOK);
    ASSERT_TRUE(PumpUntil([&] { return Page().State() == CScopeFuncTuneDlg::TestState::Running; }, 10000));
    auto after = static_cast<DWORD>(std::time(nullptr));
    std::vector<std::string> redirects = FramesOf(5, 27);
    ASSERT_EQ(redirects.size(), 1u);
    const std::string& start = redirects[0];
    ASSERT_EQ(start.size(), REDIRECT_AUDIO_STREAM_SIZE);
    // The length is given because the bytes contain zeros; without it the string would end after
    // the third byte.
    EXPECT_EQ(start.substr(0, 10), std::string("\x05\x1B\x03\x00\x00\x00\x00\x00\x01\x2C", 10));
    DWORD stamp = LoadNet32(start.data() + 10);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    // Byte 15 is the command and bytes 16 and 17 the headset's 2 and 2. With 14 bytes before them,
    // these 4 and the 20 zeros make a message of 38 bytes.
    EXPECT_EQ(start.substr(14), std::string("\x00\x01\x02\x02", 4) + std::string(20, '\0'));
    EXPECT_TRUE(Captures().empty());  // no channel is on: nothing is captured

    // PTT on and off, each an 11-byte message on the link; the button follows.
    ClickButton(Page(), IDC_TX_PTT);
    ASSERT_TRUE(PumpUntil([&] { return FramesOf(5, 6).size() == 1; }));
    EXPECT_EQ(FramesOf(5, 6)[0], std::string("\x05\x06\x03\x00\x00\x00\x00\x00\x01\x2C\x01", 11));
    EXPECT_EQ(Page().GetDlgItem(IDC_TX_PTT)->GetWindowText(), "PTT OFF");
    ClickButton(Page(), IDC_TX_PTT);
    ASSERT_TRUE(PumpUntil([&] { return FramesOf(5, 6).size() == 2; }));
    EXPECT_EQ(FramesOf(5, 6)[1].back(), '\0');
    EXPECT_EQ(Page().GetDlgItem(IDC_TX_PTT)->GetWindowText(), "PTT ON");

    // PTT left on for its limit is released by the page, and the operator is told.
    ClickButton(Page(), IDC_TX_PTT);
    ASSERT_TRUE(PumpUntil([&] { return FramesOf(5, 6).size() == 3; }));
    // Sending the timer message by hand runs the timeout at once instead of waiting for the real
    // limit. Message 3 switched PTT on, so message 4 must be the page's own release.
    Page().SendMessage(WM_TIMER, TX_TIMER_PTT, 0);
    ASSERT_TRUE(PumpUntil([&] { return FramesOf(5, 6).size() == 4; }));
    EXPECT_EQ(FramesOf(5, 6)[3].back(), '\0');
    EXPECT_FALSE(Page().PttOn());
    EXPECT_TRUE(BoxShown("PTT ON timeout occured. Pressed PTT OFF"));

    // Stop: the unit is told to stop playing; its confirmation leaves the page idle.
    ClickButton(Page(), IDCANCEL);
    ASSERT_TRUE(PumpUntil([&] { return FramesOf(5, 27).size() == 2; }));
    // Command, source and detail are all 0 in a stop. The unit's script confirms it, and that
    // confirmation brings the page to Idle.
    EXPECT_EQ(FramesOf(5, 27)[1].substr(14, 4), std::string(4, '\0'));
    ASSERT_TRUE(PumpUntil([&] { return Page().State() == CScopeFuncTuneDlg::TestState::Idle; }));
    EXPECT_FALSE(Page().IsRunning());
}

TEST_F(TxCalibrationPage, ANewTxResourceMovesTheChannelsThatAreOnToIt)
{
    SwitchChannelAOn();
    ClickButton(Page().PanelB(), IDC_AG_ON);
    ASSERT_TRUE(PumpUntil([&] { return Page().PanelB().ResourceId() == HostToNet16(kRadio); }));
    // Both channels watch the same resource, in opposite directions.
    EXPECT_NE(A().IsModulator(), Page().PanelB().IsModulator());

    *pick = {HostToNet16(kOtherRadio), "pier"};
    // The pair now holds a nonzero id, so the picker answers with OK. Neither panel is clicked
    // again: both must follow the page's new resource by themselves.
    ClickButton(Page(), IDC_TX_RESOURCE);
    ASSERT_TRUE(PumpUntil([&] { return Page().TxResourceId() == HostToNet16(kOtherRadio); }));
    EXPECT_EQ(Page().GetDlgItem(IDC_TX_RESOURCE_NAME)->GetWindowText(), "pier");
    EXPECT_EQ(A().ResourceId(), HostToNet16(kOtherRadio));
    EXPECT_EQ(Page().PanelB().ResourceId(), HostToNet16(kOtherRadio));
    EXPECT_EQ(Page().PanelB().ResourceName(), "pier");
}

TEST_F(TxCalibrationPage, CapturesRepeatUntilTheOperatorStops)
{
    SwitchChannelAOn();
    TypeText(Page(), IDC_TX_TRIGGER_LEVEL, "1500");
    ClickButton(Page(), IDOK);
    // Each drawn capture asks for the next one at once.
    ASSERT_TRUE(PumpUntil([&] { return Captures().size() >= 3; }, 30000));
    // Four series mean that the recording was drawn; a graph that is only cleared has one.
    EXPECT_EQ(A().Graph().SeriesCount(), 4);
    EXPECT_EQ(fs::path(A().LocalPath()).parent_path().filename(), "TX Calibration");
    EXPECT_EQ(ReadAll(A().LocalPath()), ToneWav());
    // Stop has not been pressed yet, so each datagram here must be a start with 1 in byte 12. The
    // typed trigger level, 1500, is at 18.
    for (const std::string& capture : Captures()) {
        ASSERT_EQ(capture.size(), SCOPE_TEST_REQUEST_SIZE);
        EXPECT_EQ(capture[12], 1);
        EXPECT_EQ(LoadNet16(capture.data() + 18), 1500);
        EXPECT_EQ(LoadRaw16(capture.data() + 20), HostToNet16(kRadio));
        EXPECT_EQ(LoadRaw32(capture.data() + 24), unitNet);
        // Channel A's part starts at 20 and channel B's 18 bytes later, at 38. B is off, which its
        // resource id FFFF says; that value reads the same in either byte order.
        EXPECT_EQ(LoadRaw16(capture.data() + 38), 0xFFFF);
    }
    EXPECT_TRUE(BoxTexts().empty());

    // Stop sends both stop requests and the page settles idle.
    ASSERT_TRUE(PumpUntil([&] { return Page().State() == CScopeFuncTuneDlg::TestState::Running; }));
    // The unit falls silent before the records are cleared, so the stop requests stand without a
    // confirmation or a new recording to set off more traffic.
    answering = false;
    unit->ClearRecords();
    ClickButton(Page(), IDCANCEL);
    ASSERT_TRUE(PumpUntil([&] { return !FramesOf(5, 27).empty() && !Captures().empty(); }));
    EXPECT_EQ(FramesOf(5, 27)[0][15], 0);
    EXPECT_EQ(Captures().back()[12], 0);
    // A stop carries sequence 0, and the page's own sequence goes back to 0, which means that it
    // expects no result.
    EXPECT_EQ(LoadRaw32(Captures().back().data() + 8), 0u);
    EXPECT_EQ(Page().Sequence(), 0u);
}

TEST_F(TxCalibrationPage, AResultWithAnErrorCodeEndsTheCapturesWithTheUnitsText)
{
    SwitchChannelAOn();
    ClickButton(Page(), IDOK);
    ASSERT_TRUE(PumpUntil([&] { return Captures().size() >= 2; }, 30000));
    answering = false;
    // Waits until a capture is outstanding and channel A has fetched nothing for it, so that the
    // hand-made result below meets a request the page still waits for.
    ASSERT_TRUE(PumpUntil([&] { return Page().Pending() == 1 && A().m_done == 0; }, 10000));
    std::vector<BYTE> record(SCOPE_RESULT_SIZE, 0);
    record[0] = 5;
    record[1] = 23;
    StoreRaw32(&record[8], Page().Sequence());
    // The error code is a signed byte, so -1 is stored as FF. Byte 19 stays 0, which makes this a
    // result for channel A, and the sequence must be the current one for the page to take it.
    record[16] = static_cast<BYTE>(-1);
    ::PostMessageWithData(sheet->GetSafeHwnd(), WM_AUDIO_DRAW_RESULT, record, 0);
    ASSERT_TRUE(PumpUntil([&] { return Page().Sequence() == 0; }));
    ASSERT_FALSE(boxes.Requests().empty());
    EXPECT_EQ(boxes.Requests().back().request.caption, "TX Calibration");
    EXPECT_NE(boxes.Requests().back().request.text.find("error occured."), std::string::npos);
    EXPECT_EQ(Page().Pending(), 0);
    EXPECT_TRUE(Page().GetDlgItem(IDOK)->IsWindowEnabled());
}

TEST_F(TxCalibrationPage, AUnitThatStopsAnsweringLeavesThePageUsable)
{
    SwitchChannelAOn();
    ClickButton(Page(), IDOK);
    ASSERT_TRUE(PumpUntil([&] { return Captures().size() >= 2; }, 30000));
    answering = false;
    // The capture in flight is never answered: channel A's timer reports it and the next capture follows.
    std::size_t sent = Captures().size();
    ASSERT_TRUE(PumpUntil([&] { return Page().Pending() == 1 && A().m_done == 0; }, 10000));
    // The timer's handler runs inside this call, so its box can be checked on the next line. The
    // next capture needs pumping, as it has to reach the unit over UDP.
    Page().SendMessage(WM_TIMER, TX_TIMER_A, 0);
    EXPECT_TRUE(BoxShown("No reply from GU resource for request on Channel A"));
    ASSERT_TRUE(PumpUntil([&] { return Captures().size() > sent; }));
    EXPECT_TRUE(Page().IsRunning());

    // Stop is not confirmed: timer 200 names the stop and the page is idle again.
    ClickButton(Page(), IDCANCEL);
    ASSERT_TRUE(PumpUntil([&] { return Page().State() == CScopeFuncTuneDlg::TestState::Waiting; }));
    // One timer serves both starts and stops. Here a stop is waiting, so the box says "stopped";
    // further down the same timer after a start says "started".
    Page().SendMessage(WM_TIMER, TX_TIMER_REDIRECT, 0);
    EXPECT_TRUE(BoxShown("TX Calibration test can not be stopped.\nNo reply from resource harbour."));
    EXPECT_EQ(Page().State(), CScopeFuncTuneDlg::TestState::Idle);
    EXPECT_TRUE(Page().GetDlgItem(IDOK)->IsWindowEnabled());

    // A start that is not confirmed says so; a late confirmation is only logged.
    LogCapture log;
    ClickButton(Page(), IDOK);
    ASSERT_TRUE(PumpUntil([&] { return Page().State() == CScopeFuncTuneDlg::TestState::Waiting; }));
    std::string late = FramesOf(5, 27).back();
    Page().SendMessage(WM_TIMER, TX_TIMER_REDIRECT, 0);
    EXPECT_TRUE(BoxShown("TX Calibration test can not be started.\nNo reply from resource harbour."));
    std::string reply = SimulatedUnit::Reply(5, 27, REDIRECT_AUDIO_STREAM_SIZE);
    // The late reply copies the stamp of a request frame the unit received and carries the start
    // command. It is sent directly because the script is silent, and it must not bring the page
    // out of Idle.
    reply.replace(10, 4, late.substr(10, 4));
    reply[15] = 1;
    ASSERT_TRUE(unit->SendRaw(peers::Frame(reply)));
    ASSERT_TRUE(PumpUntil([&] { return log.Has("unexpected audio stream ack message got"); }));
    EXPECT_EQ(Page().State(), CScopeFuncTuneDlg::TestState::Idle);
}

class TxCalibrationUpload : public TxCalibrationPage {
protected:
    void SetUp() override
    {
        TxCalibrationPage::SetUp();
        // Skipping leaves this SetUp at once, so the chooser stays null, but the test body does
        // not run either. TearDown still does, and it needs only what the base SetUp made.
        if (std::system("sox --version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "sox is not installed here (tools/install-deps.sh installs it)";
        wav = folder / "calibration tone.wav";
        // One second at 8000 samples of 2 bytes is about 16000 bytes, far below the upload limit.
        // Rate, width and channel count are those the calibration check accepts, and the quotes
        // are needed for the space in the file's name.
        std::string command =
            "sox -D -n -r 8000 -b 16 -c 1 '" + wav.string() + "' synth 1 sine 1000 vol 0.5 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        chooser = std::make_shared<ChosenFile>();
        chooserService = std::make_unique<ScopedService<IFileDialogService>>(chooser);
    }

    // "Select File To Download", then "..." answered with path.
    void ChooseFile(const fs::path& path)
    {
        // The download option is chosen first, and the chooser's path must be set before the
        // browse click, because the chooser answers during that click.
        ClickButton(Page(), IDC_TX_DOWNLOAD_FILE);
        chooser->path = path.string();
        ClickButton(Page(), IDC_TX_BROWSE);
    }

    fs::path wav;
    std::shared_ptr<ChosenFile> chooser;
    std::unique_ptr<ScopedService<IFileDialogService>> chooserService;
};

TEST_F(TxCalibrationUpload, TheChosenFileIsUploadedOnAWorkerBeforeTheUnitIsToldToPlayIt)
{
    // A file over the size limit is refused when chosen, and Start asks for a file.
    fs::path big = folder / "big.wav";
    // The limit is 500 * 1024 = 512000 bytes, so this file is one byte too long.
    std::ofstream(big, std::ios::binary) << std::string(512001, 'x');
    ChooseFile(big);
    EXPECT_TRUE(BoxShown("File " + big.string() + " is too big.\nFile size should not exceed 500KB."));
    EXPECT_TRUE(Page().FilePath().empty());
    // The refused file left the page's path empty, so Start stops at its own check and sends
    // nothing to the unit.
    ClickButton(Page(), IDOK);
    EXPECT_TRUE(BoxShown("Please choose a file"));
    EXPECT_TRUE(FramesOf(5, 27).empty());

    // Clears the two boxes expected above, so that the check for no boxes at the end covers the
    // good upload alone.
    boxes.Clear();
    ChooseFile(wav);
    EXPECT_EQ(Page().FilePath(), wav.string());
    ClickButton(Page(), IDOK);
    ASSERT_TRUE(PumpUntil([&] { return Page().State() == CScopeFuncTuneDlg::TestState::Running; }, 20000));
    // The unit folder was made, the file put under the unit's name, and only then was the unit told to play it.
    EXPECT_EQ(ReadAll(folder / "server" / "NV_RAM_DEV:Backup" / "Audio" / "calibration_play.wav"), ReadAll(wav));
    std::vector<std::string> commands = ftp->Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "MKD NV_RAM_DEV:Backup/Audio/"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), std::string("STOR ") + kUnitFile), commands.end());
    ASSERT_EQ(FramesOf(5, 27).size(), 1u);
    // Command 1, source 1 and detail 0 are the bytes of a file source, as in the message test
    // above.
    EXPECT_EQ(FramesOf(5, 27)[0].substr(15, 3), std::string("\x01\x01\x00", 3));
    EXPECT_TRUE(BoxTexts().empty());
    // The progress window may close after the page is already Running, so its end is waited for
    // separately.
    EXPECT_TRUE(PumpUntil([&] { return Page().ProgressDialog().GetSafeHwnd() == NULL_HWND; }));
    EXPECT_FALSE(Page().UploadRunning());
}

TEST_F(TxCalibrationUpload, ClosingTheSheetDuringAFailingUploadWaitsForItsBox)
{
    ChooseFile(wav);
    // The transfer starts and is held, and once released it breaks off after 100 bytes, so the
    // worker fails at a moment the test controls.
    ftp->HoldTransfer(kUnitFile);
    ftp->DropTransferAfter(kUnitFile, 100);
    ClickButton(Page(), IDOK);
    // Closing before the worker is inside the transfer would test a different case, so the test
    // waits for the server to see it begin.
    ASSERT_TRUE(ftp->WaitForTransferStart(kUnitFile, 10000));
    // The transfer goes on only once the page waits for its thread: the worker's box must get through that wait.
    PostWindowCall(forward.GetSafeHwnd(), [this](CWnd&) { ftp->ReleaseTransfer(); });
    // Destroying the sheet must keep handling messages while it waits for the worker. The posted
    // call is what releases the transfer, so a wait that handled none would never end. Page() must
    // not be used after this; the checks below look only at the boxes and the unit.
    sheet.reset();
    EXPECT_TRUE(BoxShown("Failed to transfer file " + wav.string() + "."));
    EXPECT_TRUE(FramesOf(5, 27).empty());
}

}  // namespace
