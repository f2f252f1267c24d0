/*
 * Runs a small search window over the territory tree. UpdateData pulls the typed prefix, the type
 * and the direction into members, which also drive the label and the Find Next button. Find hands
 * prefix, direction and wrap flag to the view's search for the chosen type and selects the item it
 * returns. The close button hides the window instead of destroying it. SetTerritoryView must have
 * supplied a view before a search can run; without one Find shows a message and stops.
 */
#include "config/FindDlg.h"

#include "baselib/log_core.h"
#include "config/TerritoryView.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Edit.h"
#include "platform/ListBox.h"
#include "platform/MessageMap.h"
#include "platform/Prompts.h"

namespace {

const DialogTemplateRegistration findTemplate{{
    IDD_FIND,
    "Find",
    200,
    90,
    WS_POPUP | WS_CAPTION | WS_SYSMENU,
    {
        dlg::LText("Enter Region Name Prefix", IDC_FIND_LABEL, 8, 8, 110, 8),
        dlg::EditText(IDC_FIND_PREFIX, 8, 20, 110, 14),
        dlg::ListBox(IDC_FIND_TYPE, 8, 40, 60, 44),
        dlg::AutoRadioButton("Up", IDC_FIND_UP, 76, 44, 40, 10, WS_GROUP | WS_TABSTOP),
        dlg::AutoRadioButton("Down", IDC_FIND_DOWN, 76, 58, 40, 10),
        dlg::PushButton("Find Next", IDC_FIND_NEXT, 135, 8, 55, 14),
        dlg::PushButton("Cancel", IDCANCEL, 135, 26, 55, 14),
        {WC_BUTTON, IDOK, "OK", 135, 44, 55, 14, BS_DEFPUSHBUTTON, true},
    },
}};

constexpr int FIND_PREFIX_MAX = 19;
// Find switches on the list index, taking 0 as region, 1 as county, 2 as PSAP and the rest as
// resource, so this order and that switch must change together.
const char* const TYPES[] = {"Region", "County", "Psap", "Resource"};

}  // namespace

BEGIN_MESSAGE_MAP(CFindDlg, CDialog)
ON_LBN_SELCHANGE(IDC_FIND_TYPE, OnSelchangeType)
ON_EN_CHANGE(IDC_FIND_PREFIX, OnChangePrefix)
ON_BN_CLICKED(IDC_FIND_NEXT, OnFindNext)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CFindDlg::CFindDlg() : CDialog(IDD_FIND, nullptr) {}

void CFindDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FIND_PREFIX, m_prefixText);
    DDX_LBString(pDX, IDC_FIND_TYPE, m_typeText);
    DDX_Radio(pDX, IDC_FIND_UP, m_direction);
}

BOOL CFindDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* edit = static_cast<CEdit*>(GetDlgItem(IDC_FIND_PREFIX)))
        edit->LimitText(FIND_PREFIX_MAX);
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_FIND_TYPE));
    for (const char* type : TYPES)
        list->AddString(type);
    GetDlgItem(IDC_FIND_NEXT)->EnableWindow(m_prefixText.empty() ? FALSE : TRUE);
    PrepareSearch();
    list->SetCurSel(0);
    // SetCurSel sends no LBN_SELCHANGE, so the handler is called by hand to read the type text and
    // write the label.
    OnSelchangeType();
    UpdateData(FALSE);
    // FALSE tells the dialog manager to leave the focus on the prefix edit, where PrepareSearch
    // put it.
    return FALSE;
}

void CFindDlg::PrepareSearch()
{
    ResetDirection();
    if (auto* edit = static_cast<CEdit*>(GetDlgItem(IDC_FIND_PREFIX))) {
        edit->SetFocus();
        edit->SetSel(0, -1);
    }
}

void CFindDlg::ResetDirection()
{
    // The value is the index within the radio group: 0 is Up, 1 is Down.
    m_direction = 1;
    if (GetSafeHwnd() != NULL_HWND)
        UpdateData(FALSE);
}

void CFindDlg::OnSelchangeType()
{
    UpdateData(TRUE);
    SetDlgItemText(IDC_FIND_LABEL, "Enter " + m_typeText + " Name Prefix");
}

void CFindDlg::OnChangePrefix()
{
    UpdateData(TRUE);
    GetDlgItem(IDC_FIND_NEXT)->EnableWindow(m_prefixText.empty() ? FALSE : TRUE);
}

void CFindDlg::OnFindNext()
{
    Find(FALSE);
}

void CFindDlg::OnOK()
{
    // Enter arrives here. The base handler is not called, so the window stays open, and a greyed
    // Find Next stops this search as well.
    if (CWnd* next = GetDlgItem(IDC_FIND_NEXT); next != nullptr && next->IsWindowEnabled())
        Find(FALSE);
}

void CFindDlg::OnClose()
{
    if (GetSafeHwnd() != NULL_HWND)
        ResetDirection();
    ShowWindow(SW_HIDE);
}

void CFindDlg::OnCancel()
{
    OnClose();
    CDialog::OnCancel();
}

void CFindDlg::Reset()
{
    if (GetSafeHwnd() != NULL_HWND)
        static_cast<CListBox*>(GetDlgItem(IDC_FIND_TYPE))->SetCurSel(0);
    OnClose();
}

void CFindDlg::Find(BOOL wrap)
{
    UpdateData(TRUE);
    int type = static_cast<CListBox*>(GetDlgItem(IDC_FIND_TYPE))->GetCurSel();
    if (m_prefixText.empty() || type < 0 || m_view == nullptr) {
        show_message_box(nullptr, "Find", MB_ICONEXCLAMATION, "Please select territory type");
        return;
    }
    BOOL down = m_direction != 0 ? TRUE : FALSE;
    HTREEITEM found = nullptr;
    switch (type) {
    case 0:
        found = m_view->FindRegion(m_prefixText, down, wrap);
        break;
    case 1:
        found = m_view->FindCounty(m_prefixText, down, wrap);
        break;
    case 2:
        found = m_view->FindPsap(m_prefixText, down, wrap);
        break;
    // Index 3, Resource, is what remains here, since a negative index has already returned above.
    default:
        found = m_view->FindResource(m_prefixText, down, wrap);
        break;
    }
    if (found != nullptr) {
        m_view->Tree().SelectItem(found);
        return;
    }
    int answer = ::MessageBox(GetSafeHwnd(),
                              "Finished searching System Tree. The search item was not found.\nDo you want to "
                              "continue searching at the beginning?",
                              "Find", MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL);
    // Yes repeats the search with wrap set; if that finds nothing either, the same question comes
    // up again.
    if (answer == IDYES)
        Find(TRUE);
}
