// The user-type rights that guard some buttons of the system-load dialogs. The program installs the logged-in
// user's rights; the default permits every control.
#pragma once

#include "platform/Services.h"
#include "platform/Wnd.h"

#include <memory>

class IDlgControlPermissions {
public:
    virtual ~IDlgControlPermissions() = default;
    // FALSE only when the user's type lacks the right and the control is one the right guards.
    virtual BOOL IsDlgControlPermitted(int controlId, int right) = 0;
    // Permitted: enables and shows the dialog's control; otherwise disables and hides it.
    virtual void ApplyDlgControlPermission(CWnd* dialog, int controlId, int right) = 0;
};
template <> struct DefaultService<IDlgControlPermissions> {
    static std::shared_ptr<IDlgControlPermissions> Make();
};
