#include "app/TerritoryFilterPreference.h"

#include "app/TerrFiltersPreferences.h"
#include "baselib/log_core.h"
#include "database/DataFileIO.h"
#include "database/MapPreferenceFile.h"
#include "database/RoutingTblIterator.h"
#include "database/UpwardServices.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr const char* PREFERENCES_CAPTION = "Territory Filter Preferences";

bool IsEmptyPreference(const TerritoryFilterPreference& preference)
{
    return preference.psapIdNet == 0 && preference.countyIdNet == 0 && preference.regionIdNet == 0 &&
           preference.agencyIdNet == 0;
}

}  // namespace

int CTerritoryFilterPreferenceStore::GetTerritoryFilterPreferences(sResourceTerritory& prefs)
{
    prefs = m_preference;
    return m_isSet ? 1 : 0;
}

LRESULT CTerritoryFilterPreferenceStore::OnSetPreference(const TerritoryFilterPreference& preference, int saveFlag)
{
    m_preference = preference;
    m_isSet = IsEmptyPreference(preference) ? FALSE : TRUE;
    if (saveFlag != 1)
        return 1;
    return Save() ? 1 : 0;
}

LRESULT CTerritoryFilterPreferenceStore::OnResetPreference()
{
    m_isSet = FALSE;
    return Save() ? 1 : 0;
}

void CTerritoryFilterPreferenceStore::OnSetPreferencesCommand(CWnd* parent)
{
    CTerrFiltersPreferences dialog(parent);
    dialog.DoModal();
}

void CTerritoryFilterPreferenceStore::OnResetCommand(CWnd* owner)
{
    ShowDefaultPreferenceResult(owner, OnResetPreference());
}

void CTerritoryFilterPreferenceStore::ClearInMemory()
{
    m_isSet = FALSE;
}

BOOL CTerritoryFilterPreferenceStore::Save()
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (db == nullptr) {
        log_error("SaveUserMapFiltersPreference: no system database");
        return FALSE;
    }
    const double noMapArea[4] = {};
    db->SaveUserMapFiltersPreference(m_isSet ? 1 : 0, m_preference, 0, noMapArea);

    // The writer reports nothing back; the file tells whether it holds what memory holds.
    std::string path = ServiceSlot<ISettingsReaders>::Get()->ReadMapPreferencePath();
    if (path.empty())
        return FALSE;
    std::error_code error;
    bool exists = std::filesystem::exists(path, error);
    if (!m_isSet)
        return exists ? FALSE : TRUE;
    std::string content;
    if (!exists || !ReadDataFile(path.c_str(), content))
        return FALSE;
    MapPreference stored = ParseMapPreference(content);
    return stored.territoryValid && std::memcmp(&stored.territory, &m_preference, sizeof m_preference) == 0;
}

void ShowDefaultPreferenceResult(CWnd* owner, LRESULT saved)
{
    if (saved != 1) {
        show_message_box(owner, PREFERENCES_CAPTION, MB_ICONEXCLAMATION,
                         "Default territory filter preferences could not be saved.");
        return;
    }
    show_message_box(owner, PREFERENCES_CAPTION, MB_ICONINFORMATION,
                     "Default territory filter preferences were restored.");
}
