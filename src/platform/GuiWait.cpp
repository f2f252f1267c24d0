/*
 * Lets the GUI thread wait for objects while its messages keep running. WaitWithMessages
 * alternates short waits in MsgWaitForMultipleObjects with PumpWaitingMessages until the objects
 * answer or the time is up.
 */
#include "platform/GuiWait.h"

#include "platform/Messages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>

namespace {

// How long a GUI-thread wait may go without running Qt's own events (timers, sockets, input).
constexpr DWORD kPumpSliceMs = 10;

// Stops at 0, since a negative remainder cast to DWORD would become a very long wait.
DWORD RemainingMs(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() <= 0 ? 0 : static_cast<DWORD>(left.count());
}

}  // namespace

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD)
{
    if (!IsGuiThread())
        return WaitForMultipleObjects(count, handles, waitAll, milliseconds);
    DWORD slice = milliseconds < kPumpSliceMs ? milliseconds : kPumpSliceMs;
    DWORD result = WaitForObjectsOrWake(count, handles, waitAll, GuiCallQueuedEvent(), slice);
    // Only the slice ran out, not the caller's time: a 500 ms wait comes back after 10 ms as if
    // messages had arrived. INFINITE, the largest DWORD, takes this path too.
    if (result == WAIT_TIMEOUT && slice < milliseconds)
        return WAIT_OBJECT_0 + count;  // time for Qt's own events
    return result;
}

void PumpWaitingMessages()
{
    if (!IsGuiThread())
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

DWORD WaitWithMessages(const HANDLE& handle, DWORD milliseconds)
{
    return WaitWithMessages(1, &handle, FALSE, milliseconds);
}

DWORD WaitWithMessages(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (!IsGuiThread())
        return WaitForMultipleObjects(count, handles, waitAll, milliseconds);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // The deadline is ignored for INFINITE. Otherwise each round gets only what is left, so
        // pumping does not extend the total.
        DWORD left = milliseconds == INFINITE ? INFINITE : RemainingMs(deadline);
        DWORD result = MsgWaitForMultipleObjects(count, handles, waitAll, left, QS_ALLINPUT);
        if (result != WAIT_OBJECT_0 + count)
            return result;
        PumpWaitingMessages();
    }
}

BOOL JoinThread(const HANDLE& thread, DWORD milliseconds)
{
    return WaitWithMessages(thread, milliseconds) == WAIT_OBJECT_0 ? TRUE : FALSE;
}
