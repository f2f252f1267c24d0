// Thread start, stop and waits of the OMC link, kept in one place so that they follow the platform's thread
// facilities as those grow.
#pragma once

#include "platform/Sync.h"

// Starts a worker thread. Null when it could not be started.
HANDLE StartOmcWorker(ThreadProc proc);
// Waits until the worker has ended, at most milliseconds. On the GUI thread the wait keeps posted and sent
// messages flowing, so a worker that sends to a window while it ends is never stuck. TRUE when it ended.
BOOL WaitForOmcWorker(const HANDLE& worker, DWORD milliseconds);
// TRUE when the worker has ended.
BOOL OmcWorkerEnded(const HANDLE& worker);
