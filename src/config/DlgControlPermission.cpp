/*
 * Supplies the fallback rights service, which permits every control and command and answers a
 * request to guard a control with a log line alone, and a free function that passes one control to
 * whichever service the slot holds.
 */
#include "config/DlgControlPermission.h"

#include "baselib/log_core.h"

namespace {

class NoRightsInstalled : public IDlgControlPermissions {
public:
    BOOL IsDlgControlPermitted(int, int) override { return TRUE; }
    void ApplyDlgControlPermission(CWnd*, int controlId, int right) override
    {
        log_message(2, "ApplyDlgControlPermission: no permission check installed for control %d, right %d", controlId,
                    right);
    }
    BOOL IsMenuCommandPermitted(UINT) override { return TRUE; }
};

}  // namespace

std::shared_ptr<IDlgControlPermissions> DefaultService<IDlgControlPermissions>::Make()
{
    return std::make_shared<NoRightsInstalled>();
}

void ApplyConfigDlgControlPermission(CWnd* dialog, int controlId, int right)
{
    ServiceSlot<IDlgControlPermissions>::Get()->ApplyDlgControlPermission(dialog, controlId, right);
}
