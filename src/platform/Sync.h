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

// Threads: the handle becomes signalled when the thread procedure returns.
using ThreadProc = std::function<DWORD()>;
HANDLE CreateThread(ThreadProc proc, DWORD* threadId = nullptr);
BOOL GetExitCodeThread(const HANDLE& thread, DWORD* exitCode);
constexpr DWORD STILL_ACTIVE = 259;
DWORD GetCurrentThreadId();

DWORD WaitForSingleObject(const HANDLE& handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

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
