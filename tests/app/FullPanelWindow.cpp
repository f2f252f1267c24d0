#include "FullPanelWindow.h"

#include "app/MesManager.h"
#include "comm/OmcMessages.h"
#include "platform/Menu.h"
#include "platform/MessageMap.h"

namespace mainwindowtest {
namespace {

const MenuTemplateRegistration fullPanelMenu{{
    IDR_FULL_PANEL_MENU,
    {
        menu::Popup("&File", {menu::Item("&Open Logger", cmd::OpenLogger),
                              menu::Item("Open &Reports", cmd::OpenReports), menu::Popup("&Messenger", {}),
                              menu::Item("Start &Conversation...", ID_MESSENGER_START_CONVERSATION),
                              menu::Item("Send &Broadcast Message...", ID_MESSENGER_BROADCAST),
                              menu::Item("&System Reports", ID_SYSTEM_REPORTS)}),
        menu::Popup("&User", {menu::Item("User &Directory", ID_USER_DIRECTORY), menu::Item("&Add", ID_USER_ADD)}),
        menu::Popup("&Resource Management", {menu::Item("&Group", ID_GROUP_MANAGEMENT_COMMAND)}),
    },
}};

}  // namespace

CFullPanelWindow::CFullPanelWindow() : m_userAdminWindows(std::make_unique<CUserAdminWindows>(this)) {}

CFullPanelWindow::~CFullPanelWindow() = default;

BOOL CFullPanelWindow::OnInitDialog()
{
    const BOOL result = CAdminpnlDlg::OnInitDialog();
    m_fullMenu.LoadMenu(IDR_FULL_PANEL_MENU);
    SetMenu(&m_fullMenu);
    return result;
}

BOOL CFullPanelWindow::DestroyWindow()
{
    if (m_userAdminWindows) {
        m_userAdminWindows->CloseAll();
        m_userAdminWindows.reset();
    }
    return CAdminpnlDlg::DestroyWindow();
}

BEGIN_MESSAGE_MAP(CFullPanelWindow, CAdminpnlDlg)
KORLA_WINDOW_ENTRY(WM_SYSTEM_REPORT_REPLY_MSG, *result = self->UserAdminWindows().OnSystemReportReply(wParam, lParam))
KORLA_WINDOW_ENTRY(WM_MESSENGER_MESSAGE_MSG, *result = self->UserAdminWindows().OnMessengerMessage(wParam, lParam))
KORLA_WINDOW_ENTRY(WM_USER + 154, *result = self->UserAdminWindows().OnConversationClosed(wParam, lParam))
KORLA_MAP_ENTRY(MessageEntryKind::Command, WM_COMMAND, CN_COMMAND, 43105, 43109, nullptr,
                self->UserAdminWindows().OnShowConversation(id))
KORLA_MAP_ENTRY(MessageEntryKind::Command, WM_COMMAND, CN_COMMAND, ID_MESSENGER_START_CONVERSATION,
                ID_MESSENGER_START_CONVERSATION, nullptr, self->UserAdminWindows().OnStartConversation())
KORLA_MAP_ENTRY(MessageEntryKind::Command, WM_COMMAND, CN_COMMAND, ID_MESSENGER_BROADCAST, ID_MESSENGER_BROADCAST,
                nullptr, self->UserAdminWindows().OnBroadcast())
KORLA_MAP_ENTRY(MessageEntryKind::Command, WM_COMMAND, CN_COMMAND, ID_SYSTEM_REPORTS, ID_SYSTEM_REPORTS, nullptr,
                self->UserAdminWindows().OnSystemReports())
KORLA_WINDOW_ENTRY(WM_USER + 9, *result = self->UserAdminWindows().OnUsersList(wParam, lParam))
KORLA_WINDOW_ENTRY(WM_USER + 10, *result = self->UserAdminWindows().OnUserDataArrived(wParam, lParam))
KORLA_WINDOW_ENTRY(WM_USER + 11, *result = self->UserAdminWindows().OnUserData(wParam, lParam))
KORLA_WINDOW_ENTRY(WM_USER + 12, *result = self->UserAdminWindows().OnUserConfigRejected(wParam, lParam))
KORLA_WINDOW_ENTRY(WM_USER + 13, *result = self->UserAdminWindows().OnUserRemoved(wParam, lParam))
KORLA_WINDOW_ENTRY(WM_USER + 14, *result = self->UserAdminWindows().OnUserAddedOrModified(wParam, lParam))
KORLA_WINDOW_ENTRY(WM_USER + 15, *result = self->UserAdminWindows().OnAddUserRequest(wParam, lParam))
KORLA_WINDOW_ENTRY(WM_USER + 17, *result = self->UserAdminWindows().OnUserDirectoryClosed(wParam, lParam))
KORLA_WINDOW_ENTRY(WM_USER + 48, *result = self->UserAdminWindows().OnGroupTableConfig(wParam, lParam))
KORLA_MAP_ENTRY(MessageEntryKind::Command, WM_COMMAND, CN_COMMAND, ID_USER_DIRECTORY, ID_USER_DIRECTORY, nullptr,
                self->UserAdminWindows().OnUserDirectory())
KORLA_MAP_ENTRY(MessageEntryKind::Command, WM_COMMAND, CN_COMMAND, ID_USER_ADD, ID_USER_ADD, nullptr,
                self->UserAdminWindows().OnUserAdd())
KORLA_MAP_ENTRY(MessageEntryKind::Command, WM_COMMAND, CN_COMMAND, ID_GROUP_MANAGEMENT_COMMAND,
                ID_GROUP_MANAGEMENT_COMMAND, nullptr, self->UserAdminWindows().OnGroupManagement())
END_MESSAGE_MAP()

}  // namespace mainwindowtest
