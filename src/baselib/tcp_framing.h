// The message header that begins every message body, and the TCP frame: a 16-bit body length in network byte
// order followed by the body.
#pragma once

#include "platform/Socket.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#pragma pack(push, 1)
struct MsgHeader {
    BYTE msgGroup;
    BYTE msgId;
    BYTE version;
    BYTE reserved;
    WORD flagsNet;        // network byte order
    WORD sequenceNumber;  // echoed unchanged by the OMC
};
#pragma pack(pop)
static_assert(sizeof(MsgHeader) == 8);
static_assert(offsetof(MsgHeader, msgGroup) == 0);
static_assert(offsetof(MsgHeader, msgId) == 1);
static_assert(offsetof(MsgHeader, version) == 2);
static_assert(offsetof(MsgHeader, reserved) == 3);
static_assert(offsetof(MsgHeader, flagsNet) == 4);
static_assert(offsetof(MsgHeader, sequenceNumber) == 6);

constexpr BYTE MSG_HEADER_VERSION = 3;

// A received body holds at most 5000 bytes; a frame is sent from one 5000-byte buffer, so a sent body holds at
// most 4998.
constexpr int TCP_MSG_BUFFER_SIZE = 5000;
constexpr int TCP_MAX_RCV_BODY_LENGTH = 5000;
constexpr int TCP_MAX_SEND_BODY_LENGTH = 4998;

// Zeroes the header, then writes group, id, the version and the reserved 0. Returns the header.
MsgHeader* BuildMsgHeader(MsgHeader* header, BYTE group, BYTE id);

// Sends one frame: after a short send the rest follows, and the frame goes out whole while other threads sending
// on the same socket wait. 0 when the whole frame went out, -1 otherwise (also for a body over 4998 bytes, which is
// refused unsent).
int send_tcp_message(SOCKET s, const void* body, WORD length);

// Receives one frame into buffer (at least TCP_MSG_BUFFER_SIZE bytes). The body length (0 to 5000) or -1.
int rcv_tcp_message_bsd(SOCKET s, char* buffer);

// The frames of one connection for the task that reads it for the connection's whole life. One recv fills a
// read-ahead buffer with as much as the socket holds, and frames are cut from it; a frame is checked, logged and
// limited as rcv_tcp_message_bsd does it. Tasks that read a single reply use rcv_tcp_message_bsd, so that nothing
// they do not take is left in a buffer. One reader per socket, used by one thread.
class CFrameReader {
public:
    explicit CFrameReader(SOCKET s);

    // Receives one frame into buffer (at least TCP_MSG_BUFFER_SIZE bytes): the body length (0 to 5000) or -1,
    // with the log lines of rcv_tcp_message_bsd. After -1, WSAGetLastError gives the socket error of the recv that
    // failed, 0 when the peer closed the connection in order (or the frame was refused).
    int Receive(char* buffer)
    {
        const char* body = nullptr;
        const int length = ReceiveInPlace(&body);
        if (length > 0)
            std::memcpy(buffer, body, static_cast<std::size_t>(length));
        return length;
    }

    // As Receive, without copying the body: *body points at it inside the read-ahead buffer, where it stays valid
    // until the next call on this reader. For a task that handles each frame before it takes the next.
    int ReceiveInPlace(const char** body)
    {
        // A frame that is whole in the buffer already is cut here: no recv, no call.
        if (Buffered() >= kLengthBytes) {
            const unsigned char* frame = reinterpret_cast<const unsigned char*>(m_data.get()) + m_begin;
            const std::size_t length = static_cast<std::size_t>(frame[0]) << 8 | frame[1];
            if (length <= TCP_MAX_RCV_BODY_LENGTH && Buffered() >= kLengthBytes + length) {
                *body = reinterpret_cast<const char*>(frame) + kLengthBytes;
                m_begin += kLengthBytes + length;
                return static_cast<int>(length);
            }
        }
        return ReceiveSlowly(body);
    }

    // After Receive returned -1: the socket error of the failed recv (0 for an orderly close or a refused length),
    // and whether the peer closed the connection.
    int LastError() const { return m_lastError; }
    bool PeerClosed() const { return m_peerClosed; }

private:
    static constexpr std::size_t kLengthBytes = 2;

    // ReceiveInPlace for a frame that is not whole in the buffer yet, or whose length is refused.
    int ReceiveSlowly(const char** body);
    // Reads until at least `wanted` bytes are buffered; false when a recv yields no byte.
    bool Fill(std::size_t wanted);
    std::size_t Buffered() const { return m_end - m_begin; }
    int Fail(int error);

    SOCKET m_socket;
    std::unique_ptr<char[]> m_data;  // the read-ahead buffer
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    int m_lastError = 0;
    bool m_peerClosed = false;
};

// send_tcp_message on the OMC connection; a failed send ends the OMC client task through the handler below.
int send_omc_tcp_message(SOCKET s, const void* body, WORD length);

// Called with -1 when an OMC send fails: the OMC client task closes its socket and reports its end.
// Null (the start value) does nothing more than the send's own log line.
using OmcSendFailureFn = void (*)(int reason);
void SetOmcSendFailureHandler(OmcSendFailureFn handler);
