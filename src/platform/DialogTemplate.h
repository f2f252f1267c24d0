// Dialog templates: a dialog's controls declared in C++ as a table, registered under the dialog's id.
//
//   static const DialogTemplateRegistration reg{{
//       225, "Add Unit", 186, 90, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
//       {
//           dlg::LText("Address:", IDC_STATIC, 7, 9, 40, 8),
//           dlg::Control(WC_IPADDRESS, 1113, "", 50, 7, 100, 14, WS_TABSTOP),
//           dlg::DefPushButton("OK", IDOK, 40, 69, 50, 14),
//           dlg::PushButton("Cancel", IDCANCEL, 96, 69, 50, 14),
//       }}};
//
// Positions and sizes are in dialog units: a quarter of the dialog font's average character width
// horizontally, an eighth of its height vertically. Controls are visible children unless marked hidden.
// An item whose rectangle is all zero is placed below the item before it, across the dialog.
#pragma once

#include "platform/ControlFactory.h"
#include "platform/WinTypes.h"

#include <string>
#include <vector>

struct DialogItem {
    const char* className = WC_STATIC;  // WC_BUTTON, WC_EDIT, ... or another registered control class
    int id = IDC_STATIC;
    const char* text = "";
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    DWORD style = 0;      // WS_*, and the class's own styles (BS_*, ES_*, CBS_*, LBS_*, SS_*)
    bool hidden = false;  // created without WS_VISIBLE
};

struct DialogTemplate {
    UINT id = 0;
    const char* caption = "";
    int cx = 0;  // client size in dialog units
    int cy = 0;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    std::vector<DialogItem> items;
    UINT menu = 0;  // the registered menu table the window carries as its menu bar; 0 for none
};

// Registers a template under its id (a later registration of the same id replaces it).
void RegisterDialogTemplate(DialogTemplate dialogTemplate);
const DialogTemplate* FindDialogTemplate(UINT id);
// The ids of every registered template, in increasing order.
std::vector<UINT> RegisteredDialogTemplateIds();

// Registers a template while static objects are built: one per dialog, beside its class.
class DialogTemplateRegistration {
public:
    explicit DialogTemplateRegistration(DialogTemplate dialogTemplate)
    {
        RegisterDialogTemplate(std::move(dialogTemplate));
    }
};

// Items in the form of a resource script, for readable tables.
namespace dlg {
DialogItem LText(const char* text, int id, int x, int y, int cx, int cy, DWORD style = 0);
DialogItem CText(const char* text, int id, int x, int y, int cx, int cy, DWORD style = 0);
DialogItem PushButton(const char* text, int id, int x, int y, int cx, int cy, DWORD style = WS_TABSTOP);
DialogItem DefPushButton(const char* text, int id, int x, int y, int cx, int cy, DWORD style = WS_TABSTOP);
DialogItem GroupBox(const char* text, int id, int x, int y, int cx, int cy, DWORD style = 0);
DialogItem AutoCheckBox(const char* text, int id, int x, int y, int cx, int cy, DWORD style = WS_TABSTOP);
DialogItem AutoRadioButton(const char* text, int id, int x, int y, int cx, int cy, DWORD style = 0);
DialogItem EditText(int id, int x, int y, int cx, int cy, DWORD style = ES_AUTOHSCROLL | WS_TABSTOP);
DialogItem ComboBox(int id, int x, int y, int cx, int cy, DWORD style = CBS_DROPDOWNLIST | WS_TABSTOP);
DialogItem ListBox(int id, int x, int y, int cx, int cy, DWORD style = LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP);
DialogItem Control(const char* className, int id, const char* text, int x, int y, int cx, int cy, DWORD style);
}  // namespace dlg
