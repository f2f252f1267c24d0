// CRGUResourceProperties: the "Radio Resource Properties" page of the unit configuration sheet. It edits the unit's
// eight radio ports in place (in use, id, name, radio type, RF mode, PTT priority, RF encryption, the two gains and
// the groups) and the two bytes of each port's tone record that follow the port, and it is the door to the advanced
// radio-port dialog, the group chooser and the programmable-buttons dialog of a radio.
//
// The unit's tone records (its RadioDBConfigData, when the unit has them) and whether it runs version 4.1 are given
// with SetUnitBlocks; the page answers GetTRCRecord, GetTRCToneWords and IsUnitVersion41 from them.
#pragma once

#include "config/GroupSelectDlg.h"
#include "config/KRDProgramBtnsDlg.h"
#include "config/RGUResourceAvancedDlg.h"
#include "config/RadioDBConfigData.h"
#include "config/SystemParamsPropPage.h"
#include "controls/MySliderCtrl.h"
#include "database/DBConfigUpdate.h"
#include "platform/ComboBox.h"
#include "platform/ListCtrl.h"

#include <string>

constexpr UINT IDD_RGU_RESOURCE_PROPERTIES = 224;
constexpr int IDC_RGU_RF_MODE = 5093;
constexpr int IDC_RGU_ADVANCED = 1009;
constexpr int IDC_RGU_RF_ENCRYPTED = 5018;
constexpr int IDC_RGU_PTT_PRIORITY = 2038;
constexpr int IDC_RGU_PORT_LIST = 2017;
constexpr int IDC_RGU_RADIO_NAME = 2005;
constexpr int IDC_RGU_RADIO_ID = 2004;
constexpr int IDC_RGU_RADIO_TYPE = 1059;
constexpr int IDC_RGU_SELECT_GROUP = 2016;
constexpr int IDC_RGU_PROGRAM_BUTTONS = 5053;
constexpr int IDC_RGU_MODULATOR_PLACE = 2179;
constexpr int IDC_RGU_DISCRIMINATOR_PLACE = 2177;
constexpr int IDC_RGU_SLIDER = 2182;
constexpr int IDC_RGU_DISCRIMINATOR_SLIDER = 2183;  // the two sliders need ids of their own here
extern const int kRguPortCheckIds[GU_RADIO_PORTS_NUM];

// The protocol, PTT mode and COR mode a port takes when its radio type changes.
RadioTypeModes PageRadioTypeDefaults(int radioType);
// A non-empty text becomes its decimal value rounded down to a multiple of step; an empty text stays empty.
std::string RoundTextDownToStep(const std::string& text, int step);

class CRGUResourceProperties : public CSystemParamsPropPage {
public:
    CRGUResourceProperties();
    ~CRGUResourceProperties() override;

    // ---- Called by the sheet ----
    void SetPageData(sResourceDbConfig* ports, int mode, CWnd* sheet);
    void SetUnitBlocks(RadioDBConfigData* trcBlock, bool version41, DWORD unitIpNet, const std::string& version);
    void ConvertNetwork2Host();
    void ConvertHost2Network();
    void LoadPortChecks();
    int ApplyPortChecks();
    void TurnOffAllPorts();
    BOOL AnyPortOn();
    BOOL NoPortOn();
    void EnablePortChecks(BOOL enable);
    void EnablePortControls(BOOL enable);
    void LoadPageFromRecord();
    void SaveResourceIds();
    void RestoreResourceIds();
    void SaveResourceNames();
    void RestoreResourceNames();
    void CloseChildDialogs();
    sResourceDbTrcTones* GetTRCRecord(int port);
    sTrcToneWords* GetTRCToneWords(int port);
    bool IsUnitVersion41() const { return m_version41; }
    void ApplyRadioTypeDefaults(int radioType, int port);

    // ---- Radio-button messages routed by the sheet ----
    void OnRadioCmdBtnDef(const BYTE* message);
    BOOL IsWaitingForButtonsReport() const;
    void OnProgButtonsReport(BYTE* report);
    void OnDynamicButtonsInactiveReply(const BYTE* report);
    void OnDetectRadioCmdMode(const BYTE* message, DWORD senderNet);
    void OnUpdateDisplayRadio(const BYTE* message, std::size_t length, DWORD senderNet);
    void OnButtonsRequestEnded();

    // ---- The page base ----
    void ShowPendingError(const char* title) override;
    BOOL Validate() override;
    BOOL CollectProtectedChanges(std::vector<std::string>&) override { return TRUE; }
    BOOL RestoreProtectedFields() override { return TRUE; }
    void SaveControlsToData() override;
    void LoadDataToControls() override {}
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnSetActive() override;

    void MarkModified() { SetModified(TRUE); }
    int GetCurrentPort() const { return m_currentPort; }
    int GetRadioTypeSelection() const;
    void ShowPort(int port);

    bool m_advancedErrorPending = false;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnPortCheck(UINT id);
    void OnPortListClick(NMHDR* header, LRESULT* result);
    void OnPortListKeyDown(NMHDR* header, LRESULT* result);
    void OnRadioTypeChange();
    void OnSelectGroup();
    void OnAdvanced();
    void OnProgramButtons();
    void OnChanged();

    DECLARE_MESSAGE_MAP()

private:
    void PlacePortChecksOnRows();
    BOOL ValidatePort(int port);
    void UpdateProgramButtonsButton();
    void EnableControl(int id, BOOL enable);
    sResourceDbConfig& Port(int port) { return m_ports[port]; }
    bool HasWindow() const { return GetSafeHwnd() != NULL_HWND; }

    CComboBox m_rfModeCombo;
    CComboBox m_pttPriorityCombo;
    CListCtrl m_portList;
    CComboBox m_radioTypeCombo;
    std::string m_radioName;
    UINT m_radioId = 0;
    int m_portChecks[GU_RADIO_PORTS_NUM] = {};
    CMySliderCtrl m_modulatorSlider;
    CMySliderCtrl m_discriminatorSlider;
    int m_rfEncrypted = 0;
    CWnd* m_sheet = nullptr;
    CRGUResourceAvancedDlg m_advancedDlg;
    sResourceDbConfig* m_ports = nullptr;
    int m_currentPort = 0;
    int m_mode = 0;
    CKRDProgramBtnsDlg m_buttonsDlg;
    WORD m_savedIds[GU_RADIO_PORTS_NUM] = {};
    char m_savedNames[GU_RADIO_PORTS_NUM][20] = {};
    CGroupSelectDlg m_groupChooser;
    int m_buttonsReportAwaited = 0;
    RadioDBConfigData* m_trcBlock = nullptr;
    bool m_version41 = false;
    DWORD m_unitIpNet = 0;
    std::string m_unitVersion;
};
