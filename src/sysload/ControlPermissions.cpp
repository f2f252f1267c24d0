/*
 * Supplies the default permission service, which answers every right with TRUE and, when asked to
 * apply one, enables and shows the control if the dialog has it.
 */
#include "sysload/ControlPermissions.h"

namespace {

class PermitAll : public IDlgControlPermissions {
public:
    BOOL IsDlgControlPermitted(int, int) override { return TRUE; }
    void ApplyDlgControlPermission(CWnd* dialog, int controlId, int) override
    {
        CWnd* control = dialog->GetDlgItem(controlId);
        if (control == nullptr)
            return;
        control->EnableWindow(TRUE);
        control->ShowWindow(SW_SHOW);
    }
};

}  // namespace

std::shared_ptr<IDlgControlPermissions> DefaultService<IDlgControlPermissions>::Make()
{
    return std::make_shared<PermitAll>();
}
