// Workstation audio monitoring through the real main window: the unit view's request opens the workstation dialog
// on the selected workstation resource, the unit's audio settings reach the dialog's panel, a level the operator
// changes goes back to the unit, Play asks the unit for recordings, each recording the unit reports saved is fetched
// from a real FTP server at the unit's address and drawn, and closing the dialog moves the fetched files into a
// time-stamped folder.
#include "UnitFtpFixture.h"

#include "../audio/WavBytes.h"
#include "UnitViewTestSupport.h"
#include "app/ViewGUProperties.h"
#include "audio/WSRecordDialog.h"
#include "comm/OmcGroups.h"
#include "comm/ProfileManager.h"
#include "config/ManageCardConfig.h"
#include "database/ByteOrder.h"
#include "peers/FtpServerLauncher.h"
#include "peers/SimulatedUnit.h"
#include "platform/Messages.h"
#include "platform/Services.h"
#include "platform/SliderCtrl.h"
#include "platform/WindowMessages.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"

#include <cmath>
#include <fstream>

namespace mainwindowtest {
namespace {

namespace fs = std::filesystem;
using peers::SimulatedUnit;

constexpr WORD kWorkstationId = 310;  // 0x0136

// The unit's settings of the workstation: mono set 12, 14, 0x55, 3; stereo set 20, 9, 8, 6; level bytes 1, 17, 2, 3;
// "Headset Stereo" active.
std::string AudioSettings(const std::string& request)
{
    std::string reply = SimulatedUnit::Reply(6, 1, 24);
    reply.replace(8, 2, request.substr(8, 2));
    reply.replace(10, 14, std::string("\x0C\x0E\x55\x03\x14\x09\x08\x06\x01\x11\x02\x03\x00\x01", 14));
    return reply;
}

// One second of a 400 Hz tone at the amplitude in raw units.
std::string ToneAt(double amplitude)
{
    std::vector<short> samples(8000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(amplitude * std::sin(2 * M_PI * 400 * static_cast<double>(i) / 8000));
    return Wav(Samples(samples));
}

std::vector<fs::path> WavFilesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".wav")
            files.push_back(entry.path());
    return files;
}

class WSAudioMonitoringRoadTest : public UnitFtpFixture {
protected:
    void SetUp() override
    {
        UnitFtpFixture::SetUp();
        StartUnitWithFtp("WSAudioMonitoringRoad");
        if (HasFatalFailure())
            return;
        PutRecording(ToneWav());
    }

    void PutRecording(const std::string& bytes)
    {
        std::ofstream(LogFolder() / "audio.wav", std::ios::binary | std::ios::trunc) << bytes;
    }

    // A workstation unit in PSAP "Harbour", its workstation selected in the unit view. The unit answers settings
    // requests and reports each recording request saved.
    void OpenWithSelectedWorkstation()
    {
        MakeWindow();
        OpenWindow();
        GiveUnitFtpSite();
        ASSERT_EQ(Db().AddRegion(apptest::Head(1, "North Region", 0)), 0);
        ASSERT_EQ(Db().AddCounty(apptest::Head(11, "Lake County", 1)), 0);
        ASSERT_EQ(Db().AddPsap(apptest::Head(101, "Harbour", 11)), 0);
        AddUnit(7, unitNet);
        sRoutingTblBinRecord record{};
        record.resourceIdNet = HostToNet16(kWorkstationId);
        record.guIdNet = HostToNet16(7);
        record.guIpNet = unitNet;
        record.resourceType = 1;
        record.territory.psapIdNet = HostToNet16(101);
        std::snprintf(record.resourceName, sizeof record.resourceName, "%s", "ws-east");
        std::snprintf(record.proxyName, sizeof record.proxyName, "%s", "proxy-east");
        ASSERT_TRUE(Db().AddResourceRecord(record).second);
        ASSERT_TRUE(ClickTreeResource("ws-east"));
        unit->SetDatagramScript([](const peers::ReceivedDatagram& datagram) {
            std::vector<std::string> replies;
            if (datagram.Group() == 6 && datagram.Id() == 1)
                replies.push_back(AudioSettings(datagram.bytes));
            if (datagram.Group() == 5 && datagram.Id() == 17)
                replies.push_back(SimulatedUnit::Reply(5, 17, 12));
            return replies;
        });
    }

    std::vector<std::string> DatagramsOf(int group, int id) const
    {
        std::vector<std::string> found;
        for (const auto& datagram : unit->Datagrams())
            if (datagram.Group() == group && datagram.Id() == id)
                found.push_back(datagram.bytes);
        return found;
    }

    fs::path AudioFolder() { return GetProfileManager()->ProfileForAudioFile(); }
};

TEST_F(WSAudioMonitoringRoadTest, RecordingsRepeatUntilStopAndClosingSavesThemIntoATimeStampedFolder)
{
    OpenWithSelectedWorkstation();
    std::string title;
    std::array<int, 5> shown{};
    std::size_t requestsWhenDrawn = 0;
    bool repeated = false;
    int series = 0;
    double yMax = 0;
    std::string screenshot;
    std::vector<fs::path> fetched;
    std::string setMessage;
    ScriptNextModal(IDD_WS_RECORD, [&](CDialog& shown_) {
        auto& dialog = static_cast<CWSRecordDialog&>(shown_);
        CAudioSettingsDlg& panel = dialog.SettingsPanel();
        dialog.GetWindowText(title);
        // The settings the main window asked for when it opened the dialog.
        EXPECT_TRUE(PumpUntil([&] { return panel.SelectedDevice() == AUDIO_DEVICE_STEREO; }, 10000));
        shown = {panel.MicrophoneSlider().GetPos(), panel.HeadsetLeftSlider().GetPos(),
                 panel.HeadsetRightSlider().GetPos(), panel.SpeakerSlider().GetPos(), panel.EchoSlider().GetPos()};
        EXPECT_TRUE(panel.MicrophoneSlider().IsWindowEnabled());
        EXPECT_FALSE(panel.HeadsetLeftSlider().IsWindowEnabled());

        // The operator lets go of the microphone slider at 25: the unit gets the settings and is asked again.
        panel.MicrophoneSlider().SetPos(25);
        panel.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 25),
                          static_cast<LPARAM>(panel.MicrophoneSlider().GetSafeHwnd()));
        EXPECT_TRUE(PumpUntil([&] { return !DatagramsOf(6, 0).empty() && DatagramsOf(6, 1).size() >= 2; }, 10000));
        EXPECT_TRUE(dialog.GetDlgItem(IDC_REC_SAVE)->IsWindowEnabled());

        ClickButton(dialog, IDC_REC_PLAY);
        EXPECT_TRUE(dialog.IsRunning());
        EXPECT_FALSE(dialog.GetDlgItem(IDC_REC_PLAY)->IsWindowEnabled());
        EXPECT_TRUE(PumpUntil([&] { return dialog.ReceivedFiles() && !WavFilesIn(AudioFolder()).empty(); }, 20000));
        requestsWhenDrawn = DatagramsOf(5, 17).size();
        // A second after each fetched recording the next one is asked for.
        repeated = PumpUntil([&] { return DatagramsOf(5, 17).size() >= requestsWhenDrawn + 2; }, 20000);
        series = dialog.Graph().SeriesCount();
        yMax = dialog.Graph().YAxis().max;
        screenshot = SaveScreenshot(dialog, "ws_audio_monitoring");
        ClickButton(dialog, IDC_REC_STOP);
        EXPECT_FALSE(dialog.IsRunning());
        EXPECT_TRUE(dialog.GetDlgItem(IDC_REC_PLAY)->IsWindowEnabled());
        PumpEvents(300);
        fetched = WavFilesIn(AudioFolder());
        boxes->Answer(IDYES);
        dialog.PostMessage(WM_CLOSE, 0, 0);
    });
    window->PostMessage(WM_OPEN_WS_AUDIO_MONITORING, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !screenshot.empty() && window->GetSafeHwnd() != NULL_HWND; }, 60000));
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() >= 2; }, 10000));

    EXPECT_EQ(title, "ws-east.Harbour@proxy-east Audio Monitoring");
    EXPECT_EQ(shown, (std::array<int, 5>{20, 8, 9, 17, 6}));
    // The set message as the unit got it: group 6 message 0, flags 0, the workstation's id, the mono set, the stereo
    // set with the new microphone level, the level bytes of the reply with the speaker, "Headset Stereo".
    ASSERT_FALSE(DatagramsOf(6, 0).empty());
    EXPECT_EQ(DatagramsOf(6, 0)[0], std::string("\x06\x00\x03\x00\x00\x00\x00\x00\x01\x36"
                                                "\x0C\x0E\x55\x03\x19\x09\x08\x06\x01\x11\x02\x03\x00\x01",
                                                24));
    // Each record request: group 5 message 17, start, the microphone, the workstation's id.
    ASSERT_FALSE(DatagramsOf(5, 17).empty());
    for (const std::string& request : DatagramsOf(5, 17))
        EXPECT_EQ(request, std::string("\x05\x11\x03\x00\x00\x00\x00\x00\x01\x00\x01\x36", 12));
    EXPECT_TRUE(repeated);
    EXPECT_EQ(series, 1) << "no trigger lines at trigger value 0";
    EXPECT_EQ(yMax, 32768) << "the tone's peak keeps the widest range";
    EXPECT_FALSE(fetched.empty());

    // Closing asked to save the files, and Yes moved each of them into <Audio>/ws-east_<time>.
    std::vector<RecordedMessageBox> asked = boxes->Requests();
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[asked.size() - 2].request.text, "Do you want to save audio files received during current test?");
    EXPECT_EQ(asked[asked.size() - 2].request.caption, "Save Audio Files");
    EXPECT_EQ(asked[asked.size() - 2].Buttons(), static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(asked.back().request.caption, "Audio Monitoring");
    EXPECT_TRUE(WavFilesIn(AudioFolder()).empty());
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(AudioFolder()))
        if (entry.is_directory() && entry.path().filename().string().rfind("ws-east_", 0) == 0)
            folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_NE(asked.back().request.text.find(folders[0].string()), std::string::npos) << asked.back().request.text;
    std::vector<fs::path> saved = WavFilesIn(folders[0]);
    EXPECT_GE(saved.size(), fetched.size());
    for (const fs::path& file : fetched)
        EXPECT_TRUE(fs::exists(folders[0] / file.filename())) << file;
}

TEST_F(WSAudioMonitoringRoadTest, AQuietRecordingBelowTheTriggerIsDroppedAndAFixedRangeHoldsForALoudOne)
{
    OpenWithSelectedWorkstation();
    PutRecording(ToneAt(300));
    bool dropped = false;
    int series = 0;
    double yMax = 0;
    std::string screenshot;
    ScriptNextModal(IDD_WS_RECORD, [&](CDialog& shown) {
        auto& dialog = static_cast<CWSRecordDialog&>(shown);
        ScriptNextModal(IDD_TRIGGER_VALUE, [](CDialog& trigger) {
            TypeText(trigger, IDC_TRIGGER_NEW, "1000");
            ClickButton(trigger, IDOK);
        });
        dialog.PostMessage(WM_COMMAND, ID_REC_TRIGGER_VALUE, 0);
        EXPECT_TRUE(PumpUntil([&] { return dialog.TriggerValue() == 1000; }));
        ScriptNextModal(IDD_Y_AXIS, [](CDialog& yAxis) {
            ChooseComboItem(yAxis, IDC_YAXIS_RANGE, 1);
            ClickButton(yAxis, IDOK);
        });
        dialog.PostMessage(WM_COMMAND, ID_REC_Y_AXIS, 0);
        EXPECT_TRUE(PumpUntil([&] { return dialog.m_nCurrentYRange == 1; }));

        ClickButton(dialog, IDC_REC_PLAY);
        // The quiet recording (span 600) is fetched and deleted; the empty graph stays.
        dropped = PumpUntil([&] { return dialog.ReceivedFiles() && DatagramsOf(5, 17).size() >= 2; }, 20000);
        EXPECT_TRUE(WavFilesIn(AudioFolder()).empty());
        EXPECT_EQ(dialog.Graph().SeriesCount(), 1);
        PutRecording(ToneAt(2000));
        EXPECT_TRUE(PumpUntil([&] { return dialog.Graph().SeriesCount() == 3; }, 20000));
        series = dialog.Graph().SeriesCount();
        yMax = dialog.Graph().YAxis().max;
        screenshot = SaveScreenshot(dialog, "ws_audio_monitoring_trigger");
        ClickButton(dialog, IDC_REC_STOP);
        boxes->Answer(IDNO);
        dialog.PostMessage(WM_COMMAND, ID_REC_EXIT, 0);
    });
    window->PostMessage(WM_OPEN_WS_AUDIO_MONITORING, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !screenshot.empty(); }, 60000));
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() >= 1; }, 10000));
    EXPECT_TRUE(dropped);
    EXPECT_EQ(series, 3);
    EXPECT_EQ(yMax, 2500) << "a fixed range whatever the peak";
    EXPECT_FALSE(WavFilesIn(AudioFolder()).empty()) << "No keeps the loud recordings where they are";
}

// A unit whose board is not calibrated answers the record request so; the dialog says it and closes.
TEST_F(WSAudioMonitoringRoadTest, ABoardThatIsNotCalibratedEndsTheDialog)
{
    OpenWithSelectedWorkstation();
    unit->SetDatagramScript([](const peers::ReceivedDatagram& datagram) {
        std::vector<std::string> replies;
        if (datagram.Group() == 6 && datagram.Id() == 1)
            replies.push_back(AudioSettings(datagram.bytes));
        if (datagram.Group() == 5 && datagram.Id() == 17)
            replies.push_back(SimulatedUnit::Reply(6, 4, 24));
        return replies;
    });
    bool started = false;
    bool ended = false;
    HWND dialog = NULL_HWND;
    ScriptNextModal(IDD_WS_RECORD, [&](CDialog& shown) {
        dialog = shown.GetSafeHwnd();
        started = ClickButton(shown, IDC_REC_PLAY);
    });
    window->PostMessage(WM_OPEN_WS_AUDIO_MONITORING, 0, 0);
    ended = PumpUntil([&] { return started && boxes->Count() == 1 && !IsWindow(dialog); }, 20000);
    EXPECT_TRUE(ended);
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().request.text,
              "Board is not calibrated, can't perform audio monitoring.\nPlease perform audio calibration first!");
    EXPECT_EQ(boxes->Last().request.caption, "Error!");
    EXPECT_EQ(boxes->Last().Icon(), static_cast<UINT>(MB_ICONERROR));
}

}  // namespace
}  // namespace mainwindowtest
