// A simulated OMC server for tests: listens on TCP 5062 of its own loopback address, accepts the program's
// connections one after another, records every frame it receives (exact bytes of the body) and answers from a
// script. Written from the OMC message tables: a login (group 12, id 0) is answered with the login record
// echoed back, with the result, user type and version the test sets.
#pragma once

#include "peers/LoopbackTcpPeer.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace peers {

// A loopback address 127.x.y.z (network byte order) of its own for the named test, so that tests running in
// parallel never share a listening address.
std::uint32_t LoopbackAddressFor(const std::string& name);
std::string AddressText(std::uint32_t ipNet);

// A frame as sent: the 16-bit length in network byte order, then the body.
std::string Frame(const std::string& body);

class SimulatedOmc {
public:
    struct LoginAnswer {
        bool answer = true;  // false: the login is never answered
        signed char result = 0;
        std::uint8_t userType = 6;  // technician 1
        std::string version = "2.0";
        std::string userName;  // empty: the request's name is echoed
    };
    // What to do after a frame arrived; the frames given are sent in order (raw bytes, framing included).
    using Script = std::function<std::vector<std::string>(const ReceivedFrame& frame)>;

    explicit SimulatedOmc(std::uint32_t ipNet, std::uint16_t port = 5062);
    ~SimulatedOmc();
    SimulatedOmc(const SimulatedOmc&) = delete;
    SimulatedOmc& operator=(const SimulatedOmc&) = delete;

    bool Listening() const { return m_tcp.Listening(); }
    std::uint32_t Address() const { return m_ipNet; }

    void SetLoginAnswer(const LoginAnswer& answer);
    // Called for every frame that is not a login; its frames are sent back.
    void SetScript(Script script);
    // Sends raw bytes on the current connection.
    bool SendRaw(const std::string& bytes);
    // Closes the current connection.
    void CloseConnection();

    // Waits (bounded) until the count of frames received reaches count. True when it did.
    bool WaitForFrames(std::size_t count, int timeoutMs = 5000);
    // Waits until a frame of the group and id has arrived. True when it did.
    bool WaitForFrame(int group, int id, int timeoutMs = 5000);
    // Waits until the current connection was closed by the program (its receive saw the end).
    bool WaitForPeerClose(int connection, int timeoutMs = 5000);
    bool WaitForConnections(int count, int timeoutMs = 5000);
    std::vector<ReceivedFrame> Frames() const;
    int Connections() const;

    // A login reply body (131 bytes) for the request body given.
    static std::string LoginReply(const std::string& request, const LoginAnswer& answer);
    // A system-parameters message body of group 5 (2256 bytes): header with the id (21 the parameters, 20 the set
    // acknowledge), the status at 8, the requester at 9 and the 2246-byte record (padded or cut) from 10.
    static std::string SystemParamsMessage(int id, int status, int requester, const std::string& record);

private:
    std::vector<std::string> Answer(const ReceivedFrame& frame);

    std::uint32_t m_ipNet;
    mutable std::mutex m_lock;
    LoginAnswer m_login;
    Script m_script;
    LoopbackTcpPeer m_tcp;
};

}  // namespace peers
