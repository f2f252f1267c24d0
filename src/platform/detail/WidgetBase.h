// What the platform asks of the Qt widgets behind its windows, and how controls notify their parent.
// Used by the control classes and the dialog code; the system's code never needs it.
#pragma once

#include "platform/WinTypes.h"

#include <QString>
#include <string>
#include <vector>

class QWidget;

// A widget with a window text (controls and dialogs of the platform).
class WindowTextWidget {
public:
    virtual ~WindowTextWidget() = default;
    virtual std::string WindowText() const = 0;
    virtual void SetWindowText(const std::string& text) = 0;
};

// A widget with a check state (check boxes and radio buttons): BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE.
class CheckableWidget {
public:
    virtual ~CheckableWidget() = default;
    virtual int CheckState() const = 0;
    virtual void SetCheckState(int state) = 0;
};

inline QString ToQString(const std::string& text)
{
    return QString::fromStdString(text);
}
inline std::string FromQString(const QString& text)
{
    return text.toStdString();
}

// A window's style and control id, kept on its widget.
void SetWidgetStyle(QWidget* widget, DWORD style);
DWORD WidgetStyle(const QWidget* widget);
void SetWidgetControlId(QWidget* widget, int id);
int WidgetControlId(const QWidget* widget);

// Creation order of windows: the order of a dialog's controls (tab order, groups).
void AssignCreationOrder(QWidget* widget);
// The child windows of parent in creation order.
std::vector<QWidget*> ChildWindowsInOrder(const QWidget* parent);
// The controls of control's group: from the nearest sibling at or before it with WS_GROUP up to the next one.
std::vector<QWidget*> GroupOfControl(const QWidget* control);

// Sends WM_COMMAND (control id, code) from a control to its parent window.
void NotifyParentCommand(QWidget* control, WORD code);
// Sends WM_NOTIFY from a control to its parent window; fills the header's sender fields first.
LRESULT NotifyParent(QWidget* control, NMHDR& header);

// Sends a control's set-focus and kill-focus notifications when the focus enters or leaves it, for
// controls made of several widgets (the focus moving between their parts notifies nothing).
void NotifyFocusChanges(QWidget* control, WORD setFocusCode, WORD killFocusCode);

// Text of a label or button as shown: "&&" becomes "&", a single '&' marks the mnemonic and is dropped.
QString TextWithoutMnemonic(const std::string& text);
