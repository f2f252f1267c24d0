/*
 * Moves values between a dialog's members and its controls in the direction m_bSaveAndValidate
 * gives, through one CDataExchange that the DDX and DDV functions share. A DDX function prepares
 * its control, which records the id, then loads the control or reads it back and converts the
 * text. The first value refused shows a box and calls Fail, and the calls after it see Failed()
 * and leave values and controls alone. DDV functions work on the last prepared control, so each
 * must directly follow the DDX call for its value. A missing control is skipped without a message.
 */
#include "platform/DataExchange.h"

#include "platform/ComboBox.h"
#include "platform/Edit.h"
#include "platform/Format.h"
#include "platform/ListBox.h"
#include "platform/Prompts.h"
#include "platform/Wnd.h"
#include "platform/detail/WidgetBase.h"

#include <QWidget>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

const char* const kEnterInteger = "Please enter an integer.";
const char* const kEnterPositiveInteger = "Please enter a positive integer.";
const char* const kEnterNumber = "Please enter a number.";

// Needs the control prepared beforehand, because Fail focuses the last recorded id. The box comes
// first so that moving the focus is the last step.
void FailWithBox(CDataExchange* pDX, const std::string& text)
{
    AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION);
    pDX->Fail();
}

// Strips spaces and tabs only, so a line break stays in the text. For two blanks, "12" and a tab,
// first is 2 and last is 3, and substr(2, 2) gives "12". Text that is all blank gives an empty
// string.
std::string Trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A whole number, optionally signed, with nothing else but blanks around it.
bool ParseSigned(const std::string& text, long long& value)
{
    std::string trimmed = Trimmed(text);
    if (trimmed.empty())
        return false;
    const char* start = trimmed.c_str();
    // The first character after the sign must be a digit, because strtoll by itself would skip
    // white space that Trimmed leaves, such as a line break.
    const char* digits = (*start == '-' || *start == '+') ? start + 1 : start;
    if (*digits < '0' || *digits > '9')
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number. The test of *end then refuses trailing text: "12a" stops at the 'a'.
    errno = 0;
    value = std::strtoll(start, &end, 10);
    return errno == 0 && *end == '\0';
}

// Differs from ParseSigned in refusing a minus sign: strtoull accepts "-1" and wraps it to the
// largest value, which would then look like a huge number instead of a bad one.
bool ParseUnsigned(const std::string& text, unsigned long long& value)
{
    std::string trimmed = Trimmed(text);
    if (trimmed.empty())
        return false;
    const char* start = trimmed.c_str();
    const char* digits = *start == '+' ? start + 1 : start;
    if (*digits < '0' || *digits > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(start, &end, 10);
    return errno == 0 && *end == '\0';
}

bool ParseDouble(const std::string& text, double& value)
{
    std::string trimmed = Trimmed(text);
    if (trimmed.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(trimmed.c_str(), &end);
    // strtod also reads "inf" and "nan", which isfinite refuses, while "1e999" is refused through
    // errno. For "abc" nothing is converted, so end still points at the 'a' and the text fails.
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

// Reads the control's text when saving, writes text when loading. Null when the control is missing.
CWnd* ExchangeText(CDataExchange* pDX, int id, std::string& text)
{
    if (pDX->Failed())
        return nullptr;
    // Prepared as an edit control, so that a later Fail also selects the text the user has to
    // correct.
    CWnd* control = pDX->PrepareEditCtrl(id);
    if (control == nullptr)
        return nullptr;
    if (pDX->m_bSaveAndValidate)
        control->GetWindowText(text);
    else
        control->SetWindowText(text);
    return control;
}

// Parses in long long and checks the range before narrowing to T, so the cast cannot change the
// number. For a short, "40000" parses, exceeds 32767 and shows the error; value keeps what it held
// before. Text is formatted only when loading, since saving overwrites it from the control.
template <typename T>
void ExchangeSigned(CDataExchange* pDX, int id, T& value, long long low, long long high, const std::string& error)
{
    std::string text = pDX->m_bSaveAndValidate ? std::string() : Format("%lld", static_cast<long long>(value));
    if (ExchangeText(pDX, id, text) == nullptr || !pDX->m_bSaveAndValidate)
        return;
    long long parsed = 0;
    if (!ParseSigned(text, parsed) || parsed < low || parsed > high) {
        FailWithBox(pDX, error);
        return;
    }
    value = static_cast<T>(parsed);
}

// Text that is no number and a number that is too large can get different messages. For a WORD,
// "-1" gives parseError and "70000" gives rangeError. A number too large even for unsigned long
// long already fails in ParseUnsigned, so it gets parseError.
template <typename T>
void ExchangeUnsigned(CDataExchange* pDX, int id, T& value, unsigned long long high, const std::string& parseError,
                      const std::string& rangeError)
{
    std::string text = pDX->m_bSaveAndValidate ? std::string() : Format("%llu", static_cast<unsigned long long>(value));
    if (ExchangeText(pDX, id, text) == nullptr || !pDX->m_bSaveAndValidate)
        return;
    unsigned long long parsed = 0;
    if (!ParseUnsigned(text, parsed)) {
        FailWithBox(pDX, parseError);
        return;
    }
    if (parsed > high) {
        FailWithBox(pDX, rangeError);
        return;
    }
    value = static_cast<T>(parsed);
}

// Null when the exchange has failed, the control is missing or it is of another class. In the last
// two cases the id has still been recorded as the last control.
template <typename Control> Control* ControlOf(CDataExchange* pDX, int id)
{
    if (pDX->Failed())
        return nullptr;
    return dynamic_cast<Control*>(pDX->PrepareCtrl(id));
}

// Windows' check: only the control classes with a text limit get it.
void LimitLastControl(CDataExchange* pDX, int maxChars)
{
    // Looks the control up again by the recorded id, which is how a DDV call reaches the control
    // of the DDX call before it.
    CWnd* control = pDX->m_pDlgWnd ? pDX->m_pDlgWnd->GetDlgItem(pDX->LastControlId()) : nullptr;
    if (auto* edit = dynamic_cast<CEdit*>(control))
        edit->LimitText(maxChars);
    else if (auto* combo = dynamic_cast<CComboBox*>(control))
        combo->LimitText(maxChars);
}

}  // namespace

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
{
}

CWnd* CDataExchange::PrepareCtrl(int id)
{
    // Recorded before the lookup, so the id changes even when the dialog has no such control. The
    // edit mark is cleared too, so a mark from an earlier edit control cannot carry over.
    m_idLastControl = id;
    m_bEditLastControl = false;
    return m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
}

CWnd* CDataExchange::PrepareEditCtrl(int id)
{
    CWnd* control = PrepareCtrl(id);
    // Must come after PrepareCtrl, which clears the mark.
    m_bEditLastControl = true;
    return control;
}

void CDataExchange::Fail()
{
    // Set before the control is looked up, so the exchange fails even when there is nothing to
    // focus. Nothing in the class resets it: a new exchange needs a new object.
    m_failed = true;
    CWnd* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(m_idLastControl) : nullptr;
    if (control == nullptr)
        return;
    control->SetFocus();
    if (m_bEditLastControl) {
        // The mark says how the control was prepared, not what it is, so the class is still
        // tested. The range 0 to -1 selects the whole text.
        if (auto* edit = dynamic_cast<CEdit*>(control))
            edit->SetSel(0, -1);
    }
}

// Works the same when loading and saving. An object that already has a window is skipped before
// PrepareCtrl, so the last control id stays as it was.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    if (pDX->Failed() || control.m_hWnd != NULL_HWND)
        return;
    CWnd* item = pDX->PrepareCtrl(id);
    if (item != nullptr)
        control.AttachHandle(item->m_hWnd);
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value)
{
    ExchangeText(pDX, id, value);
}

void DDX_Text(CDataExchange* pDX, int id, char* buffer, int bufferSize)
{
    if (buffer == nullptr || bufferSize <= 0)
        return;
    std::string text = pDX->m_bSaveAndValidate ? std::string() : TextFromField(buffer, static_cast<size_t>(bufferSize));
    CWnd* control = ExchangeText(pDX, id, text);
    if (control == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        CopyText(buffer, static_cast<size_t>(bufferSize), text.c_str());
    else if (auto* edit = dynamic_cast<CEdit*>(control))
        edit->LimitText(bufferSize - 1);
}

void DDX_Text(CDataExchange* pDX, int id, int& value)
{
    // "2147483648" still parses as a long long and is then caught by the range, so it gets the
    // same message as text that is no number.
    ExchangeSigned(pDX, id, value, INT32_MIN, INT32_MAX, kEnterInteger);
}

void DDX_Text(CDataExchange* pDX, int id, UINT& value)
{
    ExchangeUnsigned(pDX, id, value, UINT32_MAX, kEnterPositiveInteger, kEnterPositiveInteger);
}

void DDX_Text(CDataExchange* pDX, int id, BYTE& value)
{
    std::string error = Format("Please enter an integer between %d and %d.", 0, 255);
    ExchangeUnsigned(pDX, id, value, 255, error, error);
}

void DDX_Text(CDataExchange* pDX, int id, short& value)
{
    ExchangeSigned(pDX, id, value, INT16_MIN, INT16_MAX,
                   Format("Please enter an integer between %d and %d.", INT16_MIN, INT16_MAX));
}

void DDX_Text(CDataExchange* pDX, int id, WORD& value)
{
    ExchangeUnsigned(pDX, id, value, UINT16_MAX, kEnterPositiveInteger,
                     Format("Please enter an integer between %d and %d.", 0, UINT16_MAX));
}

void DDX_Text(CDataExchange* pDX, int id, double& value)
{
    // Fifteen significant digits keep binary rounding out of the field: the sum of 0.1 and 0.2
    // shows as 0.3.
    std::string text = pDX->m_bSaveAndValidate ? std::string() : Format("%.15g", value);
    if (ExchangeText(pDX, id, text) == nullptr || !pDX->m_bSaveAndValidate)
        return;
    double parsed = 0;
    if (!ParseDouble(text, parsed)) {
        FailWithBox(pDX, kEnterNumber);
        return;
    }
    value = parsed;
}

void DDX_Check(CDataExchange* pDX, int id, int& value)
{
    if (pDX->Failed())
        return;
    CWnd* control = pDX->PrepareCtrl(id);
    // Tests the widget rather than the CWnd class. The check state passes through as a number both
    // ways, without being reduced to 0 or 1.
    auto* button = control ? dynamic_cast<CheckableWidget*>(control->GetWidget()) : nullptr;
    if (button == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        value = button->CheckState();
    else
        button->SetCheckState(value);
}

void DDX_Radio(CDataExchange* pDX, int id, int& value)
{
    if (pDX->Failed())
        return;
    CWnd* first = pDX->PrepareCtrl(id);
    if (first == nullptr)
        return;
    // Stays -1 when the loop finds no checked button.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (QWidget* widget : GroupOfControl(first->GetWidget())) {
        auto* radio = dynamic_cast<CheckableWidget*>(widget);
        DWORD type = WidgetStyle(widget) & BS_TYPEMASK;
        // Other members of the group are skipped before index is raised, so they take no number.
        // With a radio button, a check box and a second radio button, the second radio button has
        // index 1.
        if (radio == nullptr || (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON))
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (radio->CheckState() == BST_CHECKED)
                value = index;
        } else {
            // Every radio button is written, so the old choice is cleared as the new one is set. A
            // value of -1, or one past the last button, leaves them all unchecked.
            radio->SetCheckState(index == value ? BST_CHECKED : BST_UNCHECKED);
        }
        ++index;
    }
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index)
{
    auto* combo = ControlOf<CComboBox>(pDX, id);
    if (combo == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        index = combo->GetCurSel();
    else
        combo->SetCurSel(index);
}

void DDX_CBString(CDataExchange* pDX, int id, std::string& value)
{
    auto* combo = ControlOf<CComboBox>(pDX, id);
    if (combo == nullptr)
        return;
    // Saving takes the combo box's text, not its selection, so typed text that matches no item is
    // kept.
    if (pDX->m_bSaveAndValidate) {
        combo->GetWindowText(value);
        return;
    }
    if (combo->SelectString(-1, value.c_str()) == CB_ERR)
        combo->SetWindowText(value);  // the edit field; a drop-down list keeps no text of its own
}

void DDX_CBStringExact(CDataExchange* pDX, int id, std::string& value)
{
    auto* combo = ControlOf<CComboBox>(pDX, id);
    if (combo == nullptr)
        return;
    if (pDX->m_bSaveAndValidate) {
        combo->GetWindowText(value);
        return;
    }
    // Searches with FindStringExact and selects by index, where DDX_CBString leaves both to
    // SelectString. Without a match the text itself is set.
    int index = combo->FindStringExact(-1, value.c_str());
    if (index != CB_ERR)
        combo->SetCurSel(index);
    else
        combo->SetWindowText(value);
}

void DDX_LBIndex(CDataExchange* pDX, int id, int& index)
{
    auto* list = ControlOf<CListBox>(pDX, id);
    if (list == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        index = list->GetCurSel();
    else
        list->SetCurSel(index);
}

void DDX_LBString(CDataExchange* pDX, int id, std::string& value)
{
    auto* list = ControlOf<CListBox>(pDX, id);
    if (list == nullptr)
        return;
    if (pDX->m_bSaveAndValidate) {
        int index = list->GetCurSel();
        // Cleared first, so a list without a selection saves an empty string and not the old
        // value.
        value.clear();
        if (index != LB_ERR)
            list->GetText(index, value);
        return;
    }
    // Without a match the selection is removed, so that the list does not go on showing an item
    // that differs from value.
    if (list->SelectString(-1, value.c_str()) == LB_ERR)
        list->SetCurSel(-1);
}

void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int maxChars)
{
    if (pDX->Failed())
        return;
    // Loading has nothing to check, so the limit is put on the control instead, which needs the
    // DDX call for that control just before.
    if (!pDX->m_bSaveAndValidate) {
        LimitLastControl(pDX, maxChars);
        return;
    }
    if (static_cast<int>(value.size()) > maxChars)
        FailWithBox(pDX, Format("Please enter no more than %d characters.", maxChars));
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minValue, int maxValue)
{
    // After a failed conversion value is still the old one, and checking it would show a second
    // box. Both bounds are allowed values: with 1 to 10, 10 passes and 11 fails.
    if (pDX->Failed() || !pDX->m_bSaveAndValidate)
        return;
    if (value < minValue || value > maxValue)
        FailWithBox(pDX, Format("Please enter an integer between %d and %d.", minValue, maxValue));
}

void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minValue, double maxValue)
{
    if (pDX->Failed() || !pDX->m_bSaveAndValidate)
        return;
    // Both bounds are allowed here as well, and the message prints them with the same 15 digits
    // DDX_Text uses for the value.
    if (value < minValue || value > maxValue)
        FailWithBox(pDX, Format("Please enter a number between %.15g and %.15g.", minValue, maxValue));
}
