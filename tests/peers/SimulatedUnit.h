// A simulated gateway unit for tests: listens on TCP 5063 and UDP 6003 of its own loopback address, records every
// frame and datagram it receives (exact bytes) and answers from scripts. Written from the unit message tables.
#pragma once

#include "peers/LoopbackTcpPeer.h"
#include "peers/SimulatedOmc.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

struct ReceivedDatagram {
    std::string bytes;
    std::uint32_t fromIpNet = 0;
    std::uint16_t fromPort = 0;  // host order
    int Group() const { return bytes.size() > 0 ? static_cast<unsigned char>(bytes[0]) : -1; }
    int Id() const { return bytes.size() > 1 ? static_cast<unsigned char>(bytes[1]) : -1; }
};

class SimulatedUnit {
public:
    // Frames sent back after a frame arrived (raw bytes, framing included).
    using Script = std::function<std::vector<std::string>(const ReceivedFrame& frame)>;
    // Datagrams sent back to the sender after a datagram arrived.
    using DatagramScript = std::function<std::vector<std::string>(const ReceivedDatagram& datagram)>;

    explicit SimulatedUnit(std::uint32_t ipNet, std::uint16_t tcpPort = 5063, std::uint16_t udpPort = 6003);
    ~SimulatedUnit();
    SimulatedUnit(const SimulatedUnit&) = delete;
    SimulatedUnit& operator=(const SimulatedUnit&) = delete;

    bool Listening() const { return m_tcp.Listening() && m_udp >= 0; }
    std::uint32_t Address() const { return m_ipNet; }

    void SetScript(Script script);
    void SetDatagramScript(DatagramScript script);
    // Sends raw bytes on the current connection.
    bool SendRaw(const std::string& bytes);
    // Ends the current connection (the program's receive sees the end).
    void CloseConnection();
    // Sends a datagram from the unit's UDP port.
    bool SendDatagram(const std::string& bytes, std::uint32_t toIpNet, std::uint16_t toPort);

    bool WaitForFrames(std::size_t count, int timeoutMs = 5000);
    bool WaitForConnections(int count, int timeoutMs = 5000);
    bool WaitForPeerClose(int connection, int timeoutMs = 5000);
    bool WaitForPeerReset(int connection, int timeoutMs = 5000);
    bool WaitForDatagrams(std::size_t count, int timeoutMs = 5000);
    std::vector<ReceivedFrame> Frames() const;
    std::vector<ReceivedDatagram> Datagrams() const;
    int Connections() const;
    void ClearRecords();

    // A message of the group and id: the 8-byte header (version 3), padded with zeros to size, with the 4 bytes of
    // stamp at offset 8 when size allows.
    static std::string Reply(int group, int id, std::size_t size, const std::string& stamp = std::string());
    // The four bytes at offset 8 of a frame or datagram (the request stamp as sent).
    static std::string StampOf(const std::string& body);

private:
    std::vector<std::string> AnswerFrame(const ReceivedFrame& frame);
    void DatagramLoop();
    template <class Pred> bool WaitFor(int timeoutMs, Pred pred);

    std::uint32_t m_ipNet;
    int m_udp = -1;
    std::thread m_udpThread;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::vector<ReceivedDatagram> m_datagrams;
    Script m_script;
    DatagramScript m_datagramScript;
    LoopbackTcpPeer m_tcp;
};

}  // namespace peers
