// Window handles: numbers mapped to the live CWnd and its widget.
// Only the GUI thread creates, rebinds or removes handles; any thread may ask whether one is alive.
#pragma once

#include "platform/WinTypes.h"

class CWnd;
class QWidget;

// Gives the widget a new handle bound to wnd. The handle goes away by itself when the widget is deleted.
HWND RegisterWindowHandle(CWnd* wnd, QWidget* widget);

// Another CWnd object takes over an existing window (a member attached to a dialog's control).
void RebindWindowHandle(HWND hwnd, CWnd* wnd);

// Forgets the handle: stops its timers, clears the widget's tag and detaches its CWnd.
void UnregisterWindowHandle(HWND hwnd);

CWnd* LookupWindow(HWND hwnd);               // GUI thread; null when the window is gone
QWidget* LookupWidget(HWND hwnd);            // GUI thread; null when the window is gone
bool WindowHandleExists(HWND hwnd);          // any thread
HWND HandleOfWidget(const QWidget* widget);  // NULL_HWND when the widget is no window of ours

// The nearest ancestor of widget (not widget itself) that is a window of ours.
HWND ParentHandleOfWidget(const QWidget* widget);

// Destroys every top-level window still open (at the end of the program, before the Qt application goes).
void DestroyRemainingWindows();
