/*
 * Gives pages their default part in the sheet's protocol: data goes from members to controls on
 * activation and back when the page is left. The sheet creates the window through CreatePage and
 * makes the calls; the page reports back through SetModified and leaves the sheet when destroyed.
 */
#include "platform/PropertyPage.h"

#include "platform/DialogTemplate.h"
#include "platform/PropertySheet.h"

CPropertyPage::CPropertyPage(UINT templateId, UINT) : CDialog(templateId, nullptr) {}

CPropertyPage::~CPropertyPage()
{
    // Takes the page out of the sheet's list, which would otherwise keep a dangling pointer.
    if (m_sheet != nullptr)
        m_sheet->RemovePage(this);
}

void CPropertyPage::SetModified(BOOL changed)
{
    if (GetSafeHwnd() == NULL_HWND || m_sheet == nullptr)
        return;
    m_sheet->PageChanged(this, changed != FALSE);
}

std::string CPropertyPage::GetCaption() const
{
    const DialogTemplate* dialogTemplate = FindDialogTemplate(GetTemplateId());
    return dialogTemplate && dialogTemplate->caption ? dialogTemplate->caption : "";
}

BOOL CPropertyPage::OnSetActive()
{
    if (m_firstSetActive) {
        m_firstSetActive = false;  // OnInitDialog has just filled the controls
        return TRUE;
    }
    UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset()
{
    OnCancel();
}

BOOL CPropertyPage::OnQueryCancel()
{
    return TRUE;
}

void CPropertyPage::OnOK() {}

void CPropertyPage::OnCancel() {}

DWORD CPropertyPage::WindowStyle(const DialogTemplate& dialogTemplate) const
{
    // A page has no frame of its own, and WS_VISIBLE goes too because the sheet shows the page
    // once it is placed and filled.
    constexpr DWORD kFrameStyles = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE |
                                   WS_DISABLED | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    return (dialogTemplate.style & ~kFrameStyles) | WS_CHILD;
}

BOOL CPropertyPage::CreatePage(CPropertySheet* sheet)
{
    // Set before Create, so that a SetModified call from OnInitDialog finds the sheet and its mark
    // is not cleared afterwards.
    m_sheet = sheet;
    m_firstSetActive = true;
    m_changed = false;
    return Create(GetTemplateId(), sheet);
}
