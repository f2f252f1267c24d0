// CAdvancedDlg: the "Advanced" dialog of the general page. It edits the unit's two connection modes (OMC, SIP)
// in the page's pair and the LAN jitter buffer, and opens the system-parameters sheet on the unit's copy. The
// record's LAN jitter changes only when OK accepts the value.
#pragma once

#include "platform/Dialog.h"
#include "platform/Edit.h"

#include <string>

class CGeneralBoardProperties;

constexpr UINT IDD_ADVANCED = 252;
constexpr int IDC_ADV_LAN_JITTER = 2014;
constexpr int IDC_ADV_MODIFY_SYSTEM_PARAMS = 2046;
constexpr int IDC_ADV_OMC_MODE = 2048;
constexpr int IDC_ADV_SIP_MODE = 2051;
constexpr int RIGHT_MODIFY_SYSTEM_PARAMS = 37;

class CAdvancedDlg : public CDialog {
public:
    CAdvancedDlg(BYTE* connectionModes, WORD* lanJitter, CGeneralBoardProperties* owner);
    ~CAdvancedDlg() override;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnOmcMode();
    void OnSipMode();
    void OnLanJitterKillFocus();
    void OnModifySystemParams();

    DECLARE_MESSAGE_MAP()

private:
    CEdit m_lanJitterEdit;
    int m_sipMode = 0;
    int m_omcMode = 0;
    std::string m_lanJitterText;
    BYTE* m_connectionModes;  // OMC byte, then SIP byte
    WORD* m_lanJitter;
    CGeneralBoardProperties* m_owner;
};
