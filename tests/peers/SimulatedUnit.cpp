/*
 * Plays a unit that speaks TCP and UDP on one address. Frames come through the TCP peer, which
 * calls AnswerFrame; datagrams are read by a thread of this class, which records each one, wakes
 * the waiting test and then sends what the datagram script returns. The scripts, the datagram
 * records and the stop flag are shared between threads under m_lock, and m_changed signals changes
 * to them. Scripts can build their answers with Reply and StampOf, which carry the stamp of a
 * request over into its reply.
 */
#include "peers/SimulatedUnit.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace peers {

namespace {

sockaddr_in AddressOf(std::uint32_t ipNet, std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ipNet;
    address.sin_port = htons(port);
    return address;
}

}  // namespace

// Both sockets must come up or neither counts: on a failure m_udp ends as -1, Listening() is false
// and no thread is started. The constructor doesn't throw for this, so a test has to check
// Listening().
SimulatedUnit::SimulatedUnit(std::uint32_t ipNet, std::uint16_t tcpPort, std::uint16_t udpPort)
    : m_ipNet(ipNet), m_tcp([this](const ReceivedFrame& frame) { return AnswerFrame(frame); })
{
    m_udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (m_udp < 0)
        return;
    sockaddr_in udp = AddressOf(ipNet, udpPort);
    if (::bind(m_udp, reinterpret_cast<sockaddr*>(&udp), sizeof udp) != 0 || !m_tcp.Listen(ipNet, tcpPort)) {
        ::close(m_udp);
        m_udp = -1;
        return;
    }
    m_udpThread = std::thread([this]() { DatagramLoop(); });
}

SimulatedUnit::~SimulatedUnit()
{
    m_tcp.Stop();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    // The descriptor is closed only after the join; closed earlier, its number could be reused
    // while the loop still reads from it.
    if (m_udpThread.joinable())
        m_udpThread.join();
    if (m_udp >= 0)
        ::close(m_udp);
}

std::vector<std::string> SimulatedUnit::AnswerFrame(const ReceivedFrame& frame)
{
    Script script;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        script = m_script;
    }
    if (!script)
        return {};
    return script(frame);
}

void SimulatedUnit::DatagramLoop()
{
    // Larger than the biggest UDP payload, so no datagram is cut.
    std::vector<char> buffer(65536);
    for (;;) {
        PollResult ready = PollReadable(m_udp, m_stopping, m_lock);
        if (ready == PollResult::Stop)
            return;
        if (ready == PollResult::Idle)
            continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t got =
            ::recvfrom(m_udp, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        // A failed receive drops only this round; the thread goes on serving.
        if (got < 0)
            continue;
        // The address stays in network order while the port is turned to host order. An empty
        // datagram is recorded too, and its Group() and Id() are -1.
        ReceivedDatagram datagram{std::string(buffer.data(), static_cast<std::size_t>(got)), from.sin_addr.s_addr,
                                  ntohs(from.sin_port)};
        DatagramScript script;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_datagrams.push_back(datagram);
            script = m_datagramScript;
        }
        // The waiter is woken before the script runs, so a test that sees the datagram can't
        // assume that the reply has already been sent.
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
    return m_tcp.SendRaw(bytes);
}

void SimulatedUnit::CloseConnection()
{
    m_tcp.CloseConnection();
}

bool SimulatedUnit::SendDatagram(const std::string& bytes, std::uint32_t toIpNet, std::uint16_t toPort)
{
    sockaddr_in to = AddressOf(toIpNet, toPort);
    // True only when the whole datagram was accepted for sending, which doesn't prove its arrival.
    // Without a socket m_udp is -1 and the result is false.
    return ::sendto(m_udp, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(bytes.size());
}

// pred runs with m_lock held, so it must read the fields directly and not call Datagrams(), which
// would lock again. A condition already met returns at once; at the timeout the result is pred's
// last value.
template <class Pred> bool SimulatedUnit::WaitFor(int timeoutMs, Pred pred)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), pred);
}

bool SimulatedUnit::WaitForFrames(std::size_t count, int timeoutMs)
{
    return m_tcp.WaitForFrames(count, timeoutMs);
}

bool SimulatedUnit::WaitForConnections(int count, int timeoutMs)
{
    return m_tcp.WaitForConnections(count, timeoutMs);
}

bool SimulatedUnit::WaitForPeerClose(int connection, int timeoutMs)
{
    return m_tcp.WaitForPeerClose(connection, timeoutMs);
}

bool SimulatedUnit::WaitForPeerReset(int connection, int timeoutMs)
{
    return m_tcp.WaitForPeerReset(connection, timeoutMs);
}

bool SimulatedUnit::WaitForDatagrams(std::size_t count, int timeoutMs)
{
    return WaitFor(timeoutMs, [&]() { return m_datagrams.size() >= count; });
}

std::vector<ReceivedFrame> SimulatedUnit::Frames() const
{
    return m_tcp.Frames();
}

std::vector<ReceivedDatagram> SimulatedUnit::Datagrams() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_datagrams;
}

int SimulatedUnit::Connections() const
{
    return m_tcp.Connections();
}

void SimulatedUnit::ClearRecords()
{
    // Frames and datagrams are cleared in two steps, so traffic arriving in between may be kept in
    // one record and lost from the other. Later waits count from the cleared state.
    m_tcp.ClearFrames();
    std::lock_guard<std::mutex> guard(m_lock);
    m_datagrams.clear();
}

std::string SimulatedUnit::Reply(int group, int id, std::size_t size, const std::string& stamp)
{
    // At least 8 bytes are made so that the header writes are valid for any size; the final resize
    // cuts back. Size 2 thus gives just group and id.
    std::string reply(std::max<std::size_t>(size, 8), '\0');
    reply[0] = static_cast<char>(group);
    reply[1] = static_cast<char>(id);
    reply[2] = 3;
    // A stamp of another length than 4, or a message too short to hold it at offsets 8 to 11,
    // leaves the zeros in place.
    if (stamp.size() == 4 && reply.size() >= 12)
        reply.replace(8, 4, stamp);
    reply.resize(size);
    return reply;
}

std::string SimulatedUnit::StampOf(const std::string& body)
{
    // A short body gives four zero bytes, so the result always has the length that Reply accepts
    // as a stamp.
    return body.size() >= 12 ? body.substr(8, 4) : std::string(4, '\0');
}

}  // namespace peers
