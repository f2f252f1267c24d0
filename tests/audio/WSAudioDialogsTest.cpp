// The small windows of workstation monitoring, driven offscreen: the audio-settings panel as its owners load, read
// and change it, the Y-axis options and the trigger value.
#include "audio/AudioSettingsDlg.h"
#include "audio/TriggerValueDlg.h"
#include "audio/YAxisDlg.h"
#include "comm/IniParser.h"
#include "platform/ComboBox.h"
#include "platform/Messages.h"
#include "platform/SliderCtrl.h"
#include "platform/WindowMessages.h"
#include "support/DialogDriver.h"
#include "support/PlainWindow.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// The panel's owner: counts the panel's change notices.
class PanelOwner : public CWnd {
public:
    int changes = 0;

protected:
    // Counts the notice and answers 1 without passing it on; other messages take the normal CWnd
    // route. The tests pump events before checking the count, so a notice that arrives after the
    // triggering call has returned is still counted.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_AUDIO_PANEL_CHANGED) {
            ++changes;
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The bytes of an audio-settings message the panel reads and writes.
struct Settings {
    // Byte order is microphone, right ear, left ear, echo. The right ear comes before the left,
    // the reverse of the slider order in Positions(), so {20, 9, 8, 6} shows as left 8 and right
    // 9.
    std::array<BYTE, 4> stereo{};
    // Microphone, one level for both ears, a byte no slider shows, then echo. The tests put 0x55
    // in the third byte to see that it survives a load and a read.
    std::array<BYTE, 4> mono{};
    // Byte 1 is the speaker level; the panel must leave the other three as it finds them.
    std::array<BYTE, 4> levels{};
    // The device number in network byte order: device 1 is the bytes 00 01.
    std::array<BYTE, 2> deviceNet{};

    static Settings Of(std::array<BYTE, 4> stereo, std::array<BYTE, 4> mono, BYTE speaker, WORD device)
    {
        // The 9s around the speaker level are markers: a panel that wrote the whole array instead
        // of byte 1 would overwrite them and fail the comparison.
        Settings settings{stereo, mono, {9, speaker, 9, 9}, {}};
        const WORD deviceNet = htons(device);
        std::memcpy(settings.deviceNet.data(), &deviceNet, 2);
        return settings;
    }
    WORD Device() const
    {
        WORD deviceNet = 0;
        std::memcpy(&deviceNet, this->deviceNet.data(), 2);
        return ntohs(deviceNet);
    }
};

class AudioSettingsPanelTest : public ::testing::Test {
protected:
    // The parser goes in before the panel is created, because the Advanced button depends on its
    // GU_CONFIG_ADVANCED entry. Panel and owner are both shown because IsWindowVisible is false
    // for a child while a parent is hidden, and the echo slider test relies on it.
    void SetUp() override
    {
        settings.ParseOneLine("GU_CONFIG_ADVANCED=TRUE\n");
        SetIniParser(&settings);
        ASSERT_TRUE(AttachPlainWidget(owner));
        owner.SetWindowPos(nullptr, 0, 0, 320, 340, SWP_NOZORDER);
        ASSERT_TRUE(panel.Create(IDD_AUDIO_SETTINGS, &owner));
        panel.ShowWindow(SW_SHOW);
        owner.ShowWindow(SW_SHOW);
    }
    // Undoes SetUp from the child up: the panel goes before its owner. The parser is registered
    // globally by address, so the pointer is cleared before the fixture's member ends.
    void TearDown() override
    {
        panel.DestroyWindow();
        owner.DestroyWindow();
        SetIniParser(nullptr);
    }

    // The pointers lead into a by-value copy that ends with this call, so a later Read can only
    // return what the panel has kept for itself.
    void Load(Settings settings)
    {
        panel.SetSettings(settings.stereo.data(), settings.mono.data(), settings.levels.data(),
                          settings.deviceNet.data());
    }
    // The caller chooses what the buffers hold beforehand, so bytes the panel does not write come
    // back unchanged and can be told from those it does.
    Settings Read(Settings into)
    {
        panel.GetSettings(into.stereo.data(), into.mono.data(), into.levels.data(), into.deviceNet.data());
        return into;
    }
    // The operator lets go of a slider at a position.
    void Release(CSliderCtrl& slider, int position)
    {
        // The position is set first because sending the scroll messages does not move the slider.
        // A release is the pair of thumb position and end of track, and the tests expect one
        // change notice for the pair, not two.
        slider.SetPos(position);
        panel.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position),
                          static_cast<LPARAM>(slider.GetSafeHwnd()));
        panel.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, position), static_cast<LPARAM>(slider.GetSafeHwnd()));
    }
    std::array<int, 5> Positions()
    {
        return {panel.MicrophoneSlider().GetPos(), panel.HeadsetLeftSlider().GetPos(),
                panel.HeadsetRightSlider().GetPos(), panel.SpeakerSlider().GetPos(), panel.EchoSlider().GetPos()};
    }

    IniParser settings;
    PanelOwner owner;
    CAudioSettingsDlg panel;
};

TEST_F(AudioSettingsPanelTest, AReplyShowsTheSetOfItsDeviceAndOutOfRangeValuesAsDefaults)
{
    struct Case {
        const char* name;
        Settings reply;
        int device;
        std::array<int, 5> shown;  // microphone, left, right, speaker, echo
    };
    // Levels run from 0 to 31 and echo from 0 to 7; a value beyond that is replaced by its
    // default, not clamped. In the third row microphone 40 becomes 24, ears 32 and 99 become 0,
    // speaker 200 becomes 20 and echo 8 becomes 7. In the last row the mono defaults are 15 for
    // microphone and ears, while speaker 31 is still in range and stays.
    const Case cases[] = {
        {"stereo", Settings::Of({20, 9, 8, 6}, {12, 14, 0x55, 3}, 17, 1), 1, {20, 8, 9, 17, 6}},
        {"mono", Settings::Of({20, 9, 8, 6}, {12, 14, 0x55, 3}, 17, 0), 0, {12, 14, 14, 17, 3}},
        {"stereo out of range, speaker 200", Settings::Of({40, 32, 99, 8}, {0, 0, 0, 0}, 200, 1), 1, {24, 0, 0, 20, 7}},
        {"mono out of range", Settings::Of({0, 0, 0, 0}, {32, 200, 0, 9}, 31, 0), 0, {15, 15, 15, 31, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.reply);
        EXPECT_EQ(panel.SelectedDevice(), c.device);
        EXPECT_EQ(panel.ShownDevice(), c.device);
        EXPECT_EQ(Positions(), c.shown);
    }
    Load(Settings::Of({20, 9, 8, 6}, {12, 14, 0x55, 3}, 17, 1));
    SaveScreenshot(owner, "ws_audio_settings_panel");
}

TEST_F(AudioSettingsPanelTest, ADeviceOutsideTheTwoLeavesTheComboAndShowsTheSelectedSet)
{
    Load(Settings::Of({20, 9, 8, 6}, {12, 14, 0x55, 3}, 17, 1));
    // Device 5 is neither mono nor stereo, so the combo stays on stereo, yet the new bytes are
    // taken: the microphone moves from 20 to 21.
    Load(Settings::Of({21, 9, 8, 6}, {12, 14, 0x55, 3}, 17, 5));
    EXPECT_EQ(panel.SelectedDevice(), 1);
    EXPECT_EQ(panel.MicrophoneSlider().GetPos(), 21);
    // What is read back names the selected device, not the one the unit sent.
    EXPECT_EQ(Read(Settings{}).Device(), 1);
}

TEST_F(AudioSettingsPanelTest, SwitchingToMonoStoresTheSlidersIntoTheStereoSetAndShowsTheMonoSet)
{
    Load(Settings::Of({20, 9, 8, 6}, {12, 14, 0x55, 3}, 17, 1));
    // The sliders are moved without a release, so the switch itself has to collect their positions
    // before the mono set replaces them on screen.
    panel.MicrophoneSlider().SetPos(30);
    panel.HeadsetLeftSlider().SetPos(4);
    ASSERT_TRUE(ChooseComboItem(panel, IDC_AS_INPUT_DEVICE, AUDIO_DEVICE_MONO));
    EXPECT_EQ(Positions(), (std::array<int, 5>{12, 14, 14, 17, 3}));
    ASSERT_TRUE(PumpUntil([&] { return owner.changes == 1; }));

    // The buffers start with values unlike the expected ones: zero sets and device 7. The 0x55 in
    // the result therefore comes from the panel's stored mono set, not from the caller's buffer.
    Settings read = Read(Settings::Of({}, {}, 0, 7));
    // Microphone 30 lands in byte 0 and left ear 4 in byte 2; right ear 9 and echo 6 were not
    // touched.
    EXPECT_EQ(read.stereo, (std::array<BYTE, 4>{30, 9, 4, 6}));
    EXPECT_EQ(read.mono, (std::array<BYTE, 4>{12, 14, 0x55, 3})) << "the third mono byte is kept";
    EXPECT_EQ(read.Device(), 0);
    EXPECT_EQ(read.levels, (std::array<BYTE, 4>{9, 17, 9, 9})) << "only the speaker byte is written";
}

TEST_F(AudioSettingsPanelTest, ReleasingASliderTellsTheOwnerAndInMonoTheHeadsetSlidersEndEqual)
{
    Load(Settings::Of({20, 9, 8, 6}, {12, 14, 0x55, 3}, 17, 0));
    Release(panel.HeadsetLeftSlider(), 22);
    EXPECT_EQ(panel.HeadsetRightSlider().GetPos(), 22);
    Release(panel.HeadsetRightSlider(), 5);
    EXPECT_EQ(panel.HeadsetLeftSlider().GetPos(), 5);
    // The microphone, speaker and echo sliders share one control id with none of the headsets: releasing them
    // leaves the headsets alone.
    Release(panel.MicrophoneSlider(), 1);
    Release(panel.SpeakerSlider(), 2);
    Release(panel.EchoSlider(), 3);
    EXPECT_EQ(Positions(), (std::array<int, 5>{1, 5, 5, 2, 3}));
    // Five releases, five notices. Setting the other ear's slider in mono adds none, and neither
    // does Load.
    ASSERT_TRUE(PumpUntil([&] { return owner.changes == 5; }));
    Settings read = Read(Settings{});
    EXPECT_EQ(read.mono, (std::array<BYTE, 4>{1, 5, 0x55, 3}));
    EXPECT_EQ(read.levels[1], 2);

    // In stereo each ear keeps its own level.
    ASSERT_TRUE(ChooseComboItem(panel, IDC_AS_INPUT_DEVICE, AUDIO_DEVICE_STEREO));
    Release(panel.HeadsetLeftSlider(), 30);
    // The switch brought back the stereo set with left 8 and right 9, so moving the left ear to 30
    // must leave 9 on the right.
    EXPECT_EQ(panel.HeadsetRightSlider().GetPos(), 9);
    // A moving thumb is not a release.
    panel.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 3),
                      static_cast<LPARAM>(panel.SpeakerSlider().GetSafeHwnd()));
    // Nothing should arrive here, so there is no condition to wait for; the events are pumped for
    // a while to give a wrong notice the chance to show up. The total of 7 is the five mono
    // releases, the device switch and the stereo release.
    PumpEvents(50);
    EXPECT_EQ(owner.changes, 7);
}

TEST_F(AudioSettingsPanelTest, DefaultsAdvancedValidationAndEnabling)
{
    Load(Settings::Of({20, 9, 8, 6}, {12, 14, 0x55, 3}, 17, 1));
    // Both sets get their defaults, not just the one on screen, while stereo stays selected. The
    // unused mono byte keeps its 0x55.
    panel.SetDefaultValues();
    EXPECT_EQ(Positions(), (std::array<int, 5>{24, 0, 0, 20, 7}));
    Settings read = Read(Settings{});
    EXPECT_EQ(read.stereo, (std::array<BYTE, 4>{24, 0, 0, 7}));
    EXPECT_EQ(read.mono, (std::array<BYTE, 4>{15, 15, 0x55, 7}));
    EXPECT_TRUE(panel.ValidateSettings());

    // The echo slider starts hidden but still has a position, which is why Positions() could read
    // 7 from it above.
    EXPECT_FALSE(panel.EchoSlider().IsWindowVisible());
    ASSERT_TRUE(ClickButton(panel, IDC_AS_ADVANCED));
    EXPECT_TRUE(panel.EchoSlider().IsWindowVisible());
    std::string text;
    panel.GetDlgItemText(IDC_AS_ADVANCED, text);
    EXPECT_EQ(text, "Advanced<<");
    ASSERT_TRUE(ClickButton(panel, IDC_AS_ADVANCED));
    EXPECT_FALSE(panel.EchoSlider().IsWindowVisible());
    panel.GetDlgItemText(IDC_AS_ADVANCED, text);
    EXPECT_EQ(text, "Advanced>>");

    panel.EnableControls(FALSE);
    EXPECT_FALSE(panel.SpeakerSlider().IsWindowEnabled());
    EXPECT_FALSE(panel.DeviceCombo().IsWindowEnabled());
    EXPECT_FALSE(panel.GetDlgItem(IDC_AS_ADVANCED)->IsWindowEnabled());
    panel.EnableControls(TRUE);
    EXPECT_TRUE(panel.SpeakerSlider().IsWindowEnabled());
    EXPECT_TRUE(panel.GetDlgItem(IDC_AS_ADVANCED)->IsWindowEnabled());
    // With the parser gone, enabling the panel again leaves Advanced disabled: the entry is looked
    // up on each call, not remembered from creation.
    SetIniParser(nullptr);
    panel.EnableControls(TRUE);
    EXPECT_FALSE(panel.GetDlgItem(IDC_AS_ADVANCED)->IsWindowEnabled()) << "Advanced needs GU_CONFIG_ADVANCED";
}

TEST_F(AudioSettingsPanelTest, WithoutASelectedDeviceTheSettingsAreInvalid)
{
    // Creating the panel selects no device; that takes a Load or a choice in the combo, and until
    // then validation fails.
    EXPECT_EQ(panel.SelectedDevice(), -1);
    EXPECT_FALSE(panel.ValidateSettings());
}

// The workstation page of the configuration sheet reaches the panel through its seam, on the record's own bytes.
TEST(WSAudioSettingsPanel, ThePageSeamLoadsAndStoresTheRecordsAudioBytes)
{
    PanelOwner page;
    ASSERT_TRUE(AttachPlainWidget(page));
    std::unique_ptr<IWSAudioPanel> panel = MakeWSAudioSettingsPanel();
    ASSERT_TRUE(panel->Create(&page));
    auto* dialog = dynamic_cast<CAudioSettingsDlg*>(panel->Window());
    ASSERT_NE(dialog, nullptr);
    // The device word, the mono and stereo sets as the workstation part holds them; the unit's level bytes apart.
    std::array<BYTE, 10> part{0x00, 0x00, 12, 14, 0x55, 3, 20, 9, 8, 6};
    std::array<BYTE, 4> levels{1, 17, 2, 3};
    // The pointers lead straight into the record: stereo at offset 6, mono at offset 2, the device
    // word at offset 0. GetSettings later writes through the same pointers, so the arrays must
    // outlive the panel's use of them.
    WSAudioSettingsData data{part.data() + 6, part.data() + 2, levels.data(), part.data()};
    panel->SetSettings(data);
    EXPECT_EQ(dialog->SelectedDevice(), AUDIO_DEVICE_MONO);
    EXPECT_EQ(dialog->MicrophoneSlider().GetPos(), 12);
    // No release is sent, so GetSettings must read the sliders themselves. Mono is selected, so
    // microphone 7 goes to offset 2 of the part and the stereo bytes stay; speaker 30 goes to byte
    // 1 of the levels.
    dialog->MicrophoneSlider().SetPos(7);
    dialog->SpeakerSlider().SetPos(30);
    ASSERT_TRUE(panel->ValidateSettings());
    panel->GetSettings(data);
    EXPECT_EQ(part, (std::array<BYTE, 10>{0x00, 0x00, 7, 14, 0x55, 3, 20, 9, 8, 6}));
    EXPECT_EQ(levels, (std::array<BYTE, 4>{1, 30, 2, 3}));
    panel->EnableControls(FALSE);
    EXPECT_FALSE(dialog->DeviceCombo().IsWindowEnabled());
    // The panel's window is a child of the page, so the panel is released while the page still
    // exists.
    panel.reset();
    page.DestroyWindow();
}

// ---- Y axis and trigger value ----

TEST(YAxisDlg, TheChoiceComesBackOnOkOnly)
{
    struct Case {
        const char* name;
        int dynamic;
        int index;
        std::function<void(CYAxisDlg&)> operate;
        int button;
        int wantDynamic;
        int wantIndex;
    };
    // Range index and mode are independent: switching to fixed without touching the combo keeps
    // index 2, and switching to dynamic keeps index 1. The first row also checks that the range
    // combo is disabled while the axis is dynamic.
    const Case cases[] = {
        {"dynamic, OK", 1, 3, [](CYAxisDlg& d) { EXPECT_FALSE(d.GetDlgItem(IDC_YAXIS_RANGE)->IsWindowEnabled()); },
         IDOK, 1, 3},
        {"to fixed without the combo", 1, 2, [](CYAxisDlg& d) { ClickButton(d, IDC_YAXIS_FIXED); }, IDOK, 0, 2},
        {"fixed, another range", 0, 4, [](CYAxisDlg& d) { ChooseComboItem(d, IDC_YAXIS_RANGE, 1); }, IDOK, 0, 1},
        {"to dynamic", 0, 1, [](CYAxisDlg& d) { ClickButton(d, IDC_YAXIS_DYNAMIC); }, IDOK, 1, 1},
        {"cancelled", 0, 1, [](CYAxisDlg& d) { ClickButton(d, IDC_YAXIS_DYNAMIC); }, IDCANCEL, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CYAxisDlg dialog;
        dialog.m_dynamic = c.dynamic;
        dialog.m_rangeIndex = c.index;
        // These start at the opening values and take over the dialog's members only after OK, as
        // an owner of the dialog would.
        int dynamic = c.dynamic;
        int index = c.index;
        std::string combo;
        INT_PTR result = RunModal(dialog, [&] {
            // Checked inside the modal run, while the combo's window exists, and before operate
            // changes the selection. Dynamic rows skip it here and in the check below.
            if (!c.dynamic)
                combo = dialog.RangeCombo().GetCurSel() == c.index ? "ok" : "";
            c.operate(dialog);
            if (std::string(c.name) == "to fixed without the combo")
                SaveScreenshot(dialog, "y_axis_options");
            ClickButton(dialog, c.button);
        });
        ASSERT_EQ(result, c.button);
        if (result == IDOK) {
            dynamic = dialog.m_dynamic;
            index = dialog.m_rangeIndex;
        }
        EXPECT_EQ(dynamic, c.wantDynamic);
        EXPECT_EQ(index, c.wantIndex);
        if (!c.dynamic) {
            EXPECT_EQ(combo, "ok") << "a fixed range shows its index";
        }
    }
}

TEST(TriggerValueDlg, AValueAbove32000IsRefusedAndZeroIsTaken)
{
    // Stands ready before the dialog runs, so the refusal's message box is recorded here and can
    // be examined afterwards.
    ScriptedMessageBoxes boxes;
    CTriggerValueDlg dialog;
    dialog.m_currentValue = 1000;
    dialog.m_newValue = 1000;
    bool stayedOpen = false;
    INT_PTR result = RunModal(dialog, [&] {
        std::string current;
        dialog.GetDlgItemText(IDC_TRIGGER_CURRENT, current);
        EXPECT_EQ(current, "1000");
        // The first value above the limit. OK must raise the message and leave the dialog open, so
        // the same run can go on to enter 0.
        TypeText(dialog, IDC_TRIGGER_NEW, "32001");
        SaveScreenshot(dialog, "trigger_value");
        ClickButton(dialog, IDOK);
        // Noted during the run, because after RunModal the dialog is closed whatever happened at
        // the first OK.
        stayedOpen = dialog.GetSafeHwnd() != NULL_HWND && dialog.IsWindowVisible();
        TypeText(dialog, IDC_TRIGGER_NEW, "0");
        ClickButton(dialog, IDOK);
    });
    EXPECT_TRUE(stayedOpen);
    // Exactly one box: 32001 raised it, and 0, the lower end of the range, was accepted without
    // another.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text, "Please enter an integer between 0 and 32000.");
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_newValue, 0);
}

}  // namespace
