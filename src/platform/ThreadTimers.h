// SetTimer and KillTimer with or without a window. With a window they are the window's timers
// (WindowTimers.h, GUI thread). Without one (NULL_HWND) they are thread timers: the timer belongs to the thread
// that set it and its procedure is called on that thread's event loop, as proc(NULL_HWND, WM_TIMER, id, tick),
// until KillTimer (also from inside the procedure). The id of a thread timer is chosen by SetTimer, unique
// among the running thread timers; passing the id of a running timer of the same thread restarts that timer.
// A thread without an event loop (a plain worker) gets 0: its timer could never fire.
#pragma once

#include "platform/WinTypes.h"
#include "platform/WindowTimers.h"

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
