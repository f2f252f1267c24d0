/*
 * Checks one dialog field at a time and tells the operator what is wrong with it. The text check
 * and the numeric check both fetch the control and its text through ReadField, then test for an
 * empty text and after that for forbidden characters, so one call reports at most one problem. A
 * field that can't be found fails without a message, since there is nothing to put the focus into.
 * No state is kept between calls.
 */
#include "controls/field_validators.h"

#include "baselib/illegal_name_chars.h"
#include "platform/ComboBox.h"
#include "platform/Format.h"
#include "platform/Prompts.h"
#include "platform/Wnd.h"

namespace {

constexpr size_t kLongestFieldText = 255;

// The field's text as the checks read it (at most 255 characters); false when there is no such field.
bool ReadField(CWnd* window, int id, CWnd*& control, std::string& text)
{
    // A null window ends like a missing control, so the checks need no test of their own for the
    // dialog pointer.
    control = window ? window->GetDlgItem(id) : nullptr;
    if (control == nullptr)
        return false;
    text = control->GetWindowText();
    if (text.size() > kLongestFieldText)
        text.resize(kLongestFieldText);
    return true;
}

}  // namespace

void ResetComboBox(CComboBox& comboBox, BOOL enable)
{
    comboBox.SetCurSel(-1);
    comboBox.EnableWindow(enable);
}

BOOL ValidateTextField(CWnd* dialog, int id, const char* fieldName, BOOL writeBack)
{
    CWnd* control = nullptr;
    std::string text;
    if (!ReadField(dialog, id, control, text))
        return FALSE;
    // A null fieldName turns into an empty string here, because a std::string must not be built
    // from a null pointer.
    std::string name = fieldName ? fieldName : "";
    if (text.empty()) {
        MessageBox(NULL_HWND, Format("Empty %s.\nPlease enter %s", name.c_str(), name.c_str()).c_str(), "Missing data!",
                   MB_ICONEXCLAMATION);
        control->SetFocus();
        return FALSE;
    }
    // The replacement runs on a copy, so the control keeps what was typed unless writeBack is set.
    // A false result is taken as nothing illegal found.
    std::string corrected = text;
    if (!ReplaceIllegalNameChars(corrected))
        return TRUE;
    std::string message =
        "Invalid " + name + "\n" + name + " can contain" + " only alphanumeric symbols, '-' and '.'.\n";
    control->SetFocus();
    if (writeBack) {
        message += "All illegal symbols replaced with '-'.\n";
        control->SetWindowText(corrected);
    }
    MessageBox(NULL_HWND, message.c_str(), "Invalid data!", MB_ICONEXCLAMATION);
    // FALSE even after a write-back: the call that corrects a field doesn't accept it, only a
    // later call can.
    return FALSE;
}

BOOL ValidateAndFixTextField(CWnd* dialog, int id, const char* fieldName)
{
    return ValidateTextField(dialog, id, fieldName, TRUE);
}

BOOL ValidateNumericField(CWnd* page, int id, const char* fieldName)
{
    CWnd* control = nullptr;
    std::string text;
    if (!ReadField(page, id, control, text))
        return FALSE;
    std::string name = fieldName ? fieldName : "";
    if (text.empty()) {
        // page can't be null at this point, because ReadField has already given false for a null
        // window.
        page->MessageBox(Format("Empty %s.\n Please enter %s", name.c_str(), name.c_str()).c_str(), "Missing data!",
                         MB_ICONEXCLAMATION);
        control->SetFocus();
        return FALSE;
    }
    // The empty text must be handled before this test, since IsAllDigits gives TRUE for it.
    if (IsAllDigits(text))
        return TRUE;
    control->SetFocus();
    page->MessageBox(("Invalid " + name + "\n" + name + " should be a number").c_str(), "Invalid data!",
                     MB_ICONEXCLAMATION);
    return FALSE;
}

BOOL IsAllDigits(const std::string& text)
{
    // Signs, spaces and decimal points fail as well: "007" passes, "-5" and "1.5" don't.
    for (char c : text)
        if (c < '0' || c > '9')
            return FALSE;
    return TRUE;
}
