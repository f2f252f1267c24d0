// The mouse cursor of the program: the standard arrow and the wait cursor. A cursor set with SetCursor is shown
// over every window of the program until another one is set (the toolkit does not put the arrow back on the
// next mouse move, as Windows does with a class cursor).
#pragma once

#include "platform/WindowClasses.h"

constexpr UINT_PTR IDC_ARROW = 32512;
constexpr UINT_PTR IDC_WAIT = 32514;

// The standard cursor id (IDC_ARROW, IDC_WAIT); 0 for any other. The instance is not used.
HCURSOR LoadCursor(const void* instance, UINT_PTR cursorId);
// Shows cursor (0: the arrow) and returns the one shown before. GUI thread.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
