/*
 * Keeps two maps in step, from Qt timer id to target and from window and id to Qt timer id, so
 * that a timer event finds its window and a caller finds its timer. The free functions reach one
 * host object, which only SetWindowTimer creates. A firing timer calls its procedure if it has one
 * and otherwise sends WM_TIMER.
 */
#include "platform/WindowTimers.h"

#include "platform/Diagnostics.h"
#include "platform/Messages.h"
#include "platform/Sync.h"
#include "platform/detail/WindowHandles.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimerEvent>
#include <algorithm>
#include <map>
#include <utility>

namespace {

struct TimerTarget {
    HWND hwnd = NULL_HWND;
    UINT_PTR id = 0;
    TIMERPROC proc = nullptr;
    UINT elapse = 0;
};

// One object on the GUI thread owns every Qt timer; a timer event becomes the window's WM_TIMER.
// Timers are started and killed by id, so no timer object is ever deleted while it fires.
class TimerHost : public QObject {
public:
    using QObject::QObject;

    UINT_PTR Start(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
    {
        // Without this, a running timer of the same id would go on firing with no entry in
        // m_byWindow to kill it by.
        Kill(hwnd, id);
        // A period of 0 becomes 1 ms, since Qt fires a zero timer on each pass of the event loop;
        // the upper limit keeps the cast to int from turning negative.
        int qtId = startTimer(static_cast<int>(elapse == 0 ? 1 : std::min<UINT>(elapse, 0x7FFFFFFF)));
        if (qtId == 0)
            return 0;
        m_byQtId[qtId] = TimerTarget{hwnd, id, proc, elapse};
        m_byWindow[{hwnd, id}] = qtId;
        return id;
    }

    bool Kill(HWND hwnd, UINT_PTR id)
    {
        auto it = m_byWindow.find({hwnd, id});
        if (it == m_byWindow.end())
            return false;
        killTimer(it->second);
        m_byQtId.erase(it->second);
        m_byWindow.erase(it);
        return true;
    }

    UINT Elapse(HWND hwnd, UINT_PTR id) const
    {
        auto it = m_byWindow.find({hwnd, id});
        return it == m_byWindow.end() ? 0 : m_byQtId.at(it->second).elapse;
    }

    void KillAll(HWND hwnd)
    {
        // The map sorts by window first, so the window's timers lie together from the lowest id,
        // 0, onwards.
        for (auto it = m_byWindow.lower_bound({hwnd, 0}); it != m_byWindow.end() && it->first.first == hwnd;) {
            killTimer(it->second);
            m_byQtId.erase(it->second);
            it = m_byWindow.erase(it);
        }
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        auto it = m_byQtId.find(event->timerId());
        if (it == m_byQtId.end())
            return;
        // Copied, because the procedure or handler may kill or restart this timer and so erase the
        // map entry.
        TimerTarget target = it->second;
        if (!WindowHandleExists(target.hwnd)) {
            KillAll(target.hwnd);
            return;
        }
        if (target.proc != nullptr) {
            target.proc(target.hwnd, WM_TIMER, target.id, GetTickCount());
            return;
        }
        PostedMessageScope scope;
        SendMessage(target.hwnd, WM_TIMER, target.id, 0);
    }

private:
    std::map<int, TimerTarget> m_byQtId;
    std::map<std::pair<HWND, UINT_PTR>, int> m_byWindow;
};

// Turns null by itself when the application object deletes the host, so a late kill finds no host
// instead of a dangling pointer.
QPointer<TimerHost> g_host;

TimerHost* Host(bool create)
{
    if (!g_host && create && QCoreApplication::instance() != nullptr && IsGuiThread())
        g_host = new TimerHost(QCoreApplication::instance());  // owned by the application object
    return g_host.data();
}

}  // namespace

UINT_PTR SetWindowTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (!CheckGuiThread("SetTimer") || !WindowHandleExists(hwnd))
        return 0;
    TimerHost* host = Host(true);
    return host ? host->Start(hwnd, id, elapse, proc) : 0;
}

BOOL KillWindowTimer(HWND hwnd, UINT_PTR id)
{
    if (!CheckGuiThread("KillTimer"))
        return FALSE;
    TimerHost* host = Host(false);
    return host && host->Kill(hwnd, id) ? TRUE : FALSE;
}

void KillAllWindowTimers(HWND hwnd)
{
    if (!IsGuiThread())
        return;
    if (TimerHost* host = Host(false))
        host->KillAll(hwnd);
}

UINT GetWindowTimerElapse(HWND hwnd, UINT_PTR id)
{
    if (!IsGuiThread())
        return 0;
    TimerHost* host = Host(false);
    return host ? host->Elapse(hwnd, id) : 0;
}
