// CAddRegion (template 413, "New regional site properties"): the name of a new region and its regional site (SIP
// proxy, firewall, the encryption domain with key exchange). After OK, Values() holds what the request carries.
#pragma once

#include "comm/TerritoryRequests.h"
#include "platform/Dialog.h"
#include "platform/IPAddressCtrl.h"

#include <string>

constexpr UINT IDD_ADD_REGION = 413;
constexpr int IDC_REGION_SUBNET_MASK = 2130;
constexpr int IDC_REGION_NETWORK_ADDRESS = 2127;
constexpr int IDC_REGION_SIP_PROXY = 2112;
constexpr int IDC_REGION_FIREWALL = 2126;
constexpr int IDC_REGION_NAME = 2175;
constexpr int IDC_REGION_KEY_EXCHANGE = 5144;

class CAddRegion : public CDialog {
public:
    CAddRegion();

    BOOL OnInitDialog() override;
    void ShowBadParameter(const std::string& text);
    AddRegionValues Values() const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnKeyExchangeCheck();

    DECLARE_MESSAGE_MAP()

private:
    // Reads an address control that must be empty or a valid host; false with the box's text otherwise.
    bool ReadHostAddress(CIPAddressCtrl& control, DWORD& address, const char* what);

    CIPAddressCtrl m_subnetMask;
    CIPAddressCtrl m_networkAddressCtrl;
    CIPAddressCtrl m_sipProxy;
    CIPAddressCtrl m_firewall;
    std::string m_name;
    int m_keyExchange = TRUE;
    std::string m_sipProxyText;
    DWORD m_firewallIp = 0;
    BYTE m_prefixLength = 0;
    DWORD m_networkAddress = 0;
};
