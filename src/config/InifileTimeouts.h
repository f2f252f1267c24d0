// CInifileTimeouts: the "Timeouts" page of the settings sheet: the gateway-unit load-activate, software-load and
// reply time-outs, shown in whole seconds (the settings table holds milliseconds).
#pragma once

#include "comm/ChangeableSettings.h"
#include "comm/IniParser.h"
#include "config/SystemParamsPropPage.h"

constexpr UINT IDD_INIFILE_TIMEOUTS = 365;
constexpr int IDC_INIFILE_LOAD_ACTIVATE = 2236;
constexpr int IDC_INIFILE_SW_LOAD = 2237;
constexpr int IDC_INIFILE_GU_REPLY = 2238;

class CInifileTimeouts : public CSystemParamsPropPage {
public:
    CInifileTimeouts();

    BOOL OnInitDialog() override;
    // The three values against their entries' ranges, in the order load-activate, reply, software load.
    BOOL Validate() override;
    BOOL CollectProtectedChanges(std::vector<std::string>&) override { return TRUE; }
    BOOL RestoreProtectedFields() override { return TRUE; }
    void SaveControlsToData() override {}
    void LoadDataToControls() override {}

    // Reads the edits when the page has a window; FALSE when one of them holds no number (its box was shown).
    BOOL ExchangeControls();
    void FillRecord(ChangeableSettings& record) const;
    BOOL IsModified() const { return m_modified; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnValueChanged();
    void OnDefault();

    DECLARE_MESSAGE_MAP()

private:
    void ExchangeIntoWindow();
    BOOL CheckField(int controlId, int value, IniVar entry, const char* valueText);

    int m_loadActivateSec = 0;
    int m_swLoadSec = 0;
    int m_guReplySec = 0;
    BOOL m_modified = FALSE;
    bool m_loadingControls = false;
};
