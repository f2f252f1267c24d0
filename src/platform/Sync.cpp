#include "platform/Sync.h"

#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "platform/Messages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <sys/syscall.h>
#include <system_error>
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

// How many threads have finished so far (guarded by the wait lock): JoinAllThreads waits for it to move.
unsigned long g_threadsFinished = 0;
// How many callers wait in GetThreadId (guarded by the wait lock): a thread that begins wakes the waits only then.
int g_threadIdWaiters = 0;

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
    ~ThreadObject() override
    {
        // Only at program end can a thread object go unjoined (the registry holds it until it is joined).
        if (m_thread.joinable())
            m_thread.detach();
    }

    void FinishLocked(DWORD exitCode)
    {
        m_exitCode = exitCode;
        m_finished = true;
        ++g_threadsFinished;
    }
    bool FinishedLocked() const { return m_finished; }
    DWORD ExitCodeLocked() const { return m_exitCode; }
    // The thread's id, recorded by the thread itself as it begins (0 until then).
    void SetIdLocked(DWORD id) { m_id = id; }
    DWORD IdLocked() const { return m_id; }

    bool IsSignaledLocked() const override { return m_finished; }

    // Starts the thread; a Join running meanwhile waits until the thread object is in place.
    template <typename Fn> void Start(Fn fn)
    {
        std::lock_guard<std::mutex> guard(m_joinLock);
        m_thread = std::thread(std::move(fn));
    }

    // Joins a finished thread (once; a thread never joins itself). Called without the wait lock.
    void Join()
    {
        std::lock_guard<std::mutex> guard(m_joinLock);
        if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
    }

    bool IsCurrentThread()
    {
        std::lock_guard<std::mutex> guard(m_joinLock);
        return m_thread.get_id() == std::this_thread::get_id();
    }

private:
    bool m_finished = false;
    DWORD m_exitCode = STILL_ACTIVE;
    DWORD m_id = 0;
    std::mutex m_joinLock;
    std::thread m_thread;
};

// Every thread started by CreateThread until it is joined, whether or not its handle is still held.
struct ThreadRegistry {
    std::mutex lock;
    std::vector<std::shared_ptr<ThreadObject>> live;
    bool closed = false;
};

ThreadRegistry& Registry()
{
    static auto* registry = new ThreadRegistry;  // never destroyed: threads may still end during program exit
    return *registry;
}

bool Finished(const std::shared_ptr<ThreadObject>& thread)
{
    std::lock_guard<std::mutex> guard(WaitLock());
    return thread->FinishedLocked();
}

// Joins the threads that have ended and forgets them. Returns how many are still running.
int ReapFinishedThreads()
{
    std::vector<std::shared_ptr<ThreadObject>> ended;
    int running = 0;
    {
        ThreadRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        auto& live = registry.live;
        for (auto it = live.begin(); it != live.end();) {
            if (Finished(*it)) {
                ended.push_back(std::move(*it));
                it = live.erase(it);
            } else {
                if (!(*it)->IsCurrentThread())
                    ++running;
                ++it;
            }
        }
    }
    for (auto& thread : ended)
        thread->Join();
    return running;
}

// Joins the thread objects among handles that satisfied a wait, so a successful wait means they have ended.
void JoinSignaledThreads(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD result)
{
    if (result == WAIT_TIMEOUT || result == WAIT_FAILED || result >= WAIT_OBJECT_0 + count)
        return;
    for (DWORD i = 0; i < count; ++i) {
        if (!waitAll && i != result - WAIT_OBJECT_0)
            continue;
        if (auto* thread = dynamic_cast<ThreadObject*>(handles[i].get()))
            thread->Join();
    }
}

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

BOOL SetEvent(const HANDLE& event)
{
    return SetEventState(event, true);
}
BOOL ResetEvent(const HANDLE& event)
{
    return SetEventState(event, false);
}

BOOL CloseHandle(HANDLE& handle)
{
    if (!handle)
        return FALSE;
    handle.reset();
    return TRUE;
}

// The new thread records its own id as it begins; the caller goes on without waiting for it (a GUI thread that
// starts many threads is not held up by each one being scheduled). Only a caller that asks for the id waits for it.
HANDLE CreateThread(ThreadProc proc, DWORD* threadId)
{
    ReapFinishedThreads();
    auto object = std::make_shared<ThreadObject>();
    {
        ThreadRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        if (registry.closed)
            return HANDLE();
        registry.live.push_back(object);
    }
    // The registry keeps the object alive until the thread has been joined, so the thread holds a plain pointer.
    ThreadObject* self = object.get();
    auto run = [self, proc = std::move(proc)]() mutable {
        bool awaited = false;
        {
            std::lock_guard<std::mutex> guard(WaitLock());
            self->SetIdLocked(GetCurrentThreadId());
            awaited = g_threadIdWaiters != 0;
        }
        if (awaited)
            WaitCondition().notify_all();
        DWORD code = proc ? proc() : 0;
        proc = nullptr;  // release what the procedure captured before the handle signals
        {
            std::lock_guard<std::mutex> guard(WaitLock());
            self->FinishLocked(code);
        }
        WaitCondition().notify_all();
    };
    try {
        self->Start(std::move(run));
    } catch (const std::system_error&) {
        // The system would not make another thread: no handle, as when thread starts are closed.
        ThreadRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        registry.live.erase(std::find(registry.live.begin(), registry.live.end(), object));
        return HANDLE();
    }
    if (threadId != nullptr)
        *threadId = GetThreadId(object);
    return object;
}

DWORD GetThreadId(const HANDLE& thread)
{
    auto* th = dynamic_cast<ThreadObject*>(thread.get());
    if (th == nullptr)
        return 0;
    std::unique_lock<std::mutex> lock(WaitLock());
    ++g_threadIdWaiters;
    WaitCondition().wait(lock, [th] { return th->IdLocked() != 0; });
    --g_threadIdWaiters;
    return th->IdLocked();
}

int JoinAllThreads(DWORD milliseconds)
{
    {
        ThreadRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        registry.closed = true;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        unsigned long finishedBefore = 0;
        {
            std::lock_guard<std::mutex> guard(WaitLock());
            finishedBefore = g_threadsFinished;
        }
        if (ReapFinishedThreads() == 0)
            return 0;
        std::unique_lock<std::mutex> lock(WaitLock());
        if (!WaitCondition().wait_until(lock, deadline, [&] { return g_threadsFinished != finishedBefore; }))
            break;
    }
    int running = ReapFinishedThreads();
    if (running > 0)
        ReportDiagnostic(Format("JoinAllThreads: %d thread(s) still running after %u ms", running, milliseconds));
    return running;
}

int RunningThreadCount()
{
    return ReapFinishedThreads();
}

int LiveThreadCount()
{
    ThreadRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return static_cast<int>(registry.live.size());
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

namespace {

// The one wait behind every wait: the handles (any or all), or the wake object when one is given.
DWORD WaitObjects(DWORD count, const HANDLE* handles, BOOL waitAll, const HANDLE* wake, DWORD milliseconds)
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
            bool all = true;
            for (DWORD i = 0; i < count && all; ++i)
                all = handles[i]->IsSignaledLocked();
            if (all) {
                for (DWORD i = 0; i < count; ++i)
                    handles[i]->ConsumeLocked();
                result = WAIT_OBJECT_0;
                return true;
            }
        } else {
            for (DWORD i = 0; i < count; ++i) {
                if (handles[i]->IsSignaledLocked()) {
                    handles[i]->ConsumeLocked();
                    result = WAIT_OBJECT_0 + i;
                    return true;
                }
            }
        }
        if (wake != nullptr && *wake && (*wake)->IsSignaledLocked()) {
            (*wake)->ConsumeLocked();
            result = WAIT_OBJECT_0 + count;
            return true;
        }
        return false;
    };
    if (milliseconds == INFINITE) {
        WaitCondition().wait(lock, ready);
    } else {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        if (!WaitCondition().wait_until(lock, deadline, ready))
            result = WAIT_TIMEOUT;
    }
    lock.unlock();
    JoinSignaledThreads(count, handles, waitAll, result);
    return result;
}

}  // namespace

DWORD WaitForSingleObject(const HANDLE& handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (!kPlatformDebugChecks || milliseconds <= kSlowGuiWaitMs || !IsGuiThread())
        return WaitObjects(count, handles, waitAll, nullptr, milliseconds);
    auto start = std::chrono::steady_clock::now();
    DWORD result = WaitObjects(count, handles, waitAll, nullptr, milliseconds);
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (waited.count() > static_cast<long long>(kSlowGuiWaitMs))
        ReportDiagnostic(Format("plain wait of %lld ms on the GUI thread: sent calls, posted messages and boxes of "
                                "workers stood still (use the waits of GuiWait.h)",
                                static_cast<long long>(waited.count())));
    return result;
}

DWORD WaitForObjectsOrWake(DWORD count, const HANDLE* handles, BOOL waitAll, const HANDLE& wake, DWORD milliseconds)
{
    return WaitObjects(count, handles, waitAll, &wake, milliseconds);
}

void InitializeCriticalSection(CRITICAL_SECTION*) {}
void DeleteCriticalSection(CRITICAL_SECTION*) {}
void EnterCriticalSection(CRITICAL_SECTION* cs)
{
    cs->mutex.lock();
}
void LeaveCriticalSection(CRITICAL_SECTION* cs)
{
    cs->mutex.unlock();
}
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs)
{
    return cs->mutex.try_lock() ? TRUE : FALSE;
}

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
