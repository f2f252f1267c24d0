#include "config/SystemTreeDlg.h"

#include "baselib/log_core.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"

namespace {

const DialogTemplateRegistration systemTreeTemplate{{
    IDD_SYSTEM_TREE,
    "System Tree",
    330,
    312,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::GroupBox("Preserved fields", IDC_PRESERVED_FIELDS, 4, 284, 156, 24),
        dlg::AutoCheckBox("GU IP Address", IDC_PRESERVE_GU_IP, 10, 294, 64, 10),
        dlg::AutoCheckBox("Resources Names", IDC_PRESERVE_RESOURCE_NAMES, 78, 294, 78, 10),
        dlg::PushButton("Show Info", IDC_SHOW_INFO, 165, 292, 50, 14),
        dlg::DefPushButton("OK", IDOK, 220, 292, 50, 14),
        dlg::PushButton("Close", IDCANCEL, 275, 292, 50, 14),
    },
}};

CRect ChildRect(const CWnd& dialog, int id)
{
    CRect rect;
    if (CWnd* child = dialog.GetDlgItem(id)) {
        child->GetWindowRect(&rect);
        dialog.ScreenToClient(&rect);
    }
    return rect;
}

void ShowAndEnable(CWnd& dialog, int id)
{
    if (CWnd* child = dialog.GetDlgItem(id)) {
        child->ShowWindow(SW_SHOW);
        child->EnableWindow(TRUE);
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CSystemTreeDlg, CDialog)
ON_BN_CLICKED(IDC_SHOW_INFO, OnShowInfo)
ON_COMMAND(ID_TERR_FIND, OnFind)
END_MESSAGE_MAP()

CSystemTreeDlg::CSystemTreeDlg(CWnd* parent) : CDialog(IDD_SYSTEM_TREE, parent), m_findDlg(std::make_unique<CFindDlg>())
{
}

CSystemTreeDlg::~CSystemTreeDlg()
{
    if (m_findDlg && m_findDlg->GetSafeHwnd() != NULL_HWND)
        m_findDlg->DestroyWindow();
    m_findDlg.reset();
}

void CSystemTreeDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_PRESERVE_GU_IP, m_preserveGuIp);
    DDX_Check(pDX, IDC_PRESERVE_RESOURCE_NAMES, m_preserveResourceNames);
}

BOOL CSystemTreeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRect client;
    GetClientRect(&client);
    CRect close = ChildRect(*this, IDCANCEL);
    m_view.Create(IDD_TERRITORY_VIEW, this);
    m_view.LayoutInParent(this, 5, 5, client.right - 5, close.top - 20, SWP_SHOWWINDOW | SWP_NOZORDER);
    CRect ok = ChildRect(*this, IDOK);
    ShowAndEnable(*this, IDOK);
    ShowAndEnable(*this, IDCANCEL);
    if (CWnd* closeButton = GetDlgItem(IDCANCEL))
        closeButton->MoveWindow(ok.right + 5, ok.top, ok.Width(), ok.Height());
    if (CWnd* showInfo = GetDlgItem(IDC_SHOW_INFO))
        showInfo->MoveWindow(ok.left - 5 - ok.Width(), ok.top, ok.Width(), ok.Height());
    for (int id : {IDC_PRESERVE_GU_IP, IDC_PRESERVE_RESOURCE_NAMES, IDC_PRESERVED_FIELDS})
        ShowAndEnable(*this, id);
    SetDlgItemText(IDC_SHOW_INFO, GetShowInfoFlag() ? "Hide Info" : "Show Info");
    return FALSE;
}

void CSystemTreeDlg::OnOK()
{
    UpdateData(TRUE);
    m_pickedGuIp = 0;
    m_pickedGuId = 0;
    m_view.GetClickedResourceGU(m_pickedGuIp, m_pickedGuId);
    if (m_pickedGuIp != 0) {
        EndDialog(IDOK);
        return;
    }
    show_message_box(nullptr, "Clone GU Configuration!", MB_ICONEXCLAMATION, "No GU was selected.\n Please select GU.");
}

void CSystemTreeDlg::OnShowInfo()
{
    BOOL flag = ToggleShowInfoFlag();
    SetDlgItemText(IDC_SHOW_INFO, flag ? "Hide Info" : "Show Info");
    m_view.RefreshPsapItems();
}

void CSystemTreeDlg::OnFind()
{
    if (!m_findDlg) {
        show_message_box(nullptr, "Error", MB_ICONEXCLAMATION, "Error creating find dialog object");
        return;
    }
    if (m_findDlg->GetSafeHwnd() == NULL_HWND && !m_findDlg->Create(IDD_FIND, this)) {
        show_message_box(nullptr, "Error", MB_ICONEXCLAMATION, "Error creating find dialog");
        return;
    }
    m_findDlg->SetTerritoryView(&m_view);
    m_findDlg->PrepareSearch();
    m_findDlg->ShowWindow(SW_SHOW);
}

BOOL CSystemTreeDlg::DestroyWindow()
{
    m_view.SetViewActive(FALSE);
    return CDialog::DestroyWindow();
}

void CSystemTreeDlg::CloseChildren()
{
    m_view.CloseEditDialogs();
    if (m_findDlg)
        m_findDlg->Reset();
}
