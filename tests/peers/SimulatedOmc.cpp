#include "peers/SimulatedOmc.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace peers {

namespace {

constexpr std::size_t kLoginBodySize = 131;
constexpr std::size_t kHeaderSize = 8;

// Reads exactly size bytes unless the stream ends or the peer stops. -1 at the end, 0 when stopping, 1 read.
int ReadExactly(int fd, char* buffer, std::size_t size, const bool& stopping, std::mutex& lock)
{
    std::size_t have = 0;
    while (have < size) {
        pollfd waitFor{fd, POLLIN, 0};
        int ready = ::poll(&waitFor, 1, 50);
        {
            std::lock_guard<std::mutex> guard(lock);
            if (stopping)
                return 0;
        }
        if (ready <= 0)
            continue;
        ssize_t got = ::recv(fd, buffer + have, size - have, 0);
        if (got <= 0)
            return -1;
        have += static_cast<std::size_t>(got);
    }
    return 1;
}

}  // namespace

std::uint32_t LoopbackAddressFor(const std::string& name)
{
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    std::uint32_t host =
        (127u << 24) | ((20 + hash % 200) << 16) | (((hash >> 8) % 250) << 8) | (1 + (hash >> 16) % 250);
    return htonl(host);
}

std::string AddressText(std::uint32_t ipNet)
{
    in_addr address{};
    address.s_addr = ipNet;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

std::string Frame(const std::string& body)
{
    std::string frame;
    frame += static_cast<char>((body.size() >> 8) & 0xFF);
    frame += static_cast<char>(body.size() & 0xFF);
    return frame + body;
}

SimulatedOmc::SimulatedOmc(std::uint32_t ipNet, std::uint16_t port) : m_ipNet(ipNet)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0)
        return;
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
        return;
    }
    m_acceptThread = std::thread([this]() { AcceptLoop(); });
}

SimulatedOmc::~SimulatedOmc()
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
    if (m_listener >= 0)
        ::close(m_listener);
}

void SimulatedOmc::AcceptLoop()
{
    for (;;) {
        pollfd waitFor{m_listener, POLLIN, 0};
        int ready = ::poll(&waitFor, 1, 50);
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopping)
            return;
        if (ready <= 0)
            continue;
        int fd = ::accept(m_listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        int connection = ++m_connections;
        m_current = fd;
        m_openFds.push_back(fd);
        m_connectionThreads.emplace_back([this, fd, connection]() { ServeConnection(fd, connection); });
        m_changed.notify_all();
    }
}

void SimulatedOmc::ServeConnection(int fd, int connection)
{
    std::vector<char> body;
    for (;;) {
        unsigned char lengthBytes[2];
        if (ReadExactly(fd, reinterpret_cast<char*>(lengthBytes), 2, m_stopping, m_lock) != 1)
            break;
        std::size_t length = (static_cast<std::size_t>(lengthBytes[0]) << 8) | lengthBytes[1];
        body.assign(length, 0);
        if (length > 0 && ReadExactly(fd, body.data(), length, m_stopping, m_lock) != 1)
            break;
        ReceivedFrame frame{connection, std::string(body.data(), length)};
        std::vector<std::string> replies;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_frames.push_back(frame);
            if (frame.Group() == 12 && frame.Id() == 0) {
                if (m_login.answer)
                    replies.push_back(Frame(LoginReply(frame.body, m_login)));
            }
        }
        if (!(frame.Group() == 12 && frame.Id() == 0)) {
            Script script;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                script = m_script;
            }
            if (script)
                replies = script(frame);
        }
        m_changed.notify_all();
        for (const auto& reply : replies)
            ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_closedByProgram.push_back(connection);
    m_openFds.erase(std::remove(m_openFds.begin(), m_openFds.end(), fd), m_openFds.end());
    if (m_current == fd)
        m_current = -1;
    ::close(fd);
    m_changed.notify_all();
}

std::string SimulatedOmc::LoginReply(const std::string& request, const LoginAnswer& answer)
{
    std::string reply = request;
    reply.resize(kLoginBodySize, '\0');
    if (!answer.userName.empty()) {
        std::memset(&reply[kHeaderSize], 0, 16);
        std::memcpy(&reply[kHeaderSize], answer.userName.data(), std::min<std::size_t>(answer.userName.size(), 15));
    }
    std::memset(&reply[kHeaderSize + 61], 0, 20);
    std::memcpy(&reply[kHeaderSize + 61], answer.version.data(), std::min<std::size_t>(answer.version.size(), 19));
    reply[kHeaderSize + 113] = static_cast<char>(answer.userType);
    reply[kHeaderSize + 122] = static_cast<char>(answer.result);
    return reply;
}

void SimulatedOmc::SetLoginAnswer(const LoginAnswer& answer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_login = answer;
}

void SimulatedOmc::SetScript(Script script)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_script = std::move(script);
}

bool SimulatedOmc::SendRaw(const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_current < 0)
        return false;
    return ::send(m_current, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

void SimulatedOmc::CloseConnection()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_current >= 0)
        ::shutdown(m_current, SHUT_RDWR);
}

template <class Pred> bool SimulatedOmc::WaitFor(int timeoutMs, Pred pred)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), pred);
}

bool SimulatedOmc::WaitForFrames(std::size_t count, int timeoutMs)
{
    return WaitFor(timeoutMs, [&]() { return m_frames.size() >= count; });
}

bool SimulatedOmc::WaitForFrame(int group, int id, int timeoutMs)
{
    return WaitFor(timeoutMs, [&]() {
        return std::any_of(m_frames.begin(), m_frames.end(),
                           [&](const ReceivedFrame& f) { return f.Group() == group && f.Id() == id; });
    });
}

bool SimulatedOmc::WaitForPeerClose(int connection, int timeoutMs)
{
    return WaitFor(timeoutMs, [&]() {
        return std::find(m_closedByProgram.begin(), m_closedByProgram.end(), connection) != m_closedByProgram.end();
    });
}

bool SimulatedOmc::WaitForConnections(int count, int timeoutMs)
{
    return WaitFor(timeoutMs, [&]() { return m_connections >= count; });
}

std::vector<ReceivedFrame> SimulatedOmc::Frames() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_frames;
}

int SimulatedOmc::Connections() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_connections;
}

}  // namespace peers
