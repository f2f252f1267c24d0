// The wait for the data of a user to modify: a short-lived worker that waits for the user-data event and tells
// the main window whether the data came (WM_USER+10, wParam 0) or the wait ran out (wParam 1); it touches no window.
#pragma once

#include "platform/Sync.h"

#include <atomic>
#include <list>
#include <memory>
#include <thread>

constexpr unsigned USER_DATA_WAIT_MS = 5000;

// The thread's body.
void WaitForUserData();

class CUserDataWait {
public:
    CUserDataWait();
    CUserDataWait(const CUserDataWait&) = delete;
    CUserDataWait& operator=(const CUserDataWait&) = delete;
    // Ends the waits still running at once: nobody is left to take their answer.
    ~CUserDataWait();
    // Starts a wait. A wait still running goes on beside it: the caller (the GUI thread) never waits for one.
    void Start();

private:
    struct Wait {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    };
    // Joins the waits that have ended (at once: they have).
    void JoinEnded();

    HANDLE m_stop;  // manual reset: set when the owner goes
    std::list<Wait> m_waits;
};
