/*
 * Collects the properties of a new region and lets OK succeed only once they are consistent. OnOK
 * checks the fields from top to bottom, stops at the first bad one, puts the focus there and
 * leaves the dialog open. The encryption domain counts only while key exchange is ticked; the
 * check box enables its fields, and both OnOK and Values skip them otherwise. Values is meant to
 * be read after the dialog has ended with IDOK, since the members are filled in step by step
 * during OnOK.
 */
#include "config/AddRegion.h"

#include "baselib/illegal_name_chars.h"
#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/MessageMap.h"
#include "platform/Prompts.h"

namespace {

const DialogTemplateRegistration addRegionTemplate{{
    IDD_ADD_REGION,
    "New regional site properties",
    220,
    150,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::LText("Region Name", IDC_STATIC, 10, 10, 80, 8),
        dlg::EditText(IDC_REGION_NAME, 100, 8, 100, 14),
        dlg::LText("SIP Proxy IP", IDC_STATIC, 10, 30, 80, 8),
        dlg::Control(WC_IPADDRESS, IDC_REGION_SIP_PROXY, "", 100, 28, 100, 14, WS_TABSTOP),
        dlg::LText("Firewall IP", IDC_STATIC, 10, 50, 80, 8),
        dlg::Control(WC_IPADDRESS, IDC_REGION_FIREWALL, "", 100, 48, 100, 14, WS_TABSTOP),
        dlg::AutoCheckBox("Support Key Exchange for Subnets", IDC_REGION_KEY_EXCHANGE, 10, 70, 190, 10),
        dlg::LText("Encryption Domain Network Address", IDC_STATIC, 10, 88, 88, 16),
        dlg::Control(WC_IPADDRESS, IDC_REGION_NETWORK_ADDRESS, "", 100, 88, 100, 14, WS_TABSTOP),
        dlg::LText("Encryption Domain Subnet Mask", IDC_STATIC, 10, 108, 88, 16),
        dlg::Control(WC_IPADDRESS, IDC_REGION_SUBNET_MASK, "", 100, 108, 100, 14, WS_TABSTOP),
        dlg::DefPushButton("OK", IDOK, 40, 130, 50, 14),
        dlg::PushButton("Cancel", IDCANCEL, 120, 130, 50, 14),
    },
}};

constexpr const char* EMPTY_OR_ZERO =
    "\nDo not leave empty fields \nand '0' is not allowed in the first and the last bytes";

}  // namespace

BEGIN_MESSAGE_MAP(CAddRegion, CDialog)
ON_BN_CLICKED(IDC_REGION_KEY_EXCHANGE, OnKeyExchangeCheck)
END_MESSAGE_MAP()

CAddRegion::CAddRegion() : CDialog(IDD_ADD_REGION, nullptr) {}

void CAddRegion::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_REGION_SUBNET_MASK, m_subnetMask);
    DDX_Control(pDX, IDC_REGION_NETWORK_ADDRESS, m_networkAddressCtrl);
    DDX_Control(pDX, IDC_REGION_SIP_PROXY, m_sipProxy);
    DDX_Control(pDX, IDC_REGION_FIREWALL, m_firewall);
    DDX_Text(pDX, IDC_REGION_NAME, m_name);
    DDV_MaxChars(pDX, m_name, 19);
    DDX_Check(pDX, IDC_REGION_KEY_EXCHANGE, m_keyExchange);
}

// Key exchange starts ticked. UpdateData(FALSE) must come before OnKeyExchangeCheck, which reads
// the check box back: in the other order the still unticked box would overwrite the default and
// disable the address fields.
BOOL CAddRegion::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_name.clear();
    m_keyExchange = TRUE;
    UpdateData(FALSE);
    OnKeyExchangeCheck();
    return TRUE;
}

void CAddRegion::OnKeyExchangeCheck()
{
    UpdateData(TRUE);
    m_networkAddressCtrl.EnableWindow(m_keyExchange ? TRUE : FALSE);
    m_subnetMask.EnableWindow(m_keyExchange ? TRUE : FALSE);
}

void CAddRegion::ShowBadParameter(const std::string& text)
{
    show_message_box(nullptr, "AddRegion", MB_ICONSTOP, "Bad Parameter: %s", text.c_str());
}

// GetAddress returns how many of the four fields are filled. Zero passes as "no address", whether
// the fields are blank or all 0. Otherwise all four must be filled and the host check must agree,
// so 10.1.2 with a blank last field is refused because only three are counted.
bool CAddRegion::ReadHostAddress(CIPAddressCtrl& control, DWORD& address, const char* what)
{
    address = 0;
    int fields = control.GetAddress(address);
    if ((fields == 4 && IsValidHostIp(address)) || address == 0)
        return true;
    control.SetFocus();
    ShowBadParameter(std::string(what) + EMPTY_OR_ZERO);
    return false;
}

void CAddRegion::OnOK()
{
    UpdateData(TRUE);
    if (m_name.empty()) {
        GetDlgItem(IDC_REGION_NAME)->SetFocus();
        ShowBadParameter("Empty Name");
        return;
    }
    // The name has been corrected in place at this point. It is shown again, and the user must
    // press OK once more to accept it.
    if (ReplaceIllegalNameChars(m_name)) {
        GetDlgItem(IDC_REGION_NAME)->SetFocus();
        UpdateData(FALSE);
        ShowBadParameter("Invalid Name");
        return;
    }
    DWORD sipProxy = 0;
    if (!ReadHostAddress(m_sipProxy, sipProxy, "SIP IP"))
        return;
    m_sipProxyText =
        Format("%d.%d.%d.%d", static_cast<int>((sipProxy >> 24) & 0xFF), static_cast<int>((sipProxy >> 16) & 0xFF),
               static_cast<int>((sipProxy >> 8) & 0xFF), static_cast<int>(sipProxy & 0xFF));
    if (!ReadHostAddress(m_firewall, m_firewallIp, "FW IP"))
        return;
    // Without key exchange the network address and mask are not needed, so they are neither read
    // nor checked.
    if (!m_keyExchange) {
        EndDialog(IDOK);
        return;
    }
    // Unlike the host addresses above, this one may not be left blank: all four fields must be
    // filled.
    if (m_networkAddressCtrl.GetAddress(m_networkAddress) != 4) {
        m_networkAddressCtrl.SetFocus();
        ShowBadParameter("Encryption Domain Network Address\nField is Empty");
        return;
    }
    DWORD mask = 0;
    if (m_subnetMask.GetAddress(mask) != 4) {
        m_subnetMask.SetFocus();
        ShowBadParameter("Encryption Domain Subnet Mask\nField is Empty");
        return;
    }
    m_prefixLength = NetMaskToPrefixLength(mask);
    if (m_prefixLength == 255) {
        m_subnetMask.SetFocus();
        ShowBadParameter(std::string("Encryption Domain Subnet Mask.\nIt must be contiguous\n") +
                         "\"0.0.0.0\" is not legal either\n \n(10000000=128\n 11000000=192\n 11100000=224\n "
                         "11110000=240\n" +
                         " 11111000=248\n 11111100=252\n 11111110=254\n 11111111=255)");
        return;
    }
    DWORD suggestion = 0;
    std::string question;
    if (ValidateNetworkAddress(m_networkAddress, mask, &suggestion, &question)) {
        EndDialog(IDOK);
        return;
    }
    // Even a Yes only puts the suggested address into the control. The dialog stays open, and the
    // next OK reads and checks the address afresh.
    if (::MessageBox(GetSafeHwnd(), question.c_str(), "Add Region", MB_YESNO | MB_ICONQUESTION) == IDYES)
        m_networkAddressCtrl.SetAddress(suggestion);
    m_networkAddressCtrl.SetFocus();
}

AddRegionValues CAddRegion::Values() const
{
    AddRegionValues values;
    values.name = m_name;
    values.sipProxyText = m_sipProxyText.empty() ? "0.0.0.0" : m_sipProxyText;
    values.firewallIpHost = m_firewallIp;
    values.keyExchange = m_keyExchange ? TRUE : FALSE;
    // The members may still hold values from an earlier OK that was refused while key exchange was
    // ticked, so they are reported as 0 once it is off.
    values.networkAddressHost = m_keyExchange ? m_networkAddress : 0;
    values.prefixLength = m_keyExchange ? m_prefixLength : 0;
    return values;
}
