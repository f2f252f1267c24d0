// Internal to the platform layer: the bridge that turns the toolkit's events of every registered window
// into window messages, and the backing pictures of windows. The system's code never includes this header.
#pragma once

#include "platform/WinTypes.h"

#include <Qt>

class QWidget;

// The virtual key (VK_) of a toolkit key; 0 when there is none.
UINT VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers);

// Watches the widget of a newly registered window (called by RegisterWindowHandle).
void InstallEventBridge(QWidget* widget);

// DefWindowProc's part for the bridged messages: when message is the one the event being handled became,
// the toolkit's own handling of that event runs (now for a paint, when the handler returns otherwise).
// Also the defaults without an event: erasing a custom window's background, typing a WM_CHAR or WM_KEYDOWN
// sent by the program. False when message is none of these.
bool RunBridgedDefault(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// The window needs painting (rect null: all of it); erase asks for WM_ERASEBKGND first.
void InvalidateWindowPicture(QWidget* widget, const RECT* rect, bool erase);

// Custom windows: the widget of a window of a class registered by name.
struct WindowClassInfo {
    UINT style = 0;
    bool hasBackground = false;
    COLORREF background = 0;
};
QWidget* CreateCustomWindowWidget(QWidget* parent, bool child, const WindowClassInfo& info);
bool CustomWindowClassOf(const QWidget* widget, WindowClassInfo& info);
