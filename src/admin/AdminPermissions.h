// The permission checks of the logged-in user's type, as the administration windows ask them: the rights service of
// config/DlgControlPermission.h, which the application installs; until then everything is permitted.
#pragma once

#include "platform/WinTypes.h"

class CWnd;

BOOL AdminIsDlgControlPermitted(int controlId, int right);
BOOL AdminIsMenuCommandPermitted(UINT commandId);
// Shows and enables the dialog's control when permitted; hides and disables it otherwise.
void AdminApplyDlgControlPermission(CWnd* dialog, int controlId, int right);
