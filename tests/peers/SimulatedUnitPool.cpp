/*
 * Serves many units from one epoll loop on non-blocking sockets. The constructor opens a listener
 * per unit and starts the thread only when all of them are ready. From then on Serve accepts
 * connections, Read cuts the incoming stream into frames, Answer counts each and queues the
 * script's replies, and Flush sends as much as the socket takes. Endpoints belong to the serving
 * thread and need no lock; the script, the connection count and the frame counts are shared with
 * the test under m_lock, with m_changed waking its waits.
 */
#include "peers/SimulatedUnitPool.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace peers {

namespace {

constexpr std::size_t kUnitsPerBlock = 250;  // host parts .1 to .250 of each /24

// The lower 16 bits stay zero; the constructor fills them in for each unit.
std::uint32_t PoolBase(const std::string& name)
{
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name + "#" + std::to_string(getpid()))
        hash = (hash ^ c) * 16777619u;
    // Second octets 230 to 249: never an address LoopbackAddressFor gives (20 to 219).
    return (127u << 24) | ((230 + hash % 20) << 16);
}

// Keys are distinct as long as id lies in 0 to 255: group 5 with id 21 gives 5 * 256 + 21 = 1301.
int Key(int group, int id)
{
    return (group << 8) | id;
}

}  // namespace

// One socket, either a unit's listener or an accepted connection. in holds received bytes that
// don't yet make a whole frame, and out holds reply bytes the socket hasn't taken yet; a listener
// uses neither.
struct SimulatedUnitPool::Endpoint {
    int fd = -1;
    int unit = 0;
    bool listener = false;
    std::string in;
    std::string out;
};

SimulatedUnitPool::SimulatedUnitPool(const std::string& name, int count, std::uint16_t tcpPort)
    : m_counts(static_cast<std::size_t>(count))
{
    const std::uint32_t base = PoolBase(name);
    for (int i = 0; i < count; ++i) {
        std::size_t index = static_cast<std::size_t>(i);
        // Unit 0 ends in .0.1, unit 249 in .0.250 and unit 250 in .1.1, so no address ends in 0 or
        // 255.
        std::uint32_t host = base | static_cast<std::uint32_t>((index / kUnitsPerBlock) << 8) |
                             static_cast<std::uint32_t>(1 + index % kUnitsPerBlock);
        m_addresses.push_back(htonl(host));
    }
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Each early return leaves m_listening false and the thread unstarted; the destructor closes
    // whatever was opened until then.
    if (m_epoll < 0 || m_wake < 0)
        return;
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = m_wake;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &wake);
    for (int i = 0; i < count; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = m_addresses[static_cast<std::size_t>(i)];
        address.sin_port = htons(tcpPort);
        auto endpoint = std::make_unique<Endpoint>();
        endpoint->fd = fd;
        endpoint->unit = i;
        endpoint->listener = true;
        // Stored before bind and listen, so that the destructor also closes a descriptor for which
        // one of them failed.
        m_endpoints[fd] = std::move(endpoint);
        epoll_event ready{};
        ready.events = EPOLLIN;
        ready.data.fd = fd;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
            ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ready) != 0)
            return;
    }
    m_listening = true;
    m_thread = std::thread([this] { Serve(); });
}

SimulatedUnitPool::~SimulatedUnitPool()
{
    // The thread exists only if the constructor got to its end. The write makes m_wake readable,
    // which gets Serve out of epoll_wait without waiting for its timeout.
    if (m_thread.joinable()) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    // Only after the join may this thread touch m_endpoints, which has no lock.
    for (auto& [fd, endpoint] : m_endpoints)
        ::close(fd);
    if (m_wake >= 0)
        ::close(m_wake);
    if (m_epoll >= 0)
        ::close(m_epoll);
}

void SimulatedUnitPool::SetScript(Script script)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_script = std::move(script);
}

void SimulatedUnitPool::Serve()
{
    // Limits one pass, not the number of sockets: epoll is level-triggered here, so what doesn't
    // fit is reported by the next wait.
    std::vector<epoll_event> events(256);
    for (;;) {
        int ready = ::epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), 1000);
        // An interrupted wait gives -1 and a timeout gives 0; in both cases the loop below does
        // nothing and the wait starts again.
        if (ready < 0 && errno != EINTR)
            return;
        for (int i = 0; i < ready; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            if (fd == m_wake)
                return;
            auto found = m_endpoints.find(fd);
            if (found == m_endpoints.end())
                continue;
            Endpoint& endpoint = *found->second;
            if (endpoint.listener) {
                Accept(endpoint);
                continue;
            }
            const std::uint32_t what = events[static_cast<std::size_t>(i)].events;
            // Writing comes before reading because Read may close the connection and destroy the
            // endpoint, after which the reference must not be used.
            if ((what & EPOLLOUT) != 0)
                Flush(endpoint);
            if ((what & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0)
                Read(endpoint);
        }
    }
}

void SimulatedUnitPool::Accept(Endpoint& listener)
{
    // Takes all pending connections until accept4 fails, normally because none is left.
    for (;;) {
        int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        auto connection = std::make_unique<Endpoint>();
        connection->fd = fd;
        // The connection takes over the listener's unit number; this is how the script and the
        // counts know which unit was addressed.
        connection->unit = listener.unit;
        m_endpoints[fd] = std::move(connection);
        epoll_event ready{};
        ready.events = EPOLLIN;
        ready.data.fd = fd;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ready);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Connections are counted, not distinct units: two open connections to one unit add
            // two.
            ++m_connected;
        }
        m_changed.notify_all();
    }
}

void SimulatedUnitPool::Read(Endpoint& connection)
{
    char chunk[16384];
    for (;;) {
        ssize_t got = ::recv(connection.fd, chunk, sizeof chunk, 0);
        if (got > 0) {
            connection.in.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        Close(connection);  // the end of the stream or an error: the endpoint is gone
        // Close has destroyed the endpoint, so connection is a dangling reference from here on.
        return;
    }
    std::size_t offset = 0;
    // Several frames may arrive together, or one in pieces. With 00 03 and three body bytes
    // followed by a single 00, the first five bytes form a frame and the last stays in the buffer
    // until more arrives. A length of 0 is a valid frame with an empty body.
    while (connection.in.size() - offset >= 2) {
        const auto* head = reinterpret_cast<const unsigned char*>(connection.in.data() + offset);
        const std::size_t length = (static_cast<std::size_t>(head[0]) << 8) | head[1];
        if (connection.in.size() - offset - 2 < length)
            break;
        ReceivedFrame frame{1, connection.in.substr(offset + 2, length)};
        offset += 2 + length;
        Answer(connection, frame);
    }
    // The handled bytes are removed once, after the loop, rather than shifting the buffer for each
    // frame.
    connection.in.erase(0, offset);
    Flush(connection);
}

void SimulatedUnitPool::Answer(Endpoint& connection, const ReceivedFrame& frame)
{
    Script script;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The count rises before the reply is even built, so a wait for it can end before the
        // program has its answer.
        ++m_counts[static_cast<std::size_t>(connection.unit)][Key(frame.Group(), frame.Id())];
        script = m_script;
    }
    m_changed.notify_all();
    // The script runs without m_lock, so it may call the pool's counting methods. Its replies are
    // only queued here; Read flushes them together.
    if (script)
        for (const std::string& reply : script(connection.unit, frame))
            connection.out += reply;
}

void SimulatedUnitPool::Flush(Endpoint& connection)
{
    while (!connection.out.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE,
        // which would end the test process by default.
        ssize_t sent = ::send(connection.fd, connection.out.data(), connection.out.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            break;
        connection.out.erase(0, static_cast<std::size_t>(sent));
    }
    epoll_event ready{};
    // EPOLLOUT is requested only while bytes are left over. A socket with room is always writable,
    // so asking for it with nothing to send would wake the loop without pause.
    ready.events = EPOLLIN | (connection.out.empty() ? 0u : static_cast<std::uint32_t>(EPOLLOUT));
    ready.data.fd = connection.fd;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, connection.fd, &ready);
}

void SimulatedUnitPool::Close(Endpoint& connection)
{
    // Copied first because the erase below destroys the endpoint that connection refers to.
    const int fd = connection.fd;
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    m_endpoints.erase(fd);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        --m_connected;
    }
    m_changed.notify_all();
}

int SimulatedUnitPool::ConnectedUnits() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_connected;
}

std::size_t SimulatedUnitPool::FrameCount(int group, int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return CountLocked(group, id);
}

// The caller must already hold m_lock. It is separate from FrameCount so that WaitForFrameCount
// can use it in its predicate, where locking again would deadlock.
std::size_t SimulatedUnitPool::CountLocked(int group, int id) const
{
    std::size_t total = 0;
    for (const auto& counts : m_counts) {
        auto found = counts.find(Key(group, id));
        if (found != counts.end())
            total += found->second;
    }
    return total;
}

std::size_t SimulatedUnitPool::FrameCountOf(int unit, int group, int id) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A unit number out of range throws std::out_of_range; a group and id not yet received gives
    // 0.
    const auto& counts = m_counts.at(static_cast<std::size_t>(unit));
    auto found = counts.find(Key(group, id));
    return found == counts.end() ? 0 : found->second;
}

bool SimulatedUnitPool::WaitForConnectedUnits(int count, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // Satisfied by count or more, and at once if that is already so. A connection that opens and
    // closes again before the check may go unseen, as the count falls on closing.
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_connected >= count; });
}

bool SimulatedUnitPool::WaitForFrameCount(int group, int id, std::size_t count, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                              [&] { return CountLocked(group, id) >= count; });
}

}  // namespace peers
