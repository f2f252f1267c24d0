// The user-type rights that guard dialog controls, as the configuration windows reach them: the application
// installs the check once at start-up. Until it is installed a guarded control stays as the template made it and
// the first use is logged.
#pragma once

#include "platform/WinTypes.h"

#include <functional>

class CWnd;

using DlgControlPermissionCall = std::function<void(CWnd* dialog, int controlId, int right)>;

void SetDlgControlPermissionCall(DlgControlPermissionCall call);
bool IsDlgControlPermissionInstalled();
// Permitted: the control is enabled and shown; otherwise disabled and hidden.
void ApplyConfigDlgControlPermission(CWnd* dialog, int controlId, int right);
