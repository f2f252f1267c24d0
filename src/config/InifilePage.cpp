/*
 * Moves values between a page's copies and its controls, and tells the operator's changes from the
 * page's own. m_loadingControls is raised around each fill, and OnValueChanged leaves m_modified
 * alone while it is up. Without a window both exchanges do nothing.
 */
#include "config/InifilePage.h"

CInifilePage::CInifilePage(UINT templateId) : CSystemParamsPropPage(templateId, 0) {}

IniVariable CInifilePage::IniEntry(IniVar entry)
{
    const IniParser* table = GetIniParser();
    // Without a table the callers get an empty entry instead of a null pointer to check.
    return table != nullptr ? table->GetVariable(entry) : IniVariable{};
}

BOOL CInifilePage::OnInitDialog()
{
    // The framework's first exchange fills the controls: not the operator's change.
    m_loadingControls = true;
    CSystemParamsPropPage::OnInitDialog();
    m_loadingControls = false;
    return TRUE;
}

void CInifilePage::ExchangeIntoWindow()
{
    if (GetSafeHwnd() == NULL_HWND)
        return;
    m_loadingControls = true;
    UpdateData(FALSE);
    m_loadingControls = false;
}

BOOL CInifilePage::ExchangeControls()
{
    if (GetSafeHwnd() == NULL_HWND)
        return TRUE;
    return UpdateData(TRUE);
}

void CInifilePage::OnValueChanged()
{
    if (!m_loadingControls)
        m_modified = TRUE;
}

BOOL CInifilePage::CheckRangeBox(int controlId, int value, int minimum, int maximum, const char* section,
                                 const char* valueText)
{
    if (CheckIntRangeBox(value, minimum, maximum, section, valueText))
        return TRUE;
    // The focus moves after the box has closed, so the operator lands on the value to correct.
    if (CWnd* edit = GetDlgItem(controlId))
        GotoDlgCtrl(edit);
    return FALSE;
}
