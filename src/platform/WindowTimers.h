// Window timers: each fires WM_TIMER (or the given timer procedure) for its window until killed.
#pragma once

#include "platform/WinTypes.h"

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// GUI thread only. Setting an id that runs already restarts it with the new period.
UINT_PTR SetWindowTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillWindowTimer(HWND hwnd, UINT_PTR id);
void KillAllWindowTimers(HWND hwnd);
// The period in ms of the window's running timer id; 0 when it does not run (tests drive timers with it).
UINT GetWindowTimerElapse(HWND hwnd, UINT_PTR id);
