/*
 * Shows a notice in a dialog built from the template registered here. SetMessage only stores the
 * caption, text and icon id, and OnInitDialog copies them into the controls once the window
 * exists, so a later SetMessage leaves an open window unchanged.
 */
#include "app/CommonMessageBox.h"

#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/GdiObjects.h"

namespace {

DialogItem Hidden(DialogItem item)
{
    item.hidden = true;
    return item;
}

const DialogTemplateRegistration commonMessageBoxTemplate{{
    IDD_COMMON_MESSAGE_BOX,
    "Message",
    285,
    95,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::DefPushButton("OK", IDOK, 117, 72, 50, 14),
        Hidden(dlg::PushButton("Cancel", IDCANCEL, 228, 72, 50, 14)),
        dlg::EditText(IDC_COMMON_MESSAGE_TEXT, 40, 14, 238, 49,
                      ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL),
        dlg::Control(WC_STATIC, IDC_COMMON_MESSAGE_ICON, "", 9, 19, 21, 20, SS_ICON),
    },
}};

}  // namespace

CCommonMessageBox::CCommonMessageBox(CWnd* parent) : CDialog(IDD_COMMON_MESSAGE_BOX, parent) {}

void CCommonMessageBox::SetMessage(const char* caption, const char* text, UINT iconId)
{
    // A null pointer becomes an empty text here, because a std::string must not be assigned from
    // null.
    m_caption = caption != nullptr ? caption : "";
    m_text = text != nullptr ? text : "";
    m_iconId = iconId;
}

void CCommonMessageBox::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_COMMON_MESSAGE_ICON, m_icon);
}

BOOL CCommonMessageBox::OnInitDialog()
{
    // The base call comes first: it runs the data exchange that binds m_icon, which SetIcon below
    // needs.
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_COMMON_MESSAGE_TEXT, m_text);
    SetWindowText(m_caption);
    m_icon.SetIcon(LoadStandardIcon(m_iconId));
    return TRUE;
}
