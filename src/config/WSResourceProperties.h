// CWSResourceProperties: the "WS Resource Properties" page of the unit configuration sheet. It edits the
// workstation resource of a workstation unit in place: name, SIP phone, audio detection, VAD threshold, received
// voice decay time, AGC, groups, and through the audio-settings panel the workstation's audio levels and input
// device.
#pragma once

#include "config/ConfigMessages.h"
#include "config/GroupSelectDlg.h"
#include "config/SystemParamsPropPage.h"
#include "config/WSAudioPanel.h"
#include "database/DBConfigUpdate.h"
#include "platform/ComboBox.h"
#include "platform/Edit.h"

#include <memory>
#include <string>

class CConfigDevice;

constexpr UINT IDD_WS_RESOURCE_PROPERTIES = 228;
constexpr int IDC_WS_NAME = 1001;
constexpr int IDC_WS_VAD_THRESHOLD = 1043;
constexpr int IDC_WS_RESOURCE_ID = 1045;
constexpr int IDC_WS_DEFAULT = 1069;
constexpr int IDC_WS_SELECT_GROUP = 2016;
constexpr int IDC_WS_SIP_PHONE = 2035;
constexpr int IDC_WS_AUDIO_DETECTION = 2079;
constexpr int IDC_WS_AUDIO_PANEL_PLACE = 2167;
constexpr int IDC_WS_VOICE_DECAY = 5019;
constexpr int IDC_WS_AGC = 5091;

class CWSResourceProperties : public CSystemParamsPropPage {
public:
    CWSResourceProperties();
    ~CWSResourceProperties() override;

    // The workstation part of the record, the four level bytes (record + 31), the sheet mode and the sheet.
    void SetPageData(sDBConfigWorkstation* workstation, BYTE* levelBytes, int mode, CConfigDevice* sheet);
    void ConvertNetwork2Host();
    void ConvertHost2Network();
    void LoadPageFromRecord();
    void EnableControls(BOOL enable);
    void CloseChildDialogs();
    const std::string& GetResourceName() const { return m_resourceName; }

    BOOL Validate() override;
    BOOL CollectProtectedChanges(std::vector<std::string>&) override { return TRUE; }
    BOOL RestoreProtectedFields() override { return TRUE; }
    void SaveControlsToData() override;
    void LoadDataToControls() override {}
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnSetActive() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnDefault();
    void OnSelectGroup();
    void OnVoiceDecayKillFocus();
    void OnChanged();
    LRESULT OnPanelChanged(const NoPayload&);

    DECLARE_MESSAGE_MAP()

private:
    WSAudioSettingsData PanelData();
    void EnableControl(int id, BOOL enable);

    CEdit m_voiceDecayEdit;
    CComboBox m_audioDetectionCombo;
    CEdit m_nameEdit;
    UINT m_resourceId = 0;
    std::string m_resourceName;
    std::string m_vadThresholdText;
    std::string m_sipPhone;
    std::unique_ptr<IWSAudioPanel> m_audioPanel;
    std::string m_voiceDecayText;
    int m_agc = 0;
    sDBConfigWorkstation* m_workstation = nullptr;
    BYTE* m_levelBytes = nullptr;
    int m_mode = 0;
    CConfigDevice* m_sheet = nullptr;
    CGroupSelectDlg m_groupChooser;
};
