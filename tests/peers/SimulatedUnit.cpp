#include "peers/SimulatedUnit.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace peers {

namespace {

// Reads exactly size bytes unless the stream ends or the peer stops. -1 at the end, 0 when stopping, 1 read.
int ReadAll(int fd, char* buffer, std::size_t size, const bool& stopping, std::mutex& lock)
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

sockaddr_in AddressOf(std::uint32_t ipNet, std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ipNet;
    address.sin_port = htons(port);
    return address;
}

}  // namespace

SimulatedUnit::SimulatedUnit(std::uint32_t ipNet, std::uint16_t tcpPort, std::uint16_t udpPort) : m_ipNet(ipNet)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    m_udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (m_listener < 0 || m_udp < 0)
        return;
    int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in tcp = AddressOf(ipNet, tcpPort);
    sockaddr_in udp = AddressOf(ipNet, udpPort);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&tcp), sizeof tcp) != 0 || ::listen(m_listener, 4) != 0 ||
        ::bind(m_udp, reinterpret_cast<sockaddr*>(&udp), sizeof udp) != 0) {
        ::close(m_listener);
        ::close(m_udp);
        m_listener = -1;
        m_udp = -1;
        return;
    }
    m_acceptThread = std::thread([this]() { AcceptLoop(); });
    m_udpThread = std::thread([this]() { DatagramLoop(); });
}

SimulatedUnit::~SimulatedUnit()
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
    if (m_udpThread.joinable())
        m_udpThread.join();
    for (auto& thread : m_connectionThreads)
        thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
    if (m_udp >= 0)
        ::close(m_udp);
}

void SimulatedUnit::AcceptLoop()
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

void SimulatedUnit::ServeConnection(int fd, int connection)
{
    std::vector<char> body;
    for (;;) {
        unsigned char lengthBytes[2];
        if (ReadAll(fd, reinterpret_cast<char*>(lengthBytes), 2, m_stopping, m_lock) != 1)
            break;
        std::size_t length = (static_cast<std::size_t>(lengthBytes[0]) << 8) | lengthBytes[1];
        body.assign(length, 0);
        if (length > 0 && ReadAll(fd, body.data(), length, m_stopping, m_lock) != 1)
            break;
        ReceivedFrame frame{connection, std::string(body.data(), length)};
        Script script;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_frames.push_back(frame);
            script = m_script;
        }
        m_changed.notify_all();
        if (script)
            for (const auto& reply : script(frame))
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

void SimulatedUnit::DatagramLoop()
{
    std::vector<char> buffer(65536);
    for (;;) {
        pollfd waitFor{m_udp, POLLIN, 0};
        int ready = ::poll(&waitFor, 1, 50);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stopping)
                return;
        }
        if (ready <= 0)
            continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t got =
            ::recvfrom(m_udp, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0)
            continue;
        ReceivedDatagram datagram{std::string(buffer.data(), static_cast<std::size_t>(got)), from.sin_addr.s_addr,
                                  ntohs(from.sin_port)};
        DatagramScript script;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_datagrams.push_back(datagram);
            script = m_datagramScript;
        }
        m_changed.notify_all();
        if (script)
            for (const auto& reply : script(datagram))
                ::sendto(m_udp, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
}

void SimulatedUnit::SetScript(Script script)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_script = std::move(script);
}

void SimulatedUnit::SetDatagramScript(DatagramScript script)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_datagramScript = std::move(script);
}

bool SimulatedUnit::SendRaw(const std::string& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_current < 0)
        return false;
    return ::send(m_current, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

void SimulatedUnit::CloseConnection()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_current >= 0)
        ::shutdown(m_current, SHUT_RDWR);
}

bool SimulatedUnit::SendDatagram(const std::string& bytes, std::uint32_t toIpNet, std::uint16_t toPort)
{
    sockaddr_in to = AddressOf(toIpNet, toPort);
    return ::sendto(m_udp, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(bytes.size());
}

template <class Pred> bool SimulatedUnit::WaitFor(int timeoutMs, Pred pred)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), pred);
}

bool SimulatedUnit::WaitForFrames(std::size_t count, int timeoutMs)
{
    return WaitFor(timeoutMs, [&]() { return m_frames.size() >= count; });
}

bool SimulatedUnit::WaitForConnections(int count, int timeoutMs)
{
    return WaitFor(timeoutMs, [&]() { return m_connections >= count; });
}

bool SimulatedUnit::WaitForPeerClose(int connection, int timeoutMs)
{
    return WaitFor(timeoutMs, [&]() {
        return std::find(m_closedByProgram.begin(), m_closedByProgram.end(), connection) != m_closedByProgram.end();
    });
}

bool SimulatedUnit::WaitForDatagrams(std::size_t count, int timeoutMs)
{
    return WaitFor(timeoutMs, [&]() { return m_datagrams.size() >= count; });
}

std::vector<ReceivedFrame> SimulatedUnit::Frames() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_frames;
}

std::vector<ReceivedDatagram> SimulatedUnit::Datagrams() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_datagrams;
}

int SimulatedUnit::Connections() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_connections;
}

void SimulatedUnit::ClearRecords()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_frames.clear();
    m_datagrams.clear();
}

std::string SimulatedUnit::Reply(int group, int id, std::size_t size, const std::string& stamp)
{
    std::string reply(std::max<std::size_t>(size, 8), '\0');
    reply[0] = static_cast<char>(group);
    reply[1] = static_cast<char>(id);
    reply[2] = 3;
    if (stamp.size() == 4 && reply.size() >= 12)
        reply.replace(8, 4, stamp);
    reply.resize(size);
    return reply;
}

std::string SimulatedUnit::StampOf(const std::string& body)
{
    return body.size() >= 12 ? body.substr(8, 4) : std::string(4, '\0');
}

}  // namespace peers
