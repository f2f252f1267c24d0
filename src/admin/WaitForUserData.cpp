/*
 * Waits on background threads for user data and posts the outcome to the main window. Start
 * launches one thread per wait and first clears away finished ones; the destructor stops and joins
 * the rest.
 */
#include "admin/WaitForUserData.h"

#include "admin/UsersFilterDlg.h"
#include "comm/OmcMainWindow.h"
#include "comm/UserTypes.h"
#include "platform/Messages.h"

namespace {

// Waits for the user-data event; a stop ends the wait without an answer.
void WaitForUserDataOrStop(const HANDLE& stop)
{
    const HANDLE handles[] = {g_hUserDataEvent, stop};
    DWORD result = WaitForMultipleObjects(2, handles, FALSE, USER_DATA_WAIT_MS);
    if (result == WAIT_OBJECT_0 + 1)
        return;
    // Posts 0 when the data came and 1 on a timeout or failed wait.
    WM_USER_DATA_ARRIVED.Post(GetOmcMainWindow(), {result == WAIT_OBJECT_0 ? 0 : 1});
}

}  // namespace

void WaitForUserData()
{
    static const HANDLE never = CreateEvent(TRUE, FALSE);
    WaitForUserDataOrStop(never);
}

CUserDataWait::CUserDataWait() : m_stop(CreateEvent(TRUE, FALSE)) {}

CUserDataWait::~CUserDataWait()
{
    // Signal, join, then close: the threads still wait on this handle until they are joined.
    SetEvent(m_stop);
    for (Wait& wait : m_waits)
        if (wait.thread.joinable())
            wait.thread.join();
    CloseHandle(m_stop);
}

void CUserDataWait::Start()
{
    JoinEnded();
    Wait& wait = m_waits.emplace_back();
    wait.thread = std::thread([stop = m_stop, ended = wait.ended] {
        WaitForUserDataOrStop(stop);
        // Set last, so the join in JoinEnded hardly blocks.
        ended->store(true);
    });
}

void CUserDataWait::JoinEnded()
{
    for (auto wait = m_waits.begin(); wait != m_waits.end();) {
        if (wait->ended->load()) {
            wait->thread.join();
            wait = m_waits.erase(wait);
        } else {
            ++wait;
        }
    }
}
