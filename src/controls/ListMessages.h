// The registered window messages of the shared list controls, registered by name once for the run.
#pragma once

#include "platform/WinTypes.h"

// List to its parent: a click toggled a cell's check box (wParam row, lParam column).
extern const UINT WM_XLISTCTRL_CHECKBOX_CLICKED;
// List to its parent: a drop-down choice was written into a combo cell (wParam row, lParam column).
extern const UINT WM_XLISTCTRL_COMBO_SELECTION;
// Drop-down to its list (wParam 0, lParam 0).
extern const UINT WM_XCOMBOLIST_VK_RETURN;
extern const UINT WM_XCOMBOLIST_VK_ESCAPE;
extern const UINT WM_XCOMBOLIST_KEYDOWN;
extern const UINT WM_XCOMBOLIST_LBUTTONUP;
