#include "TestWindow.h"

#include "platform/Messages.h"
#include "platform/Sync.h"
#include "platform/detail/WindowHandles.h"
#include "support/DialogDriver.h"

#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

bool ThreadEnded(const HANDLE& thread)
{
    return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
}

std::vector<BYTE> Block(BYTE first, size_t size)
{
    std::vector<BYTE> data(size);
    std::iota(data.begin(), data.end(), first);
    return data;
}

}  // namespace

TEST(PostMessageWithData, WorkerBlocksReachTheHandlerOnceEachInOrder)
{
    TestWindow wnd;
    std::vector<std::vector<BYTE>> received;
    wnd.onUser = [&](WPARAM wParam, LPARAM lParam) {
        auto* bytes = reinterpret_cast<const BYTE*>(wParam);
        received.emplace_back(bytes, bytes + lParam);
        return LRESULT{1};
    };
    HWND hwnd = wnd.GetSafeHwnd();
    HANDLE worker = CreateThread([hwnd]() -> DWORD {
        for (BYTE i = 0; i < 20; ++i) {
            std::vector<BYTE> data = Block(i, 8 + i);
            LPARAM length = static_cast<LPARAM>(data.size());
            if (!PostMessageWithData(hwnd, WM_TEST, std::move(data), length))
                return 1;
        }
        return 0;
    });
    ASSERT_TRUE(PumpUntil([&]() { return ThreadEnded(worker) && received.size() == 20; }));
    DWORD exitCode = 1;
    GetExitCodeThread(worker, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    PumpEvents(20);
    ASSERT_EQ(received.size(), 20u);  // exactly once each
    for (BYTE i = 0; i < 20; ++i)
        EXPECT_EQ(received[i], Block(i, 8 + i)) << "message " << int(i);
}

TEST(PostMessageWithData, BlockIsFreedWhenTheWindowIsGoneBeforeDelivery)
{
    // Leak detection checks that the queued blocks are freed; the handler must never run.
    int handled = 0;
    HWND hwnd = NULL_HWND;
    {
        TestWindow wnd;
        wnd.onUser = [&](WPARAM, LPARAM) { return LRESULT{++handled}; };
        hwnd = wnd.GetSafeHwnd();
        HANDLE worker = CreateThread([hwnd]() -> DWORD {
            for (int i = 0; i < 10; ++i)
                PostMessageWithData(hwnd, WM_TEST, Block(0, 64), 64);
            return 0;
        });
        ASSERT_EQ(WaitForSingleObject(worker, 5000), WAIT_OBJECT_0);
        wnd.DestroyWindow();
    }
    PumpEvents(20);
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessageWithData(hwnd, WM_TEST, Block(0, 16), 16));
    EXPECT_FALSE(PostMessage(hwnd, WM_TEST, 0, 0));
}

TEST(SendMessage, FromAWorkerReturnsTheHandlersResultAfterItRan)
{
    TestWindow wnd;
    std::atomic<bool> handled{false};
    std::atomic<bool> inSendDuringHandler{false};
    wnd.onUser = [&](WPARAM wParam, LPARAM) {
        inSendDuringHandler = InSendMessage() != FALSE;
        handled = true;
        return static_cast<LRESULT>(wParam * 2);
    };
    HWND hwnd = wnd.GetSafeHwnd();
    std::atomic<LRESULT> result{-1};
    std::atomic<bool> handledWhenReturned{false};
    HANDLE worker = CreateThread([&]() -> DWORD {
        result = SendMessage(hwnd, WM_TEST, 21, 0);
        handledWhenReturned = handled.load();
        return 0;
    });
    Sleep(30);
    EXPECT_FALSE(ThreadEnded(worker)) << "the sender must wait for the GUI thread";
    ASSERT_TRUE(PumpUntil([&]() { return ThreadEnded(worker); }));
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(handledWhenReturned);
    EXPECT_TRUE(inSendDuringHandler);
    EXPECT_FALSE(InSendMessage());
}

TEST(SendMessage, ReplyMessageReleasesTheSenderBeforeTheHandlerEnds)
{
    TestWindow wnd;
    HANDLE senderReleased = CreateEvent(TRUE, FALSE);
    bool releasedWhileHandling = false;
    BOOL secondReply = FALSE;
    wnd.onUser = [&](WPARAM, LPARAM) {
        EXPECT_TRUE(ReplyMessage(7));
        releasedWhileHandling = WaitForSingleObject(senderReleased, 5000) == WAIT_OBJECT_0;
        secondReply = ReplyMessage(8);  // still inside the sent message; the first answer stands
        return LRESULT{99};
    };
    HWND hwnd = wnd.GetSafeHwnd();
    std::atomic<LRESULT> result{-1};
    HANDLE worker = CreateThread([&]() -> DWORD {
        result = SendMessage(hwnd, WM_TEST, 0, 0);
        SetEvent(senderReleased);
        return 0;
    });
    ASSERT_TRUE(PumpUntil([&]() { return ThreadEnded(worker); }));
    EXPECT_TRUE(releasedWhileHandling);
    EXPECT_TRUE(secondReply);
    EXPECT_EQ(result, 7);
}

TEST(SendMessage, OnTheGuiThreadCallsTheHandlerDirectly)
{
    TestWindow wnd;
    BOOL inSend = TRUE;
    BOOL replied = TRUE;
    wnd.onUser = [&](WPARAM wParam, LPARAM lParam) {
        inSend = InSendMessage();
        replied = ReplyMessage(5);
        return static_cast<LRESULT>(wParam + lParam);
    };
    EXPECT_EQ(SendMessage(wnd.GetSafeHwnd(), WM_TEST, 2, 3), 5);
    EXPECT_FALSE(inSend);
    EXPECT_FALSE(replied);
}

TEST(SendMessage, ToAWindowThatIsGoneGivesZero)
{
    HWND hwnd = NULL_HWND;
    int handled = 0;
    {
        TestWindow wnd;
        wnd.onUser = [&](WPARAM, LPARAM) { return LRESULT{++handled + 100}; };
        hwnd = wnd.GetSafeHwnd();
        // A send queued while the window still exists and dropped when it goes.
        std::atomic<LRESULT> queuedResult{-1};
        HANDLE queued = CreateThread([&]() -> DWORD {
            queuedResult = SendMessage(hwnd, WM_TEST, 0, 0);
            return 0;
        });
        Sleep(30);
        wnd.DestroyWindow();
        ASSERT_TRUE(PumpUntil([&]() { return ThreadEnded(queued); }));
        EXPECT_EQ(queuedResult, 0);
    }
    EXPECT_EQ(SendMessage(hwnd, WM_TEST, 0, 0), 0);
    std::atomic<LRESULT> result{-1};
    HANDLE worker = CreateThread([&]() -> DWORD {
        result = SendMessage(hwnd, WM_TEST, 0, 0);
        return 0;
    });
    EXPECT_EQ(WaitForSingleObject(worker, 5000), WAIT_OBJECT_0) << "no GUI work needed to answer a gone window";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(handled, 0);
}

TEST(SendMessage, AWaitingSenderIsReleasedWhenTheWindowGoesEvenWithNoMoreEventsRun)
{
    // After the last modal loop has ended, the GUI thread runs no events; a window destroyed then must not
    // leave a worker waiting in SendMessage until the application object goes.
    int handled = 0;
    TestWindow wnd;
    wnd.onUser = [&](WPARAM, LPARAM) { return LRESULT{++handled + 100}; };
    HWND hwnd = wnd.GetSafeHwnd();
    HANDLE aboutToSend = CreateEvent(TRUE, FALSE);
    std::atomic<LRESULT> result{-1};
    HANDLE worker = CreateThread([&]() -> DWORD {
        SetEvent(aboutToSend);
        result = SendMessage(hwnd, WM_TEST, 0, 0);
        return 0;
    });
    ASSERT_EQ(WaitForSingleObject(aboutToSend, 5000), WAIT_OBJECT_0);
    Sleep(30);  // the send is queued by now (were it not, it would find the window gone: the same outcome)
    wnd.DestroyWindow();
    EXPECT_EQ(WaitForSingleObject(worker, 5000), WAIT_OBJECT_0) << "the sender still waits for a gone window";
    ASSERT_TRUE(PumpUntil([&]() { return ThreadEnded(worker); }));
    EXPECT_EQ(result, 0);
    PumpEvents(20);  // the dropped call runs nothing
    EXPECT_EQ(handled, 0);
}

TEST(PostMessage, PostedHandlersDoNotSeeAnOuterSentMessage)
{
    TestWindow wnd;
    std::vector<std::pair<WPARAM, BOOL>> seen;
    BOOL inSendAfterNestedLoop = FALSE;
    // The message is posted once the sent one is being handled, however late a busy machine runs the sender.
    HANDLE sentHandled = CreateEvent(TRUE, FALSE);
    wnd.onUser = [&](WPARAM wParam, LPARAM) {
        seen.emplace_back(wParam, InSendMessage());
        if (wParam == 1) {  // handling the sent message, run a nested loop that delivers the posted one
            SetEvent(sentHandled);
            PumpUntil([&]() { return seen.size() == 2; }, 5000);
            inSendAfterNestedLoop = InSendMessage();
        }
        return LRESULT{0};
    };
    HWND hwnd = wnd.GetSafeHwnd();
    HANDLE sender = CreateThread([hwnd]() -> DWORD {
        SendMessage(hwnd, WM_TEST, 1, 0);
        return 0;
    });
    HANDLE poster = CreateThread([hwnd, sentHandled]() -> DWORD {
        WaitForSingleObject(sentHandled, 10000);
        PostMessage(hwnd, WM_TEST, 2, 0);
        return 0;
    });
    ASSERT_TRUE(PumpUntil([&]() { return ThreadEnded(sender) && ThreadEnded(poster) && seen.size() == 2; }));
    EXPECT_EQ(seen[0], std::make_pair(WPARAM{1}, TRUE));
    EXPECT_EQ(seen[1], std::make_pair(WPARAM{2}, FALSE));
    EXPECT_TRUE(inSendAfterNestedLoop);
}

// Posted messages that take longer than a slice together do not hold off the timers: a timer ticks between them,
// and they still run once each in the order they were posted.
TEST(PostMessage, TimersRunBetweenSlicesOfALongQueue)
{
    constexpr int kPosted = 60;
    TestWindow wnd;
    std::vector<WPARAM> handled;
    wnd.onUser = [&](WPARAM wParam, LPARAM) {
        handled.push_back(wParam);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return LRESULT{0};
    };
    bool tickedInTheMiddle = false;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!handled.empty() && handled.size() < kPosted)
            tickedInTheMiddle = true;
    });
    for (int i = 0; i < kPosted; ++i)
        ASSERT_TRUE(PostMessage(wnd.GetSafeHwnd(), WM_TEST, static_cast<WPARAM>(i), 0));
    timer.start();
    ASSERT_TRUE(PumpUntil([&]() { return handled.size() == kPosted; }, 20000));
    timer.stop();
    EXPECT_TRUE(tickedInTheMiddle);
    for (int i = 0; i < kPosted; ++i)
        EXPECT_EQ(handled[static_cast<std::size_t>(i)], static_cast<WPARAM>(i));
}

// A handler that runs a loop of its own sees the messages posted after its own, as a modal dialog would.
TEST(PostMessage, ANestedLoopRunsTheMessagesQueuedBehindItsHandler)
{
    TestWindow wnd;
    std::vector<WPARAM> handled;
    bool secondRanInsideFirst = false;
    wnd.onUser = [&](WPARAM wParam, LPARAM) {
        handled.push_back(wParam);
        if (wParam == 1)
            secondRanInsideFirst = PumpUntil([&]() { return handled.size() == 2; }, 10000);
        return LRESULT{0};
    };
    ASSERT_TRUE(PostMessage(wnd.GetSafeHwnd(), WM_TEST, 1, 0));
    ASSERT_TRUE(PostMessage(wnd.GetSafeHwnd(), WM_TEST, 2, 0));
    ASSERT_TRUE(PumpUntil([&]() { return handled.size() == 2; }));
    EXPECT_TRUE(secondRanInsideFirst);
}

TEST(RegisterWindowMessage, SameTextSameIdInTheRegisteredRange)
{
    UINT first = RegisterWindowMessage("korla-test-message-a");
    EXPECT_GE(first, 0xC000u);
    EXPECT_LE(first, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessage("korla-test-message-a"), first);
    EXPECT_NE(RegisterWindowMessage("korla-test-message-b"), first);
}

// A widget is known as its window while the window lives, and only then: a widget made after the window went, even
// one at the address of the window's widget, has no handle, and neither does a plain child widget of a window.
TEST(WindowHandles, AWidgetIsItsWindowOnlyWhileTheWindowLives)
{
    TestWindow wnd;
    const HWND hwnd = wnd.GetSafeHwnd();
    QWidget* widget = wnd.GetWidget();
    auto* plainChild = new QWidget(widget);
    EXPECT_EQ(HandleOfWidget(widget), hwnd);
    EXPECT_EQ(HandleOfWidget(plainChild), NULL_HWND);
    EXPECT_EQ(ParentHandleOfWidget(plainChild), hwnd);
    EXPECT_EQ(ParentHandleOfWidget(widget), NULL_HWND);

    const QWidget* oldAddress = widget;
    wnd.DestroyWindow();
    EXPECT_EQ(LookupWindow(hwnd), nullptr);
    bool addressReused = false;
    std::vector<std::unique_ptr<QWidget>> later;
    for (int i = 0; i < 20; ++i) {
        later.push_back(std::make_unique<QWidget>());
        addressReused = addressReused || later.back().get() == oldAddress;
        EXPECT_EQ(HandleOfWidget(later.back().get()), NULL_HWND) << i;
    }
    RecordProperty("gone_widget_address_reused", addressReused ? "yes" : "no");
}
