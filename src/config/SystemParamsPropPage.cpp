/*
 * Gives property pages a common set of input checks that return TRUE for an accepted value. Most
 * checks report a failure by storing a control id and a message, which ShowPendingError displays
 * later; this lets a page be validated before it has a window. The checks ending in Box instead
 * activate the page and show their message at once. There is room for one pending error, so a
 * second failure overwrites the first and validation should stop at the first FALSE.
 */
#include "config/SystemParamsPropPage.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "config/ConfigPageHelpers.h"
#include "platform/Format.h"
#include "platform/IPAddressCtrl.h"
#include "platform/Notifications.h"
#include "platform/PropertySheet.h"
#include "platform/WindowMessages.h"

#include <arpa/inet.h>

namespace {

constexpr const char* kSettingsTitle = "Korla CT Settings";
constexpr const char* kSelectionMessage = "Please make a selection";
constexpr const char* kLegalCharsText = " only alphanumeric symbols, '-' and '.'.\n";
// A SIP proxy text of this many characters or more is refused.
constexpr size_t kSipProxyTextLimit = 24;

// The host-order address of a dotted IPv4 text; false when the text is not one.
bool ParseDottedAddress(const std::string& text, DWORD& addressHost)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1)
        return false;
    addressHost = ntohl(address.s_addr);
    return true;
}

}  // namespace

CSystemParamsPropPage::CSystemParamsPropPage(UINT templateId, UINT captionId) : CPropertyPage(templateId, captionId) {}

void CSystemParamsPropPage::ShowPendingError(const char* title)
{
    // Returning here leaves the message and control id pending, so a later call in another mode
    // can still show them.
    if (GetConfigDlgMode() == CONFIG_DLG_MODE_SILENT)
        return;
    if (!m_pendingMessage.empty()) {
        show_message_box(this, title, MB_ICONEXCLAMATION | MB_OK, "%s", m_pendingMessage.c_str());
        m_pendingMessage.clear();
    }
    // The focus moves after the box has closed. An id of 0 means that no control is pending, and
    // the id is cleared even when the control is not found.
    if (m_pendingControlId != 0) {
        if (CWnd* control = GetDlgItem(m_pendingControlId))
            GotoDlgCtrl(control);
        m_pendingControlId = 0;
    }
}

// Must be called before ShowPendingError, which clears the id; a disabled control could not take
// the focus there.
void CSystemParamsPropPage::EnablePendingControl()
{
    if (m_pendingControlId == 0)
        return;
    if (CWnd* control = GetDlgItem(m_pendingControlId))
        control->EnableWindow(TRUE);
}

// Returns FALSE in every case, so a check can store its error and fail in a single return
// statement.
BOOL CSystemParamsPropPage::SetPendingError(int controlId, const std::string& message)
{
    m_pendingControlId = controlId;
    m_pendingMessage = message;
    return FALSE;
}

// Accepts only a dotted host address, and refuses other texts in two ways. A name with legal
// characters and fewer than 24 of them gets the plain message, and text is left alone. An empty or
// overlong text, or one with illegal characters, gets the message with the character rules, and
// text receives the corrected form.
BOOL CSystemParamsPropPage::CheckSipProxyAddress(int controlId, std::string& text, const char* message)
{
    std::string corrected = text;
    const bool replaced = ReplaceIllegalNameChars(corrected);
    if (!text.empty() && text.size() < kSipProxyTextLimit && !replaced) {
        DWORD addressHost = 0;
        if (ParseDottedAddress(text, addressHost) && IsValidHostIp(addressHost))
            return TRUE;
        // A name that is not a dotted host address is refused with the message too, so the sheet says why.
        return SetPendingError(controlId, message);
    }
    text = corrected;
    return SetPendingError(controlId,
                           std::string(message) + "\nSip Proxy address name can contain\n" + kLegalCharsText);
}

BOOL CSystemParamsPropPage::CheckIpAddress(int controlId, DWORD addressHost, const char* message)
{
    if (IsValidHostIp(addressHost))
        return TRUE;
    return SetPendingError(controlId, message);
}

BOOL CSystemParamsPropPage::CheckNonZero(int controlId, WORD value, const char* message)
{
    if (value != 0)
        return TRUE;
    return SetPendingError(controlId, message);
}

BOOL CSystemParamsPropPage::CheckNameChars(int controlId, std::string& text, int maxLength, const char* message)
{
    std::string corrected = text;
    const bool replaced = ReplaceIllegalNameChars(corrected);
    // The limit is exclusive: a maxLength of 16 accepts at most 15 characters. The cast keeps the
    // comparison signed, so a negative maxLength refuses the text instead of turning into a huge
    // unsigned limit.
    if (!text.empty() && static_cast<long>(text.size()) < maxLength && !replaced)
        return TRUE;
    text = corrected;
    return SetPendingError(controlId, std::string(message) + "\nA string can contain\n" + kLegalCharsText);
}

BOOL CSystemParamsPropPage::CheckComboSelection(int controlId, int index, const char* message)
{
    // An index of -1 is how a combo box reports that nothing is selected.
    if (index != -1)
        return TRUE;
    return SetPendingError(controlId, message != nullptr ? message : kSelectionMessage);
}

// Tests the id itself against the table's rows, not a list position. A null message falls back to
// the general selection text.
BOOL CSystemParamsPropPage::CheckIdInTable(int controlId, int id, const IdNameTable* table, const char* message)
{
    if (FindIdNameTableRow(id, table) != ID_NAME_NO_ROW)
        return TRUE;
    return SetPendingError(controlId, message != nullptr ? message : kSelectionMessage);
}

// Both limits are inclusive, and maximum comes before minimum in the parameter list. Passing 1 and
// 10 in the wrong order would refuse every value.
BOOL CSystemParamsPropPage::CheckUIntRange(int controlId, DWORD value, DWORD maximum, DWORD minimum,
                                           const char* message)
{
    if (minimum <= value && value <= maximum)
        return TRUE;
    // Only the low 16 bits of the control id are kept, so 0x10005 is stored as 5.
    return SetPendingError(controlId & 0xFFFF, message);
}

BOOL CSystemParamsPropPage::CheckULongRange(int controlId, DWORD value, DWORD maximum, DWORD minimum,
                                            const char* message)
{
    return CheckUIntRange(controlId, value, maximum, minimum, message);
}

BOOL CSystemParamsPropPage::CheckUShortRange(int controlId, WORD value, DWORD maximum, DWORD minimum,
                                             const char* message)
{
    // The WORD widens without a sign, so 65535 is compared as 65535 and not as -1.
    return CheckUIntRange(controlId, value, maximum, minimum, message);
}

BOOL CSystemParamsPropPage::CheckSubnetMask(int controlId, DWORD maskHost, const char* message)
{
    if (IsValidSubnetMask(maskHost))
        return TRUE;
    return SetPendingError(controlId, message);
}

BOOL CSystemParamsPropPage::CheckIpNotEmptyBox(CIPAddressCtrl& control, const char* section, const char* field)
{
    DWORD addressHost = 0;
    // GetAddress returns the number of filled fields, so a partly typed address with three fields
    // is refused before its value is looked at.
    if (control.GetAddress(addressHost) == 4 && IsValidHostIp(addressHost))
        return TRUE;
    // The page is activated before the focus is set, because a control on a hidden page cannot be
    // used by the operator.
    ActivateInSheet();
    control.SetFocus();
    ShowSettingsBox(Format("%s \nIllegal value for %s - don't leave empty fields", section, field));
    return FALSE;
}

BOOL CSystemParamsPropPage::CheckTextLengthBox(const std::string& text, const char* section, const char* field,
                                               int controlId, int maxChars)
{
    // Empty is accepted, as the box says (0 characters): an FTP password may be left unset.
    if (static_cast<long>(text.size()) <= maxChars)
        return TRUE;
    // Unlike CheckNameChars, the limit here is inclusive: with maxChars 8, eight characters pass
    // and nine arrive at this point.
    ActivateInSheet();
    if (CWnd* control = GetDlgItem(controlId))
        control->SetFocus();
    ShowSettingsBox(Format("%s \nIllegal value for %s - please enter 0-%d characters", section, field, maxChars));
    return FALSE;
}

// Takes minimum before maximum, the reverse of CheckUIntRange. The box shows valueText as the
// caller supplies it, and with no control id to go by, only the page is activated.
BOOL CSystemParamsPropPage::CheckIntRangeBox(int value, int minimum, int maximum, const char* section,
                                             const char* valueText)
{
    if (minimum <= value && value <= maximum)
        return TRUE;
    ActivateInSheet();
    ShowSettingsBox(Format("%s \nIllegal value %s -\n the range is %d - %d", section, valueText, minimum, maximum));
    return FALSE;
}

bool CSystemParamsPropPage::IsEnterOrEscapeKeyDown(const MSG* msg)
{
    return msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE);
}

void CSystemParamsPropPage::ActivateInSheet()
{
    // The cast gives null when the parent is not a property sheet, and the page is then left as it
    // is.
    if (auto* sheet = dynamic_cast<CPropertySheet*>(GetParent()))
        sheet->SetActivePage(this);
}

int CSystemParamsPropPage::ShowSettingsBox(const std::string& text)
{
    return MessageBox(text.c_str(), kSettingsTitle, MB_ICONEXCLAMATION | MB_OK);
}
