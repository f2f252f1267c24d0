// Window classes registered by name, for CWnd::CreateEx: a window of such a class is an empty window that
// the system's code paints itself (WM_ERASEBKGND fills it with the class background first).
#pragma once

#include "platform/Gdi.h"
#include "platform/WinTypes.h"

// A class background: a system colour index plus one (COLOR_WINDOW + 1), or 0 for none.
using HBRUSH = UINT_PTR;
using HCURSOR = UINT_PTR;  // the cursor of a class is not used

struct WNDCLASS {
    UINT style = 0;  // CS_ flags; CS_DBLCLKS gives double-click messages
    HBRUSH hbrBackground = 0;
    HCURSOR hCursor = 0;
    HICON hIcon = nullptr;
    const char* lpszClassName = nullptr;
};

// Registers a class with these values under a name made from them and returns the name (the same values give
// the same name; the text lives as long as the program).
const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = 0, HBRUSH background = 0, HICON icon = nullptr);
