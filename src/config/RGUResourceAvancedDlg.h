// CRGUResourceAvancedDlg: the "Advanced Radio Resource Properties" dialog of one radio port: control protocol, PTT
// and COR modes offered by the port's radio type, VAD threshold, voice decay time, warm-up buffer, message trunk
// timer, ignore-RX-after-TX time and the permit/deny indication. It also holds the range and table checks of these
// fields, which the radio resource page runs over every port, and opens the TRC dialog for tone-remote radios.
#pragma once

#include "config/TRCConsoleDlg.h"
#include "database/DBConfigUpdate.h"
#include "platform/ComboBox.h"
#include "platform/Dialog.h"

#include <string>

class CRGUResourceProperties;

constexpr UINT IDD_RGU_RESOURCE_ADVANCED = 809;
constexpr int IDC_ADV_MESSAGE_TRUNK = 5051;
constexpr int IDC_ADV_VOICE_DECAY = 5019;
constexpr int IDC_ADV_WARM_UP = 2014;
constexpr int IDC_ADV_VAD_THRESHOLD = 1043;
constexpr int IDC_ADV_PTT_MODE = 1061;
constexpr int IDC_ADV_PROTOCOL = 1135;
constexpr int IDC_ADV_COR_MODE = 1136;
constexpr int IDC_ADV_IGNORE_RX = 5052;
constexpr int IDC_ADV_PERMIT_DENY = 5143;
constexpr int IDC_ADV_TRC_CONFIGURATION = 5054;
constexpr int IDC_ADV_DEFAULT = 1069;

// Radio types of the radio-type table that the dialogs treat apart.
constexpr int RADIO_TYPE_TRC_CONSOLE = 4;
constexpr int RADIO_TYPE_TRC_BIM = 5;

// The protocol, PTT mode and COR mode of a radio type (ids of their tables).
struct RadioTypeModes {
    BYTE controlProtocol;
    BYTE pttMode;
    BYTE corMode;
};
// What the Default button selects for a radio type.
RadioTypeModes AdvancedDefaultModes(int radioType);

class CRGUResourceAvancedDlg : public CDialog {
public:
    explicit CRGUResourceAvancedDlg(CWnd* parent = nullptr);
    ~CRGUResourceAvancedDlg() override;

    void SetData(sResourceDbConfig* record, CRGUResourceProperties* page, bool showError);
    BOOL ValidatePort(sResourceDbConfig* record, int port, CRGUResourceProperties* page, bool fromDialog);
    void ShowError();
    int GetPageRadioType() const;

    bool m_trcError = false;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    void OnDefault();
    void OnTrcConfiguration();
    void OnRoundTens();
    void OnRoundFifties();
    void OnModified();

    DECLARE_MESSAGE_MAP()

private:
    void FillCombos(int radioType);
    void LoadControls();
    void ReadControls();
    void RunTrcDialog(int showError);

    CComboBox m_pttMode;
    CComboBox m_protocol;
    CComboBox m_corMode;
    std::string m_vadThreshold;
    std::string m_warmUp;
    std::string m_voiceDecay;
    std::string m_messageTrunk;
    std::string m_ignoreRx;
    int m_permitDeny = 0;
    CRGUResourceProperties* m_page = nullptr;
    sResourceDbConfig* m_record = nullptr;
    sResourceDbConfig m_saved{};
    bool m_showErrorOnOpen = false;
    CTRCConsoleDlg m_trcDialog;
};
