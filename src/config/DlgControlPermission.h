// The user-type rights that guard dialog controls and menu commands, as the configuration, system-load and
// administration windows reach them: the
// application installs the logged-in user's rights once at start-up. Until then every control is permitted and a
// guarded control stays as its template made it (the first use is logged).
#pragma once

#include "platform/Services.h"
#include "platform/WinTypes.h"

#include <memory>

class CWnd;

class IDlgControlPermissions {
public:
    virtual ~IDlgControlPermissions() = default;
    // FALSE only when the user's type lacks the right and the control is one the right guards.
    virtual BOOL IsDlgControlPermitted(int controlId, int right) = 0;
    // Permitted: enables and shows the dialog's control; otherwise disables and hides it.
    virtual void ApplyDlgControlPermission(CWnd* dialog, int controlId, int right) = 0;
    // FALSE only when the user's type lacks the right the menu command needs.
    virtual BOOL IsMenuCommandPermitted(UINT commandId) = 0;
};
template <> struct DefaultService<IDlgControlPermissions> {
    static std::shared_ptr<IDlgControlPermissions> Make();
};

// The installed rights applied to one control of a configuration window.
void ApplyConfigDlgControlPermission(CWnd* dialog, int controlId, int right);
