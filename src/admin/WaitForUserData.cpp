#include "admin/WaitForUserData.h"

#include "admin/UsersFilterDlg.h"
#include "comm/OmcMainWindow.h"
#include "comm/UserTypes.h"
#include "platform/Messages.h"
#include "platform/Sync.h"

void WaitForUserData()
{
    DWORD result = WaitForSingleObject(g_hUserDataEvent, USER_DATA_WAIT_MS);
    ::PostMessage(GetOmcMainWindow(), WM_USER_DATA_ARRIVED, result == WAIT_OBJECT_0 ? 0 : 1, 0);
}

CUserDataWait::~CUserDataWait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CUserDataWait::Start()
{
    if (m_thread.joinable())
        m_thread.join();
    m_thread = std::thread(WaitForUserData);
}
