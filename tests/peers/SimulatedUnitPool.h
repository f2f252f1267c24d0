// Many simulated gateway units served by one thread: each unit listens on TCP 5063 of a loopback address of its
// own, accepts the program's connections, reads length-framed bodies and answers from one script shared by all
// units. Made for runs with hundreds or thousands of units, where a thread per unit and connection would not do;
// it has no UDP side and keeps counts of the frames instead of their bytes.
#pragma once

#include "peers/LoopbackTcpPeer.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

class SimulatedUnitPool {
public:
    // Frames sent back by the unit (index from 0) after a frame arrived (raw bytes, framing included). Runs on the
    // pool's thread.
    using Script = std::function<std::vector<std::string>(int unit, const ReceivedFrame& frame)>;

    // count units on consecutive loopback addresses of their own (127.230-249.x.y), chosen from the name.
    SimulatedUnitPool(const std::string& name, int count, std::uint16_t tcpPort = 5063);
    ~SimulatedUnitPool();
    SimulatedUnitPool(const SimulatedUnitPool&) = delete;
    SimulatedUnitPool& operator=(const SimulatedUnitPool&) = delete;

    // True when every unit listens.
    bool Listening() const { return m_listening; }
    int Count() const { return static_cast<int>(m_addresses.size()); }
    // The unit's address, network byte order.
    std::uint32_t Address(int unit) const { return m_addresses.at(static_cast<std::size_t>(unit)); }

    // Set before the program connects; frames that arrive without a script are only counted.
    void SetScript(Script script);

    // Units with an open connection from the program.
    int ConnectedUnits() const;
    // Frames of the group and id received, by all units or by one.
    std::size_t FrameCount(int group, int id) const;
    std::size_t FrameCountOf(int unit, int group, int id) const;
    bool WaitForConnectedUnits(int count, int timeoutMs);
    bool WaitForFrameCount(int group, int id, std::size_t count, int timeoutMs);

private:
    struct Endpoint;
    void Serve();
    void Accept(Endpoint& listener);
    void Read(Endpoint& connection);
    void Flush(Endpoint& connection);
    void Close(Endpoint& connection);
    void Answer(Endpoint& connection, const ReceivedFrame& frame);
    std::size_t CountLocked(int group, int id) const;  // under m_lock

    std::vector<std::uint32_t> m_addresses;
    bool m_listening = false;
    int m_epoll = -1;
    int m_wake = -1;                                       // eventfd that ends the thread
    std::map<int, std::unique_ptr<Endpoint>> m_endpoints;  // by descriptor; the pool's thread only, once it runs
    std::thread m_thread;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    Script m_script;
    int m_connected = 0;
    std::vector<std::map<int, std::size_t>> m_counts;  // per unit: frames by group << 8 | id
};

}  // namespace peers
