/*
 * Checks the Win32-style calls for events, waits, threads, critical sections and the clock. Each
 * test creates the objects it uses, so the tests share no state and can run in any order. A wait
 * that is meant to time out lasts at most 20 ms, which keeps the run short, while a wait for a
 * thread to end allows 5000 ms for a busy machine.
 */
#include "platform/Sync.h"

#include <atomic>
#include <ctime>
#include <gtest/gtest.h>

TEST(Sync, AutoResetEventReleasesOneWaitManualResetStaysSignalled)
{
    // The arguments are manual reset and then initial state: this event resets itself after
    // releasing one wait and starts unset.
    HANDLE autoEvent = CreateEvent(FALSE, FALSE);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 10), WAIT_TIMEOUT);
    SetEvent(autoEvent);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 10), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 10), WAIT_TIMEOUT);

    HANDLE manualEvent = CreateEvent(TRUE, TRUE);
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_OBJECT_0);
    ResetEvent(manualEvent);
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_TIMEOUT);

    EXPECT_TRUE(CloseHandle(manualEvent));
    // CloseHandle also clears the variable it is given, so the wait below fails cleanly with
    // WAIT_FAILED.
    EXPECT_FALSE(manualEvent);
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_FAILED);
}

TEST(Sync, WaitForMultipleObjectsGivesTheIndexOfTheSignalledOneOrWaitsForAll)
{
    HANDLE events[3] = {CreateEvent(FALSE, FALSE), CreateEvent(FALSE, FALSE), CreateEvent(TRUE, FALSE)};
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 5), WAIT_TIMEOUT);
    SetEvent(events[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 5), WAIT_OBJECT_0 + 2);

    SetEvent(events[0]);
    // events[1] is still unset, so this times out. It must leave events[0] signalled, or the wait
    // for all below could not succeed.
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 5), WAIT_TIMEOUT);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 5), WAIT_OBJECT_0);
    // Waiting for all consumed both auto-reset events.
    EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(events[1], 0), WAIT_TIMEOUT);
}

TEST(Sync, ThreadHandleSignalsWhenTheProcedureReturns)
{
    HANDLE go = CreateEvent(FALSE, FALSE);
    std::atomic<DWORD> seenId{0};
    DWORD id = 0;
    HANDLE thread = CreateThread(
        [&]() -> DWORD {
            seenId = GetCurrentThreadId();
            // Keeps the thread alive until the test has seen the time-out and STILL_ACTIVE.
            WaitForSingleObject(go, INFINITE);
            return 42;
        },
        &id);
    ASSERT_TRUE(thread);
    DWORD code = 0;
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    SetEvent(go);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(seenId.load(), id);
    EXPECT_NE(id, GetCurrentThreadId());
}

TEST(Sync, CriticalSectionIsRecursiveAndExcludesOtherThreads)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    // Undoes only the second entry. The section is still held once, which is what the other thread
    // must run into.
    LeaveCriticalSection(&cs);

    std::atomic<int> got{-1};
    // A thread of its own is needed, because the owner would be let in again.
    HANDLE other = CreateThread([&]() -> DWORD {
        got = TryEnterCriticalSection(&cs);
        if (got)
            LeaveCriticalSection(&cs);
        return 0;
    });
    WaitForSingleObject(other, 5000);
    EXPECT_EQ(got.load(), FALSE);
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}

TEST(Sync, LocalTimeIsTheClockInLocalFieldsAndTickCountAdvances)
{
    // Read the same second both ways (again when a second boundary fell in between).
    SYSTEMTIME t{};
    std::tm expected{};
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::time_t before = std::time(nullptr);
        GetLocalTime(&t);
        // Both readings count only if the second did not change around GetLocalTime.
        if (std::time(nullptr) == before) {
            localtime_r(&before, &expected);
            break;
        }
    }
    EXPECT_EQ(t.wYear, expected.tm_year + 1900);
    EXPECT_EQ(t.wMonth, expected.tm_mon + 1);
    EXPECT_EQ(t.wDay, expected.tm_mday);
    EXPECT_EQ(t.wDayOfWeek, expected.tm_wday);
    EXPECT_EQ(t.wHour, expected.tm_hour);
    EXPECT_EQ(t.wMinute, expected.tm_min);
    EXPECT_EQ(t.wSecond, expected.tm_sec);
    EXPECT_LE(t.wMilliseconds, 999);
    DWORD before = GetTickCount();
    Sleep(20);
    // Unsigned subtraction gives the right distance even if the counter wraps in between.
    EXPECT_GE(GetTickCount() - before, 20u);
}
