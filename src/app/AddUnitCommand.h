// The main window's command "Add Gateway Unit": at most four units; the add-unit dialog; a unit that is already
// known, or already reached through the direct local connection, is refused; otherwise the unit gets its first
// link (it enters the unit table under id 0 until it reports its information). GUI thread only.
#pragma once

#include "app/AddNewResDlg.h"
#include "platform/WinTypes.h"

#include <functional>

struct AddUnitCommandContext {
    CWnd* owner = nullptr;
    // Greys (FALSE) or enables (TRUE) the command's menu item.
    std::function<void(BOOL enable)> enableCommand;
    // The network address of the unit reached through the direct local connection (0: none).
    DWORD localConnectionUnitIpNet = 0;
};

// Runs the command with the given dialog. TRUE when the new unit's link was started.
BOOL RunAddGatewayUnitCommand(CAddNewResDlg& dialog, const AddUnitCommandContext& context);
