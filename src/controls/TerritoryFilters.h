// CTerritoryFilters: a child dialog with four drop-down lists (region, county, PSAP, agency) that restricts a list
// of resources to a territory. Region, county and PSAP cascade; every change of selection posts
// WM_TERRITORY_FILTER_CHANGED to the owner, which then refills its list. With the All option each list offers an
// entry "All" (item data 0) and the operator's stored preference presets the lists.
//
// The preference belongs to the main window. The filter reads it through the ITerritoryFilterPreferenceSource
// service (the main window installs itself; the default has none) and stores a new one by sending
// WM_SET_TERRITORY_FILTER_PREFERENCE to the main window (AfxGetMainWnd).
#pragma once

#include "controls/ControlsMessages.h"
#include "database/DataFileNotices.h"
#include "database/RoutingTblRecords.h"
#include "platform/ComboBox.h"
#include "platform/Dialog.h"
#include "platform/Services.h"
#include "platform/WindowMessages.h"

#include <memory>

constexpr UINT IDD_TERRITORY_FILTERS = 263;
constexpr int IDC_FILTER_PSAP = 2030;
constexpr int IDC_FILTER_COUNTY = 2031;
constexpr int IDC_FILTER_REGION = 2032;
constexpr int IDC_FILTER_AGENCY = 2037;
constexpr int IDC_FILTER_REGION_LABEL = 2255;
constexpr int IDC_FILTER_COUNTY_LABEL = 2256;
constexpr int IDC_FILTER_PSAP_LABEL = 2257;
constexpr int IDC_FILTER_AGENCY_LABEL = 2258;

// The main window's territory-filter preference as the filters read it.
class ITerritoryFilterPreferenceSource {
public:
    virtual ~ITerritoryFilterPreferenceSource() = default;
    // Copies the preference into prefs; 1 when one is set, else 0.
    virtual int GetTerritoryFilterPreferences(sResourceTerritory& prefs) = 0;
};

template <> struct DefaultService<ITerritoryFilterPreferenceSource> {
    static std::shared_ptr<ITerritoryFilterPreferenceSource> Make();
};

int GetTerritoryFilterPreferences(sResourceTerritory& prefs);

class CTerritoryFilters : public CDialog {
public:
    // The item data of a list's selection: the id as stored, ALL_ENTRY for "All", NO_SELECTION without one.
    static constexpr int ALL_ENTRY = 0;
    static constexpr int NO_SELECTION = -1;

    explicit CTerritoryFilters(CWnd* parent = nullptr);
    ~CTerritoryFilters() override;

    void SetAllOption(BOOL allOption) { m_allOption = allOption; }

    BOOL OnInitDialog() override;
    BOOL FillCombos();
    void ShowWithAllOption();
    void EnableFilter(BOOL enable);
    BOOL IsInFilter(const sResourceTerritory& territory) const;
    void GetSelection(sResourceTerritory& selection) const;
    // TRUE when all four lists have a selection; otherwise the operator is told which one lacks it.
    BOOL CheckSelection();
    void ResetCombos(BOOL enableTop);
    // Places the labels and lists side by side along the bottom of rect (client coordinates of this dialog).
    void LayoutInRow(const RECT& rect, const CWnd* insertAfter);
    // Hands the selection of the four lists to the main window as the operator's preference and tells the
    // operator whether it was stored whole.
    void StorePreferences(CComboBox& region, CComboBox& county, CComboBox& psap, CComboBox& agency);
    void SavePreferences();

    void OnSelchangeRegion();
    void OnSelchangeCounty();
    void OnSelchangePsap();
    void OnSelchangeAgency();

    CComboBox& RegionCombo() { return m_regionCombo; }
    CComboBox& CountyCombo() { return m_countyCombo; }
    CComboBox& PsapCombo() { return m_psapCombo; }
    CComboBox& AgencyCombo() { return m_agencyCombo; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    // Enter inside the filter goes to OnOK and Escape to OnCancel, not to the owner's buttons.
    BOOL PreTranslateMessage(MSG* msg) override;

    DECLARE_MESSAGE_MAP()

private:
    static int SelectionValue(const CComboBox& combo);
    void PostChanged();
    void RestorePreference(const sResourceTerritory& prefs);
    void FillWithoutPreference();

    CComboBox m_psapCombo;
    CComboBox m_regionCombo;
    CComboBox m_agencyCombo;
    CComboBox m_countyCombo;
    BOOL m_allOption = FALSE;
};
