/*
 * Plays the remote end of a TCP connection for tests, with messages framed by a two-byte length.
 * One thread accepts connections and starts another for each, which reads frames, records them,
 * passes them to the handler and sends back its replies. The test's thread meanwhile sends raw
 * bytes or waits for frames, connections and closings. Shared state is guarded by m_lock, and
 * m_changed wakes the waiting calls when it changes. Stop ends the threads and joins them.
 */
#include "peers/LoopbackTcpPeer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace peers {

namespace {

// Reads exactly size bytes unless the stream ends or the peer stops. -1 at the end, -2 when the program reset the
// connection, 0 when stopping, 1 read.
int ReadExactly(int fd, char* buffer, std::size_t size, const bool& stopping, std::mutex& lock)
{
    std::size_t have = 0;
    while (have < size) {
        // Waiting in short polls instead of a blocking recv lets the thread notice a stop while
        // the program is silent.
        PollResult ready = PollReadable(fd, stopping, lock);
        if (ready == PollResult::Stop)
            return 0;
        if (ready == PollResult::Idle)
            continue;
        ssize_t got = ::recv(fd, buffer + have, size - have, 0);
        if (got < 0 && errno == ECONNRESET)
            return -2;
        // An orderly close gives 0 and other errors give less; both count as the end. Bytes of a
        // frame cut short are dropped by the caller.
        if (got <= 0)
            return -1;
        have += static_cast<std::size_t>(got);
    }
    return 1;
}

}  // namespace

PollResult PollReadable(int fd, const bool& stopping, std::mutex& lock)
{
    pollfd waitFor{fd, POLLIN, 0};
    // The lock is not held during the poll, so other threads are not held up. A stop is noticed
    // after about 50 ms at most and wins over data that is ready.
    int ready = ::poll(&waitFor, 1, 50);
    {
        std::lock_guard<std::mutex> guard(lock);
        if (stopping)
            return PollResult::Stop;
    }
    // A hang-up or socket error also makes poll return more than 0; the recv that follows then
    // tells which it was.
    return ready > 0 ? PollResult::Ready : PollResult::Idle;
}

LoopbackTcpPeer::LoopbackTcpPeer(FrameHandler handler) : m_handler(std::move(handler)) {}

LoopbackTcpPeer::~LoopbackTcpPeer()
{
    Stop();
}

// ipNet is in network byte order already, port in host order.
bool LoopbackTcpPeer::Listen(std::uint32_t ipNet, std::uint16_t port)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0)
        return false;
    // Lets a new peer bind the same address and port while old connections of an earlier one are
    // still in TIME_WAIT.
    int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ipNet;
    address.sin_port = htons(port);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 4) != 0) {
        ::close(m_listener);
        m_listener = -1;
        return false;
    }
    // The socket listens before the thread starts, so the program may connect as soon as this
    // returns true; the system queues it until accept.
    m_acceptThread = std::thread([this]() { AcceptLoop(); });
    return true;
}

// The order matters. The accept thread is joined first, so that nothing adds to
// m_connectionThreads while it is walked, and the listener is closed only when nobody polls it.
// The joins run without m_lock because ending connections take it. The handler must not call this:
// it runs on one of the threads joined here.
void LoopbackTcpPeer::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        for (int fd : m_openFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    m_changed.notify_all();
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    for (auto& thread : m_connectionThreads)
        thread.join();
    m_connectionThreads.clear();
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

void LoopbackTcpPeer::AcceptLoop()
{
    for (;;) {
        pollfd waitFor{m_listener, POLLIN, 0};
        int ready = ::poll(&waitFor, 1, 50);
        // Held from the check of m_stopping until the socket is in m_openFds, so Stop either
        // prevents the accept or finds the socket to shut down.
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopping)
            return;
        if (ready <= 0)
            continue;
        int fd = ::accept(m_listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        int connection = ++m_connections;
        // The newest connection is the one SendRaw and CloseConnection act on; older ones are
        // still served by their threads.
        m_current = fd;
        m_openFds.push_back(fd);
        m_connectionThreads.emplace_back([this, fd, connection]() { ServeConnection(fd, connection); });
        m_changed.notify_all();
    }
}

void LoopbackTcpPeer::ServeConnection(int fd, int connection)
{
    std::vector<char> body;
    int read = 1;
    for (;;) {
        unsigned char lengthBytes[2];
        read = ReadExactly(fd, reinterpret_cast<char*>(lengthBytes), 2, m_stopping, m_lock);
        if (read != 1)
            break;
        // The high byte comes first: 0x01 0x2C gives 256 + 44 = 300. The largest body is 65535
        // bytes.
        std::size_t length = (static_cast<std::size_t>(lengthBytes[0]) << 8) | lengthBytes[1];
        body.assign(length, 0);
        // With length 0 read stays 1 from the length bytes, and an empty frame is recorded.
        if (length > 0)
            read = ReadExactly(fd, body.data(), length, m_stopping, m_lock);
        if (read != 1)
            break;
        ReceivedFrame frame{connection, std::string(body.data(), length)};
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_frames.push_back(frame);
        }
        // Called without m_lock, so the handler may use Frames or SendRaw. The frame is recorded
        // before, and the waiting calls are woken once the handler is done.
        std::vector<std::string> replies = m_handler(frame);
        m_changed.notify_all();
        // Replies go out exactly as given, so the handler must put the length in front itself.
        // MSG_NOSIGNAL turns a broken connection into an error instead of a SIGPIPE that would end
        // the test.
        for (const auto& reply : replies)
            ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
    // Every way out of the loop leads here, so a connection ended by Stop or CloseConnection is
    // listed too. A reset one is in both lists.
    std::lock_guard<std::mutex> guard(m_lock);
    m_closedByProgram.push_back(connection);
    if (read == -2)
        m_resetByProgram.push_back(connection);
    // Removed and closed under one lock, so Stop and CloseConnection cannot shut down a descriptor
    // number the system has since reused.
    m_openFds.erase(std::remove(m_openFds.begin(), m_openFds.end(), fd), m_openFds.end());
    // A newer connection may have taken over m_current and must keep it.
    if (m_current == fd)
        m_current = -1;
    ::close(fd);
    m_changed.notify_all();
}

bool LoopbackTcpPeer::SendRaw(const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_current < 0)
        return false;
    // A partial send counts as failure, though some bytes have gone out.
    return ::send(m_current, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

void LoopbackTcpPeer::CloseConnection()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Only shuts down: the connection's own thread then reads the end, closes the socket and
    // updates the lists.
    if (m_current >= 0)
        ::shutdown(m_current, SHUT_RDWR);
}

template <class Pred> bool LoopbackTcpPeer::WaitFor(int timeoutMs, Pred pred)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // pred runs with m_lock held, so it must read the fields directly; calling Frames would lock
    // twice. It is checked before waiting, so what has already happened counts.
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), pred);
}

bool LoopbackTcpPeer::WaitForFrames(std::size_t count, int timeoutMs)
{
    // Counts the frames of all connections since the last ClearFrames, not since this call.
    return WaitFor(timeoutMs, [&]() { return m_frames.size() >= count; });
}

bool LoopbackTcpPeer::WaitForFrame(int group, int id, int timeoutMs)
{
    return WaitFor(timeoutMs, [&]() {
        return std::any_of(m_frames.begin(), m_frames.end(),
                           [&](const ReceivedFrame& f) { return f.Group() == group && f.Id() == id; });
    });
}

bool LoopbackTcpPeer::WaitForPeerReset(int connection, int timeoutMs)
{
    return WaitFor(timeoutMs, [&] {
        return std::find(m_resetByProgram.begin(), m_resetByProgram.end(), connection) != m_resetByProgram.end();
    });
}

bool LoopbackTcpPeer::WaitForPeerClose(int connection, int timeoutMs)
{
    return WaitFor(timeoutMs, [&]() {
        return std::find(m_closedByProgram.begin(), m_closedByProgram.end(), connection) != m_closedByProgram.end();
    });
}

bool LoopbackTcpPeer::WaitForConnections(int count, int timeoutMs)
{
    // m_connections does not go down when one closes: two connections in turn satisfy a count of
    // 2.
    return WaitFor(timeoutMs, [&]() { return m_connections >= count; });
}

std::vector<ReceivedFrame> LoopbackTcpPeer::Frames() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Returns a copy, which stays valid while the connection threads add more frames.
    return m_frames;
}

int LoopbackTcpPeer::Connections() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_connections;
}

void LoopbackTcpPeer::ClearFrames()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Forgets frames only; connection numbers and the lists of closed and reset connections stay.
    m_frames.clear();
}

}  // namespace peers
