#include "baselib/tcp_framing.h"

#include "baselib/log_core.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace {

constexpr int kLengthBytes = 2;

std::atomic<OmcSendFailureFn> g_omcSendFailure{nullptr};

// One recv call, repeated when a signal interrupts it. The byte count, 0 at the end of the stream, or -1.
ssize_t ReceiveSome(SOCKET s, void* buffer, std::size_t size)
{
    ssize_t received;
    do {
        received = ::recv(s, buffer, size, 0);
    } while (received < 0 && errno == EINTR);
    return received;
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
        log_error("send_tcp_message: message length %d exceeds %d bytes, not sent", length,
                  TCP_MAX_SEND_BODY_LENGTH);
        return -1;
    }
    char frame[TCP_MSG_BUFFER_SIZE];
    WORD lengthNet = htons(length);
    std::memcpy(frame, &lengthNet, kLengthBytes);
    if (length > 0)
        std::memcpy(frame + kLengthBytes, body, length);

    long toSend = length + kLengthBytes;
    ssize_t sent;
    do {
        sent = ::send(s, frame, static_cast<std::size_t>(toSend), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        log_error("send_tcp_message err= %d", WSAGetLastError());
        return -1;
    }
    if (sent < toSend) {
        log_error("send_tcp_message toSend = %ld Sent = %ld err = %d", toSend, static_cast<long>(sent),
                  WSAGetLastError());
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
        ssize_t received = ReceiveSome(s, lengthBytes + haveLengthBytes,
                                       static_cast<std::size_t>(kLengthBytes - haveLengthBytes));
        if (received <= 0) {
            int error = WSAGetLastError();
            log_error("rcv_tcp_message_bsd : recv message len failed, len = %d errno = %d sock = %d", lengthNet,
                      error, s);
            WSASetLastError(error);
            return -1;
        }
        haveLengthBytes += static_cast<int>(received);
    }

    int length = ntohs(lengthNet);
    if (length > TCP_MAX_RCV_BODY_LENGTH) {
        log_error("rcv_tcp_message_bsd: recv failed, illegal message length %d", length);
        return -1;
    }

    int received = 0;
    while (received < length) {
        ssize_t count = ReceiveSome(s, buffer + received, static_cast<std::size_t>(length - received));
        if (count <= 0) {
            int error = WSAGetLastError();
            log_error("rcv_tcp_message_bsd: recv failed on sock %u, %d errno = %d", static_cast<unsigned>(s),
                      received, error);
            WSASetLastError(error);
            return -1;
        }
        received += static_cast<int>(count);
    }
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
