/*
 * Asks for a source address and two preserve choices. OnInitDialog shows an address set
 * beforehand, DoDataExchange carries the two check boxes, and OnOK stores the address only once it
 * passes the test, so a refused entry leaves the earlier value in place.
 */
#include "config/CloneGU.h"

#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"
#include "platform/Prompts.h"

#include <arpa/inet.h>

namespace {

const DialogTemplateRegistration cloneTemplate{{
    IDD_CLONE_GU,
    "Clone GU Configuration",
    200,
    110,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::LText("Gateway Unit IP", IDC_STATIC, 10, 12, 60, 8),
        dlg::Control(WC_IPADDRESS, IDC_CLONE_GU_IP, "", 75, 10, 100, 13, WS_TABSTOP),
        dlg::GroupBox("Preserved fields", IDC_STATIC, 10, 32, 180, 45),
        dlg::AutoCheckBox("GU IP Address", IDC_CLONE_PRESERVE_IP, 20, 45, 100, 10),
        dlg::AutoCheckBox("Resources Names", IDC_CLONE_PRESERVE_NAMES, 20, 60, 100, 10),
        dlg::DefPushButton("OK", IDOK, 40, 88, 50, 14),
        dlg::PushButton("Cancel", IDCANCEL, 110, 88, 50, 14),
    },
}};

}  // namespace

CCloneGU::CCloneGU(CWnd* parent) : CDialog(IDD_CLONE_GU, parent) {}

CCloneGU::~CCloneGU() = default;

void CCloneGU::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CLONE_GU_IP, m_ipControl);
    DDX_Check(pDX, IDC_CLONE_PRESERVE_IP, m_preserveIp);
    DDX_Check(pDX, IDC_CLONE_PRESERVE_NAMES, m_preserveNames);
}

BOOL CCloneGU::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The member is in network order while the control takes a host-order number; 0 leaves the
    // control blank.
    if (m_sourceIpNet != 0)
        m_ipControl.SetAddress(ntohl(m_sourceIpNet));
    return TRUE;
}

// Accepted: all four fields filled and the last number not 0.
void CCloneGU::OnOK()
{
    UpdateData(TRUE);
    DWORD addressHost = 0;
    int filled = m_ipControl.GetAddress(addressHost);
    // Four filled fields ending in 5 pass; four ending in 0, or only three filled, bring the
    // message and leave the dialog open.
    if (filled == 4 && FOURTH_IPADDRESS(addressHost) != 0) {
        m_sourceIpNet = htonl(addressHost);
        EndDialog(IDOK);
        return;
    }
    AfxMessageBox("You entered illegal ip.\nReenter the ip and press OK button.", MB_OK);
}
