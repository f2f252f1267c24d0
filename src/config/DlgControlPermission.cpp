#include "config/DlgControlPermission.h"

#include "baselib/log_core.h"

#include <utility>

namespace {

DlgControlPermissionCall& InstalledCall()
{
    static DlgControlPermissionCall call;
    return call;
}

}  // namespace

void SetDlgControlPermissionCall(DlgControlPermissionCall call)
{
    InstalledCall() = std::move(call);
}

bool IsDlgControlPermissionInstalled()
{
    return static_cast<bool>(InstalledCall());
}

void ApplyConfigDlgControlPermission(CWnd* dialog, int controlId, int right)
{
    if (InstalledCall()) {
        InstalledCall()(dialog, controlId, right);
        return;
    }
    log_message(2, "ApplyConfigDlgControlPermission: no permission check installed for control %d, right %d",
                controlId, right);
}
