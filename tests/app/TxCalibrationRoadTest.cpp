// TX calibration through the real main window: the unit view's request opens the monitoring sheet, the operator turns
// to the TX Calibration page (its TX resource the selected one), chooses a WAV file, and Start uploads it to the unit
// on a worker, tells the unit on its TCP link to play it, and keeps capturing channel A, each capture drawn from the
// recording the unit announces; PTT and Stop reach the unit on the same link.
#include "MainWindowFixture.h"

#include "../audio/WavBytes.h"
#include "app/ViewGUProperties.h"
#include "audio/ScopeFunctionalDlg.h"
#include "comm/OmcGroups.h"
#include "config/ManageCardConfig.h"
#include "database/ByteOrder.h"
#include "peers/SimulatedFtp.h"
#include "peers/SimulatedUnit.h"
#include "platform/FileDialog.h"
#include "platform/Services.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace mainwindowtest {
namespace {

namespace fs = std::filesystem;
using peers::SimulatedUnit;

// Every property sheet is built on this template of the platform's.
constexpr UINT kSheetTemplate = 0x7FFF5001;
// 300 is 0x012C, so it shows up as the bytes 01 2C at offsets 8 and 9 of the frames checked at the
// end of the test.
constexpr WORD kResourceId = 300;
// The file on the FTP server and the capture result sent by the unit must carry this same name, or
// the announced recording could not be fetched.
constexpr const char* kRecording = "tx_cal_0001.wav";

// Answers the file dialog at once with OK and a fixed path, so Browse needs no operator.
class ChosenFile : public IFileDialogService {
public:
    explicit ChosenFile(std::string path) : m_path(std::move(path)) {}
    FileDialogAnswer Show(const FileDialogRequest&) override { return FileDialogAnswer{IDOK, m_path}; }

private:
    std::string m_path;
};

// Binary mode keeps the bytes unchanged for the comparison; a file that can't be opened reads as
// an empty string.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TxCalibrationRoadTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The skip leaves SetUp before any of this class's members is created, yet TearDown still
        // runs, so it has to cope with empty pointers.
        if (std::system("sox --version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "sox is not installed here (tools/install-deps.sh installs it)";
        unitNet = peers::LoopbackAddressFor("TxCalibrationRoad");
        unit = std::make_unique<SimulatedUnit>(unitNet);
        ASSERT_TRUE(unit->Listening());
        fs::path server = root / "unit-ftp";
        fs::create_directories(server / "ata0" / "Log");
        // The test reads the uploaded file back from this folder.
        fs::create_directories(server / "NV_RAM_DEV:Backup" / "Audio");
        std::ofstream(server / "ata0" / "Log" / kRecording, std::ios::binary) << ToneWav();
        ftp = std::make_unique<peers::SimulatedFtp>(unitNet, server, "ktrn", "unit-Secret1");
        ASSERT_TRUE(ftp->Listening());
        service = std::make_unique<ScopedService<IFtpService>>(peers::MakeFtpServiceFor(*ftp));
        wav = root / "calibration.wav";
        // One second at 8000 samples of 16 bits, mono, makes 16000 bytes of audio: a 1000 Hz sine
        // at half amplitude. -D turns dithering off, so no noise is mixed in, and the quotes keep
        // a path with spaces in one piece.
        std::string command =
            "sox -D -n -r 8000 -b 16 -c 1 '" + wav.string() + "' synth 1 sine 1000 vol 0.5 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        chooser = std::make_unique<ScopedService<IFileDialogService>>(std::make_shared<ChosenFile>(wav.string()));
    }
    // The base teardown comes first, while the simulated unit, the FTP server and both replaced
    // services still exist. The FTP service goes before the server it was made for is stopped.
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        SetFtpSiteCredentials(0, "", "", FTP_SITE_GU);
        chooser.reset();
        service.reset();
        if (ftp)
            ftp->Stop();
        unit.reset();
    }

    // A unit with one radio port on its link, the port selected in the unit view.
    void OpenWithSelectedRadio()
    {
        MakeWindow();
        AddUnit(7, unitNet);
        OpenWindow();  // the start-up opens the unit's link
        ASSERT_TRUE(unit->WaitForConnections(1, 10000));
        // The link's first frames are let in before the test goes on, so ScriptUnit is installed
        // after them.
        ASSERT_TRUE(PumpUntil([&] { return unit->Frames().size() >= 4u; }, 10000));
        SetFtpSiteCredentials(unitNet, "ktrn", "unit-Secret1", FTP_SITE_GU);
        sRoutingTblBinRecord record{};
        record.resourceIdNet = HostToNet16(kResourceId);
        // Must be the number given to AddUnit above, which ties the radio to that unit.
        record.guIdNet = HostToNet16(7);
        record.guIpNet = unitNet;
        std::snprintf(record.resourceName, sizeof record.resourceName, "%s", "harbour-radio");
        ASSERT_TRUE(Db().AddResourceRecord(record).second);
        ASSERT_TRUE(ClickTreeResource("harbour-radio"));
    }

    // The unit confirms each REDIRECT_AUDIO_STREAM request, answers settings requests, and answers each capture start
    // with a recording of channel A.
    void ScriptUnit()
    {
        // An empty list means no reply; a frame of another group, id or length gets none.
        unit->SetScript([](const peers::ReceivedFrame& frame) -> std::vector<std::string> {
            if (frame.Group() != 5 || frame.Id() != 27 || frame.body.size() != 38)
                return {};
            std::string reply = SimulatedUnit::Reply(5, 27, 38);
            // Bytes 10 to 13 and byte 15 are taken from the request, so the confirmation of the
            // start carries 1 in byte 15 and that of the stop carries 0.
            reply.replace(10, 4, frame.body.substr(10, 4));
            reply[15] = frame.body[15];
            return {peers::Frame(reply)};
        });
        unit->SetDatagramScript([this](const peers::ReceivedDatagram& datagram) {
            std::vector<std::string> replies;
            if (datagram.Group() == 6 && datagram.Id() == 1) {
                std::string reply = SimulatedUnit::Reply(6, 1, 24);
                reply.replace(8, 2, datagram.bytes.substr(8, 2));
                reply[10] = 20;
                reply[11] = 31;
                replies.push_back(reply);
            }
            // The length is tested before byte 12 is read. A 1 there marks a capture start; other
            // values get no recording.
            if (datagram.Group() == 5 && datagram.Id() == 23 && datagram.bytes.size() == 82 &&
                datagram.bytes[12] == 1) {
                std::string result = SimulatedUnit::Reply(5, 23, 326, SimulatedUnit::StampOf(datagram.bytes));
                result[13] = 1;
                // The address is already in network byte order and is copied as it stands into
                // bytes 21 to 24.
                std::memcpy(&result[21], &unitNet, 4);
                // The 15 characters fill bytes 35 to 49; strlen leaves out the terminating zero.
                std::memcpy(&result[35], kRecording, std::strlen(kRecording));
                replies.push_back(result);
            }
            return replies;
        });
    }

    // Bodies come in order of arrival since the unit was created, so for id 27 the first is the
    // start and the second the stop.
    std::vector<std::string> FramesOf(int id) const
    {
        std::vector<std::string> found;
        for (const auto& frame : unit->Frames())
            if (frame.Group() == 5 && frame.Id() == id)
                found.push_back(frame.body);
        return found;
    }
    // Counts the capture starts received so far; each comparison adds 0 or 1.
    std::size_t Captures() const
    {
        std::size_t count = 0;
        for (const auto& datagram : unit->Datagrams())
            count += datagram.Group() == 5 && datagram.Id() == 23 && datagram.bytes[12] == 1;
        return count;
    }

    std::uint32_t unitNet = 0;
    fs::path wav;
    std::unique_ptr<SimulatedUnit> unit;
    std::unique_ptr<peers::SimulatedFtp> ftp;
    std::unique_ptr<ScopedService<IFtpService>> service;
    std::unique_ptr<ScopedService<IFileDialogService>> chooser;
};

TEST_F(TxCalibrationRoadTest, AnUploadedFilePlaysWhileCapturesRepeatAndPttAndStopReachTheUnit)
{
    OpenWithSelectedRadio();
    ScriptUnit();

    std::string screenshot;
    std::string txName;
    bool running = false;
    bool repeated = false;
    bool idle = false;
    int series = 0;
    // The steps are set up before the sheet is asked for. They store their findings in the locals
    // above, which are judged once the sheet has closed.
    ScriptNextModal(kSheetTemplate, [&](CDialog& shown) {
        // The template id is shared by all property sheets, so this cast relies on the monitoring
        // sheet being the next modal to open.
        auto& sheet = static_cast<CScopeFunctionalDlg&>(shown);
        CScopeFuncTuneDlg& page = sheet.TunePage();
        sheet.SetActivePage(&page);
        txName = page.TxResourceName();
        ClickButton(page.PanelA(), IDC_AG_ON);
        // Channel A must be on the selected radio before the test starts; the id is compared in
        // network byte order.
        PumpUntil([&] { return page.PanelA().ResourceId() == HostToNet16(kResourceId); });
        ClickButton(page, IDC_TX_DOWNLOAD_FILE);
        ClickButton(page, IDC_TX_BROWSE);
        ClickButton(page, IDOK);
        running = PumpUntil([&] { return page.State() == CScopeFuncTuneDlg::TestState::Running; }, 20000);
        // A second capture start proves that capturing repeats, and the graph must hold its four
        // series at the same moment.
        repeated = PumpUntil([&] { return Captures() >= 2 && page.PanelA().Graph().SeriesCount() == 4; }, 30000);
        series = page.PanelA().Graph().SeriesCount();
        ClickButton(page, IDC_TX_PTT);
        // The PTT frame has to reach the unit before Stop is clicked, or the two could not be told
        // apart in order.
        PumpUntil([&] { return FramesOf(6).size() == 1; });
        screenshot = SaveScreenshot(sheet, "tx_calibration_page");
        ClickButton(page, IDCANCEL);
        // Idle alone is not enough: the second REDIRECT_AUDIO_STREAM request shows that the unit
        // was told to stop as well.
        idle = PumpUntil([&] { return page.State() == CScopeFuncTuneDlg::TestState::Idle && FramesOf(27).size() == 2; },
                         10000);
        // Stop on the idle page closes the sheet.
        page.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    // Posted rather than sent, so the call returns and the sheet opens while the wait below pumps
    // messages.
    window->PostMessage(WM_OPEN_RADIO_AUDIO_MONITORING, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !screenshot.empty(); }, 60000));

    EXPECT_EQ(txName, "harbour-radio");
    EXPECT_TRUE(running);
    EXPECT_TRUE(repeated);
    EXPECT_EQ(series, 4);
    EXPECT_TRUE(idle);
    EXPECT_EQ(ReadAll(root / "unit-ftp" / "NV_RAM_DEV:Backup" / "Audio" / "calibration_play.wav"), ReadAll(wav));
    std::vector<std::string> redirects = FramesOf(27);
    ASSERT_EQ(redirects.size(), 2u);
    // The explicit length keeps the zero bytes inside the literal. 05 1B is group 5, id 27. Bytes
    // 10 to 13 are left out of the comparison.
    EXPECT_EQ(redirects[0].substr(0, 10), std::string("\x05\x1B\x03\x00\x00\x00\x00\x00\x01\x2C", 10));
    // 4 + 20 bytes from offset 14 also fix the frame's length at 38. The start has 1 in bytes 15
    // and 16, while the stop below is all zeros from byte 14.
    EXPECT_EQ(redirects[0].substr(14), std::string("\x00\x01\x01\x00", 4) + std::string(20, '\0'));
    EXPECT_EQ(redirects[1].substr(14), std::string(24, '\0'));
    ASSERT_EQ(FramesOf(6).size(), 1u);
    // An 11-byte frame: group 5, id 6, resource 300 at offset 8 and a final 1.
    EXPECT_EQ(FramesOf(6)[0], std::string("\x05\x06\x03\x00\x00\x00\x00\x00\x01\x2C\x01", 11));
}

}  // namespace
}  // namespace mainwindowtest
