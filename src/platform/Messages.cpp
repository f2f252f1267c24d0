#include "platform/Messages.h"

#include "platform/Diagnostics.h"
#include "platform/Sync.h"
#include "platform/Wnd.h"
#include "platform/detail/WindowHandles.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

// The waiting side of a cross-thread call. Completed exactly once: by the handler's result, by an early
// ReplyMessage, or with 0 when the queued call is dropped without running (application ending).
class CallState {
public:
    // The GUI thread is about to run the call; false when it was released already.
    bool Start()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_done)
            return false;
        m_started = true;
        return true;
    }

    // Releases the waiter with 0 unless the call runs already (its handler answers then).
    void Abandon()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_done || m_started)
                return;
            m_done = true;
            m_result = 0;
        }
        m_condition.notify_all();
    }

    void Complete(LRESULT result)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_done)
                return;
            m_done = true;
            m_result = result;
        }
        m_condition.notify_all();
    }

    bool Done()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_done;
    }

    LRESULT Wait()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_condition.wait(lock, [this] { return m_done; });
        return m_result;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_condition;
    bool m_done = false;
    bool m_started = false;
    LRESULT m_result = 0;
};

// Travels inside the queued call; releases the waiter when the call is destroyed, whatever happened to it.
class CallTicket {
public:
    explicit CallTicket(std::shared_ptr<CallState> state) : m_state(std::move(state)) {}
    ~CallTicket() { m_state->Complete(0); }
    CallTicket(const CallTicket&) = delete;
    CallTicket& operator=(const CallTicket&) = delete;

    bool Start() { return m_state->Start(); }
    void Complete(LRESULT result) { m_state->Complete(result); }
    bool Done() { return m_state->Done(); }

private:
    std::shared_ptr<CallState> m_state;
};

// Sends from other threads waiting for a window's handler. When the window goes before their call ran, they
// are released with 0 at once: the GUI thread may run no event loop any more to drop the queued call.
class PendingSend {
public:
    PendingSend(HWND hwnd, std::shared_ptr<CallState> state) : m_hwnd(hwnd), m_state(std::move(state))
    {
        std::lock_guard<std::mutex> guard(Lock());
        m_entry = Table().emplace(m_hwnd, m_state);
    }
    ~PendingSend()
    {
        std::lock_guard<std::mutex> guard(Lock());
        Table().erase(m_entry);
    }
    PendingSend(const PendingSend&) = delete;
    PendingSend& operator=(const PendingSend&) = delete;

    static void ReleaseAll(HWND hwnd)
    {
        std::lock_guard<std::mutex> guard(Lock());
        auto [first, last] = Table().equal_range(hwnd);
        for (auto it = first; it != last; ++it)
            it->second->Abandon();
    }

    // Releases every waiting sender (the GUI thread takes no more calls).
    static void ReleaseEveryone()
    {
        std::lock_guard<std::mutex> guard(Lock());
        for (auto& entry : Table())
            entry.second->Abandon();
    }

private:
    using PendingTable = std::multimap<HWND, std::shared_ptr<CallState>>;
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static PendingTable& Table()
    {
        static PendingTable table;
        return table;
    }

    HWND m_hwnd;
    std::shared_ptr<CallState> m_state;
    PendingTable::iterator m_entry;
};

// The sent message the GUI thread is handling now (null for its own messages). GUI thread only.
CallTicket* g_currentSend = nullptr;
int g_handlerDepth = 0;

// Set once at shutdown: from then on the GUI thread takes no calls, and queued ones run nothing.
std::atomic<bool> g_guiCallsClosed{false};

// The calls queued for the GUI thread, run in the order they were queued. The toolkit is handed one call of ours at
// a time (a drain), which runs queued calls for at most a slice of time; while calls are left, the next drain is
// queued behind the toolkit's own events, so timers, paints and input get their turn between slices however fast
// workers post. A drain is queued before each call runs, so a modal loop entered by a call goes on with the calls
// queued after it, as it would with the toolkit's own queue. The queue's lock also orders each hand-over for
// ThreadSanitizer: Qt's event queue is locked inside Qt, which is built without it.
class GuiCallQueue;
GuiCallQueue& GuiCalls();

class GuiCallQueue {
public:
    using Call = std::function<void()>;

    // Queues the call and wakes a GUI-thread wait; false (the call is dropped) when no drain can be queued.
    bool Queue(QCoreApplication* app, Call call)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (app != m_app) {
                // A new application: the calls of one that went were dropped with it.
                m_app = app;
                m_drainQueued = false;
                // Nothing is read from the connection's functor: it was made on the posting thread, and the
                // toolkit's hand-over of it is invisible to ThreadSanitizer.
                QObject::connect(app, &QObject::destroyed, [] { GuiCalls().Forget(); });
            }
            m_calls.push_back(std::move(call));
            if (!QueueDrainLocked()) {
                call = std::move(m_calls.back());
                m_calls.pop_back();
                return false;
            }
        }
        SetEvent(GuiCallQueuedEvent());
        return true;
    }

    // Drops every queued call unrun (their data blocks are freed, their waiters released).
    void DropAll()
    {
        std::deque<Call> dropped;
        std::lock_guard<std::mutex> guard(m_lock);
        dropped.swap(m_calls);
    }

    // The application went: its queued drain went with it, and so do the calls.
    void Forget()
    {
        std::deque<Call> dropped;
        std::lock_guard<std::mutex> guard(m_lock);
        dropped.swap(m_calls);
        m_app = nullptr;
        m_drainQueued = false;
    }

    // GUI thread: runs the calls queued before it began, until the slice is used up. Calls queued meanwhile wait for
    // the next drain, as the toolkit's own events posted while it hands out events wait for its next round.
    void Drain();

private:
    static constexpr auto kSlice = std::chrono::milliseconds(20);

    // Queues a drain unless one is queued already or nothing is left. False when the toolkit refused it.
    bool QueueDrainLocked()
    {
        if (m_drainQueued || m_calls.empty())
            return true;
        // The functor holds nothing (see the connection above).
        m_drainQueued = QMetaObject::invokeMethod(
            m_app, [] { GuiCalls().Drain(); }, Qt::QueuedConnection);
        return m_drainQueued;
    }

    std::mutex m_lock;
    std::deque<Call> m_calls;
    QCoreApplication* m_app = nullptr;
    bool m_drainQueued = false;
};

GuiCallQueue& GuiCalls()
{
    static auto* queue = new GuiCallQueue;  // never destroyed: workers may still post during program exit
    return *queue;
}

void GuiCallQueue::Drain()
{
    std::size_t waiting;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_drainQueued = false;
        waiting = m_calls.size();
    }
    const auto end = std::chrono::steady_clock::now() + kSlice;
    for (; waiting > 0; --waiting) {
        Call call;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_calls.empty())
                return;
            call = std::move(m_calls.front());
            m_calls.pop_front();
            QueueDrainLocked();
        }
        if (!g_guiCallsClosed)
            call();
        call = nullptr;  // what the call holds goes before the next one runs
        if (std::chrono::steady_clock::now() >= end)
            return;
    }
}

// Queues fn for the GUI thread and wakes a GUI-thread wait. Refused once the GUI thread takes no more calls.
template <typename Fn> bool QueueOnGuiThread(Fn fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || g_guiCallsClosed)
        return false;
    return GuiCalls().Queue(app, std::move(fn));
}

}  // namespace

PostedMessageScope::PostedMessageScope() : m_saved(g_currentSend)
{
    g_currentSend = nullptr;
}

PostedMessageScope::~PostedMessageScope()
{
    g_currentSend = static_cast<CallTicket*>(m_saved);
}

bool IsGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

int HandlerDepth()
{
    return g_handlerDepth;
}

const HANDLE& GuiCallQueuedEvent()
{
    static const HANDLE event = CreateEvent(FALSE, FALSE);
    return event;
}

void CloseGuiThreadCalls()
{
    g_guiCallsClosed = true;
    PendingSend::ReleaseEveryone();
    GuiCalls().DropAll();
}

LRESULT DispatchToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!CheckGuiThread("Dispatch to a window"))
        return 0;
    CWnd* wnd = LookupWindow(hwnd);
    if (wnd == nullptr)
        return 0;
    ++g_handlerDepth;
    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    --g_handlerDepth;
    return result;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!WindowHandleExists(hwnd))
        return FALSE;
    bool queued = QueueOnGuiThread([hwnd, message, wParam, lParam]() {
        PostedMessageScope scope;
        DispatchToWindow(hwnd, message, wParam, lParam);
    });
    return queued ? TRUE : FALSE;
}

BOOL PostWindowCall(HWND hwnd, std::function<void(CWnd&)> call)
{
    if (!call || !WindowHandleExists(hwnd))
        return FALSE;
    bool queued = QueueOnGuiThread([hwnd, call = std::move(call)]() {
        PostedMessageScope scope;
        CWnd* wnd = LookupWindow(hwnd);
        if (wnd == nullptr)
            return;
        ++g_handlerDepth;
        call(*wnd);
        --g_handlerDepth;
    });
    return queued ? TRUE : FALSE;
}

namespace {
// The data blocks of the posted messages being handled on the GUI thread, innermost last.
std::vector<const std::vector<BYTE>*> g_blocksInHandling;
}  // namespace

std::size_t PostedDataSize(WPARAM wParam)
{
    for (auto it = g_blocksInHandling.rbegin(); it != g_blocksInHandling.rend(); ++it)
        if (!(*it)->empty() && reinterpret_cast<WPARAM>((*it)->data()) == wParam)
            return (*it)->size();
    return 0;
}

BOOL PostMessageWithData(HWND hwnd, UINT message, std::vector<BYTE> data, LPARAM lParam)
{
    if (!WindowHandleExists(hwnd))
        return FALSE;  // the block is freed here, with the argument
    // The block lives in the queued call: it is freed when the call has run or is dropped unrun.
    auto block = std::make_shared<std::vector<BYTE>>(std::move(data));
    bool queued = QueueOnGuiThread([hwnd, message, block, lParam]() {
        PostedMessageScope scope;
        g_blocksInHandling.push_back(block.get());
        DispatchToWindow(hwnd, message, reinterpret_cast<WPARAM>(block->data()), lParam);
        g_blocksInHandling.pop_back();
    });
    return queued ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsGuiThread())
        return DispatchToWindow(hwnd, message, wParam, lParam);
    auto state = std::make_shared<CallState>();
    // Registered before the window is checked, so a window going from now on always releases this send.
    PendingSend pending(hwnd, state);
    if (!WindowHandleExists(hwnd) || g_guiCallsClosed)
        return 0;
    auto ticket = std::make_shared<CallTicket>(state);
    bool queued = QueueOnGuiThread([hwnd, message, wParam, lParam, ticket]() {
        if (!ticket->Start())
            return;  // released when the window went
        CallTicket* saved = g_currentSend;
        g_currentSend = ticket.get();
        LRESULT result = DispatchToWindow(hwnd, message, wParam, lParam);
        g_currentSend = saved;
        ticket->Complete(result);
    });
    ticket.reset();  // from here only the queued call holds the ticket
    if (!queued)
        return 0;
    return state->Wait();
}

void ReleaseSendsToWindow(HWND hwnd)
{
    PendingSend::ReleaseAll(hwnd);
}

BOOL ReplyMessage(LRESULT result)
{
    if (!IsGuiThread() || g_currentSend == nullptr)
        return FALSE;
    g_currentSend->Complete(result);
    return TRUE;
}

BOOL InSendMessage()
{
    return IsGuiThread() && g_currentSend != nullptr ? TRUE : FALSE;
}

BOOL IsWindow(HWND hwnd)
{
    return WindowHandleExists(hwnd) ? TRUE : FALSE;
}

UINT RegisterWindowMessage(const char* text)
{
    static std::mutex lock;
    static std::map<std::string, UINT> registered;
    if (text == nullptr || *text == '\0')
        return 0;
    std::lock_guard<std::mutex> guard(lock);
    auto it = registered.find(text);
    if (it != registered.end())
        return it->second;
    if (registered.size() >= 0x4000)
        return 0;
    UINT id = 0xC000 + static_cast<UINT>(registered.size());
    registered.emplace(text, id);
    return id;
}

bool RunOnGuiThread(const std::function<void()>& fn)
{
    if (IsGuiThread()) {
        PostedMessageScope scope;
        fn();
        return true;
    }
    auto state = std::make_shared<CallState>();
    PendingSend pending(NULL_HWND, state);  // released when the GUI thread stops taking calls
    if (g_guiCallsClosed)
        return false;
    auto ticket = std::make_shared<CallTicket>(state);
    bool queued = QueueOnGuiThread([fn, ticket]() {
        if (!ticket->Start())
            return;
        PostedMessageScope scope;
        fn();
        ticket->Complete(1);
    });
    ticket.reset();
    if (!queued)
        return false;
    return state->Wait() == 1;  // 0: released unrun at shutdown
}
