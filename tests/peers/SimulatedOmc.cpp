/*
 * Plays the server end of a TCP link for tests. The TCP peer hands each frame it receives to
 * Answer, which builds the login reply itself and passes other frames to the test's script; the
 * frames returned go back on the connection. The login settings and the script are shared between
 * the test's thread and the answering side, so both are kept under m_lock. Sending, waiting and
 * the records are passed straight on to the peer. The free functions choose a loopback address per
 * test and add the length prefix.
 */
#include "peers/SimulatedOmc.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <unistd.h>

namespace peers {

namespace {

constexpr std::size_t kLoginBodySize = 131;
constexpr std::size_t kHeaderSize = 8;

}  // namespace

std::uint32_t LoopbackAddressFor(const std::string& name)
{
    // The process id takes part, so the same test run at once by two builds on one machine gets two addresses.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : name + "#" + std::to_string(getpid()))
        hash = (hash ^ c) * 16777619u;
    // The second octet falls in 20 to 219, the third in 0 to 249 and the last in 1 to 250, so the
    // last is never 0 or 255. SimulatedUnitPool relies on the second octet staying below 230.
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

// A body of 131 bytes gets the prefix 00 83. The prefix has 16 bits, so a body must not exceed
// 65535 bytes.
std::string Frame(const std::string& body)
{
    std::string frame;
    frame += static_cast<char>((body.size() >> 8) & 0xFF);
    frame += static_cast<char>(body.size() & 0xFF);
    return frame + body;
}

SimulatedOmc::SimulatedOmc(std::uint32_t ipNet, std::uint16_t port)
    : m_ipNet(ipNet), m_tcp([this](const ReceivedFrame& frame) { return Answer(frame); })
{
    m_tcp.Listen(ipNet, port);
}

SimulatedOmc::~SimulatedOmc()
{
    // Stopped while m_lock, m_login and m_script still exist, because Answer uses them.
    m_tcp.Stop();
}

std::vector<std::string> SimulatedOmc::Answer(const ReceivedFrame& frame)
{
    Script script;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A login never reaches the script, even when the test has chosen to leave it unanswered.
        if (frame.Group() == 12 && frame.Id() == 0) {
            if (m_login.answer)
                return {Frame(LoginReply(frame.body, m_login))};
            return {};
        }
        script = m_script;
    }
    if (!script)
        return {};
    // The script runs on a copy, outside m_lock, so it may call SetScript or SetLoginAnswer
    // without deadlock.
    return script(frame);
}

std::string SimulatedOmc::LoginReply(const std::string& request, const LoginAnswer& answer)
{
    std::string reply = request;
    // Cuts or pads the request to 131 bytes first, which makes every fixed offset below valid; the
    // furthest is 8 + 122 = 130, the last byte.
    reply.resize(kLoginBodySize, '\0');
    if (!answer.userName.empty()) {
        std::memset(&reply[kHeaderSize], 0, 16);
        // At most 15 of the 16 bytes are copied, so the field keeps a closing zero. The version
        // below does the same with 19 of 20.
        std::memcpy(&reply[kHeaderSize], answer.userName.data(), std::min<std::size_t>(answer.userName.size(), 15));
    }
    std::memset(&reply[kHeaderSize + 61], 0, 20);
    std::memcpy(&reply[kHeaderSize + 61], answer.version.data(), std::min<std::size_t>(answer.version.size(), 19));
    reply[kHeaderSize + 113] = static_cast<char>(answer.userType);
    reply[kHeaderSize + 122] = static_cast<char>(answer.result);
    return reply;
}

std::string SimulatedOmc::SystemParamsMessage(int id, int status, int requester, const std::string& record)
{
    std::string body(kHeaderSize, '\0');
    body[0] = 5;
    body[1] = static_cast<char>(id);
    body[2] = 3;
    // The header is exactly 8 bytes, so the two appended bytes land at offsets 8 and 9 and the
    // record starts at 10.
    body += static_cast<char>(status);
    body += static_cast<char>(requester);
    std::string fixed = record;
    fixed.resize(2246, '\0');
    return body + fixed;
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
    return m_tcp.SendRaw(bytes);
}

void SimulatedOmc::CloseConnection()
{
    m_tcp.CloseConnection();
}

bool SimulatedOmc::WaitForFrames(std::size_t count, int timeoutMs)
{
    return m_tcp.WaitForFrames(count, timeoutMs);
}

bool SimulatedOmc::WaitForFrame(int group, int id, int timeoutMs)
{
    return m_tcp.WaitForFrame(group, id, timeoutMs);
}

bool SimulatedOmc::WaitForPeerClose(int connection, int timeoutMs)
{
    return m_tcp.WaitForPeerClose(connection, timeoutMs);
}

bool SimulatedOmc::WaitForConnections(int count, int timeoutMs)
{
    return m_tcp.WaitForConnections(count, timeoutMs);
}

std::vector<ReceivedFrame> SimulatedOmc::Frames() const
{
    return m_tcp.Frames();
}

int SimulatedOmc::Connections() const
{
    return m_tcp.Connections();
}

}  // namespace peers
