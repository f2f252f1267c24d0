// CTRCConsoleDlg: the "TRC Configuration" dialog of a radio port of a tone-remote-control type. It edits the port's
// tone record: the sixteen function frequencies with their enable flags and aliases, the guard tone's and the
// function tone's duration and power, the PTT tone's power, and the inverted repeater tones of the port's tone
// words. Its checks (ValidateTrc) are also run by the advanced radio-port dialog's validation. GUI thread only.
#pragma once

#include "config/RadioDBConfigData.h"
#include "controls/ComboListCtrl.h"
#include "platform/Dialog.h"

#include <string>

class CRGUResourceAvancedDlg;
class CRGUResourceProperties;

constexpr UINT IDD_TRC_CONSOLE = 816;
constexpr int IDC_TRC_INVERTED_REPEATER = 5154;
constexpr int IDC_TRC_FREQUENCY_LIST = 5087;
constexpr int IDC_TRC_NOTCH_FILTER = 5091;
constexpr int IDC_TRC_FT_DURATION = 5092;
constexpr int IDC_TRC_HLGT_DURATION = 5089;
constexpr int IDC_TRC_FT_POWER = 5097;
constexpr int IDC_TRC_HLGT_POWER = 5090;
constexpr int IDC_TRC_PTT_POWER = 5096;
constexpr int IDC_TRC_DEFAULT = 5060;

// An alias is kept to 15 characters and its NUL, so that it never reaches the word after it in its entry.
constexpr int kTrcAliasMaxChars = 15;

class CTRCConsoleDlg : public CDialog {
public:
    explicit CTRCConsoleDlg(CWnd* parent = nullptr);
    ~CTRCConsoleDlg() override;

    void SetData(sResourceDbTrcTones* trc, sTrcToneWords* toneWords, BYTE* trcFlag0, BYTE* trcFlag1,
                 CRGUResourceAvancedDlg* advanced, CRGUResourceProperties* page, int showError);
    static BOOL ValidateTrc(sResourceDbTrcTones* trc, CRGUResourceProperties* page, int radioType);
    void ShowError();

    BOOL OnInitDialog() override;

    CComboListCtrl& FrequencyList() { return m_frequencyList; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    void OnDefault();
    LRESULT OnGetCellItems(const ComboListItemsRequest& request);

    DECLARE_MESSAGE_MAP()

private:
    void LoadControls();
    void ReadControls();

    CComboListCtrl m_frequencyList;
    int m_notchFilter = 1;
    std::string m_ftDuration;
    std::string m_hlgtDuration;
    std::string m_ftPower;
    std::string m_hlgtPower;
    std::string m_pttPower;
    sResourceDbTrcTones* m_trc = nullptr;
    sTrcToneWords* m_toneWords = nullptr;
    CRGUResourceAvancedDlg* m_advanced = nullptr;
    CRGUResourceProperties* m_page = nullptr;
    int m_showError = 0;
    sResourceDbTrcTones m_savedTrc{};
    sTrcToneWords m_savedToneWords{};
    int m_inverted = 0;
};
