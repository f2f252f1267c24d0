// Kernel objects with Win32 semantics: threads, events, waits, critical sections, time.
#pragma once

#include "platform/WinTypes.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A waitable kernel object. Handles share ownership; CloseHandle drops the caller's share.
class KernelObject {
public:
    virtual ~KernelObject() = default;

    // Both are called only by the waits, with the global wait lock held.
    virtual bool IsSignaledLocked() const = 0;
    virtual void ConsumeLocked() {}
};

using HANDLE = std::shared_ptr<KernelObject>;

// Events. Manual-reset events stay signalled until reset; auto-reset events release one waiter.
HANDLE CreateEvent(BOOL manualReset, BOOL initialState);
BOOL SetEvent(const HANDLE& event);
BOOL ResetEvent(const HANDLE& event);
BOOL CloseHandle(HANDLE& handle);

// Threads: the handle becomes signalled when the thread procedure returns. Threads are joinable: a wait on a
// thread handle that succeeds has joined the thread, so it has ended. A thread whose handle is closed without a
// wait is joined later by the platform (at the next thread start, or by JoinAllThreads). After
// JoinAllThreads no thread starts any more: CreateThread gives an empty handle.
// CreateThread returns as soon as the thread is made, without waiting for it to run; with threadId given it waits
// until the thread has begun and gives its id.
using ThreadProc = std::function<DWORD()>;
HANDLE CreateThread(ThreadProc proc, DWORD* threadId = nullptr);
// The id of a thread started with CreateThread (waits until the thread has begun); 0 for another handle.
DWORD GetThreadId(const HANDLE& thread);

// Shutdown: waits up to milliseconds for every thread started with CreateThread (but the caller) to end and joins
// it; from then on no thread starts. Returns how many threads had not ended (they are reported and left
// running). Each owner stops its workers first (closes their sockets, sets their stop events); on the GUI
// thread, calls from workers are refused before this runs (see CloseGuiThreadCalls), so no worker stays blocked
// on the GUI thread.
int JoinAllThreads(DWORD milliseconds);
// How many threads started with CreateThread have not been joined yet (for tests and diagnostics).
int LiveThreadCount();
// Joins the threads started with CreateThread that have ended and gives how many still run (the caller not
// counted). For tests and diagnostics.
int RunningThreadCount();
BOOL GetExitCodeThread(const HANDLE& thread, DWORD* exitCode);
constexpr DWORD STILL_ACTIVE = 259;
DWORD GetCurrentThreadId();

// Plain waits: they block the calling thread. On the GUI thread use the waits of GuiWait.h, which keep sent
// calls, posted messages and message boxes of workers running; a plain wait there that lasts longer than
// kSlowGuiWaitMs is reported in debug builds.
DWORD WaitForSingleObject(const HANDLE& handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
constexpr DWORD kSlowGuiWaitMs = 5;

// Platform: waits like WaitForMultipleObjects, and also ends (with WAIT_OBJECT_0 + count) when wake is signalled
// (wake is consumed like an auto-reset event). No report of slow GUI-thread waits.
DWORD WaitForObjectsOrWake(DWORD count, const HANDLE* handles, BOOL waitAll, const HANDLE& wake, DWORD milliseconds);

// Recursive critical sections.
struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
};
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);

// Holds a critical section for a scope.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
    ~CriticalSectionLock() { LeaveCriticalSection(&m_cs); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};

// Time.
void Sleep(DWORD milliseconds);
DWORD GetTickCount();
void GetLocalTime(SYSTEMTIME* time);
