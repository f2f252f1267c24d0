#include "baselib/tcp_framing.h"

#include "baselib/log_core.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sys/socket.h>

namespace {

constexpr int kLengthBytes = 2;
constexpr std::size_t kLongestFrame = kLengthBytes + TCP_MAX_RCV_BODY_LENGTH;
// Room for a dozen of the longest frames, and as much as a loopback or LAN recv usually hands over at once.
constexpr std::size_t kReadAheadSize = 64 * 1024;

std::atomic<OmcSendFailureFn> g_omcSendFailure{nullptr};

// One recv call, repeated when a signal interrupts it. The byte count, 0 at the end of the stream, or -1. The socket
// error code is set by this call: recv's error, or 0 for an orderly end (recv leaves errno as it was then).
ssize_t ReceiveSome(SOCKET s, void* buffer, std::size_t size)
{
    ssize_t received;
    do {
        received = ::recv(s, buffer, size, 0);
    } while (received < 0 && errno == EINTR);
    if (received == 0)
        errno = 0;
    return received;
}

// One lock per socket number, held for a whole frame, so that frames that two threads send on one socket never
// interleave. Socket numbers are few and reused, so the locks are kept for the life of the program.
std::mutex& SendLockOf(SOCKET s)
{
    static std::mutex mapLock;
    static std::map<SOCKET, std::unique_ptr<std::mutex>> locks;
    std::lock_guard<std::mutex> guard(mapLock);
    std::unique_ptr<std::mutex>& lock = locks[s];
    if (!lock)
        lock = std::make_unique<std::mutex>();
    return *lock;
}

// Sends the whole buffer, calling send again after a short send. The bytes that went out; fewer than size only when
// a send failed (errno tells why).
long SendAll(SOCKET s, const char* data, long size)
{
    long sent = 0;
    while (sent < size) {
        ssize_t count = ::send(s, data + sent, static_cast<std::size_t>(size - sent), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            if (count == 0)
                errno = EPIPE;
            break;
        }
        sent += count;
    }
    return sent;
}

}  // namespace

MsgHeader* BuildMsgHeader(MsgHeader* header, BYTE group, BYTE id)
{
    std::memset(header, 0, sizeof *header);
    header->msgGroup = group;
    header->msgId = id;
    header->version = MSG_HEADER_VERSION;
    header->reserved = 0;
    header->flagsNet = static_cast<WORD>(header->flagsNet & htons(0xFFFE));
    return header;
}

int send_tcp_message(SOCKET s, const void* body, WORD length)
{
    if (length > TCP_MAX_SEND_BODY_LENGTH) {
        log_error("send_tcp_message: message length %d exceeds %d bytes, not sent", length, TCP_MAX_SEND_BODY_LENGTH);
        return -1;
    }
    char frame[TCP_MSG_BUFFER_SIZE];
    WORD lengthNet = htons(length);
    std::memcpy(frame, &lengthNet, kLengthBytes);
    if (length > 0)
        std::memcpy(frame + kLengthBytes, body, length);

    // The whole frame goes out, in as many sends as it takes, while no other thread sends on the socket: a short
    // send never leaves a cut frame on the wire.
    long toSend = length + kLengthBytes;
    long sent;
    {
        std::lock_guard<std::mutex> sending(SendLockOf(s));
        sent = SendAll(s, frame, toSend);
    }
    if (sent == 0) {
        log_error("send_tcp_message err= %d", WSAGetLastError());
        return -1;
    }
    if (sent < toSend) {
        log_error("send_tcp_message toSend = %ld Sent = %ld err = %d", toSend, sent, WSAGetLastError());
        return -1;
    }
    const BYTE* bytes = static_cast<const BYTE*>(body);
    log_message(4, "send=%d groupID=%02X msgID=%02X", static_cast<int>(sent), length > 0 ? bytes[0] : 0,
                length > 1 ? bytes[1] : 0);
    return 0;
}

int rcv_tcp_message_bsd(SOCKET s, char* buffer)
{
    WORD lengthNet = 0;
    char* lengthBytes = reinterpret_cast<char*>(&lengthNet);
    int haveLengthBytes = 0;
    while (haveLengthBytes < kLengthBytes) {
        ssize_t received =
            ReceiveSome(s, lengthBytes + haveLengthBytes, static_cast<std::size_t>(kLengthBytes - haveLengthBytes));
        if (received <= 0) {
            int error = WSAGetLastError();
            log_error("rcv_tcp_message_bsd : recv message len failed, len = %d errno = %d sock = %d", lengthNet, error,
                      s);
            WSASetLastError(error);
            return -1;
        }
        haveLengthBytes += static_cast<int>(received);
    }

    int length = ntohs(lengthNet);
    if (length > TCP_MAX_RCV_BODY_LENGTH) {
        log_error("rcv_tcp_message_bsd: recv failed, illegal message length %d", length);
        WSASetLastError(EMSGSIZE);
        return -1;
    }

    int received = 0;
    while (received < length) {
        ssize_t count = ReceiveSome(s, buffer + received, static_cast<std::size_t>(length - received));
        if (count <= 0) {
            int error = WSAGetLastError();
            log_error("rcv_tcp_message_bsd: recv failed on sock %u, %d errno = %d", static_cast<unsigned>(s), received,
                      error);
            WSASetLastError(error);
            return -1;
        }
        received += static_cast<int>(count);
    }
    return length;
}

CFrameReader::CFrameReader(SOCKET s) : m_socket(s), m_data(new char[kReadAheadSize]) {}

bool CFrameReader::Fill(std::size_t wanted)
{
    if (Buffered() == 0)
        m_begin = m_end = 0;
    while (Buffered() < wanted) {
        // The rest of a frame moves to the front while the room behind it could not take the longest frame, so
        // every recv asks for plenty.
        if (kReadAheadSize - m_end < kLongestFrame && m_begin > 0) {
            std::memmove(m_data.get(), m_data.get() + m_begin, Buffered());
            m_end -= m_begin;
            m_begin = 0;
        }
        ssize_t received = ReceiveSome(m_socket, m_data.get() + m_end, kReadAheadSize - m_end);
        if (received <= 0) {
            // The error of this very recv, read before anything else can change errno; none for an orderly close.
            m_lastError = received < 0 ? errno : 0;
            m_peerClosed = received == 0;
            return false;
        }
        m_end += static_cast<std::size_t>(received);
    }
    return true;
}

int CFrameReader::Fail(int error)
{
    m_lastError = error;
    WSASetLastError(error);
    return -1;
}

int CFrameReader::ReceiveSlowly(const char** body)
{
    if (Buffered() < kLengthBytes && !Fill(kLengthBytes)) {
        // The length word as far as it came: its first byte, when only that one arrived.
        WORD lengthNet = 0;
        std::memcpy(&lengthNet, m_data.get() + m_begin, Buffered());
        log_error("rcv_tcp_message_bsd : recv message len failed, len = %d errno = %d sock = %d", lengthNet,
                  m_lastError, m_socket);
        return Fail(m_lastError);
    }
    WORD lengthNet = 0;
    std::memcpy(&lengthNet, m_data.get() + m_begin, kLengthBytes);
    const int length = ntohs(lengthNet);
    if (length > TCP_MAX_RCV_BODY_LENGTH) {
        m_begin += kLengthBytes;
        log_error("rcv_tcp_message_bsd: recv failed, illegal message length %d", length);
        return Fail(0);
    }
    const std::size_t frame = kLengthBytes + static_cast<std::size_t>(length);
    if (Buffered() < frame && !Fill(frame)) {
        log_error("rcv_tcp_message_bsd: recv failed on sock %u, %d errno = %d", static_cast<unsigned>(m_socket),
                  static_cast<int>(Buffered() - kLengthBytes), m_lastError);
        return Fail(m_lastError);
    }
    *body = m_data.get() + m_begin + kLengthBytes;
    m_begin += frame;
    return length;
}

int send_omc_tcp_message(SOCKET s, const void* body, WORD length)
{
    int result = send_tcp_message(s, body, length);
    if (result == -1) {
        OmcSendFailureFn handler = g_omcSendFailure.load();
        if (handler != nullptr)
            handler(-1);
    }
    return result;
}

void SetOmcSendFailureHandler(OmcSendFailureFn handler)
{
    g_omcSendFailure = handler;
}
