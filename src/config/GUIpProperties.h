// CGUIpProperties: the "IP Configuration" page of the unit configuration sheet. It edits the unit's LAN B address,
// subnet mask and default gateway in place. The record keeps the three in network order; while the sheet shows
// the record, the address is in host order (the general page converts it) and the mask and gateway too (this page
// converts them). The address shown here and on the general page stay in step.
#pragma once

#include "config/SystemParamsPropPage.h"
#include "database/DBConfigUpdate.h"
#include "platform/IPAddressCtrl.h"

class CConfigDevice;

constexpr UINT IDD_GU_IP_PROPERTIES = 296;
constexpr int IDC_GUIP_ADDRESS = 1113;
constexpr int IDC_GUIP_SUBNET_MASK = 1114;
constexpr int IDC_GUIP_DEFAULT_GATEWAY = 1115;

class CGUIpProperties : public CSystemParamsPropPage {
public:
    CGUIpProperties();
    ~CGUIpProperties() override;

    // The record whose address block the page edits, the sheet mode and the sheet.
    void SetPageData(DBConfigUpdate* record, int mode, CConfigDevice* sheet);
    void ConvertNetwork2Host();
    void ConvertHost2Network();
    // Unless the sheet keeps the unit's addresses, the three controls from the record.
    void LoadPageFromRecord();
    // The sheet's check that no other unit owns the address reports through the page's pending error.
    using CSystemParamsPropPage::SetPendingError;
    // The record's address through a network-to-host conversion.
    DWORD GetUnitIp() const;

    BOOL OnInitDialog() override;
    BOOL Validate() override;
    BOOL CollectProtectedChanges(std::vector<std::string>&) override { return TRUE; }
    BOOL RestoreProtectedFields() override { return TRUE; }
    void SaveControlsToData() override;
    void LoadDataToControls() override {}

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnAddressChanged();
    void OnChanged();

    DECLARE_MESSAGE_MAP()

private:
    CIPAddressCtrl m_gatewayControl;
    CIPAddressCtrl m_maskControl;
    CIPAddressCtrl m_addressControl;
    DBConfigUpdate* m_record = nullptr;
    int m_mode = 0;
    CConfigDevice* m_sheet = nullptr;
};
