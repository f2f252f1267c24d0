// The main window of the full control panel, which owns the user, group, messenger and system-reports windows that
// this program's main window does not create: this program's main window plus those windows, the relays of their
// OMC replies, their commands and its own menu with the messenger popup at the third place of the first popup.
// The tests of those windows run them under it, as their owner does.
#pragma once

#include "app/AdminpnlDlg.h"
#include "app/UserAdminWindows.h"

#include <memory>

namespace mainwindowtest {

// The full control panel's menu: "&File" with the messenger popup, "&User" and "&Resource Management".
constexpr UINT IDR_FULL_PANEL_MENU = 324;

class CFullPanelWindow : public CAdminpnlDlg {
public:
    CFullPanelWindow();
    ~CFullPanelWindow() override;

    CUserAdminWindows& UserAdminWindows() { return *m_userAdminWindows; }
    // Closes the administration windows before the main window goes.
    BOOL DestroyWindow() override;

protected:
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CUserAdminWindows> m_userAdminWindows;
    CMenu m_fullMenu;
};

}  // namespace mainwindowtest
