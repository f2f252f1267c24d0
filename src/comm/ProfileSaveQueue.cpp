/*
 * Runs posted saves on one worker thread, first in, first out. Post starts the thread and wakes it
 * through m_wake; m_lock guards the deque and both flags. The worker sets m_idle once the deque is
 * empty and Post resets it, both under the lock.
 */
#include "comm/ProfileSaveQueue.h"

#include "platform/GuiWait.h"

#include <utility>

namespace {

constexpr DWORD kIdlePollMs = 100;

}  // namespace

CProfileSaveQueue::CProfileSaveQueue() = default;

CProfileSaveQueue::~CProfileSaveQueue()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // Closed after the join, because the worker may set this event after its last save.
    CloseHandle(m_idle);
}

void CProfileSaveQueue::Post(std::function<void()> save)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_saves.push_back(std::move(save));
        ResetEvent(m_idle);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_one();
}

bool CProfileSaveQueue::IsIdle() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_saves.empty() && !m_saving;
}

void CProfileSaveQueue::WaitUntilIdle()
{
    while (!IsIdle())
        WaitWithMessages(m_idle, kIdlePollMs);
}

void CProfileSaveQueue::Run()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_wake.wait(guard, [this] { return m_stopping || !m_saves.empty(); });
        if (m_saves.empty())
            return;  // stopping, and every save has run
        std::function<void()> save = std::move(m_saves.front());
        m_saves.pop_front();
        m_saving = true;
        guard.unlock();
        // Runs without the lock, so Post stays free meanwhile; m_saving keeps IsIdle false.
        save();
        guard.lock();
        m_saving = false;
        if (m_saves.empty())
            SetEvent(m_idle);
    }
}
