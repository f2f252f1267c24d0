// The profile manager's save thread: profile saves handed over run one after another, in the order they were handed
// over, on a thread of its own, so that the GUI thread does not wait for files to be formatted, written and synced.
// Every save handed over is written, also when the object goes: the destructor runs what is left, then joins the
// thread.
#pragma once

#include "platform/Sync.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CProfileSaveQueue {
public:
    CProfileSaveQueue();
    ~CProfileSaveQueue();
    CProfileSaveQueue(const CProfileSaveQueue&) = delete;
    CProfileSaveQueue& operator=(const CProfileSaveQueue&) = delete;

    // Hands a save over; the thread is started with the first one.
    void Post(std::function<void()> save);
    // Waits until every save handed over so far has run. On the GUI thread its messages keep running meanwhile.
    void WaitUntilIdle();
    bool IsIdle() const;

private:
    void Run();

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_saves;
    bool m_saving = false;
    bool m_stopping = false;
    HANDLE m_idle = CreateEvent(TRUE, TRUE);
    std::thread m_thread;
};
