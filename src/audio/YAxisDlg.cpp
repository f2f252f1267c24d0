#include "audio/YAxisDlg.h"

#include "audio/GenAudioMange.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"

namespace {

const DialogTemplateRegistration yAxisTemplate{{
    IDD_Y_AXIS,
    "Y Axis Options",
    150,
    82,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::GroupBox("Y Axis", IDC_STATIC, 7, 5, 136, 50),
        dlg::AutoRadioButton("Fixed", IDC_YAXIS_FIXED, 14, 18, 50, 10, WS_GROUP | WS_TABSTOP),
        dlg::ComboBox(IDC_YAXIS_RANGE, 70, 16, 60, 70),
        dlg::AutoRadioButton("Dynamic", IDC_YAXIS_DYNAMIC, 14, 36, 50, 10),
        dlg::DefPushButton("OK", IDOK, 20, 62, 50, 14),
        dlg::PushButton("Cancel", IDCANCEL, 80, 62, 50, 14),
    },
}};

// The items of the Y-range indices 0 to 4 (the second one selects 2500).
const char* const kRangeItems[GenAudioMange::kYRangeCount] = {"1 K", "4 K", "8 K", "16 K", "32 K"};

}  // namespace

BEGIN_MESSAGE_MAP(CYAxisDlg, CDialog)
ON_BN_CLICKED(IDC_YAXIS_DYNAMIC, OnDynamic)
ON_BN_CLICKED(IDC_YAXIS_FIXED, OnFixed)
ON_CBN_SELCHANGE(IDC_YAXIS_RANGE, OnRangeChanged)
END_MESSAGE_MAP()

CYAxisDlg::CYAxisDlg(CWnd* parent) : CDialog(IDD_Y_AXIS, parent) {}

CYAxisDlg::~CYAxisDlg() = default;

void CYAxisDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_YAXIS_RANGE, m_rangeCombo);
}

BOOL CYAxisDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const char* item : kRangeItems)
        m_rangeCombo.AddString(item);
    if (m_dynamic) {
        CheckDlgButton(IDC_YAXIS_DYNAMIC, BST_CHECKED);
        CheckDlgButton(IDC_YAXIS_FIXED, BST_UNCHECKED);
        m_rangeCombo.EnableWindow(FALSE);
    } else {
        CheckDlgButton(IDC_YAXIS_FIXED, BST_CHECKED);
        CheckDlgButton(IDC_YAXIS_DYNAMIC, BST_UNCHECKED);
        m_rangeCombo.SetCurSel(m_rangeIndex);
    }
    return TRUE;
}

void CYAxisDlg::OnDynamic()
{
    CheckDlgButton(IDC_YAXIS_DYNAMIC, BST_CHECKED);
    CheckDlgButton(IDC_YAXIS_FIXED, BST_UNCHECKED);
    m_rangeCombo.EnableWindow(FALSE);
    m_dynamic = 1;
}

void CYAxisDlg::OnFixed()
{
    CheckDlgButton(IDC_YAXIS_FIXED, BST_CHECKED);
    CheckDlgButton(IDC_YAXIS_DYNAMIC, BST_UNCHECKED);
    m_rangeCombo.EnableWindow(TRUE);
    m_rangeCombo.SetCurSel(m_rangeIndex);
    m_dynamic = 0;
}

void CYAxisDlg::OnRangeChanged()
{
    int selected = m_rangeCombo.GetCurSel();
    if (selected >= 0 && selected < GenAudioMange::kYRangeCount)
        m_rangeIndex = selected;
}
