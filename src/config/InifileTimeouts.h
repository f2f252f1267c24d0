// CInifileTimeouts: the "Timeouts" page of the settings sheet: the gateway-unit load-activate, software-load and
// reply time-outs, shown in whole seconds (the settings table holds milliseconds).
#pragma once

#include "comm/ChangeableSettings.h"
#include "config/InifilePage.h"

constexpr UINT IDD_INIFILE_TIMEOUTS = 365;
constexpr int IDC_INIFILE_LOAD_ACTIVATE = 2236;
constexpr int IDC_INIFILE_SW_LOAD = 2237;
constexpr int IDC_INIFILE_GU_REPLY = 2238;

class CInifileTimeouts : public CInifilePage {
public:
    CInifileTimeouts();

    BOOL OnInitDialog() override;
    // The three values against their entries' ranges, in the order load-activate, reply, software load.
    BOOL Validate() override;

    void FillRecord(ChangeableSettings& record) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnDefault();

    DECLARE_MESSAGE_MAP()

private:
    BOOL CheckField(int controlId, int value, IniVar entry, const char* valueText);

    int m_loadActivateSec = 0;
    int m_swLoadSec = 0;
    int m_guReplySec = 0;
};
