// Checks of what the operator typed into a dialog's fields, before the dialog or page is accepted.
// A failed check shows a message box, puts the focus back into the field and gives FALSE.
#pragma once

#include "platform/WinTypes.h"

#include <string>

class CComboBox;
class CWnd;

// Clears the selection and enables or disables the combo box.
void ResetComboBox(CComboBox& comboBox, BOOL enable);
// TRUE when the field id of dialog is filled and holds only letters, digits, '-' and '.'. With writeBack the
// field gets its text with every other character replaced by '-'.
BOOL ValidateTextField(CWnd* dialog, int id, const char* fieldName, BOOL writeBack);
BOOL ValidateAndFixTextField(CWnd* dialog, int id, const char* fieldName);
// TRUE when the field id of page is filled and holds only decimal digits.
BOOL ValidateNumericField(CWnd* page, int id, const char* fieldName);
// TRUE when every character of text is a decimal digit (also for an empty text).
BOOL IsAllDigits(const std::string& text);
