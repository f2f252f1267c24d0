// The wait for a user's data: its answer reaches the main window, a second wait never holds the caller, and the
// waits of an owner that goes end with it.
#include "admin/UsersFilterDlg.h"
#include "admin/WaitForUserData.h"
#include "comm/OmcMainWindow.h"
#include "comm/UserTypes.h"
#include "support/DialogDriver.h"
#include "support/PlainWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// A main window that keeps the wParam of every user-data notice.
class NoticeWindow : public CWnd {
public:
    std::vector<WPARAM> notices;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_USER_DATA_ARRIVED)
            notices.push_back(wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class UserDataWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AttachPlainWidget(m_main));
        SetOmcMainWindow(m_main.GetSafeHwnd());
        ResetEvent(g_hUserDataEvent);
    }
    void TearDown() override
    {
        SetOmcMainWindow(NULL_HWND);
        m_main.DestroyWindow();
    }

    NoticeWindow m_main;
};

TEST_F(UserDataWaitTest, TheDataArrivingIsToldAndASecondWaitNeverHoldsTheCaller)
{
    using Clock = std::chrono::steady_clock;
    CUserDataWait wait;
    wait.Start();
    const auto before = Clock::now();
    wait.Start();  // the first wait is still running
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count();
    EXPECT_LT(held, USER_DATA_WAIT_MS / 2) << "the second start waited for the first wait";

    SetEvent(g_hUserDataEvent);  // auto reset: one wait takes it
    ASSERT_TRUE(PumpUntil([this] { return !m_main.notices.empty(); }, 10000));
    EXPECT_EQ(m_main.notices.front(), 0U);
    ASSERT_TRUE(PumpUntil([this] { return m_main.notices.size() == 2; }, 3 * USER_DATA_WAIT_MS));
    EXPECT_EQ(m_main.notices.back(), 1U);  // the other ran out
}

// The thread body on its own: one notice, 0 when the data came, 1 when the wait ran out.
TEST_F(UserDataWaitTest, TheThreadBodyTellsWhetherTheDataCame)
{
    for (bool signalled : {true, false}) {
        SCOPED_TRACE(signalled);
        m_main.notices.clear();
        ResetEvent(g_hUserDataEvent);
        if (signalled)
            SetEvent(g_hUserDataEvent);
        std::thread body(WaitForUserData);
        body.join();
        ASSERT_TRUE(PumpUntil([this] { return !m_main.notices.empty(); }));
        PumpEvents(50);
        ASSERT_EQ(m_main.notices.size(), 1U);
        EXPECT_EQ(m_main.notices.front(), signalled ? 0U : 1U);
    }
}

TEST_F(UserDataWaitTest, TheWaitsOfAnOwnerThatGoesEndAtOnceWithoutANotice)
{
    using Clock = std::chrono::steady_clock;
    const auto before = Clock::now();
    {
        CUserDataWait wait;
        wait.Start();
        wait.Start();
    }
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count();
    EXPECT_LT(held, USER_DATA_WAIT_MS / 2) << "the owner waited for its waits to run out";
    PumpEvents(100);
    EXPECT_TRUE(m_main.notices.empty());
}

}  // namespace
