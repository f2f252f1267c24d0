#include "admin/AdminPermissions.h"

#include "platform/Wnd.h"

namespace {

class PermitAll : public IAdminPermissions {
public:
    BOOL IsDlgControlPermitted(int, int) override { return TRUE; }
    BOOL IsMenuCommandPermitted(UINT) override { return TRUE; }
};

}  // namespace

std::shared_ptr<IAdminPermissions> DefaultService<IAdminPermissions>::Make()
{
    return std::make_shared<PermitAll>();
}

BOOL AdminIsDlgControlPermitted(int controlId, int right)
{
    return ServiceSlot<IAdminPermissions>::Get()->IsDlgControlPermitted(controlId, right);
}

BOOL AdminIsMenuCommandPermitted(UINT commandId)
{
    return ServiceSlot<IAdminPermissions>::Get()->IsMenuCommandPermitted(commandId);
}

void AdminApplyDlgControlPermission(CWnd* dialog, int controlId, int right)
{
    CWnd* control = dialog != nullptr ? dialog->GetDlgItem(controlId) : nullptr;
    if (control == nullptr)
        return;
    BOOL permitted = AdminIsDlgControlPermitted(controlId, right);
    control->ShowWindow(permitted ? SW_SHOW : SW_HIDE);
    control->EnableWindow(permitted);
}
