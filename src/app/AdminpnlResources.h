// The main window's resources: dialog template 102, menu 390, context menu 103, toolbar 349 and the string table
// of its commands (menu help in status pane 0 and tool-tip texts).
#pragma once

#include "platform/WinTypes.h"

// The string resource of a command id; null when there is none.
const char* FindCommandString(UINT id);
