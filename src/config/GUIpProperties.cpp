/*
 * Moves a unit's address, mask and gateway between the configuration record and three IP address
 * controls. Opening the page swaps mask and gateway to host order in the record itself and then
 * fills the controls; saving writes the controls back in host order, and ConvertHost2Network must
 * run before the record is used in network order again. The address is swapped by the general
 * page, so that page's conversion has to come before this page loads. An edited address is passed
 * on to the general page at once.
 */
#include "config/GUIpProperties.h"

#include "config/ConfigDevice.h"
#include "config/GeneralBoardProperties.h"
#include "database/ByteOrder.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"
#include "platform/RuntimeClass.h"

namespace {

const DialogTemplateRegistration ipPageTemplate{{
    IDD_GU_IP_PROPERTIES,
    "IP Configuration",
    430,
    230,
    WS_CHILD | WS_CAPTION | DS_CONTROL,
    {
        dlg::GroupBox("LAN  B", IDC_STATIC, 10, 10, 220, 85),
        dlg::LText("IP Address:", IDC_STATIC, 20, 30, 70, 8),
        dlg::Control(WC_IPADDRESS, IDC_GUIP_ADDRESS, "", 100, 28, 100, 13, WS_TABSTOP),
        dlg::LText("Subnet Mask:", IDC_STATIC, 20, 50, 70, 8),
        dlg::Control(WC_IPADDRESS, IDC_GUIP_SUBNET_MASK, "", 100, 48, 100, 13, WS_TABSTOP),
        dlg::LText("Default Gateway:", IDC_STATIC, 20, 70, 70, 8),
        dlg::Control(WC_IPADDRESS, IDC_GUIP_DEFAULT_GATEWAY, "", 100, 68, 100, 13, WS_TABSTOP),
    },
}};

}  // namespace

IMPLEMENT_DYNCREATE(CGUIpProperties, CSystemParamsPropPage)

BEGIN_MESSAGE_MAP(CGUIpProperties, CSystemParamsPropPage)
ON_CONTROL(IPN_FIELDCHANGED, IDC_GUIP_ADDRESS, OnAddressChanged)
ON_CONTROL(IPN_FIELDCHANGED, IDC_GUIP_SUBNET_MASK, OnChanged)
ON_CONTROL(IPN_FIELDCHANGED, IDC_GUIP_DEFAULT_GATEWAY, OnChanged)
END_MESSAGE_MAP()

CGUIpProperties::CGUIpProperties() : CSystemParamsPropPage(IDD_GU_IP_PROPERTIES, 0) {}

CGUIpProperties::~CGUIpProperties() = default;

void CGUIpProperties::SetPageData(DBConfigUpdate* record, int mode, CConfigDevice* sheet)
{
    // The pointers are kept and the record is edited in place, so it must outlive the page. Call
    // this before the window is created: OnInitDialog uses the record without a null test.
    m_record = record;
    m_mode = mode;
    m_sheet = sheet;
}

void CGUIpProperties::ConvertNetwork2Host()
{
    // The swap happens in place, so it must run once per load; on a little-endian machine a second
    // call would undo the first.
    m_record->subnetMask = NetToHost32(m_record->subnetMask);
    m_record->defaultGateway = NetToHost32(m_record->defaultGateway);
}

void CGUIpProperties::ConvertHost2Network()
{
    m_record->subnetMask = HostToNet32(m_record->subnetMask);
    m_record->defaultGateway = HostToNet32(m_record->defaultGateway);
}

DWORD CGUIpProperties::GetUnitIp() const
{
    // The record stays unchanged. The result is in host order only while the record still holds
    // the address in network order.
    return NetToHost32(m_record->ipAddress);
}

void CGUIpProperties::DoDataExchange(CDataExchange* pDX)
{
    CSystemParamsPropPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GUIP_DEFAULT_GATEWAY, m_gatewayControl);
    DDX_Control(pDX, IDC_GUIP_SUBNET_MASK, m_maskControl);
    DDX_Control(pDX, IDC_GUIP_ADDRESS, m_addressControl);
}

BOOL CGUIpProperties::OnInitDialog()
{
    CSystemParamsPropPage::OnInitDialog();
    ConvertNetwork2Host();
    LoadPageFromRecord();
    return TRUE;
}

void CGUIpProperties::LoadPageFromRecord()
{
    if (GetSafeHwnd() == NULL_HWND)
        return;
    if (m_sheet == nullptr || !m_sheet->KeepUnitAddresses()) {
        m_addressControl.SetAddress(m_record->ipAddress);
        m_maskControl.SetAddress(m_record->subnetMask);
        m_gatewayControl.SetAddress(m_record->defaultGateway);
    }
    UpdateData(FALSE);
}

void CGUIpProperties::SaveControlsToData()
{
    if (GetSafeHwnd() == NULL_HWND)
        return;
    UpdateData(TRUE);
    DWORD address = 0;
    m_addressControl.GetAddress(address);
    m_record->ipAddress = address;
    m_maskControl.GetAddress(address);
    m_record->subnetMask = address;
    m_gatewayControl.GetAddress(address);
    m_record->defaultGateway = address;
}

BOOL CGUIpProperties::Validate()
{
    // Checks what the controls hold now, not the record, and stops at the first value refused.
    UpdateData(TRUE);
    DWORD address = 0;
    m_addressControl.GetAddress(address);
    if (!CheckIpAddress(IDC_GUIP_ADDRESS, address, "Invalid IP Address!"))
        return FALSE;
    DWORD mask = 0;
    m_maskControl.GetAddress(mask);
    // A mask the unit cannot use (first octet not 255, or ones after a zero) is refused.
    if (!CheckSubnetMask(IDC_GUIP_SUBNET_MASK, mask, "Invalid Subnet Mask!"))
        return FALSE;
    DWORD gateway = 0;
    m_gatewayControl.GetAddress(gateway);
    return CheckIpAddress(IDC_GUIP_DEFAULT_GATEWAY, gateway, "Invalid Default Gateway!");
}

// The general page shows the same address.
void CGUIpProperties::OnAddressChanged()
{
    DWORD address = 0;
    m_addressControl.GetAddress(address);
    if (m_sheet != nullptr)
        m_sheet->GetGeneralPage()->SetIpAddressControl(address);
    SetModified(TRUE);
}

void CGUIpProperties::OnChanged()
{
    SetModified(TRUE);
}
