// CInifilePage: the common part of the settings sheet's pages. A page works on its own copies of settings-table
// values and remembers whether the operator changed any ("modified"); filling its controls from the copies is not a
// change. Range errors are shown at once in the settings box with the failing edit focused.
#pragma once

#include "comm/IniParser.h"
#include "config/SystemParamsPropPage.h"

#include <string>
#include <vector>

constexpr int IDC_INIFILE_DEFAULT = 1009;

class CInifilePage : public CSystemParamsPropPage {
public:
    BOOL OnInitDialog() override;
    // Pages without protected fields have nothing to list or restore.
    BOOL CollectProtectedChanges(std::vector<std::string>&) override { return TRUE; }
    BOOL RestoreProtectedFields() override { return TRUE; }
    void SaveControlsToData() override {}
    void LoadDataToControls() override {}

    // Reads the controls into the copies when the page has a window; FALSE when the exchange failed (its box was
    // shown).
    BOOL ExchangeControls();
    BOOL IsModified() const { return m_modified; }

protected:
    explicit CInifilePage(UINT templateId);

    // An entry of the program's settings table with its current value, default and range.
    static IniVariable IniEntry(IniVar entry);

    // Writes the copies into the controls when the page has a window.
    void ExchangeIntoWindow();
    // A control's change: the operator's unless the page is filling its controls.
    void OnValueChanged();
    bool IsLoadingControls() const { return m_loadingControls; }
    // value within minimum..maximum; otherwise the range box, the failing edit focused, FALSE.
    BOOL CheckRangeBox(int controlId, int value, int minimum, int maximum, const char* section, const char* valueText);

    BOOL m_modified = FALSE;

private:
    bool m_loadingControls = false;
};
