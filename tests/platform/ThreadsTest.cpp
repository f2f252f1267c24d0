/*
 * Exercises the rules between the GUI thread and workers: waits that keep messages flowing,
 * threads that are joined, window access that is refused, and timers without a window. The test
 * bodies act as the GUI thread and start workers with CreateThread or OnWorker, which keeps
 * messages running so that a worker's call into a window can finish. DiagnosticCapture collects
 * the platform's reports. They are expected only in builds with kPlatformDebugChecks, so tests
 * compare with that constant instead of with true. The timer procedures are plain functions and
 * pass their results to the test through the g_ variables.
 */
#include "SampleDialog.h"
#include "TestWindow.h"

#include "platform/App.h"
#include "platform/Diagnostics.h"
#include "platform/GuiWait.h"
#include "platform/Messages.h"
#include "platform/Sync.h"
#include "platform/ThreadTimers.h"
#include "support/DialogDriver.h"
#include "support/ScriptedMessageBoxes.h"

#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Collects what the platform reports for the scope of a test.
class DiagnosticCapture {
public:
    DiagnosticCapture()
    {
        // The sink points to this object and can be called from a worker, hence the lock. The
        // former sink is put back on destruction, so captures have to end in the reverse order of
        // their creation.
        m_previous = SetDiagnosticSink([this](const std::string& text) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_texts.push_back(text);
        });
    }
    ~DiagnosticCapture() { SetDiagnosticSink(m_previous); }

    bool Has(const std::string& piece) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const std::string& text : m_texts)
            if (text.find(piece) != std::string::npos)
                return true;
        return false;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_texts.clear();
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_texts;
    DiagnosticSink m_previous;
};

// Runs fn on a new worker thread and waits for it (keeping the GUI thread's calls flowing).
void OnWorker(const std::function<void()>& fn)
{
    HANDLE worker = CreateThread([&]() -> DWORD {
        fn();
        return 0;
    });
    // A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
    ASSERT_EQ(WaitWithMessages(worker, 10000), WAIT_OBJECT_0);
}

// Makes the real end of a thread visible. As a thread_local its destructor runs after the thread's
// procedure has returned, and the 50 ms give a handle that signals too early time to be noticed. A
// thread takes part by setting ended to a flag that outlives it.
struct ThreadExitProbe {
    std::atomic<bool>* ended = nullptr;
    ~ThreadExitProbe()
    {
        Sleep(50);  // the last thing the thread does, well after its procedure returned
        if (ended != nullptr)
            *ended = true;
    }
};
thread_local ThreadExitProbe t_exitProbe;

}  // namespace

TEST(GuiWait, TheGuiThreadWaitsForAWorkerInsideSendMessage)
{
    DiagnosticCapture diagnostics;
    TestWindow wnd;
    wnd.onUser = [](WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam + 1); };
    HWND hwnd = wnd.GetSafeHwnd();
    std::atomic<LRESULT> result{-1};
    HANDLE worker = CreateThread([&]() -> DWORD {
        // Blocks the worker until the GUI thread has run the handler, which answers 41 + 1.
        result = SendMessage(hwnd, WM_TEST, 41, 0);
        return 0;
    });
    // A plain wait leaves the worker's call standing (and is reported); the GUI-thread wait runs it.
    EXPECT_EQ(WaitForSingleObject(worker, 50), WAIT_TIMEOUT);
    // With the checks built in, the report must be there; without them, it must be missing.
    EXPECT_EQ(diagnostics.Has("plain wait of"), kPlatformDebugChecks);
    EXPECT_EQ(WaitWithMessages(worker, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(result, 42);
}

TEST(GuiWait, TheGuiThreadWaitsForAWorkerInsideAMessageBox)
{
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDNO);
    HANDLE answered = CreateEvent(TRUE, FALSE);
    std::atomic<int> answer{-1};
    HANDLE worker = CreateThread([&]() -> DWORD {
        answer = MessageBox(NULL_HWND, "Reconnect?", "Link", MB_YESNO);
        SetEvent(answered);
        return 0;
    });
    HANDLE both[] = {answered, worker};
    // TRUE asks for both handles, so this returns only when the answer is stored and the thread
    // has ended as well.
    EXPECT_EQ(WaitWithMessages(2, both, TRUE, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(answer, IDNO);
    ASSERT_EQ(boxes.Count(), 1u);
    // The worker asks, but the box itself has to be shown on the GUI thread.
    EXPECT_TRUE(boxes.Last().onGuiThread);
    EXPECT_EQ(boxes.Last().request.text, "Reconnect?");
}

TEST(GuiWait, MsgWaitReportsQueuedCallsAndTimesOut)
{
    HANDLE never = CreateEvent(TRUE, FALSE);
    // A timeout of 0 only looks: nothing is queued and the event is unset.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(WaitWithMessages(never, 30), WAIT_TIMEOUT);

    TestWindow wnd;
    int handled = 0;
    wnd.onUser = [&](WPARAM, LPARAM) { return LRESULT{++handled}; };
    HWND hwnd = wnd.GetSafeHwnd();
    OnWorker([hwnd]() { PostMessage(hwnd, WM_TEST, 0, 0); });
    // The queued post wakes the wait at once; it has not run yet, the pump runs it.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    PumpWaitingMessages();
    EXPECT_EQ(handled, 1);

    HANDLE set = CreateEvent(TRUE, TRUE);
    HANDLE pair[] = {never, set};
    // The same value means something else here: with two handles, index 1 is the signalled event,
    // and messages would give 2.
    EXPECT_EQ(MsgWaitForMultipleObjects(2, pair, FALSE, 1000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
}

TEST(GuiWait, TimersAndPostsKeepRunningWhileTheGuiThreadWaits)
{
    TestWindow wnd;
    int ticks = 0;
    wnd.onTimer = [&](UINT_PTR) { ++ticks; };
    wnd.SetTimer(7, 5);
    HANDLE never = CreateEvent(TRUE, FALSE);
    EXPECT_EQ(WaitWithMessages(never, 200), WAIT_TIMEOUT);
    // A 5 ms timer could tick about 40 times in 200 ms; asking for three leaves room for a loaded
    // machine.
    EXPECT_GE(ticks, 3);
}

TEST(Threads, AWaitOnAThreadReturnsOnlyOnceTheThreadHasEnded)
{
    std::atomic<bool> ended{false};
    HANDLE thread = CreateThread([&]() -> DWORD {
        t_exitProbe.ended = &ended;
        return 5;
    });
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    // The flag is set 50 ms after the procedure returned, so it is true only if the handle waits
    // for the thread's own cleanup.
    EXPECT_TRUE(ended) << "the thread still ran after its handle signalled";
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 5u);

    // Reset for the second half, which checks the same rule for JoinThread.
    ended = false;
    HANDLE joined = CreateThread([&]() -> DWORD {
        t_exitProbe.ended = &ended;
        return 0;
    });
    EXPECT_TRUE(JoinThread(joined, 5000));
    EXPECT_TRUE(ended);
}

TEST(Threads, AThreadWhoseHandleWasClosedIsStillJoined)
{
    HANDLE go = CreateEvent(TRUE, FALSE);
    HANDLE done = CreateEvent(TRUE, FALSE);
    // The events are captured by value, so the worker has its own hold on them.
    HANDLE thread = CreateThread([go, done]() -> DWORD {
        WaitForSingleObject(go, 5000);
        SetEvent(done);
        return 0;
    });
    // A weak pointer watches the thread object without keeping it alive, so it expires once the
    // platform lets go.
    std::weak_ptr<KernelObject> watch = thread;
    CloseHandle(thread);
    EXPECT_FALSE(watch.expired()) << "the platform keeps a running thread it has not joined";
    SetEvent(go);
    ASSERT_EQ(WaitForSingleObject(done, 5000), WAIT_OBJECT_0);
    // Repeated because done is signalled while the thread is still on its way out, and a single
    // thread start could come too early to join it.
    ASSERT_TRUE(PumpUntil([&]() {
        HANDLE next = CreateThread([]() -> DWORD { return 0; });  // a thread start joins the ended ones
        WaitForSingleObject(next, 5000);
        return watch.expired();
    }));
}

TEST(ThreadChecks, AWorkerTouchingAWindowIsRefusedAndReported)
{
    DiagnosticCapture diagnostics;
    TestWindow wnd;
    wnd.SetWindowText("kept");
    CWinApp app("checks");
    app.m_pMainWnd = &wnd;
    int handled = 0;
    wnd.onUser = [&](WPARAM, LPARAM) { return LRESULT{++handled}; };
    CSampleDlg dialog;
    // report is the start of the expected diagnostic, and refused returns true when the call gave
    // its refusal value.
    struct Case {
        const char* name;
        const char* report;
        std::function<bool()> refused;  // runs on the worker
    };
    const Case cases[] = {
        {"widget", "Window access", [&]() { return wnd.GetWidget() == nullptr; }},
        {"text", "Window access",
         [&]() {
             // The write gives no result to check. That it had no effect shows after the loop,
             // where the GUI thread still reads "kept".
             wnd.SetWindowText("changed");
             return wnd.GetWindowText().empty();
         }},
        {"dispatch", "Dispatch to a window", [&]() { return DispatchToWindow(wnd.GetSafeHwnd(), WM_TEST, 0, 0) == 0; }},
        {"destroy", "DestroyWindow", [&]() { return wnd.DestroyWindow() == FALSE; }},
        {"timer", "SetTimer", [&]() { return wnd.SetTimer(3, 10) == 0; }},
        {"modal", "DoModal", [&]() { return dialog.DoModal() == -1; }},
        {"main window object", "AfxGetMainWnd", [&]() { return AfxGetMainWnd() == nullptr; }},
        {"window object by handle", "FromHandle", [&]() { return CWnd::FromHandle(wnd.GetSafeHwnd()) == nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a report left by an earlier case could satisfy the check of this one.
        diagnostics.Clear();
        bool refused = false;
        OnWorker([&]() { refused = c.refused(); });
        EXPECT_TRUE(refused);
        EXPECT_EQ(diagnostics.Has(std::string(c.report) + " refused on worker thread"), kPlatformDebugChecks)
            << c.report;
    }
    EXPECT_TRUE(IsWindow(wnd.GetSafeHwnd()));
    EXPECT_EQ(wnd.GetWindowText(), "kept");
    // The refused dispatch must not have reached the handler either.
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(dialog.GetSafeHwnd(), NULL_HWND);

    // What workers may do: reach the main window by its handle.
    HWND seen = NULL_HWND;
    OnWorker([&]() {
        seen = AfxGetMainWndHandle();
        // Allowed from a worker, since the handler runs on the GUI thread while OnWorker waits
        // there.
        SendMessage(seen, WM_TEST, 0, 0);
    });
    EXPECT_EQ(seen, wnd.GetSafeHwnd());
    EXPECT_EQ(handled, 1);

    // ... and have a change to the window made on the GUI thread, as a message.
    std::atomic<BOOL> posted{FALSE};
    bool ranOnGuiThread = false;
    int ticks = 0;
    wnd.onTimer = [&](UINT_PTR) { ++ticks; };
    OnWorker([&]() {
        // The function refers to locals of this test and runs later, so it has to be pumped before
        // they go out of scope.
        posted = PostWindowCall(seen, [&](CWnd& window) {
            ranOnGuiThread = IsGuiThread();
            window.SetWindowText("from the worker");
            window.SetTimer(9, 5);
        });
    });
    EXPECT_TRUE(posted);
    // A tick shows both that the posted function ran and that the timer it set belongs to a thread
    // with a running loop.
    ASSERT_TRUE(PumpUntil([&]() { return ticks >= 1; }));
    EXPECT_TRUE(ranOnGuiThread);
    EXPECT_EQ(wnd.GetWindowText(), "from the worker");
    wnd.KillTimer(9);
    app.m_pMainWnd = nullptr;
}

TEST(ThreadChecks, AWindowCallForAWindowThatWentRunsNothing)
{
    HWND hwnd = NULL_HWND;
    bool ran = false;
    {
        TestWindow wnd;
        hwnd = wnd.GetSafeHwnd();
        EXPECT_TRUE(PostWindowCall(hwnd, [&](CWnd&) { ran = true; }));  // queued, not run yet
        // The call is still queued at this point and has to be dropped along with the window.
        wnd.DestroyWindow();
    }
    PumpEvents(20);
    EXPECT_FALSE(ran);
    BOOL refused = TRUE;
    // With the window gone, the post itself is refused, unlike the one above that was accepted and
    // then dropped.
    OnWorker([&]() { refused = PostWindowCall(hwnd, [&](CWnd&) { ran = true; }); });
    EXPECT_FALSE(refused);
}

TEST(ThreadChecks, TheMainWindowHandleFollowsAWindowMadeAfterItWasNamed)
{
    CWinApp app("handle");
    CSampleDlg dlg;
    app.m_pMainWnd = &dlg;  // as a program names its main dialog before running it
    // The dialog object exists, but its window is made only when it runs, so there is no handle
    // yet.
    EXPECT_EQ(AfxGetMainWndHandle(), NULL_HWND);
    HWND seenInside = NULL_HWND;
    RunModal(dlg, [&]() {
        OnWorker([&]() { seenInside = AfxGetMainWndHandle(); });
        dlg.EndDialog(IDOK);
    });
    EXPECT_NE(seenInside, NULL_HWND);
    // Starts with a handle that is not null, so the check passes only if the worker really got
    // null back.
    HWND seenAfter = seenInside;
    OnWorker([&]() { seenAfter = AfxGetMainWndHandle(); });
    EXPECT_EQ(seenAfter, NULL_HWND) << "the handle goes with the window";
    app.m_pMainWnd = nullptr;
}

namespace {

std::mutex g_tickLock;
std::map<UINT_PTR, int> g_ticks;
std::map<UINT_PTR, DWORD> g_tickThread;
// Id of the timer that CALLBACK_Count kills on its third tick; 0 means none.
std::atomic<UINT_PTR> g_stopAfterThree{0};
QEventLoop* g_workerLoop = nullptr;

// Counts ticks by timer id and notes the thread they came on. It also checks that a timer without
// a window passes a null handle and WM_TIMER.
void CALLBACK_Count(HWND hwnd, UINT message, UINT_PTR id, DWORD)
{
    std::lock_guard<std::mutex> guard(g_tickLock);
    EXPECT_EQ(hwnd, NULL_HWND);
    EXPECT_EQ(message, static_cast<UINT>(WM_TIMER));
    g_tickThread[id] = GetCurrentThreadId();
    if (++g_ticks[id] == 3 && id == g_stopAfterThree)
        KillTimer(NULL_HWND, id);  // from inside its own procedure
}

// Fires once: it kills its own timer and then ends the worker's loop, so that the worker can
// return. The count is stored first, under the lock.
void CALLBACK_WorkerTick(HWND, UINT, UINT_PTR id, DWORD)
{
    {
        std::lock_guard<std::mutex> guard(g_tickLock);
        g_tickThread[id] = GetCurrentThreadId();
        ++g_ticks[id];
    }
    KillTimer(NULL_HWND, id);
    g_workerLoop->quit();
}

int Ticks(UINT_PTR id)
{
    std::lock_guard<std::mutex> guard(g_tickLock);
    return g_ticks[id];
}

}  // namespace

TEST(ThreadTimers, TimersWithoutAWindowFireOnTheirThreadAndStop)
{
    UINT_PTR first = SetTimer(NULL_HWND, 0, 5, CALLBACK_Count);
    // Set before anything is pumped, since the procedure compares its id with this on the third
    // tick.
    g_stopAfterThree = first;
    UINT_PTR second = SetTimer(NULL_HWND, 0, 5, CALLBACK_Count);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(SetTimer(NULL_HWND, second, 5, CALLBACK_Count), second) << "a running id restarts that timer";

    ASSERT_TRUE(PumpUntil([&]() { return Ticks(first) >= 3 && Ticks(second) >= 3; }));
    EXPECT_TRUE(KillTimer(NULL_HWND, second));
    EXPECT_FALSE(KillTimer(NULL_HWND, second));
    EXPECT_FALSE(KillTimer(NULL_HWND, first)) << "killed by its own procedure";
    int firstTicks = Ticks(first);
    int secondTicks = Ticks(second);
    // Ten periods of 5 ms, long enough for a timer that was not really stopped to show another
    // tick.
    PumpEvents(50);
    EXPECT_EQ(Ticks(first), 3);
    EXPECT_EQ(firstTicks, 3);
    EXPECT_EQ(Ticks(second), secondTicks);
    EXPECT_EQ(g_tickThread[first], GetCurrentThreadId());

    // A worker with an event loop has timers of its own; one without a loop gets none.
    UINT_PTR workerTimer = 0;
    DWORD workerId = 0;
    OnWorker([&]() {
        // The loop has to exist before SetTimer, which gives no timer to a thread without one.
        QEventLoop loop;
        g_workerLoop = &loop;
        workerId = GetCurrentThreadId();
        workerTimer = SetTimer(NULL_HWND, 0, 5, CALLBACK_WorkerTick);
        // Only the timer procedure ends the loop, so without a timer exec would not return.
        if (workerTimer != 0)
            loop.exec();
        g_workerLoop = nullptr;
    });
    ASSERT_NE(workerTimer, 0u);
    EXPECT_EQ(Ticks(workerTimer), 1);
    EXPECT_EQ(g_tickThread[workerTimer], workerId);

    DiagnosticCapture diagnostics;
    // Starts at 1, so that the 0 checked below must come from SetTimer.
    UINT_PTR plainWorkerTimer = 1;
    OnWorker([&]() { plainWorkerTimer = SetTimer(NULL_HWND, 0, 5, CALLBACK_Count); });
    EXPECT_EQ(plainWorkerTimer, 0u);
    EXPECT_EQ(diagnostics.Has("it runs no event loop"), kPlatformDebugChecks);
}
