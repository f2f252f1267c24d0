/*
 * Joins a main-window subclass to one CUserAdminWindows helper. The constructor makes the helper,
 * OnInitDialog puts the matching menu on the window, and DestroyWindow closes and frees the helper
 * before the base window goes. In between, the message map hands commands and user-administration
 * messages straight to it, so nothing about users or groups is kept here. Handlers reach it
 * through UserAdminWindows(), which dereferences the pointer and so needs the time between
 * construction and DestroyWindow.
 */
#include "FullPanelWindow.h"

#include "admin/AdminMessages.h"
#include "app/AppMessages.h"
#include "app/MesManager.h"
#include "comm/OmcMessages.h"
#include "platform/Menu.h"
#include "platform/MessageMap.h"

namespace mainwindowtest {
namespace {

// At namespace scope, so the template is in place before OnInitDialog loads it by id. The
// Messenger popup starts empty at index 2 of the File popup; an item put in front of it would move
// it from its third place.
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

// A message the user-administration windows handle, with its payload.
#define ON_USER_ADMIN_MESSAGE(Name, memberFxn)                                                                         \
    KORLA_WINDOW_ENTRY(KORLA_MESSAGE_TYPE(Name)::id,                                                                   \
                       *result = KORLA_MESSAGE_TYPE(Name)::Call(wParam, lParam, [self](const auto& payload) {          \
                           return self->UserAdminWindows().memberFxn(payload);                                         \
                       }))

// The helper receives its owner before m_fullMenu is constructed and before the dialog window
// exists.
CFullPanelWindow::CFullPanelWindow() : m_userAdminWindows(std::make_unique<CUserAdminWindows>(this)) {}

CFullPanelWindow::~CFullPanelWindow() = default;

BOOL CFullPanelWindow::OnInitDialog()
{
    // The base runs first, so the SetMenu below has the last word on which menu the window shows.
    const BOOL result = CAdminpnlDlg::OnInitDialog();
    m_fullMenu.LoadMenu(IDR_FULL_PANEL_MENU);
    // The menu is a member because the window goes on using it after this method returns.
    SetMenu(&m_fullMenu);
    return result;
}

BOOL CFullPanelWindow::DestroyWindow()
{
    // A second call finds the pointer null and goes straight to the base.
    if (m_userAdminWindows) {
        m_userAdminWindows->CloseAll();
        m_userAdminWindows.reset();
    }
    return CAdminpnlDlg::DestroyWindow();
}

// Payload messages are unpacked from wParam and lParam by the macro above; commands call the
// helper directly. The command entries cover one id, first equal to last, except 43105 to 43109:
// there the id is passed on, so 43107 arrives as OnShowConversation(43107). What matches no entry
// goes on to the map of CAdminpnlDlg.
BEGIN_MESSAGE_MAP(CFullPanelWindow, CAdminpnlDlg)
ON_USER_ADMIN_MESSAGE(WM_SYSTEM_REPORT_REPLY_MSG, OnSystemReportReply)
ON_USER_ADMIN_MESSAGE(WM_MESSENGER_MESSAGE_MSG, OnMessengerMessage)
ON_USER_ADMIN_MESSAGE(WM_CONVERSATION_CLOSED, OnConversationClosed)
KORLA_MAP_ENTRY(MessageEntryKind::Command, WM_COMMAND, CN_COMMAND, 43105, 43109, nullptr,
                self->UserAdminWindows().OnShowConversation(id))
KORLA_MAP_ENTRY(MessageEntryKind::Command, WM_COMMAND, CN_COMMAND, ID_MESSENGER_START_CONVERSATION,
                ID_MESSENGER_START_CONVERSATION, nullptr, self->UserAdminWindows().OnStartConversation())
KORLA_MAP_ENTRY(MessageEntryKind::Command, WM_COMMAND, CN_COMMAND, ID_MESSENGER_BROADCAST, ID_MESSENGER_BROADCAST,
                nullptr, self->UserAdminWindows().OnBroadcast())
KORLA_MAP_ENTRY(MessageEntryKind::Command, WM_COMMAND, CN_COMMAND, ID_SYSTEM_REPORTS, ID_SYSTEM_REPORTS, nullptr,
                self->UserAdminWindows().OnSystemReports())
ON_USER_ADMIN_MESSAGE(WM_USERS_LIST, OnUsersList)
ON_USER_ADMIN_MESSAGE(WM_USER_DATA_ARRIVED, OnUserDataArrived)
ON_USER_ADMIN_MESSAGE(WM_USER_DATA, OnUserData)
ON_USER_ADMIN_MESSAGE(WM_USER_CONFIG_REJECTED, OnUserConfigRejected)
ON_USER_ADMIN_MESSAGE(WM_USER_REMOVED, OnUserRemoved)
ON_USER_ADMIN_MESSAGE(WM_USER_ADDED_OR_MODIFIED, OnUserAddedOrModified)
ON_USER_ADMIN_MESSAGE(WM_ADD_USER_REQUEST, OnAddUserRequest)
ON_USER_ADMIN_MESSAGE(WM_USER_DIRECTORY_CLOSED, OnUserDirectoryClosed)
ON_USER_ADMIN_MESSAGE(WM_GROUP_TABLE_CONFIG, OnGroupTableConfig)
KORLA_MAP_ENTRY(MessageEntryKind::Command, WM_COMMAND, CN_COMMAND, ID_USER_DIRECTORY, ID_USER_DIRECTORY, nullptr,
                self->UserAdminWindows().OnUserDirectory())
KORLA_MAP_ENTRY(MessageEntryKind::Command, WM_COMMAND, CN_COMMAND, ID_USER_ADD, ID_USER_ADD, nullptr,
                self->UserAdminWindows().OnUserAdd())
KORLA_MAP_ENTRY(MessageEntryKind::Command, WM_COMMAND, CN_COMMAND, ID_GROUP_MANAGEMENT_COMMAND,
                ID_GROUP_MANAGEMENT_COMMAND, nullptr, self->UserAdminWindows().OnGroupManagement())
END_MESSAGE_MAP()

}  // namespace mainwindowtest
