/*
 * Shows and edits the audio levels of two headset kinds, mono and stereo, through one shared group
 * of sliders. Each kind keeps its levels in its own byte set, and m_shownDevice remembers whose
 * levels the sliders currently carry. Values enter through SetSettings, move between set and
 * sliders in ShowSet and StoreSet, and leave through GetSettings, which stores the sliders first.
 * The speaker level belongs to neither set and lives in its slider alone. Operator changes are
 * announced to the parent by a posted message without data, so the owner has to fetch the values
 * itself.
 */
#include "audio/AudioSettingsDlg.h"

#include "comm/IniParser.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"
#include "platform/SliderCtrl.h"
#include "platform/WindowMessages.h"

#include <arpa/inet.h>

#include <cstring>

namespace {

constexpr int kLevelMax = 31;
constexpr int kLevelTicks = 4;  // a tick every 8 positions
constexpr int kLevelPage = 4;
constexpr int kEchoMax = 7;
constexpr int kEchoTicks = 8;  // a tick every position
constexpr int kEchoPage = 1;

// Positions in the two sets.
constexpr int kStereoMic = 0;
// In the stereo set the right level comes before the left one, the reverse of the sliders' order
// on the panel.
constexpr int kStereoRight = 1;
constexpr int kStereoLeft = 2;
constexpr int kStereoEcho = 3;
// Position 2 of the mono set is never shown or changed here; it goes back to the caller as
// SetSettings received it.
constexpr int kMonoMic = 0;
constexpr int kMonoHeadset = 1;
constexpr int kMonoEcho = 3;
constexpr int kSpeakerLevel = 1;  // in the level bytes

// Defaults, also shown for stored values outside a slider's range.
constexpr int kDefaultEcho = 7;
constexpr int kDefaultSpeaker = 20;
constexpr int kDefaultMonoLevel = 15;
constexpr int kDefaultStereoHeadset = 0;
constexpr int kDefaultStereoMic = 24;

// The PLACE statics mark where OnInitDialog creates the real sliders, so moving a slider means
// moving its static.
const DialogTemplateRegistration panelTemplate{{
    IDD_AUDIO_SETTINGS,
    "",
    130,
    150,
    WS_CHILD | DS_CONTROL,
    {
        dlg::GroupBox("Audio Settings", IDC_STATIC, 1, 1, 128, 148),
        dlg::LText("Active Input Device", IDC_STATIC, 6, 11, 118, 8),
        dlg::ComboBox(IDC_AS_INPUT_DEVICE, 6, 20, 118, 40),
        dlg::LText("Microphone", IDC_STATIC, 6, 39, 40, 8),
        {WC_STATIC, IDC_AS_MIC_PLACE, "", 46, 36, 78, 14, 0, true},
        dlg::LText("Headset", IDC_STATIC, 6, 53, 40, 8),
        dlg::LText("Left", IDC_STATIC, 14, 65, 30, 8),
        {WC_STATIC, IDC_AS_LEFT_PLACE, "", 46, 62, 78, 14, 0, true},
        dlg::LText("Right", IDC_STATIC, 14, 81, 30, 8),
        {WC_STATIC, IDC_AS_RIGHT_PLACE, "", 46, 78, 78, 14, 0, true},
        dlg::LText("Speaker     ZEV80", IDC_STATIC, 6, 96, 80, 8),
        {WC_STATIC, IDC_AS_SPEAKER_PLACE, "", 46, 104, 78, 14, 0, true},
        {WC_STATIC, IDC_AS_ECHO_LABEL, "Echo", 6, 123, 38, 8, 0, true},
        {WC_STATIC, IDC_AS_ECHO_PLACE, "", 46, 120, 78, 14, 0, true},
        dlg::PushButton("Advanced>>", IDC_AS_ADVANCED, 70, 134, 54, 12),
    },
}};

// Replaces a value outside 0..maximum by the fallback instead of clamping it: a stored level of 40
// with maximum 31 and fallback 15 gives 15, not 31.
int InRangeOr(int value, int maximum, int fallback)
{
    return value >= 0 && value <= maximum ? value : fallback;
}

}  // namespace

BEGIN_MESSAGE_MAP(CAudioSettingsDlg, CDialog)
ON_WM_HSCROLL()
ON_CBN_SELCHANGE(IDC_AS_INPUT_DEVICE, OnDeviceChanged)
ON_BN_CLICKED(IDC_AS_ADVANCED, OnAdvanced)
END_MESSAGE_MAP()

CAudioSettingsDlg::CAudioSettingsDlg() : CDialog(IDD_AUDIO_SETTINGS) {}

CAudioSettingsDlg::~CAudioSettingsDlg()
{
    // The window is destroyed here, while the combo and slider members still exist; they are
    // destructed after this body ends.
    if (GetSafeHwnd() != NULL_HWND)
        DestroyWindow();
}

void CAudioSettingsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_AS_INPUT_DEVICE, m_deviceCombo);
}

BOOL CAudioSettingsDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which attaches m_deviceCombo, so it must come before the
    // strings are added.
    CDialog::OnInitDialog();
    // The list index doubles as the device number in SetSettings, GetSettings and ShowSet, so
    // these entries must stay in the order of the AUDIO_DEVICE values.
    m_deviceCombo.AddString("Headset Mono");
    m_deviceCombo.AddString("Headset Stereo");
    m_micSlider.CreateAtControl(this, IDC_AS_MIC_PLACE, 0, kLevelMax, kLevelTicks, IDC_AS_LEVEL, kLevelPage);
    m_leftSlider.CreateAtControl(this, IDC_AS_LEFT_PLACE, 0, kLevelMax, kLevelTicks, IDC_AS_HEADSET_LEFT, kLevelPage);
    m_rightSlider.CreateAtControl(this, IDC_AS_RIGHT_PLACE, 0, kLevelMax, kLevelTicks, IDC_AS_HEADSET_RIGHT,
                                  kLevelPage);
    m_speakerSlider.CreateAtControl(this, IDC_AS_SPEAKER_PLACE, 0, kLevelMax, kLevelTicks, IDC_AS_LEVEL, kLevelPage);
    m_echoSlider.CreateAtControl(this, IDC_AS_ECHO_PLACE, 0, kEchoMax, kEchoTicks, IDC_AS_LEVEL, kEchoPage);
    // The echo slider starts hidden, in step with m_echoShown, but its position is still loaded,
    // validated and stored like the others.
    m_echoSlider.ShowWindow(SW_HIDE);
    m_echoShown = false;
    GetDlgItem(IDC_AS_ADVANCED)->EnableWindow(IsAdvancedAllowed());
    return TRUE;
}

BOOL CAudioSettingsDlg::IsAdvancedAllowed()
{
    // A missing configuration counts as not allowed.
    const IniParser* settings = GetIniParser();
    return settings != nullptr && settings->GetBool(IniVar::GU_CONFIG_ADVANCED) ? TRUE : FALSE;
}

int CAudioSettingsDlg::SelectedDevice() const
{
    // Gives -1 both when nothing is selected and when the combo has no window yet, so callers test
    // for >= 0.
    return m_deviceCombo.GetSafeHwnd() != NULL_HWND ? m_deviceCombo.GetCurSel() : -1;
}

// ---- The owner's calls ----

void CAudioSettingsDlg::SetSettings(const BYTE* stereoSet, const BYTE* monoSet, const BYTE* levelBytes,
                                    const BYTE* deviceWordNet)
{
    std::memcpy(m_stereoSet, stereoSet, sizeof m_stereoSet);
    std::memcpy(m_monoSet, monoSet, sizeof m_monoSet);
    // The device arrives as two bytes in network order and is copied into a WORD first, since the
    // pointer need not be aligned. Bytes 00 01 give 1.
    WORD deviceNet = 0;
    std::memcpy(&deviceNet, deviceWordNet, sizeof deviceNet);
    const int device = ntohs(deviceNet);
    // An unknown device number leaves the current selection alone, and the new levels are then
    // shown for that selection.
    if (device == AUDIO_DEVICE_MONO || device == AUDIO_DEVICE_STEREO)
        m_deviceCombo.SetCurSel(device);
    const int selected = SelectedDevice();
    if (selected >= 0) {
        ShowSet(selected);
        m_shownDevice = selected;
    }
    // Set even when no device is selected, because the speaker level doesn't depend on the device.
    m_speakerSlider.SetPos(InRangeOr(levelBytes[kSpeakerLevel], kLevelMax, kDefaultSpeaker));
}

void CAudioSettingsDlg::GetSettings(BYTE* stereoSet, BYTE* monoSet, BYTE* levelBytes, BYTE* deviceWordNet)
{
    const int selected = SelectedDevice();
    // The sliders may hold edits that are not yet in the set, so they are stored before the sets
    // are copied out.
    if (selected >= 0)
        StoreSet(selected);
    std::memcpy(stereoSet, m_stereoSet, sizeof m_stereoSet);
    std::memcpy(monoSet, m_monoSet, sizeof m_monoSet);
    levelBytes[kSpeakerLevel] = static_cast<BYTE>(m_speakerSlider.GetPos());
    // With no selection the caller's device word stays as it was. The other level bytes are never
    // written either.
    if (selected >= 0) {
        const WORD deviceNet = htons(static_cast<WORD>(selected));
        std::memcpy(deviceWordNet, &deviceNet, sizeof deviceNet);
    }
}

BOOL CAudioSettingsDlg::ValidateSettings()
{
    // One rejected position fails the whole panel, as does a missing device selection.
    for (const CMySliderCtrl* slider : {&m_micSlider, &m_leftSlider, &m_rightSlider, &m_speakerSlider, &m_echoSlider})
        if (slider->ValidatePos(slider->GetPos()) < 0)
            return FALSE;
    return SelectedDevice() >= 0 ? TRUE : FALSE;
}

void CAudioSettingsDlg::EnableControls(BOOL enable)
{
    for (CMySliderCtrl* slider : {&m_micSlider, &m_leftSlider, &m_rightSlider, &m_speakerSlider, &m_echoSlider})
        slider->EnableWindow(enable);
    m_deviceCombo.EnableWindow(enable);
    // Enabling the panel doesn't override the configuration: the button stays disabled when
    // advanced settings are not allowed.
    GetDlgItem(IDC_AS_ADVANCED)->EnableWindow(enable && IsAdvancedAllowed() ? TRUE : FALSE);
}

void CAudioSettingsDlg::SetDefaultValues()
{
    m_monoSet[kMonoMic] = kDefaultMonoLevel;
    m_monoSet[kMonoHeadset] = kDefaultMonoLevel;
    m_monoSet[kMonoEcho] = kDefaultEcho;
    m_stereoSet[kStereoMic] = kDefaultStereoMic;
    m_stereoSet[kStereoLeft] = kDefaultStereoHeadset;
    m_stereoSet[kStereoRight] = kDefaultStereoHeadset;
    m_stereoSet[kStereoEcho] = kDefaultEcho;
    m_speakerSlider.SetPos(kDefaultSpeaker);
    // The sliders must be refreshed too, or the next StoreSet would write their old positions over
    // the defaults. The selected device is not changed.
    ShowSet(m_shownDevice);
}

void CAudioSettingsDlg::EnableMicrophoneSlider(BOOL enable)
{
    // A later EnableControls call covers this slider as well and replaces the state set here.
    m_micSlider.EnableWindow(enable);
}

void CAudioSettingsDlg::EnableHeadsetSliders(BOOL enable)
{
    m_leftSlider.EnableWindow(enable);
    m_rightSlider.EnableWindow(enable);
}

// ---- Sets and sliders ----

void CAudioSettingsDlg::ShowSet(int device)
{
    if (device == AUDIO_DEVICE_STEREO) {
        m_leftSlider.SetPos(InRangeOr(m_stereoSet[kStereoLeft], kLevelMax, kDefaultStereoHeadset));
        m_rightSlider.SetPos(InRangeOr(m_stereoSet[kStereoRight], kLevelMax, kDefaultStereoHeadset));
        m_echoSlider.SetPos(InRangeOr(m_stereoSet[kStereoEcho], kEchoMax, kDefaultEcho));
        m_micSlider.SetPos(InRangeOr(m_stereoSet[kStereoMic], kLevelMax, kDefaultStereoMic));
        return;
    }
    // Mono has a single headset level, shown on both sliders. Any device other than stereo is
    // treated as mono.
    const int headset = InRangeOr(m_monoSet[kMonoHeadset], kLevelMax, kDefaultMonoLevel);
    m_leftSlider.SetPos(headset);
    m_rightSlider.SetPos(headset);
    m_micSlider.SetPos(InRangeOr(m_monoSet[kMonoMic], kLevelMax, kDefaultMonoLevel));
    m_echoSlider.SetPos(InRangeOr(m_monoSet[kMonoEcho], kEchoMax, kDefaultEcho));
}

void CAudioSettingsDlg::StoreSet(int device)
{
    if (device == AUDIO_DEVICE_STEREO) {
        m_stereoSet[kStereoEcho] = static_cast<BYTE>(m_echoSlider.GetPos());
        m_stereoSet[kStereoLeft] = static_cast<BYTE>(m_leftSlider.GetPos());
        m_stereoSet[kStereoRight] = static_cast<BYTE>(m_rightSlider.GetPos());
        m_stereoSet[kStereoMic] = static_cast<BYTE>(m_micSlider.GetPos());
        return;
    }
    m_monoSet[kMonoMic] = static_cast<BYTE>(m_micSlider.GetPos());
    // Reading the left slider is enough because OnHScroll keeps the right one equal to it in mono.
    m_monoSet[kMonoHeadset] = static_cast<BYTE>(m_leftSlider.GetPos());
    m_monoSet[kMonoEcho] = static_cast<BYTE>(m_echoSlider.GetPos());
}

void CAudioSettingsDlg::NotifyOwner()
{
    if (CWnd* owner = GetParent())
        WM_AUDIO_PANEL_CHANGED.Post(owner->GetSafeHwnd());
}

// ---- Operator ----

// Three of the sliders share one control id: a released slider is known by the control itself.
void CAudioSettingsDlg::OnHScroll(UINT code, UINT, CScrollBar* scrollBar)
{
    // Positions passed during a drag are ignored, so the owner hears once, when the movement ends.
    if (code != TB_ENDTRACK)
        return;
    const CWnd* released = scrollBar;
    if (released != &m_micSlider && released != &m_leftSlider && released != &m_rightSlider &&
        released != &m_speakerSlider && released != &m_echoSlider)
        return;
    if (SelectedDevice() == AUDIO_DEVICE_MONO) {
        if (released == &m_leftSlider)
            m_rightSlider.SetPos(m_leftSlider.GetPos());
        else if (released == &m_rightSlider)
            m_leftSlider.SetPos(m_rightSlider.GetPos());
    }
    NotifyOwner();
}

void CAudioSettingsDlg::OnDeviceChanged()
{
    // The combo already has the new selection by now, so the sliders' levels must go to the set of
    // m_shownDevice before ShowSet overwrites them. Going from mono to stereo, the mono set is
    // stored first and then the stereo set is shown.
    StoreSet(m_shownDevice);
    const int selected = SelectedDevice();
    if (selected >= 0) {
        ShowSet(selected);
        m_shownDevice = selected;
    }
    NotifyOwner();
}

void CAudioSettingsDlg::OnAdvanced()
{
    m_echoShown = !m_echoShown;
    const int show = m_echoShown ? SW_SHOW : SW_HIDE;
    m_echoSlider.ShowWindow(show);
    GetDlgItem(IDC_AS_ECHO_LABEL)->ShowWindow(show);
    SetDlgItemText(IDC_AS_ADVANCED, m_echoShown ? "Advanced<<" : "Advanced>>");
}

// ---- The workstation page's panel ----

namespace {

// Adapts the dialog to the page's interface. The panel is held by value, so its window ends with
// this object at the latest.
class WSAudioSettingsPanel : public IWSAudioPanel {
public:
    BOOL Create(CWnd* page) override { return m_panel.Create(IDD_AUDIO_SETTINGS, page); }
    CWnd* Window() override { return &m_panel; }
    void SetSettings(const WSAudioSettingsData& data) override
    {
        m_panel.SetSettings(data.stereoSet, data.monoSet, data.levelBytes, data.deviceWordNet);
    }
    // The structure is const but its pointers are not: the results are written into the buffers
    // they point to.
    void GetSettings(const WSAudioSettingsData& data) override
    {
        m_panel.GetSettings(data.stereoSet, data.monoSet, data.levelBytes, data.deviceWordNet);
    }
    BOOL ValidateSettings() override { return m_panel.ValidateSettings(); }
    void SetDefaultValues() override { m_panel.SetDefaultValues(); }
    void EnableControls(BOOL enable) override { m_panel.EnableControls(enable); }

private:
    CAudioSettingsDlg m_panel;
};

}  // namespace

// The caller owns the returned panel, which has no window until Create is called.
std::unique_ptr<IWSAudioPanel> MakeWSAudioSettingsPanel()
{
    return std::make_unique<WSAudioSettingsPanel>();
}
