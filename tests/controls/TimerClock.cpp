/*
 * Simulates time for window timers: Sync reads the period of each watched timer, NextDue picks the
 * earliest and Fire sends its WM_TIMER. Advance and FireNext both start with a Sync, so timers
 * started since the last call are counted from the present m_now.
 */
#include "TimerClock.h"

#include "platform/Messages.h"
#include "platform/WindowTimers.h"
#include "platform/Wnd.h"

TimerClock::TimerClock(std::vector<CWnd*> windows, std::vector<UINT_PTR> ids) : m_ids(std::move(ids))
{
    for (CWnd* window : windows)
        m_windows.push_back(window->GetSafeHwnd());
    Sync();
}

void TimerClock::Sync()
{
    for (HWND hwnd : m_windows) {
        for (UINT_PTR id : m_ids) {
            UINT period = GetWindowTimerElapse(hwnd, id);
            auto key = std::make_pair(hwnd, id);
            auto it = m_running.find(key);
            if (period == 0) {
                // A period of 0 means the timer is not running, so its entry goes.
                if (it != m_running.end())
                    m_running.erase(it);
            } else if (it == m_running.end() || it->second.period != period) {
                // A new or changed timer counts from now: period 50 seen at 200 falls due at 250.
                m_running[key] = Running{period, m_now + period};
            }
        }
    }
}

bool TimerClock::NextDue(std::pair<HWND, UINT_PTR>& key, long long& due) const
{
    bool found = false;
    for (const auto& [candidate, running] : m_running) {
        // The strict comparison leaves ties to map order, by window and then id.
        if (!found || running.due < due) {
            key = candidate;
            due = running.due;
            found = true;
        }
    }
    return found;
}

void TimerClock::Fire(HWND hwnd, UINT_PTR id)
{
    auto key = std::make_pair(hwnd, id);
    UINT period = m_running[key].period;
    m_running[key].due = m_now + period;  // a timer that keeps running falls due again one period on
    SendMessage(hwnd, WM_TIMER, id, 0);
    // The handler may have killed it, restarted it with another period or started others.
    UINT now = GetWindowTimerElapse(hwnd, id);
    auto it = m_running.find(key);
    if (now == 0)
        m_running.erase(key);
    else if (it != m_running.end() && now != period)
        it->second = Running{now, m_now + now};
    Sync();
}

void TimerClock::Advance(int ms)
{
    Sync();
    long long end = m_now + ms;
    std::pair<HWND, UINT_PTR> key;
    long long due = 0;
    // With one timer of period 30 started at 0, Advance(100) fires at 30, 60 and 90; the clock
    // then stops at 100 and 120 stays pending.
    while (NextDue(key, due) && due <= end) {
        m_now = due;
        Fire(key.first, key.second);
    }
    m_now = end;
}

std::pair<HWND, UINT_PTR> TimerClock::FireNext()
{
    Sync();
    std::pair<HWND, UINT_PTR> key;
    long long due = 0;
    if (!NextDue(key, due))
        return {NULL_HWND, 0};
    m_now = due;
    Fire(key.first, key.second);
    return key;
}
