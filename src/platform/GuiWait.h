// Waits on the GUI thread that keep the program alive: while the GUI thread waits for a worker, the worker's
// sent messages, posted messages, message boxes, timers and socket notifications keep running, so a worker
// that is inside SendMessage or a message box can finish. Use them wherever the GUI thread waits for a worker
// or for an event a worker sets; a plain wait there is reported in debug builds (Sync.h).
#pragma once

#include "platform/Sync.h"
#include "platform/WinTypes.h"

// Wake masks of MsgWaitForMultipleObjects (every mask wakes for every kind of message here).
constexpr DWORD QS_ALLINPUT = 0x04FF;
constexpr DWORD QS_SENDMESSAGE = 0x0040;
constexpr DWORD QS_POSTMESSAGE = 0x0008;

// The Win32 shape: waits for the objects or for messages to handle. WAIT_OBJECT_0 + count means there may be
// messages: the caller runs them with PumpWaitingMessages and waits again. On the GUI thread it also returns
// WAIT_OBJECT_0 + count every few milliseconds, so that timers and socket notifications run too. On another
// thread it is a plain wait.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask);

// Runs the messages waiting for the GUI thread (sent and posted messages, boxes, timers, socket notifications).
// Nothing on another thread.
void PumpWaitingMessages();

// Waits for the objects as WaitForSingleObject / WaitForMultipleObjects do, running the GUI thread's messages
// while it waits. On another thread they are the plain waits.
DWORD WaitWithMessages(const HANDLE& handle, DWORD milliseconds);
DWORD WaitWithMessages(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// Waits until the thread has ended and is joined, running the GUI thread's messages meanwhile. TRUE when it
// ended within the time.
BOOL JoinThread(const HANDLE& thread, DWORD milliseconds);
