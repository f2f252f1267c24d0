#include "comm/OmcThreads.h"

#include "platform/Messages.h"

#include <QCoreApplication>

namespace
{
constexpr DWORD kPumpSliceMs = 5;
}

HANDLE StartOmcWorker(ThreadProc proc)
{
    return CreateThread(std::move(proc));
}

BOOL WaitForOmcWorker(const HANDLE& worker, DWORD milliseconds)
{
    if (!worker)
        return TRUE;
    if (!IsGuiThread())
        return WaitForSingleObject(worker, milliseconds) == WAIT_OBJECT_0 ? TRUE : FALSE;
    DWORD start = GetTickCount();
    for (;;) {
        if (WaitForSingleObject(worker, kPumpSliceMs) == WAIT_OBJECT_0)
            return TRUE;
        if (GetTickCount() - start >= milliseconds)
            return FALSE;
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(kPumpSliceMs));
    }
}

BOOL OmcWorkerEnded(const HANDLE& worker)
{
    return !worker || WaitForSingleObject(worker, 0) == WAIT_OBJECT_0 ? TRUE : FALSE;
}
