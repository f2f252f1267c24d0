/*
 * Passes permission questions to the rights service and applies the answer to dialog controls. The
 * service is fetched again on each call, not kept here.
 */
#include "admin/AdminPermissions.h"

#include "config/DlgControlPermission.h"

#include "platform/Wnd.h"

BOOL AdminIsDlgControlPermitted(int controlId, int right)
{
    return ServiceSlot<IDlgControlPermissions>::Get()->IsDlgControlPermitted(controlId, right);
}

BOOL AdminIsMenuCommandPermitted(UINT commandId)
{
    return ServiceSlot<IDlgControlPermissions>::Get()->IsMenuCommandPermitted(commandId);
}

void AdminApplyDlgControlPermission(CWnd* dialog, int controlId, int right)
{
    CWnd* control = dialog != nullptr ? dialog->GetDlgItem(controlId) : nullptr;
    // A null dialog or a missing control is skipped without asking the service.
    if (control == nullptr)
        return;
    BOOL permitted = AdminIsDlgControlPermitted(controlId, right);
    control->ShowWindow(permitted ? SW_SHOW : SW_HIDE);
    // This also enables a control the dialog had disabled itself.
    control->EnableWindow(permitted);
}
