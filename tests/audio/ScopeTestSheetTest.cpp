// The monitoring sheet, its Scope Test page and their channel panels, run modeless against a simulated unit: the
// checks before a capture, the request the unit gets, the results the sheet and the page take or drop, the resource
// choice and the audio-settings replies.
#include "audio/ScopeFunctionalDlg.h"

#include "WavBytes.h"
#include "baselib/install_folders.h"
#include "comm/OmcGroups.h"
#include "comm/ProfileManager.h"
#include "comm/ReplyWaits.h"
#include "comm/UdpMessanger.h"
#include "comm/UnitMessages.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "peers/SimulatedFtp.h"
#include "peers/SimulatedOmc.h"
#include "peers/SimulatedUnit.h"
#include "platform/Messages.h"
#include "platform/Services.h"
#include "platform/SliderCtrl.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using peers::SimulatedUnit;

constexpr WORD kRadioA = 300;
constexpr WORD kRadioB = 301;

// A picker that answers with the resource the test chose and remembers what it was offered.
struct PickerScript {
    WORD pickId = 0;
    std::string pickName;
    std::vector<WORD> offered;
};

class ScriptedPicker : public IAudioResourcePicker {
public:
    explicit ScriptedPicker(std::shared_ptr<PickerScript> script) : m_script(std::move(script)) {}
    INT_PTR Pick(WORD connectedTo) override
    {
        m_script->offered.push_back(connectedTo);
        return m_script->pickId != 0 ? IDOK : IDCANCEL;
    }
    WORD PickedId() const override { return m_script->pickId; }
    std::string PickedName() const override { return m_script->pickName; }
    void Close() override {}

private:
    std::shared_ptr<PickerScript> m_script;
};

class ScopeTestSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        unitNet = peers::LoopbackAddressFor("ScopeTestSheet");
        unit = std::make_unique<SimulatedUnit>(unitNet);
        ASSERT_TRUE(unit->Listening());
        // The unit answers every settings request, so that no wait for one outlives the test.
        unit->SetDatagramScript([](const peers::ReceivedDatagram& datagram) {
            std::vector<std::string> replies;
            if (datagram.Group() == 6 && datagram.Id() == 1) {
                std::string reply = SimulatedUnit::Reply(6, 1, AUDIO_SETTINGS_SIZE);
                reply.replace(8, 2, datagram.bytes.substr(8, 2));
                replies.push_back(reply);
            }
            return replies;
        });
        ASSERT_TRUE(messenger.OpenSocket(0));
        AddResource(kRadioA, "radio-a");
        AddResource(kRadioB, "radio-b");
        sheet = std::make_unique<CScopeFunctionalDlg>(
            [script = picker] { return std::make_unique<ScriptedPicker>(script); });
        ASSERT_TRUE(sheet->Create());
    }
    void TearDown() override
    {
        sheet.reset();
        StopReplyWaits(5000);
        messenger.CloseSocket();
    }

    void AddResource(WORD id, const char* name)
    {
        sRoutingTblBinRecord record{};
        record.resourceIdNet = HostToNet16(id);
        record.guIdNet = HostToNet16(7);
        record.guIpNet = unitNet;
        std::snprintf(record.resourceName, sizeof record.resourceName, "%s", name);
        ASSERT_TRUE(db.AddResourceRecord(record).second);
    }

    CScopeFuncMonitor& Page() { return sheet->ScopePage(); }
    CAudioGraph& A() { return Page().PanelA(); }
    CAudioGraph& B() { return Page().PanelB(); }

    // The operator switches the panel on; the picker answers its request with the resource.
    void ChooseResource(CAudioGraph& panel, WORD id, const char* name)
    {
        picker->pickId = HostToNet16(id);
        picker->pickName = name;
        std::size_t asked = picker->offered.size();
        if (panel.IsOn())
            ClickButton(panel, IDC_AG_SELECT_RESOURCE);
        else
            ClickButton(panel, IDC_AG_ON);
        ASSERT_TRUE(PumpUntil([&] { return picker->offered.size() > asked; }));
        ASSERT_EQ(panel.ResourceId(), HostToNet16(id));
    }

    std::vector<std::string> ScopeRequests() const
    {
        std::vector<std::string> requests;
        for (const auto& datagram : unit->Datagrams())
            if (datagram.Group() == 5 && datagram.Id() == 23)
                requests.push_back(datagram.bytes);
        return requests;
    }

    // A result as the main window hands it to the sheet.
    std::vector<BYTE> Result(DWORD sequence, int channel, signed char error = 0, const char* name = "rec.wav",
                             DWORD ipNet = 0)
    {
        std::vector<BYTE> record(SCOPE_RESULT_SIZE, 0);
        record[0] = 5;
        record[1] = 23;
        StoreRaw32(&record[8], sequence);
        StoreNet16(&record[12], 2);
        record[16] = static_cast<BYTE>(error);
        record[19] = static_cast<BYTE>(channel);
        StoreRaw32(&record[21], ipNet != 0 ? ipNet : unitNet);
        std::memcpy(&record[35], name, std::min<std::size_t>(std::strlen(name), 20));
        return record;
    }
    void PostResult(const std::vector<BYTE>& record)
    {
        ::PostMessageWithData(sheet->GetSafeHwnd(), WM_AUDIO_DRAW_RESULT, record, 0);
    }

    // The boxes of the sheet (a settings wait of the messenger that outlasts a busy machine has its own box).
    std::vector<RecordedMessageBox> SheetBoxes() const
    {
        std::vector<RecordedMessageBox> shown;
        for (const RecordedMessageBox& box : boxes.Requests())
            if (box.request.caption != "Audio Monitoring")
                shown.push_back(box);
        return shown;
    }

    CRoutingTblIterator db;
    Udp_messanger messenger{UDP_MESSANGER_UNITS};
    std::uint32_t unitNet = 0;
    std::unique_ptr<SimulatedUnit> unit;
    std::shared_ptr<PickerScript> picker = std::make_shared<PickerScript>();
    std::unique_ptr<CScopeFunctionalDlg> sheet;
    ScriptedMessageBoxes boxes{IDOK};
};

TEST_F(ScopeTestSheet, StartRefusesMissingChannelsResourcesAndTriggerLevelsOutOfRange)
{
    struct Case {
        bool channelOn;
        const char* trigger;
        const char* box;  // nullptr: the capture starts
    } cases[] = {
        {false, "100", "Please select at least ONE channel"},
        {true, "32768", "Trigger level must be between 0 and  32767"},
        {true, "1234567", "Trigger level must be between 0 and  32767"},
        {true, "", ""},    // missing: the numeric field check's own box
        {true, "1x", ""},  // not a number
        {true, "32767", nullptr},
    };
    for (const Case& c : cases) {
        sheet->SetPreselectedResource(c.channelOn ? kRadioA : -1, "radio-a");
        sheet->ApplyPreselectedResource();
        boxes.Clear();
        TypeText(Page(), IDC_ST_TRIGGER_LEVEL, c.trigger);
        ClickButton(Page(), IDOK);
        if (c.box == nullptr) {
            EXPECT_TRUE(Page().IsRunning()) << c.trigger;
            EXPECT_TRUE(SheetBoxes().empty());
            Page().SendMessage(WM_AUDIO_STOP_TEST, 0, 0);
            continue;
        }
        EXPECT_FALSE(Page().IsRunning()) << c.trigger;
        ASSERT_EQ(SheetBoxes().size(), 1u) << c.trigger;
        if (*c.box != '\0') {
            EXPECT_EQ(SheetBoxes().back().request.text, c.box);
        }
    }

    // A channel switched on without a resource is named.
    sheet->SetPreselectedResource(-1, "");
    sheet->ApplyPreselectedResource();
    picker->pickId = 0;
    ClickButton(A(), IDC_AG_ON);
    ASSERT_TRUE(PumpUntil([&] { return picker->offered.size() == 1; }));
    boxes.Clear();
    ClickButton(Page(), IDOK);
    EXPECT_FALSE(Page().IsRunning());
    ASSERT_FALSE(SheetBoxes().empty());
    EXPECT_EQ(SheetBoxes().back().request.text, "Please select resource for Channel A");
    EXPECT_EQ(SheetBoxes().back().request.caption, "Audio Graph Request");
}

TEST_F(ScopeTestSheet, OnlyChannelBTriggersAndItsTimerReportsAMissingReply)
{
    ChooseResource(B(), kRadioB, "radio-b");
    B().SetModulator(FALSE);
    TypeText(Page(), IDC_ST_TRIGGER_LEVEL, "2000");
    ChooseComboItem(Page(), IDC_ST_DURATION, 3);  // "5"
    ClickButton(Page(), IDOK);
    ASSERT_TRUE(Page().IsRunning());
    EXPECT_EQ(Page().Pending(), 1);
    ASSERT_TRUE(PumpUntil([&] { return ScopeRequests().size() == 1; }));

    std::string request = ScopeRequests()[0];
    ASSERT_EQ(request.size(), SCOPE_TEST_REQUEST_SIZE);
    EXPECT_EQ(LoadRaw32(request.data() + 8), Page().Sequence());
    EXPECT_EQ(request[12], 1);
    EXPECT_EQ(LoadNet16(request.data() + 13), 5);
    EXPECT_EQ(LoadNet16(request.data() + 15), 60);
    EXPECT_EQ(request[17], 1);  // the only channel on triggers
    EXPECT_EQ(LoadNet16(request.data() + 18), 2000);
    const BYTE offA[SCOPE_CHANNEL_PART_SIZE] = {0xFF, 0xFF, 0, 1};
    EXPECT_EQ(std::memcmp(request.data() + 20, offA, sizeof offA), 0);
    EXPECT_EQ(LoadRaw16(request.data() + 38), HostToNet16(kRadioB));
    EXPECT_EQ(request[40], 1);
    EXPECT_EQ(request[41], 0);  // discriminator
    EXPECT_EQ(LoadRaw32(request.data() + 42), unitNet);
    EXPECT_EQ(std::string(request.data() + 60, 22), std::string(22, '\0'));

    // Channel B's timer runs out: the operator is told and the page is idle again.
    boxes.Clear();
    Page().SendMessage(WM_TIMER, SCOPE_TIMER_B, 0);
    ASSERT_FALSE(SheetBoxes().empty());
    EXPECT_EQ(SheetBoxes().back().request.text, "No reply from GU resource for request on Channel B");
    EXPECT_FALSE(Page().IsRunning());
    EXPECT_EQ(Page().Sequence(), 0u);
}

TEST_F(ScopeTestSheet, ResultsReachThePageOnlyWhileItWaitsAndUnsafeOnesAreNotFetched)
{
    LogCapture log;
    ChooseResource(A(), kRadioA, "radio-a");
    ChooseResource(B(), kRadioB, "radio-b");
    ClickButton(Page(), IDOK);
    ASSERT_TRUE(Page().IsRunning());
    DWORD sequence = Page().Sequence();

    // Another sequence value: logged by the sheet, the page still waits for both.
    PostResult(Result(sequence + 1, 0));
    ASSERT_TRUE(PumpUntil([&] { return log.Has("got with"); }));
    EXPECT_EQ(Page().Pending(), 2);

    // A recording at another address and one with a path in its name are not fetched; each channel counts as done.
    PostResult(Result(sequence, 0, 0, "rec.wav", HostToNet32(0x7F0000FE)));
    PostResult(Result(sequence, 1, 0, "../../etc/passwd"));
    EXPECT_TRUE(PumpUntil([&] { return !Page().IsRunning(); }));
    EXPECT_TRUE(log.Has("result for radio-a@Channel_A refused"));
    EXPECT_TRUE(log.Has("result for radio-b@Channel_B refused"));
    EXPECT_EQ(A().m_done + B().m_done, 0);

    // Nothing runs now: a late result is logged and dropped.
    PostResult(Result(sequence, 0));
    EXPECT_TRUE(PumpUntil([&] { return log.Has("not waiting for Audio Test message"); }));

    // A unit's error code ends the capture with the error's text.
    ClickButton(Page(), IDOK);
    ASSERT_TRUE(Page().IsRunning());
    boxes.Clear();
    PostResult(Result(Page().Sequence(), 0, -1));
    EXPECT_TRUE(PumpUntil([&] { return !Page().IsRunning(); }));
    ASSERT_EQ(SheetBoxes().size(), 1u);
    EXPECT_EQ(SheetBoxes().back().request.caption, "Audio Test Error");
    EXPECT_NE(SheetBoxes().back().request.text.find(" error occured."), std::string::npos);
}

TEST_F(ScopeTestSheet, ClosingTheSheetDuringACaptureSendsTheStopRequest)
{
    ChooseResource(A(), kRadioA, "radio-a");
    ClickButton(Page(), IDOK);
    ASSERT_TRUE(PumpUntil([&] { return ScopeRequests().size() == 1; }));
    sheet->SendMessage(WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(PumpUntil([&] { return ScopeRequests().size() == 2; }));
    std::string stop = ScopeRequests()[1];
    EXPECT_EQ(stop[12], 0);
    EXPECT_EQ(LoadRaw32(stop.data() + 8), 0u);
    EXPECT_EQ(LoadRaw16(stop.data() + 20), HostToNet16(kRadioA));
    EXPECT_FALSE(Page().IsRunning());
}

TEST_F(ScopeTestSheet, LeavingAPageWhoseTestRunsNeedsTheOperatorsYesAndStopsTheTest)
{
    ASSERT_EQ(sheet->GetActivePage(), &Page());

    ChooseResource(A(), kRadioA, "radio-a");
    ClickButton(Page(), IDOK);
    ASSERT_TRUE(PumpUntil([&] { return ScopeRequests().size() == 1; }));

    // No: the test goes on and the tab of its page stays chosen.
    boxes.Clear();
    boxes.Answer(IDNO);
    ASSERT_TRUE(ChooseTab(*sheet, 1));
    ASSERT_EQ(SheetBoxes().size(), 1u);
    EXPECT_EQ(SheetBoxes()[0].request.caption, "Audio Test");
    EXPECT_EQ(SheetBoxes()[0].request.text,
              "In order to move to another page, currently running test should be stopped.\n Choose 'Yes' to stop "
              "currenlty running test and move to another page or\n choose 'No' to stay on current page");
    EXPECT_EQ(SheetBoxes()[0].Buttons(), static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(sheet->GetActivePage(), &Page());
    EXPECT_EQ(ChosenTab(*sheet), 0);
    EXPECT_TRUE(Page().IsRunning());

    // Yes: the capture is stopped on the unit and the other page shows.
    boxes.Answer(IDYES);
    ASSERT_TRUE(ChooseTab(*sheet, 1));
    EXPECT_EQ(sheet->GetActivePage(), &sheet->TunePage());
    EXPECT_EQ(ChosenTab(*sheet), 1);
    EXPECT_FALSE(Page().IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return ScopeRequests().size() == 2; }));
    EXPECT_EQ(ScopeRequests()[1][12], 0);

    // Back to an idle page: no question.
    boxes.Clear();
    ASSERT_TRUE(ChooseTab(*sheet, 0));
    EXPECT_EQ(sheet->GetActivePage(), &Page());
    EXPECT_TRUE(SheetBoxes().empty());
}

TEST_F(ScopeTestSheet, ASecondChannelOnTheSameResourceTakesTheOppositeDirection)
{
    ChooseResource(A(), kRadioA, "radio-a");
    EXPECT_EQ(picker->offered.back(), 0);  // channel B is off: every resource is offered
    ASSERT_TRUE(A().IsModulator());
    ChooseResource(B(), kRadioA, "radio-a");
    EXPECT_EQ(picker->offered.back(), HostToNet16(kRadioA));  // the resources connected to channel A's
    EXPECT_FALSE(B().IsModulator());

    // The operator turns channel A to the discriminator: channel B follows to the modulator.
    ClickButton(A(), IDC_AG_DISCRIMINATOR);
    EXPECT_TRUE(PumpUntil([&] { return B().IsModulator(); }));

    // Switching On off and on again asks for a resource again.
    ClickButton(A(), IDC_AG_ON);
    EXPECT_EQ(A().ResourceId(), 0);
    picker->pickId = 0;
    std::size_t asked = picker->offered.size();
    ClickButton(A(), IDC_AG_ON);
    EXPECT_TRUE(PumpUntil([&] { return picker->offered.size() == asked + 1; }));
}

TEST_F(ScopeTestSheet, AudioSettingsRepliesSetTheSlidersOfThePanelsOfThatResource)
{
    ChooseResource(A(), kRadioA, "radio-a");
    ChooseResource(B(), kRadioB, "radio-b");
    A().ModulatorSlider().SetPos(3);
    B().ModulatorSlider().SetPos(3);
    auto reply = [](WORD id, BYTE discr, BYTE mod) {
        std::vector<BYTE> bytes(AUDIO_SETTINGS_SIZE, 0);
        StoreNet16(&bytes[8], id);
        bytes[10] = discr;
        bytes[11] = mod;
        return bytes;
    };
    ::PostMessageWithData(sheet->GetSafeHwnd(), WM_GU_AUDIO_SETTINGS, reply(kRadioB, 12, 40), AUDIO_SETTINGS_SIZE);
    ASSERT_TRUE(PumpUntil([&] { return B().ModulatorSlider().GetPos() == 15; }));  // 40 is out of range
    EXPECT_EQ(B().DiscriminatorSlider().GetPos(), 12);
    EXPECT_EQ(A().ModulatorSlider().GetPos(), 3);  // another resource's reply
}

// A reply shorter than the 24-byte record sets nothing, whether it comes to the sheet or straight to a panel; the
// panel reads the saved levels at 18 to 21, so a short reply read whole would run past its end.
TEST_F(ScopeTestSheet, AudioSettingsRepliesShorterThanTheirRecordAreDropped)
{
    ChooseResource(A(), kRadioA, "radio-a");
    ChooseResource(B(), kRadioB, "radio-b");
    A().ModulatorSlider().SetPos(3);
    B().ModulatorSlider().SetPos(3);
    auto reply = [](WORD id, BYTE mod, std::size_t size) {
        std::vector<BYTE> bytes(AUDIO_SETTINGS_SIZE, 0);
        StoreNet16(&bytes[8], id);
        bytes[11] = mod;
        bytes.resize(size);
        return bytes;
    };

    // The sheet handles its posts in order: B's whole reply shows that A's short one came first.
    ::PostMessageWithData(sheet->GetSafeHwnd(), WM_GU_AUDIO_SETTINGS, reply(kRadioA, 5, 20), 0);
    ::PostMessageWithData(sheet->GetSafeHwnd(), WM_GU_AUDIO_SETTINGS, reply(kRadioB, 9, AUDIO_SETTINGS_SIZE), 0);
    ASSERT_TRUE(PumpUntil([&] { return B().ModulatorSlider().GetPos() == 9; }));
    EXPECT_EQ(A().ModulatorSlider().GetPos(), 3);

    const std::vector<BYTE> shortReply = reply(kRadioA, 5, 20);
    WM_GU_AUDIO_SETTINGS.Send(A().GetSafeHwnd(), ReceivedBytes{shortReply.data(), shortReply.size()});
    EXPECT_EQ(A().ModulatorSlider().GetPos(), 3);
    const std::vector<BYTE> wholeReply = reply(kRadioA, 5, AUDIO_SETTINGS_SIZE);
    WM_GU_AUDIO_SETTINGS.Send(A().GetSafeHwnd(), ReceivedBytes{wholeReply.data(), wholeReply.size()});
    EXPECT_EQ(A().ModulatorSlider().GetPos(), 5);
}

TEST_F(ScopeTestSheet, ReleasedGainSlidersSendTheUnitsSettingsAndSaveStoresThem)
{
    ChooseResource(A(), kRadioA, "radio-a");
    std::vector<BYTE> reply(AUDIO_SETTINGS_SIZE, 0);
    StoreNet16(&reply[8], kRadioA);
    reply[10] = 7;
    reply[11] = 9;
    const BYTE saved[4] = {0x11, 0x22, 0x33, 0x44};
    std::memcpy(&reply[18], saved, sizeof saved);
    ::PostMessageWithData(sheet->GetSafeHwnd(), WM_GU_AUDIO_SETTINGS, reply, AUDIO_SETTINGS_SIZE);
    ASSERT_TRUE(PumpUntil([&] { return A().ModulatorSlider().GetPos() == 9; }));

    auto sent = [&](int group, int id) {
        std::vector<std::string> found;
        for (const auto& datagram : unit->Datagrams())
            if (datagram.Group() == group && datagram.Id() == id)
                found.push_back(datagram.bytes);
        return found;
    };
    A().ModulatorSlider().SetPos(20);
    A().SendMessage(WM_HSCROLL, TB_ENDTRACK, static_cast<LPARAM>(A().ModulatorSlider().GetSafeHwnd()));
    ASSERT_TRUE(PumpUntil([&] { return sent(6, 0).size() == 1; }));
    std::string settings = sent(6, 0)[0];
    ASSERT_EQ(settings.size(), AUDIO_SETTINGS_SIZE);
    EXPECT_EQ(LoadRaw16(settings.data() + 8), HostToNet16(kRadioA));
    EXPECT_EQ(settings[10], 7);   // discriminator as it was
    EXPECT_EQ(settings[11], 20);  // modulator as released
    EXPECT_EQ(std::memcmp(settings.data() + 18, saved, sizeof saved), 0);
    EXPECT_TRUE(A().GetDlgItem(IDC_AG_SAVE)->IsWindowEnabled());
    // The unit is asked for its settings again after the change.
    EXPECT_TRUE(PumpUntil([&] { return sent(6, 1).size() == 2; }));

    ClickButton(A(), IDC_AG_SAVE);
    EXPECT_TRUE(PumpUntil([&] { return sent(10, 3).size() == 1; }));
    EXPECT_FALSE(A().GetDlgItem(IDC_AG_SAVE)->IsWindowEnabled());
}

// The channel panels fetch their recordings from an FTP server at the unit's address into the profile.
class ScopeTestRecordings : public ScopeTestSheet {
protected:
    void SetUp() override
    {
        ScopeTestSheet::SetUp();
        install = fs::path(KORLA_TEST_OUTPUT_DIR) / "scope-recordings" /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(install);
        fs::create_directories(install / "server" / "ata0" / "Log");
        SetInstallFolderReader([dir = install.string()] { return dir; });
        SetProfileManager(&profiles);
        ftp = std::make_unique<peers::SimulatedFtp>(unitNet, install / "server", "ktrn", "unit-Secret1");
        ASSERT_TRUE(ftp->Listening());
        service = std::make_unique<ScopedService<IFtpService>>(peers::MakeFtpServiceFor(*ftp));
        SetFtpSiteCredentials(unitNet, "ktrn", "unit-Secret1", FTP_SITE_GU);
    }
    void TearDown() override
    {
        ScopeTestSheet::TearDown();
        SetFtpSiteCredentials(0, "", "", FTP_SITE_GU);
        service.reset();
        ftp->Stop();
        SetProfileManager(nullptr);
        SetInstallFolderReader(nullptr);
    }
    void PutRecording(const char* name, const std::vector<short>& samples)
    {
        std::ofstream(install / "server" / "ata0" / "Log" / name, std::ios::binary) << Wav(Samples(samples));
    }

    fs::path install;
    CProfileManager profiles;
    std::unique_ptr<peers::SimulatedFtp> ftp;
    std::unique_ptr<ScopedService<IFtpService>> service;
};

TEST_F(ScopeTestRecordings, AQuietRecordingIsDeletedUndrawnAndAShortOneDrawsWhatItHas)
{
    ChooseResource(A(), kRadioA, "radio-a");
    PutRecording("quiet.wav", std::vector<short>(800, 10));
    PutRecording("short.wav", std::vector<short>(4000, 12000));

    // Span 0..15000 after the adjustments, below the trigger level 20000.
    TypeText(Page(), IDC_ST_TRIGGER_LEVEL, "20000");
    ClickButton(Page(), IDOK);
    PostResult(Result(Page().Sequence(), 0, 0, "quiet.wav"));
    ASSERT_TRUE(PumpUntil([&] { return !Page().IsRunning(); }, 10000));
    ASSERT_FALSE(A().LocalPath().empty());
    EXPECT_FALSE(fs::exists(A().LocalPath()));
    EXPECT_EQ(A().Graph().SeriesCount(), 1);  // the cleared graph stays

    // Half a second of a two-second test: the graph ends at its last sample.
    TypeText(Page(), IDC_ST_TRIGGER_LEVEL, "0");
    ClickButton(Page(), IDOK);
    PostResult(Result(Page().Sequence(), 0, 0, "short.wav"));
    ASSERT_TRUE(PumpUntil([&] { return !Page().IsRunning(); }, 10000));
    EXPECT_TRUE(fs::exists(A().LocalPath()));
    EXPECT_EQ(fs::path(A().LocalPath()).parent_path().filename(), "Scope Test");
    EXPECT_EQ(A().Graph().SeriesCount(), 4);
    EXPECT_DOUBLE_EQ(A().Graph().XAxis().max, 0.5);
    EXPECT_EQ(A().Graph().YAxis().max, 2500);  // the modulator shows millivolts
}

// The recording is named after the resource as the OMC or the unit sent it: a name with a path in it still leaves
// the recording in the test's folder.
TEST_F(ScopeTestRecordings, AResourceNameWithAPathInItNamesAFileInsideTheTestsFolder)
{
    PutRecording("loud.wav", std::vector<short>(4000, 12000));
    TypeText(Page(), IDC_ST_TRIGGER_LEVEL, "0");
    for (const char* name : {"../../../tmp/x", "/abs", "a/b", "..", "a\\..\\b", "ctl\x01name"}) {
        SCOPED_TRACE(name);
        ChooseResource(A(), kRadioA, name);
        ClickButton(Page(), IDOK);
        PostResult(Result(Page().Sequence(), 0, 0, "loud.wav"));
        ASSERT_TRUE(PumpUntil([&] { return !Page().IsRunning(); }, 10000));
        fs::path local = A().LocalPath();
        EXPECT_EQ(local.parent_path().filename(), "Scope Test");
        EXPECT_EQ(local.parent_path().parent_path().filename(), "AudioTest");
        EXPECT_TRUE(fs::exists(local));
        EXPECT_NE(local.filename().string().find("@Channel_A_"), std::string::npos);
    }
}

TEST(ScopeTestRecords, RecordingNamesWithPathsOrControlCharactersAreRefused)
{
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {{"rec_0001.wav", true}, {"", false},         {"../rec.wav", false},
                 {"a/b.wav", false},     {"a\\b.wav", false}, {"c:rec.wav", false},
                 {"rec\n.wav", false},   {"..", false},       {"12345678901234567890", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeRecordingName(c.name), c.safe) << c.name;
}

}  // namespace
