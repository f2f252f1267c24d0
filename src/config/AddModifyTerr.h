// CAddModifyTerr (template 410): adds, renames, moves or removes one territory entity. The caller hands it the
// action, the level and its 41-byte record head (SetParams) and runs it; OK writes the record.
#pragma once

#include "database/TerritoryRecords.h"
#include "platform/ComboBox.h"
#include "platform/Dialog.h"

#include <string>

class CTerritoryView;

constexpr UINT IDD_ADD_MODIFY_TERR = 410;
constexpr int IDC_TERR_LONGITUDE = 1141;
constexpr int IDC_TERR_LATITUDE = 1139;
constexpr int IDC_TERR_MAP_LOCATION = 2036;
constexpr int IDC_TERR_LOCATION_GROUP = 2161;
constexpr int IDC_TERR_NAME_LABEL = 2082;
constexpr int IDC_TERR_TERRITORY_LABEL = 2068;
constexpr int IDC_TERR_NAME = 2055;
constexpr int IDC_TERR_COMBO = 2059;
constexpr int IDC_TERR_BANDWIDTH = 2189;

// Actions and levels.
constexpr int TERR_ACTION_ADD = 0;
constexpr int TERR_ACTION_MODIFY = 1;
constexpr int TERR_ACTION_REMOVE = 2;
constexpr int TERR_ACTION_MOVE = 4;
// The first three levels also serve as indexes into the title table in Layout, so their values
// must stay 0 to 2 in this order.
constexpr int TERR_LEVEL_PSAP = 0;
constexpr int TERR_LEVEL_COUNTY = 1;
constexpr int TERR_LEVEL_REGION = 2;
constexpr int TERR_LEVEL_AGENCY = 3;
constexpr int TERR_LEVEL_GROUP = 4;

class CAddModifyTerr : public CDialog {
public:
    CAddModifyTerr();

    // Must be called before the dialog runs. The record is borrowed, and OK writes into it.
    void SetParams(int action, int level, sTerritoryHead* record, int source, const std::string& parentName,
                   CTerritoryView* ownerView = nullptr);
    BOOL OnInitDialog() override;
    BOOL IsInRange(const std::string& text, double max, double min) const;
    BOOL IsValidBandwidth(const std::string& text, int max, int min) const;
    const std::string& Title() const { return m_title; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnKillfocusBandwidth();
    void OnSelectMapLocation() {}

    DECLARE_MESSAGE_MAP()

private:
    void Validate();
    void Layout();
    void Store();
    void ShowRow(int id, BOOL show);

    int m_action = TERR_ACTION_ADD;
    // Not owned. It may be null, and then nothing is prefilled or stored.
    sTerritoryHead* m_record = nullptr;
    int m_level = TERR_LEVEL_PSAP;
    int m_source = 0;
    // Text for the title, with a meaning that depends on the action: the parent's name when adding
    // a PSAP or county, but the county's own name when moving it.
    std::string m_parentName;
    // This and the next four flags are results of the latest Validate call, valid only until OK is
    // pressed again.
    BOOL m_badBandwidth = FALSE;
    BOOL m_badLocation = FALSE;
    BOOL m_emptyName = FALSE;
    BOOL m_noSelection = FALSE;
    BOOL m_nameFixed = FALSE;
    // The id of the field that failed; OnOK uses it to tell latitude from longitude.
    int m_badLocationControl = 0;
    CComboBox m_combo;
    std::string m_nameText;
    std::string m_latitudeText;
    std::string m_longitudeText;
    std::string m_bandwidthText;
    // Built by Layout, and used again as the caption of the message boxes.
    std::string m_title;
    CTerritoryView* m_ownerView = nullptr;
};
