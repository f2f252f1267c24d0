// Layout steps and the opener shared by the system-load dialogs that narrow the common window to their own use.
#pragma once

#include "sysload/SystemLoadDlg.h"

#include <initializer_list>

void HideAndDisable(CSystemLoadDlg& dialog, std::initializer_list<int> ids);
void ShowAndEnable(CSystemLoadDlg& dialog, std::initializer_list<int> ids);
// A control's rectangle in the dialog's client coordinates.
RECT ControlRect(CSystemLoadDlg& dialog, int id);
// Moves a control to the top-left corner given, keeping its size.
void MoveControlToPoint(CSystemLoadDlg& dialog, int id, int left, int top);
// The unit list takes the version list's top-left corner, keeping its own right edge and bottom (below the
// territory filter when it would reach under it); "Select all" moves to the list's new left edge at its own height;
// "List of Gateway Units:" takes the place of "Select Version:" (above the list).
void PlaceUnitListAtVersionList(CSystemLoadDlg& dialog);
// The territory filter fills the group box.
void FitFilterToGroupBox(CSystemLoadDlg& dialog);

// Opens (creating on first use) a system-load window with the script arguments; in script mode the script
// command runs at once. FALSE when the window cannot be created; a window never created is then deleted.
BOOL OpenSystemLoadWindow(CSystemLoadDlg& dialog, CRoutingTblIterator* db, BOOL scriptMode, BOOL scriptActivates,
                          const sSystemLoadScriptCmd* scriptCommand, ResourceDBIter resource, BOOL preselect);
