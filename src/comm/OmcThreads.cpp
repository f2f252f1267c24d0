/*
 * Starts worker threads and waits for them or polls them, counting a null handle as a worker
 * already ended.
 */
#include "comm/OmcThreads.h"

#include "platform/GuiWait.h"

HANDLE StartOmcWorker(ThreadProc proc)
{
    return CreateThread(std::move(proc));
}

BOOL WaitForOmcWorker(const HANDLE& worker, DWORD milliseconds)
{
    if (!worker)
        return TRUE;
    return JoinThread(worker, milliseconds);
}

BOOL OmcWorkerEnded(const HANDLE& worker)
{
    return !worker || WaitForSingleObject(worker, 0) == WAIT_OBJECT_0 ? TRUE : FALSE;
}
