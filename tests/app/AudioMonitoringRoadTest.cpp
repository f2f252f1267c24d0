// Radio audio monitoring through the real main window: the unit view's request opens the monitoring sheet with the
// selected resource in channel A, the unit's audio settings reach the channel's sliders, Start sends the scope test
// to a simulated unit, whose result makes the channel fetch the recording from a real FTP server at the unit's
// address and draw it.
#include "UnitFtpFixture.h"

#include "../audio/WavBytes.h"
#include "app/ViewGUProperties.h"
#include "audio/ScopeFunctionalDlg.h"
#include "comm/OmcGroups.h"
#include "config/ManageCardConfig.h"
#include "database/ByteOrder.h"
#include "peers/FtpServerLauncher.h"
#include "peers/SimulatedUnit.h"
#include "platform/DC.h"
#include "platform/GdiObjects.h"
#include "platform/Services.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace mainwindowtest {
namespace {

namespace fs = std::filesystem;
using peers::SimulatedUnit;

// Every property sheet is built on this template of the platform's.
constexpr UINT kSheetTemplate = 0x7FFF5001;
constexpr WORD kResourceId = 300;
constexpr WORD kOtherResourceId = 301;
constexpr const char* kRecording = "scope_0001.wav";

// The result a unit answers for channel A: the echoed sequence value, 2 s, the unit's address, the recording's name
// and two PTT/COR bytes (PTT on for the first 40 ms, COR on for the last 40 ms).
std::string ScopeResult(const std::string& request, std::uint32_t unitNet)
{
    std::string result = SimulatedUnit::Reply(5, 23, 326, SimulatedUnit::StampOf(request));
    result[12] = 0;
    result[13] = 2;
    result[19] = 0;
    std::memcpy(&result[21], &unitNet, 4);
    std::memcpy(&result[35], kRecording, std::strlen(kRecording));
    result[55] = 2;
    result[56] = static_cast<char>(0xAA);
    result[57] = 0x55;
    return result;
}

// The reply to a settings request: the resource's id echoed, discriminator gain 20, modulator gain 31.
std::string AudioSettings(const std::string& request)
{
    std::string reply = SimulatedUnit::Reply(6, 1, 24);
    reply.replace(8, 2, request.substr(8, 2));
    reply[10] = 20;
    reply[11] = 31;
    return reply;
}

class AudioMonitoringRoadTest : public UnitFtpFixture {
protected:
    void SetUp() override
    {
        UnitFtpFixture::SetUp();
        StartUnitWithFtp("AudioMonitoringRoad");
        if (HasFatalFailure())
            return;
        std::ofstream(LogFolder() / kRecording, std::ios::binary) << ToneWav();
    }

    // A unit with one radio port, the port selected in the unit view.
    void OpenWithSelectedRadio()
    {
        MakeWindow();
        OpenWindow();
        GiveUnitFtpSite();
        AddUnit(7, unitNet);
        sRoutingTblBinRecord record{};
        record.resourceIdNet = HostToNet16(kResourceId);
        record.guIdNet = HostToNet16(7);
        record.guIpNet = unitNet;
        record.resourceType = 0;
        std::snprintf(record.resourceName, sizeof record.resourceName, "%s", "harbour-radio");
        ASSERT_TRUE(Db().AddResourceRecord(record).second);
        record.resourceIdNet = HostToNet16(kOtherResourceId);
        std::snprintf(record.resourceName, sizeof record.resourceName, "%s", "pier-radio");
        ASSERT_TRUE(Db().AddResourceRecord(record).second);
        ASSERT_TRUE(ClickTreeResource("harbour-radio"));
    }
};

TEST_F(AudioMonitoringRoadTest, AScopeTestDrawsTheUnitsRecordingInChannelA)
{
    OpenWithSelectedRadio();
    unit->SetDatagramScript([this](const peers::ReceivedDatagram& datagram) {
        std::vector<std::string> replies;
        if (datagram.Group() == 6 && datagram.Id() == 1)
            replies.push_back(AudioSettings(datagram.bytes));
        if (datagram.Group() == 5 && datagram.Id() == 23 && datagram.bytes.size() == 82 && datagram.bytes[12] == 1)
            replies.push_back(ScopeResult(datagram.bytes, unitNet));
        return replies;
    });

    bool drawn = false;
    std::string request;
    std::string screenshot;
    int highTonePixels = 0;
    std::string localPath;
    ScriptNextModal(kSheetTemplate, [&](CDialog& shown) {
        auto& sheet = static_cast<CScopeFunctionalDlg&>(shown);
        CScopeFuncMonitor& page = sheet.ScopePage();
        CAudioGraph& channelA = page.PanelA();
        EXPECT_TRUE(channelA.IsOn());
        EXPECT_EQ(channelA.ResourceName(), "harbour-radio");
        EXPECT_EQ(channelA.ResourceId(), HostToNet16(kResourceId));
        // The settings the main window asked for when it opened the sheet.
        EXPECT_TRUE(PumpUntil([&] { return channelA.ModulatorSlider().GetPos() == 31; }, 10000));
        EXPECT_EQ(channelA.DiscriminatorSlider().GetPos(), 20);

        TypeText(page, IDC_ST_TRIGGER_LEVEL, "1000");
        EXPECT_TRUE(ClickButton(page, IDOK));
        EXPECT_TRUE(page.IsRunning());
        drawn = PumpUntil([&] { return !page.IsRunning(); }, 20000);
        for (const auto& datagram : unit->Datagrams())
            if (datagram.Group() == 5 && datagram.Id() == 23)
                request = datagram.bytes;
        EXPECT_EQ(channelA.Graph().SeriesCount(), 4);
        // The tone (20000 raw units, 1526 mV at modulator gain 31, over +-2500 mV) reaches well above the middle of
        // the plot area in the audio colour; the placeholder trace of a cleared graph stays at the middle.
        if (const CBitmap* picture = channelA.Graph().GetMetaFile()) {
            CDC dc;
            dc.CreateCompatibleDC(nullptr);
            dc.SelectObject(const_cast<CBitmap*>(picture));
            CRect plot = channelA.Graph().PlotArea(channelA.GraphRect());
            int middle = (plot.top + plot.bottom) / 2;
            int half = (plot.bottom - plot.top) / 2;
            for (int y = middle - half * 7 / 10; y < middle - half / 2; ++y)
                for (int x = plot.left + 2; x < plot.right - 2; ++x)
                    highTonePixels += dc.GetPixel(x, y) == RGB(50, 50, 150);
        }
        localPath = channelA.LocalPath();
        screenshot = SaveScreenshot(sheet, "scope_test_signal");
        // Escape on the idle page closes the sheet.
        page.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    window->PostMessage(WM_OPEN_RADIO_AUDIO_MONITORING, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !screenshot.empty(); }, 30000));

    EXPECT_TRUE(drawn);
    EXPECT_FALSE(screenshot.empty());
    EXPECT_GT(highTonePixels, 10);
    // The request as the unit got it: start, 2 s, trigger on A at 1000, channel A the resource as a modulator at the
    // unit's address, channel B off.
    ASSERT_EQ(request.size(), 82u);
    EXPECT_EQ(request[12], 1);
    EXPECT_EQ(LoadNet16(request.data() + 13), 2);
    EXPECT_EQ(LoadNet16(request.data() + 15), 60);
    EXPECT_EQ(request[17], 0);
    EXPECT_EQ(LoadNet16(request.data() + 18), 1000);
    EXPECT_EQ(LoadRaw16(request.data() + 20), HostToNet16(kResourceId));
    EXPECT_EQ(request[22], 0);
    EXPECT_EQ(request[23], 1);
    EXPECT_EQ(LoadRaw32(request.data() + 24), unitNet);
    EXPECT_EQ(LoadRaw16(request.data() + 38), 0xFFFF);
    EXPECT_EQ(request[40], 1);
    EXPECT_EQ(request[41], 1);
    // The recording landed in the audio test folder of the page, named after the resource and the channel.
    fs::path fetched(localPath);
    EXPECT_EQ(fetched.parent_path().filename(), "Scope Test");
    EXPECT_EQ(fetched.filename().string().rfind("harbour-radio@Channel_A_", 0), 0u) << localPath;
    std::ifstream file(fetched, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()), ToneWav());
}

TEST_F(AudioMonitoringRoadTest, ARequestWhileTheSheetIsOpenMovesChannelAToTheNewResource)
{
    OpenWithSelectedRadio();
    unit->SetDatagramScript([](const peers::ReceivedDatagram& datagram) {
        std::vector<std::string> replies;
        if (datagram.Group() == 6 && datagram.Id() == 1)
            replies.push_back(AudioSettings(datagram.bytes));
        return replies;
    });
    bool followed = false;
    ScriptNextModal(kSheetTemplate, [&](CDialog& shown) {
        CScopeFuncMonitor& page = static_cast<CScopeFunctionalDlg&>(shown).ScopePage();
        CAudioGraph& channelA = page.PanelA();
        TypeText(page, IDC_ST_TRIGGER_LEVEL, "555");
        // The first request's settings have come (the main window refuses a second request while it waits).
        EXPECT_TRUE(PumpUntil([&] { return channelA.ModulatorSlider().GetPos() == 31; }, 10000));
        EXPECT_TRUE(ClickTreeResource("pier-radio"));
        window->PostMessage(WM_OPEN_RADIO_AUDIO_MONITORING, 0, 0);
        followed = PumpUntil([&] { return channelA.ResourceId() == HostToNet16(kOtherResourceId); }, 10000);
        EXPECT_EQ(channelA.ResourceName(), "pier-radio");
        EXPECT_TRUE(channelA.IsOn());
        std::string trigger;
        page.GetDlgItemText(IDC_ST_TRIGGER_LEVEL, trigger);
        EXPECT_EQ(trigger, "0");  // the page was reset
        page.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    window->PostMessage(WM_OPEN_RADIO_AUDIO_MONITORING, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return followed; }, 30000));
}

}  // namespace
}  // namespace mainwindowtest
