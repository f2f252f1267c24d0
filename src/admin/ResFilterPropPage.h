// CResFilterPropPage: the "GU Territory Filter" page of the alarm history: the alarms of a territory, or of the
// one gateway unit that carries a resource chosen in the resource chooser.
#pragma once

#include "controls/TerritoryFilters.h"
#include "platform/PropertyPage.h"

#include <string>

constexpr UINT IDD_RES_FILTER = 389;
constexpr int IDC_RES_FILTER_CHECK = 2139;
constexpr int IDC_RES_FILTER_TERRITORY = 5104;
constexpr int IDC_RES_FILTER_UNIT = 5110;
constexpr int IDC_RES_FILTER_SELECT = 5117;
constexpr int IDC_RES_FILTER_NAME = 5119;
constexpr int IDC_RES_FILTER_PLACE = 2140;

class CResFilterPropPage : public CPropertyPage {
public:
    CResFilterPropPage();
    ~CResFilterPropPage() override;

    void Reset();
    BOOL IsOn() const { return m_filterOn; }
    BOOL Validate();
    void WriteRequest(BYTE* request);
    void SetAllOption(BOOL allOption) { m_filter.SetAllOption(allOption); }
    void EnableTerritoryFilter(BOOL enable) { m_filter.EnableFilter(enable); }

    void OnFilterCheck();
    void OnTerritoryRadio();
    void OnUnitRadio();
    void OnSelectResource();

    CTerritoryFilters& Filter() { return m_filter; }
    int ResourceId() const { return m_resourceId; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()

private:
    void EnableChoice(BOOL unit);

    int m_filterOn = FALSE;
    std::string m_resourceName;
    int m_resourceId = -1;
    CTerritoryFilters m_filter;
};
