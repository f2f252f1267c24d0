// The permission checks of the logged-in user's type, as the administration windows ask them. The application
// answers them with its permission matrix; until it is installed, everything is permitted.
#pragma once

#include "platform/Services.h"
#include "platform/WinTypes.h"

#include <memory>

class CWnd;

class IAdminPermissions {
public:
    virtual ~IAdminPermissions() = default;
    virtual BOOL IsDlgControlPermitted(int controlId, int right) = 0;
    virtual BOOL IsMenuCommandPermitted(UINT commandId) = 0;
};

template <> struct DefaultService<IAdminPermissions> {
    static std::shared_ptr<IAdminPermissions> Make();
};

BOOL AdminIsDlgControlPermitted(int controlId, int right);
BOOL AdminIsMenuCommandPermitted(UINT commandId);
// Shows and enables the dialog's control when permitted; hides and disables it otherwise.
void AdminApplyDlgControlPermission(CWnd* dialog, int controlId, int right);
