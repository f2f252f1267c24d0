// Messages the shared controls send or post to their parent or owner, and the territory filter's messages to the
// main window, each declared once with its payload and whether it is posted or sent (platform/WindowMessage.h).
#pragma once

#include "database/DataFileNotices.h"
#include "platform/WinTypes.h"
#include "platform/WindowMessage.h"

// ---- The multi-column tree, to its parent ----
// A row got a parent: the child's key and the parent's key.
using TreeItemParent = ParamPair<int, int>;
KORLA_WINDOW_MESSAGE(WM_TREE_ITEM_PARENT_SET, WM_USER + 1, TreeItemParent, Delivery::Sent);
// A row was expanded or collapsed by a click on its box, or clicked (left or right) beside it: its visible row.
KORLA_WINDOW_MESSAGE(WM_TREE_ITEM_EXPANDED, WM_USER + 2, WParamValue<int>, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_TREE_ITEM_COLLAPSED, WM_USER + 3, WParamValue<int>, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_TREE_ITEM_CLICKED, WM_USER + 4, WParamValue<int>, Delivery::Sent);

// ---- The territory filter ----
// To the owner on every change of selection.
KORLA_WINDOW_MESSAGE(WM_TERRITORY_FILTER_CHANGED, WM_USER + 61, NoPayload, Delivery::Posted);
// To the main window: the preference to take, and 1 to save it (0 to keep it in memory only, as the profile loader
// sends it). The answer is 1 when the preference was taken (and, when asked, saved whole), 0 when it could not be
// saved.
KORLA_WINDOW_MESSAGE_ALIAS(WM_SET_TERRITORY_FILTER_PREFERENCE, WM_FILES_TERRITORY_PREFERENCE);
// To the main window: clears the preference and saves that; the answer as above.
KORLA_WINDOW_MESSAGE(WM_RESET_TERRITORY_FILTER_PREFERENCE, WM_USER + 145, NoPayload, Delivery::Sent);
