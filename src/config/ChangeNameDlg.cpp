/*
 * Shows a small dialog with one name edit and hands the typed text back. A constructor seeds the
 * name, DoDataExchange moves it into the edit and back, and the caller fetches it afterwards as a
 * string or through a bounded copy.
 */
#include "config/ChangeNameDlg.h"

#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"

#include <algorithm>
#include <cstring>

namespace {

const DialogTemplateRegistration changeNameTemplate{{
    IDD_CHANGE_NAME,
    "Change Name",
    186,
    62,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::LText("Name:", IDC_STATIC, 7, 11, 30, 8),
        dlg::EditText(IDC_CHANGE_NAME_EDIT, 40, 9, 139, 13),
        dlg::DefPushButton("OK", IDOK, 38, 38, 50, 14),
        dlg::PushButton("Cancel", IDCANCEL, 98, 38, 50, 14),
    },
}};

}  // namespace

CChangeNameDlg::CChangeNameDlg(CWnd* parent) : CDialog(IDD_CHANGE_NAME, parent) {}

CChangeNameDlg::CChangeNameDlg(const std::string& name, CWnd* parent) : CDialog(IDD_CHANGE_NAME, parent), m_name(name)
{
}

CChangeNameDlg::CChangeNameDlg(const char* name, CWnd* parent)
    : CDialog(IDD_CHANGE_NAME, parent), m_name(name != nullptr ? name : "")
{
}

void CChangeNameDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CHANGE_NAME_EDIT, m_name);
}

void CChangeNameDlg::CopyName(char* buffer, int maxChars) const
{
    if (buffer == nullptr || maxChars < 0)
        return;
    // With maxChars 5 and the name "Gateway", count is 5 and the terminator lands in buffer[5],
    // the sixth byte; an empty name stores only the terminator.
    const std::size_t count = std::min(m_name.size(), static_cast<std::size_t>(maxChars));
    std::memcpy(buffer, m_name.data(), count);
    buffer[count] = '\0';
}
