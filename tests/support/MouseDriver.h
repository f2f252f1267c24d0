// Driving a window with the mouse in tests: presses and releases at client points, delivered to whatever part
// of the window lies there (the viewport of a list, its header), as the toolkit would deliver them.
#pragma once

#include "platform/WinTypes.h"

class CWnd;

enum class MouseModifier { None, Shift, Control };

// A left click (press and release) at a client point of window; false when nothing of it lies there.
bool ClickAt(CWnd& window, POINT client, MouseModifier modifier = MouseModifier::None);
// A left double click at a client point.
bool DoubleClickAt(CWnd& window, POINT client);
// Makes the top-level window the active one, so that focus changes inside it take effect.
void ActivateWindow(CWnd& window);
// Moves the pointer to a client point of window (the pointer's screen position follows) with a mouse-move event.
bool MoveMouseTo(CWnd& window, POINT client);
