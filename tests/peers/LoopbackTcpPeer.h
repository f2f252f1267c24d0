// The TCP side shared by the simulated peers: listens on a loopback address, accepts the program's connections one
// after another, reads length-framed bodies, records every frame (exact bytes of the body) and sends back what the
// owner's handler answers.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

struct ReceivedFrame {
    int connection = 0;  // 1 for the first accepted connection, 2 for the next, ...
    std::string body;
    int Group() const { return body.size() > 0 ? static_cast<unsigned char>(body[0]) : -1; }
    int Id() const { return body.size() > 1 ? static_cast<unsigned char>(body[1]) : -1; }
};

// Waits (at most 50 ms) until fd can be read. Stop when stopping was set (read under lock), Idle when nothing came.
enum class PollResult { Stop, Idle, Ready };
PollResult PollReadable(int fd, const bool& stopping, std::mutex& lock);

class LoopbackTcpPeer {
public:
    // Called on the connection's thread after a frame was recorded; the frames returned are sent in order (raw
    // bytes, framing included).
    using FrameHandler = std::function<std::vector<std::string>(const ReceivedFrame& frame)>;

    explicit LoopbackTcpPeer(FrameHandler handler);
    ~LoopbackTcpPeer();
    LoopbackTcpPeer(const LoopbackTcpPeer&) = delete;
    LoopbackTcpPeer& operator=(const LoopbackTcpPeer&) = delete;

    // Binds and listens on ipNet:port and starts accepting. False when the address cannot be used.
    bool Listen(std::uint32_t ipNet, std::uint16_t port);
    bool Listening() const { return m_listener >= 0; }
    // Ends all connections and joins the threads; the handler is not called afterwards.
    void Stop();

    // Sends raw bytes on the current connection.
    bool SendRaw(const std::string& bytes);
    // Shuts the current connection down (the program's receive sees the end).
    void CloseConnection();

    bool WaitForFrames(std::size_t count, int timeoutMs);
    bool WaitForFrame(int group, int id, int timeoutMs);
    bool WaitForPeerClose(int connection, int timeoutMs);
    // The program ended the connection with a reset (not an orderly close).
    bool WaitForPeerReset(int connection, int timeoutMs);
    bool WaitForConnections(int count, int timeoutMs);
    std::vector<ReceivedFrame> Frames() const;
    int Connections() const;
    void ClearFrames();

private:
    void AcceptLoop();
    void ServeConnection(int fd, int connection);
    template <class Pred> bool WaitFor(int timeoutMs, Pred pred);

    FrameHandler m_handler;
    int m_listener = -1;
    std::thread m_acceptThread;
    std::vector<std::thread> m_connectionThreads;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stopping = false;
    int m_current = -1;  // fd of the current connection
    int m_connections = 0;
    std::vector<int> m_closedByProgram;
    std::vector<int> m_resetByProgram;
    std::vector<int> m_openFds;
    std::vector<ReceivedFrame> m_frames;
};

}  // namespace peers
