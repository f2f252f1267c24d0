// The wait for the data of a user to modify: a short-lived worker that waits for the user-data event and tells
// the main window whether the data came (WM_USER+10, wParam 0) or the wait ran out (wParam 1); it touches no window.
#pragma once

#include <thread>

constexpr unsigned USER_DATA_WAIT_MS = 5000;

// The thread's body.
void WaitForUserData();

class CUserDataWait {
public:
    CUserDataWait() = default;
    CUserDataWait(const CUserDataWait&) = delete;
    CUserDataWait& operator=(const CUserDataWait&) = delete;
    ~CUserDataWait();
    // Starts a wait (a wait still running is finished first).
    void Start();

private:
    std::thread m_thread;
};
