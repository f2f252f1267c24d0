// A window for tests of the libraries above the platform that need one (a box's owner, a main window that is sent
// messages), made without the toolkit's headers.
#pragma once

#include "platform/WinTypes.h"

class CWnd;

// Binds wnd to a new, empty widget as a new window (CWnd::AttachWidget).
BOOL AttachPlainWidget(CWnd& wnd);
