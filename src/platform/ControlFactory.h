// Control classes by name, as a dialog template names them: each makes the Qt widget of a control and the
// CWnd object a dialog keeps for a control of that class. Further controls (lists, trees, headers, ...)
// register themselves the same way.
#pragma once

#include "platform/WinTypes.h"

#include <memory>
#include <string>

class CWnd;
class QWidget;

// Class names of the standard controls.
inline constexpr const char* WC_STATIC = "Static";
inline constexpr const char* WC_BUTTON = "Button";
inline constexpr const char* WC_EDIT = "Edit";
inline constexpr const char* WC_COMBOBOX = "ComboBox";
inline constexpr const char* WC_LISTBOX = "ListBox";
inline constexpr const char* WC_IPADDRESS = "SysIPAddress32";

struct ControlClass {
    // Makes the widget inside parent, with its style and initial text applied and its notifications wired.
    QWidget* (*createWidget)(QWidget* parent, DWORD style, const std::string& text) = nullptr;
    // Makes the CWnd object a dialog keeps for such a control (CEdit for "Edit", ...).
    std::unique_ptr<CWnd> (*createWrapper)() = nullptr;
};

// Names compare without regard to case.
const ControlClass* FindControlClass(const std::string& name);

template <typename Wrapper> std::unique_ptr<CWnd> MakeControlWrapper()
{
    return std::make_unique<Wrapper>();
}
