// The operator's territory-filter preference (region, county, PSAP, agency; 0 = All) as the main window keeps it:
// in memory with an is-set flag, saved to the profile's MapPreference.txt through the system database.
//
// The main dialog holds one CTerritoryFilterPreferenceStore and wires it in:
// - installs it as the filters' preference source for its lifetime:
//       std::shared_ptr<CTerritoryFilterPreferenceStore> prefs = std::make_shared<...>();
//       ScopedService<ITerritoryFilterPreferenceSource> source{prefs};
// - WM_SET_TERRITORY_FILTER_PREFERENCE (WM_USER+144):
//       return OnSetPreference(*reinterpret_cast<const sResourceTerritory*>(wParam), static_cast<int>(lParam));
// - WM_RESET_TERRITORY_FILTER_PREFERENCE (WM_USER+145): return OnResetPreference();
// - command 43117 (set territory filters preferences): OnSetPreferencesCommand(this);
// - command 43118 (set to default): OnResetCommand(this);
// - the OMC client task ended without reconnecting: ClearInMemory();
// - its own GetTerritoryFilterPreferences(out) forwards to the one here.
#pragma once

#include "controls/TerritoryFilters.h"
#include "database/RoutingTblRecords.h"
#include "platform/WinTypes.h"

class CWnd;

// Four 16-bit territory ids in sResourceTerritory order (PSAP, county, region, agency), as stored; 0 = All.
using TerritoryFilterPreference = sResourceTerritory;

constexpr UINT ID_SET_TERRITORY_FILTERS_PREFERENCES = 43117;
constexpr UINT ID_RESET_TERRITORY_FILTERS_PREFERENCES = 43118;

class CTerritoryFilterPreferenceStore : public ITerritoryFilterPreferenceSource {
public:
    // Copies the preference; 1 when it is set, else 0.
    int GetTerritoryFilterPreferences(sResourceTerritory& prefs) override;

    // Takes the four ids (the flag is cleared when all four are 0) and, with saveFlag 1, saves them.
    // 1 when taken (and saved whole when asked), 0 when the save failed.
    LRESULT OnSetPreference(const TerritoryFilterPreference& preference, int saveFlag);
    // Clears the flag and saves that; 1, or 0 when the save failed.
    LRESULT OnResetPreference();
    // Runs the preferences dialog modally over parent.
    void OnSetPreferencesCommand(CWnd* parent);
    // Clears the flag, saves and tells the operator how that went.
    void OnResetCommand(CWnd* owner);
    // The flag cleared in memory only (the OMC session ended): the preference presets nothing until loaded again.
    void ClearInMemory();

    BOOL IsSet() const { return m_isSet; }

private:
    // Writes the preference (or removes the file when none is set) and reads the result back: TRUE when the file
    // now says what memory does.
    BOOL Save();

    TerritoryFilterPreference m_preference = {};
    BOOL m_isSet = FALSE;
};

// What "Set to default" tells the operator, from the dialog and from the menu.
void ShowDefaultPreferenceResult(CWnd* owner, LRESULT saved);
