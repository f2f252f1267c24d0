// Messages the shared controls send or post to their parent or owner, and the territory filter's messages to the
// main window, each declared once with its payload and whether it is posted or sent (platform/WindowMessage.h).
#pragma once

#include "database/DataFileNotices.h"
#include "platform/Notifications.h"
#include "platform/WinTypes.h"
#include "platform/WindowMessage.h"

#include <string>
#include <vector>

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

// ---- The list with in-place editors (CComboListCtrl) ----
// To the parent: a combo cell is about to open; the column (wParam) and the list the parent fills with the column's
// items (lParam, valid during the call).
struct ComboListItemsRequest {
    int column = 0;
    std::vector<std::string>* items = nullptr;

    WindowMessageParams ToParams() const { return {static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(items)}; }
    static ComboListItemsRequest FromParams(WPARAM wParam, LPARAM lParam)
    {
        return {static_cast<int>(wParam), reinterpret_cast<std::vector<std::string>*>(lParam)};
    }
};
KORLA_WINDOW_MESSAGE(WM_COMBOLIST_GET_ITEMS, WM_APP + 1020, ComboListItemsRequest, Delivery::Sent);
// To the parent: an in-place edit ended and its text is in the cell; the list's control id (wParam) and the
// NMLVDISPINFO with row, column and text (lParam, valid during the call).
struct ComboListEditEnded {
    int controlId = 0;
    const NMLVDISPINFO* info = nullptr;

    WindowMessageParams ToParams() const { return {static_cast<WPARAM>(controlId), reinterpret_cast<LPARAM>(info)}; }
    static ComboListEditEnded FromParams(WPARAM wParam, LPARAM lParam)
    {
        return {static_cast<int>(wParam), reinterpret_cast<const NMLVDISPINFO*>(lParam)};
    }
};
KORLA_WINDOW_MESSAGE(WM_COMBOLIST_EDIT_ENDED, WM_APP + 1021, ComboListEditEnded, Delivery::Sent);
// The list to itself: open the editor of the clicked cell once the toolkit has handled the click; row and column.
using ComboListCell = ParamPair<int, int>;
KORLA_WINDOW_MESSAGE(WM_COMBOLIST_OPEN_EDITOR, WM_APP + 1022, ComboListCell, Delivery::Posted);
