// CAudioSettingsDlg: the workstation audio-settings panel, a child of its owner (the workstation monitoring dialog or
// the workstation page of the configuration sheet). It shows the microphone, headset, speaker and echo levels of the
// active input device; the unit keeps one set of levels per device ("Headset Mono", "Headset Stereo"). The owner
// loads it from the unit's audio-settings reply and reads it back into a settings message; the panel itself sends
// nothing and tells its owner with WM_AUDIO_PANEL_CHANGED that a level or the device changed.
#pragma once

#include "audio/AudioMessages.h"
#include "config/WSAudioPanel.h"
#include "controls/MySliderCtrl.h"
#include "platform/ComboBox.h"
#include "platform/Dialog.h"

#include <memory>

constexpr UINT IDD_AUDIO_SETTINGS = 295;
constexpr int IDC_AS_ADVANCED = 1009;
constexpr int IDC_AS_INPUT_DEVICE = 1119;
constexpr int IDC_AS_MIC_PLACE = 2164;
constexpr int IDC_AS_LEFT_PLACE = 2165;
constexpr int IDC_AS_RIGHT_PLACE = 2166;
constexpr int IDC_AS_SPEAKER_PLACE = 2168;
constexpr int IDC_AS_ECHO_PLACE = 2169;
constexpr int IDC_AS_ECHO_LABEL = 2175;
constexpr int IDC_AS_HEADSET_LEFT = 2180;
constexpr int IDC_AS_HEADSET_RIGHT = 2181;
// The microphone, speaker and echo sliders share this id.
constexpr int IDC_AS_LEVEL = 2182;

// Active input devices (the combo's rows and the message's device word).
constexpr int AUDIO_DEVICE_MONO = 0;
constexpr int AUDIO_DEVICE_STEREO = 1;

class CAudioSettingsDlg : public CDialog {
public:
    CAudioSettingsDlg();
    ~CAudioSettingsDlg() override;

    // The sets and level bytes as the audio-settings message holds them: stereo set at 14, mono set at 10, level
    // bytes at 18 (byte 1 the speaker), device word at 22 in network order.
    void SetSettings(const BYTE* stereoSet, const BYTE* monoSet, const BYTE* levelBytes, const BYTE* deviceWordNet);
    // Writes both sets, level byte 1 and the device word; level bytes 0, 2 and 3 are left as they are.
    void GetSettings(BYTE* stereoSet, BYTE* monoSet, BYTE* levelBytes, BYTE* deviceWordNet);
    BOOL ValidateSettings();
    void EnableControls(BOOL enable);
    void SetDefaultValues();
    // The recording direction of the monitoring dialog: the microphone slider or both headset sliders.
    void EnableMicrophoneSlider(BOOL enable);
    void EnableHeadsetSliders(BOOL enable);

    int SelectedDevice() const;
    int ShownDevice() const { return m_shownDevice; }
    CComboBox& DeviceCombo() { return m_deviceCombo; }
    CMySliderCtrl& MicrophoneSlider() { return m_micSlider; }
    CMySliderCtrl& HeadsetLeftSlider() { return m_leftSlider; }
    CMySliderCtrl& HeadsetRightSlider() { return m_rightSlider; }
    CMySliderCtrl& SpeakerSlider() { return m_speakerSlider; }
    CMySliderCtrl& EchoSlider() { return m_echoSlider; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter and Escape do not close the panel.
    void OnOK() override {}
    void OnCancel() override {}

    void OnHScroll(UINT code, UINT pos, CScrollBar* scrollBar);
    void OnDeviceChanged();
    void OnAdvanced();

    DECLARE_MESSAGE_MAP()

private:
    void ShowSet(int device);
    void StoreSet(int device);
    void NotifyOwner();
    static BOOL IsAdvancedAllowed();

    CComboBox m_deviceCombo;
    CMySliderCtrl m_micSlider;
    CMySliderCtrl m_leftSlider;
    CMySliderCtrl m_rightSlider;
    CMySliderCtrl m_speakerSlider;
    CMySliderCtrl m_echoSlider;
    // Microphone, headset right, headset left, echo.
    BYTE m_stereoSet[4] = {};
    // Microphone, headset (both ears), a byte kept as the unit gave it, echo.
    BYTE m_monoSet[4] = {};
    int m_shownDevice = AUDIO_DEVICE_MONO;
    bool m_echoShown = false;
};

// The panel as the workstation page of the configuration sheet drives it (installed by the program's start-up).
std::unique_ptr<IWSAudioPanel> MakeWSAudioSettingsPanel();
