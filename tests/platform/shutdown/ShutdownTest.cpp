// The end of the application with workers still at work: AfxWinMain's shutdown refuses their calls, releases
// the ones waiting on the GUI thread and joins every worker before the Qt application and the application object
// go. The sanitizers check that no block leaks and nothing is used after it was freed.
#include "TestWindow.h"

#include "platform/App.h"
#include "platform/Messages.h"
#include "platform/Prompts.h"
#include "platform/Sync.h"
#include "support/ScriptedMessageBoxes.h"

#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int kPosters = 4;

struct WorkerReport {
    std::atomic<int> posted{0};
    std::atomic<bool> refused{false};
};

// Starts workers that post data blocks to a window until a post is refused, and two that send a message and ask
// for a box once the main loop has ended; then ends the main loop by destroying the main window.
class ShutdownApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        m_main = std::make_unique<TestWindow>();
        m_target = std::make_unique<TestWindow>();  // stays until the remaining windows are destroyed
        m_pMainWnd = m_main.get();
        m_target->onUser = [this](WPARAM, LPARAM) { return LRESULT{++handled}; };
        HWND target = m_target->GetSafeHwnd();
        for (int i = 0; i < kPosters; ++i) {
            WorkerReport* report = &reports[i];
            threads.push_back(CreateThread([target, report]() -> DWORD {
                for (int n = 0; n < 1000000; ++n) {
                    if (!PostMessageWithData(target, WM_TEST, std::vector<BYTE>(256, static_cast<BYTE>(n)), 256)) {
                        report->refused = true;
                        return 0;
                    }
                    ++report->posted;
                    if (n % 64 == 0)
                        Sleep(1);
                }
                return 1;
            }));
        }
        // Two workers that call the GUI thread once its last loop has ended: nothing will run their calls.
        threads.push_back(CreateThread([this, target]() -> DWORD {
            WaitForSingleObject(loopEnded, 10000);
            sendResult = SendMessage(target, WM_TEST, 0, 0);
            return 0;
        }));
        threads.push_back(CreateThread([this]() -> DWORD {
            WaitForSingleObject(loopEnded, 10000);
            boxAnswer = MessageBox(NULL_HWND, "still there?", "Shutdown", MB_YESNO);
            return 0;
        }));
        // The main window goes once the workers are busy; that ends the main loop.
        QTimer::singleShot(100, [this]() {
            mainHandleBeforeEnd = AfxGetMainWndHandle();
            m_main->DestroyWindow();
        });
        return TRUE;
    }

    // Runs after the main loop, before the shutdown: lets the last two workers call and wait.
    int ExitInstance() override
    {
        m_pMainWnd = nullptr;
        SetEvent(loopEnded);
        Sleep(100);
        return CWinApp::ExitInstance();
    }

    std::unique_ptr<TestWindow> m_main;
    std::unique_ptr<TestWindow> m_target;
    std::vector<HANDLE> threads;
    HANDLE loopEnded = CreateEvent(TRUE, FALSE);
    WorkerReport reports[kPosters];
    std::atomic<LRESULT> sendResult{-1};
    std::atomic<int> boxAnswer{-1};
    int handled = 0;
    HWND mainHandleBeforeEnd = NULL_HWND;
};

}  // namespace

TEST(Shutdown, WorkersStillPostingSendingAndAskingAreReleasedAndJoined)
{
    ScriptedMessageBoxes boxes(IDNO);
    ShutdownApp app;
    int argc = 1;
    char name[] = "test_platform_shutdown";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(AfxWinMain(argc, argv), 0);

    EXPECT_EQ(LiveThreadCount(), 0) << "every worker is joined before AfxWinMain returns";
    for (const HANDLE& thread : app.threads)
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    for (const WorkerReport& report : app.reports) {
        EXPECT_TRUE(report.refused) << "a poster ended because its post was refused";
        EXPECT_GT(report.posted, 0);
    }
    EXPECT_GT(app.handled, 0) << "posts were handled while the loop ran";
    EXPECT_EQ(app.sendResult, 0) << "a send the GUI thread never ran is released with 0";
    EXPECT_EQ(app.boxAnswer, 0) << "a box the GUI thread never showed answers 0";
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_NE(app.mainHandleBeforeEnd, NULL_HWND);
    EXPECT_EQ(AfxGetMainWndHandle(), NULL_HWND);
    EXPECT_FALSE(CreateThread([]() -> DWORD { return 0; })) << "no worker starts after the shutdown";
}

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
