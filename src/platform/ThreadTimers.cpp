/*
 * Hands timers with a window to the window timer functions and runs those without one on a QObject
 * kept per thread. SetTimer creates that object on first use, and Qt's timer events then call the
 * stored procedure on the same thread. KillTimer looks only at the calling thread's object, so one
 * thread cannot stop another's thread timer. Two maps, from Qt id to timer and from timer id to Qt
 * id, have to change together.
 */
#include "platform/ThreadTimers.h"

#include "platform/Diagnostics.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/Sync.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimerEvent>
#include <algorithm>
#include <atomic>
#include <map>

namespace {

// Ids of thread timers: one counter for the program, so an id names one timer of one thread.
std::atomic<UINT_PTR> g_lastTimerId{0};

UINT_PTR NewTimerId()
{
    UINT_PTR id = ++g_lastTimerId;
    // Zero is SetTimer's failure value, so it is skipped when the counter wraps.
    if (id == 0)
        id = ++g_lastTimerId;
    return id;
}

// The thread timers of one thread, on a QObject living in that thread.
class ThreadTimerHost : public QObject {
public:
    UINT_PTR Start(UINT_PTR id, UINT elapse, TIMERPROC proc)
    {
        auto running = m_byId.find(id);
        // A passed id is kept only if it names a running timer of this thread. With 7 passed and
        // no 7 running, a new id is returned, and KillTimer needs that one.
        if (id == 0 || running == m_byId.end())
            id = NewTimerId();
        else
            Kill(id);
        // An elapse of 0 becomes 1 ms, and 0xFFFFFFFF is capped to 0x7FFFFFFF, as the cast to int
        // would otherwise make it negative.
        int qtId = startTimer(static_cast<int>(elapse == 0 ? 1 : std::min<UINT>(elapse, 0x7FFFFFFF)));
        if (qtId == 0)
            return 0;
        m_byQtId[qtId] = Timer{id, proc};
        m_byId[id] = qtId;
        return id;
    }

    bool Kill(UINT_PTR id)
    {
        auto it = m_byId.find(id);
        if (it == m_byId.end())
            return false;
        killTimer(it->second);
        m_byQtId.erase(it->second);
        m_byId.erase(it);
        return true;
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        auto it = m_byQtId.find(event->timerId());
        if (it == m_byQtId.end())
            return;
        Timer timer = it->second;  // the procedure may kill its own timer
        if (timer.proc == nullptr)
            return;
        if (IsGuiThread()) {
            PostedMessageScope scope;
            timer.proc(NULL_HWND, WM_TIMER, timer.id, GetTickCount());
        } else {
            timer.proc(NULL_HWND, WM_TIMER, timer.id, GetTickCount());
        }
    }

private:
    struct Timer {
        UINT_PTR id;
        TIMERPROC proc;
    };
    std::map<int, Timer> m_byQtId;
    std::map<UINT_PTR, int> m_byId;
};

// The calling thread's host. The GUI thread's belongs to the application object; a worker's goes with the thread.
struct HostHolder {
    // Becomes null when the application object deletes its child, so no dangling pointer stays
    // behind.
    QPointer<ThreadTimerHost> host;
    bool ownedByThread = false;
    ~HostHolder()
    {
        if (ownedByThread)
            delete host.data();
    }
};
thread_local HostHolder t_timers;

ThreadTimerHost* ThisThreadsHost(bool create)
{
    if (t_timers.host || !create)
        return t_timers.host.data();
    // Nothing is stored here, so a later call succeeds once the thread has a dispatcher.
    if (QAbstractEventDispatcher::instance() == nullptr)
        return nullptr;
    if (IsGuiThread()) {
        t_timers.host = new ThreadTimerHost;
        t_timers.host->setParent(QCoreApplication::instance());
    } else {
        t_timers.host = new ThreadTimerHost;
        t_timers.ownedByThread = true;
    }
    return t_timers.host.data();
}

}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (hwnd != NULL_HWND)
        return SetWindowTimer(hwnd, id, elapse, proc);
    ThreadTimerHost* host = ThisThreadsHost(true);
    if (host == nullptr) {
        if (kPlatformDebugChecks)
            ReportDiagnostic(
                Format("SetTimer without a window refused on thread %u: it runs no event loop", GetCurrentThreadId()));
        return 0;
    }
    return host->Start(id, elapse, proc);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    if (hwnd != NULL_HWND)
        return KillWindowTimer(hwnd, id);
    // Killing never creates a host: without one there is no timer to find.
    ThreadTimerHost* host = ThisThreadsHost(false);
    return host != nullptr && host->Kill(id) ? TRUE : FALSE;
}
