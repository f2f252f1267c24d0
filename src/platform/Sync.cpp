#include "platform/Sync.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// One lock and one condition for every wait: simple, and waits on several objects come for free.
std::mutex& WaitLock()
{
    static std::mutex lock;
    return lock;
}

std::condition_variable& WaitCondition()
{
    static std::condition_variable condition;
    return condition;
}

class EventObject : public KernelObject {
public:
    EventObject(bool manualReset, bool signaled) : m_manualReset(manualReset), m_signaled(signaled) {}
    void SetLocked(bool signaled) { m_signaled = signaled; }

    bool IsSignaledLocked() const override { return m_signaled; }
    void ConsumeLocked() override
    {
        if (!m_manualReset)
            m_signaled = false;
    }

private:
    bool m_manualReset;
    bool m_signaled;
};

class ThreadObject : public KernelObject {
public:
    void FinishLocked(DWORD exitCode)
    {
        m_exitCode = exitCode;
        m_finished = true;
    }
    bool FinishedLocked() const { return m_finished; }
    DWORD ExitCodeLocked() const { return m_exitCode; }

    bool IsSignaledLocked() const override { return m_finished; }

private:
    bool m_finished = false;
    DWORD m_exitCode = STILL_ACTIVE;
};

}  // namespace

HANDLE CreateEvent(BOOL manualReset, BOOL initialState)
{
    return std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE);
}

static BOOL SetEventState(const HANDLE& event, bool signaled)
{
    auto* ev = dynamic_cast<EventObject*>(event.get());
    if (ev == nullptr)
        return FALSE;
    {
        std::lock_guard<std::mutex> guard(WaitLock());
        ev->SetLocked(signaled);
    }
    if (signaled)
        WaitCondition().notify_all();
    return TRUE;
}

BOOL SetEvent(const HANDLE& event) { return SetEventState(event, true); }
BOOL ResetEvent(const HANDLE& event) { return SetEventState(event, false); }

BOOL CloseHandle(HANDLE& handle)
{
    if (!handle)
        return FALSE;
    handle.reset();
    return TRUE;
}

HANDLE CreateThread(ThreadProc proc, DWORD* threadId)
{
    auto object = std::make_shared<ThreadObject>();
    std::atomic<DWORD> id{0};
    std::mutex started;
    std::condition_variable startedCond;
    bool haveId = false;
    std::thread worker([object, proc = std::move(proc), &id, &started, &startedCond, &haveId]() mutable {
        {
            std::lock_guard<std::mutex> guard(started);
            id = GetCurrentThreadId();
            haveId = true;
        }
        startedCond.notify_one();
        DWORD code = proc ? proc() : 0;
        proc = nullptr;  // release what the procedure captured before the handle signals
        {
            std::lock_guard<std::mutex> guard(WaitLock());
            object->FinishLocked(code);
        }
        WaitCondition().notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(started);
        startedCond.wait(lock, [&] { return haveId; });
    }
    worker.detach();
    if (threadId != nullptr)
        *threadId = id;
    return object;
}

BOOL GetExitCodeThread(const HANDLE& thread, DWORD* exitCode)
{
    auto* th = dynamic_cast<ThreadObject*>(thread.get());
    if (th == nullptr || exitCode == nullptr)
        return FALSE;
    std::lock_guard<std::mutex> guard(WaitLock());
    *exitCode = th->FinishedLocked() ? th->ExitCodeLocked() : STILL_ACTIVE;
    return TRUE;
}

DWORD GetCurrentThreadId()
{
    return static_cast<DWORD>(::syscall(SYS_gettid));
}

DWORD WaitForSingleObject(const HANDLE& handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || handles == nullptr)
        return WAIT_FAILED;
    for (DWORD i = 0; i < count; ++i)
        if (!handles[i])
            return WAIT_FAILED;

    std::unique_lock<std::mutex> lock(WaitLock());
    DWORD result = WAIT_TIMEOUT;
    auto ready = [&]() {
        if (waitAll) {
            for (DWORD i = 0; i < count; ++i)
                if (!handles[i]->IsSignaledLocked())
                    return false;
            for (DWORD i = 0; i < count; ++i)
                handles[i]->ConsumeLocked();
            result = WAIT_OBJECT_0;
            return true;
        }
        for (DWORD i = 0; i < count; ++i) {
            if (handles[i]->IsSignaledLocked()) {
                handles[i]->ConsumeLocked();
                result = WAIT_OBJECT_0 + i;
                return true;
            }
        }
        return false;
    };
    if (milliseconds == INFINITE) {
        WaitCondition().wait(lock, ready);
        return result;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    if (!WaitCondition().wait_until(lock, deadline, ready))
        return WAIT_TIMEOUT;
    return result;
}

void InitializeCriticalSection(CRITICAL_SECTION*) {}
void DeleteCriticalSection(CRITICAL_SECTION*) {}
void EnterCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.lock(); }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.unlock(); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) { return cs->mutex.try_lock() ? TRUE : FALSE; }

void Sleep(DWORD milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetTickCount()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void GetLocalTime(SYSTEMTIME* time)
{
    if (time == nullptr)
        return;
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    time->wYear = static_cast<WORD>(local.tm_year + 1900);
    time->wMonth = static_cast<WORD>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time->wDay = static_cast<WORD>(local.tm_mday);
    time->wHour = static_cast<WORD>(local.tm_hour);
    time->wMinute = static_cast<WORD>(local.tm_min);
    time->wSecond = static_cast<WORD>(local.tm_sec);
    time->wMilliseconds = static_cast<WORD>(ms);
}
