// A clock the test moves: fires the window timers of the watched windows in the order they fall due, by
// sending WM_TIMER, and learns after each one which timers run and with which period. Nothing sleeps, and the
// toolkit's own timers never fire as long as the test does not process events.
#pragma once

#include "platform/WinTypes.h"

#include <map>
#include <utility>
#include <vector>

class CWnd;

class TimerClock {
public:
    // The timer ids to watch on each window.
    TimerClock(std::vector<CWnd*> windows, std::vector<UINT_PTR> ids);

    // Moves the clock on by ms, firing every timer that falls due on the way (at its due time).
    void Advance(int ms);
    // Moves on to the next due timer and fires it; returns its (window, id), or (0, 0) when none runs.
    std::pair<HWND, UINT_PTR> FireNext();
    long long Now() const { return m_now; }
    // Takes in timers started or stopped outside a timer (Start, Stop, PauseTimer ...).
    void Sync();

private:
    struct Running {
        UINT period = 0;
        long long due = 0;
    };
    void Fire(HWND hwnd, UINT_PTR id);
    bool NextDue(std::pair<HWND, UINT_PTR>& key, long long& due) const;

    std::vector<HWND> m_windows;
    std::vector<UINT_PTR> m_ids;
    std::map<std::pair<HWND, UINT_PTR>, Running> m_running;
    long long m_now = 0;
};
