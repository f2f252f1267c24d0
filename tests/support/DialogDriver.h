// Driving windows in tests as a user would: modal dialogs with a script, typing, clicking, pumping events.
#pragma once

#include "platform/Dialog.h"

#include <functional>
#include <string>

// Runs dialog.DoModal(). The script runs inside the dialog's modal loop once the dialog is shown; when it
// leaves the dialog open, the dialog gets timeoutMs to close and is then ended with IDABORT (a test failure).
INT_PTR RunModal(CDialog& dialog, const std::function<void()>& script, int timeoutMs = 5000);

// For a modal dialog the code under test opens: the next dialog of templateId that is shown runs script.
// A modal dialog that no script expects is ended with IDCANCEL at once and fails the test.
void ScriptNextModal(UINT templateId, std::function<void(CDialog&)> script);

// Installs the observer that runs the scripts (test_main does this once).
void InstallModalScripts();

// Processes events until condition holds or timeoutMs has passed; returns the condition.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Processes events for about ms milliseconds (0: what is pending now).
void PumpEvents(int ms = 0);

// Focuses the control id of window and types text key by key (replace: select the old text first).
bool TypeText(CWnd& window, int id, const std::string& text, bool replace = true);
// Clicks the push button, check box or radio button id like the mouse would; false when it is disabled.
bool ClickButton(CWnd& window, int id);
// Chooses item index of the combo box id as the user would (CBN_SELCHANGE follows).
bool ChooseComboItem(CWnd& window, int id, int index);
// Picks tab index of a property sheet as the user would; ChosenTab is the tab shown as chosen (-1: no tabs).
bool ChooseTab(CWnd& sheet, int index);
int ChosenTab(CWnd& sheet);
// Sends a key (Qt::Key_Return, Qt::Key_Escape, ...) to the window's focused control.
void PressKey(CWnd& window, int qtKey);
// Moves the focus away from whatever control of window has it (to the control id).
bool FocusControl(CWnd& window, int id);
