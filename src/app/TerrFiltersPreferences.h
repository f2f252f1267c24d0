// CTerrFiltersPreferences: the dialog in which the operator sets the territory-filter preference. It embeds a
// territory filter with the All option; "Save" hands the filter's selection to the main window, "Set to default"
// has the main window clear the preference. Both leave the dialog open; "Close" ends it.
#pragma once

#include "controls/TerritoryFilters.h"
#include "platform/Dialog.h"

constexpr UINT IDD_TERR_FILTERS_PREFERENCES = 398;
constexpr int IDC_SET_DEFAULT_PREFERENCES = 1009;
constexpr int IDC_FILTER_PLACE = 2283;

class CTerrFiltersPreferences : public CDialog {
public:
    explicit CTerrFiltersPreferences(CWnd* parent = nullptr);
    ~CTerrFiltersPreferences() override;

    BOOL OnInitDialog() override;

    CTerritoryFilters& Filter() { return m_filter; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSave();
    void OnSetDefault();

    DECLARE_MESSAGE_MAP()

private:
    CTerritoryFilters m_filter;
};
