// User-type permissions: which of the 38 rights each of the nine user types has, which menu commands, toolbar
// buttons and dialog controls each right guards, and the checks dialogs make before they enable protected
// controls. The matrix and the bindings start empty, so every check permits until they are loaded.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>

class CWnd;
class CMenu;
class CToolBarCtrl;

constexpr int USER_TYPE_COUNT = 9;
constexpr int USER_RIGHT_COUNT = 38;
// The user type counted for a logged-in type above the last one.
constexpr int FALLBACK_USER_TYPE = 6;
// Offset of the user type in the confirmed login record.
constexpr std::size_t LOGIN_USER_TYPE_OFFSET = 113;

// Row = user type (0-2 administrators statewide, regional, local; 3-5 dispatchers; 6-8 technician levels),
// column = right; 1 allowed.
struct UserTypePermissions {
    BYTE rights[USER_TYPE_COUNT][USER_RIGHT_COUNT];
};
static_assert(sizeof(UserTypePermissions) == 342);

// The menu commands and dialog controls one right guards.
struct PermissionBinding {
    int menuIds[2];
    int menuCount;
    int controlIds[2];
    int controlCount;
};

// Nothing creates one; kept as the class of this module.
class PermissionsManager {
public:
    virtual ~PermissionsManager();
};

// The logged-in user's type from the confirmed login record; a type above 8 counts as 6.
int GetPermissionsUserType();

// FALSE only when the user's type lacks the right and the control is one the right guards.
BOOL IsDlgControlPermitted(int controlId, int right);
// Permitted: enables and shows the dialog's control; otherwise disables and hides it.
void ApplyDlgControlPermission(CWnd* dialog, int controlId, int right);
// FALSE when a right the user's type lacks guards the menu command.
BOOL IsMenuCommandPermitted(UINT commandId);
// Enables the menu item when permitted, else greys it.
void ApplyMenuCommandPermission(CMenu* menu, UINT commandId);

// The fixed menu command and toolbar button of each right (0: none).
int GetRightMenuCommand(int right);
int GetRightToolbarButton(int right);

// The matrix written when the permissions file cannot be read.
UserTypePermissions BuildDefaultUserTypePermissions();
// Fills the bindings of the rights that guard menu commands and dialog controls.
void InitPermissionBindings();

// Reads the matrix through the system database (writing the default one when that fails), then enables or
// disables each right's toolbar button and enables or greys its menu command. Either may be null.
void LoadUserTypePermissions(CMenu* menu, CToolBarCtrl* toolbar);
// Menu set-up by mode 0-3 (0 runs the loader first; 1-3 grey every right's command and disable its button),
// then greys 32773, 42878 and 42879 and enables or greys the display, OMC and operations groups.
void SetMenuByMode(int mode, CMenu* menu, CToolBarCtrl* toolbar);

// The program-wide matrix and bindings.
void SetUserTypePermissions(const UserTypePermissions& permissions);
const PermissionBinding& GetPermissionBinding(int right);
// Back to the start state: matrix and bindings all zero.
void ResetPermissions();
