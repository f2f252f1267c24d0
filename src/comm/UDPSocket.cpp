/*
 * Sends and receives datagrams over an asynchronous socket. The send methods return the full
 * length on success and 0 on any failure, after logging the error. Sending to a given address
 * works on an open socket, while sendUdpMessageConnected needs ConnectTo first to fix the peer.
 * Incoming data goes from OnReceive, which terminates it as text, to OnMessage.
 */
#include "comm/UDPSocket.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "platform/Messages.h"

#include <arpa/inet.h>

namespace {

// The receive buffer must hold at least one byte more than this, for the NUL that OnReceive adds.
constexpr int kMaxDatagram = 5000;

}  // namespace

BOOL CUDPSocket::OpenSocket(UINT port)
{
    if (Create(port, SOCK_DGRAM))
        return TRUE;
    // Read before the box is shown, since later calls could change the last error.
    int error = WSAGetLastError();
    show_message_box(nullptr, "Open UDP Socket Error", MB_OK, "Open Socket error %u occured",
                     static_cast<unsigned>(error));
    return FALSE;
}

BOOL CUDPSocket::ConnectTo(const char* ipText, int port)
{
    if (Connect(ipText, static_cast<UINT>(port)))
        return TRUE;
    log_error("Connect - (ip = %s , port = %d). Error is %d", ipText, port, WSAGetLastError());
    return FALSE;
}

void CUDPSocket::CloseSocket()
{
    Close();
}

// The address is already in network order and is stored as it is; the port is in host order and
// gets converted. The error is set to 0 only when all bytes went out.
int CUDPSocket::SendOnce(const void* data, int length, DWORD ipNet, int port, int* error)
{
    SOCKADDR_IN to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = ipNet;
    to.sin_port = htons(static_cast<uint16_t>(port));
    int sent = SendTo(data, length, to);
    *error = sent == length ? 0 : WSAGetLastError();
    return sent;
}

int CUDPSocket::sendUdpMessage(const void* data, int length, DWORD ipNet, int port)
{
    int error = 0;
    int sent = SendOnce(data, length, ipNet, port, &error);
    if (sent == length)
        return sent;
    std::string ipText = UnitIpText(ipNet);
    // A send that would block did not go out: it counts as failed.
    log_error("sendUdpMessage(ip = %s , port = %d). Error is %d", ipText.c_str(), port, error);
    // Only an invalid socket handle is worth a retry; other errors end here with 0.
    if (error != WSAENOTSOCK)
        return 0;
    // The socket is recreated on the GUI thread only, and other threads give up. Port 0 lets the
    // system choose the local port. The datagram is then tried once more.
    if (!IsGuiThread() || !Create(0, SOCK_DGRAM)) {
        log_error("Open UDP Socket Failed. Error: %d.", WSAGetLastError());
        return 0;
    }
    sent = SendOnce(data, length, ipNet, port, &error);
    if (sent == length)
        return sent;
    log_error("additional sendUdpMessage(ip = %s , port = %d). Error is %d", ipText.c_str(), port, error);
    return 0;
}

int CUDPSocket::sendUdpMessageConnected(const void* data, int length)
{
    int sent = Send(data, length);
    if (sent == length)
        return sent;
    log_error("sendUdpMessage. Error is %d", WSAGetLastError());
    return 0;
}

void CUDPSocket::OnReceive(int errorCode)
{
    SOCKADDR_IN from{};
    int length = ReceiveFrom(m_receiveBuffer, kMaxDatagram, from);
    if (length == SOCKET_ERROR) {
        int error = WSAGetLastError();
        // Would-block just means that no datagram is waiting, so it is neither logged nor a reason
        // to close.
        if (error != WSAEWOULDBLOCK) {
            log_error("errNum %d occurred", error);
            if (m_closeOnError) {
                Close();
                log_error("Udp Connection with ip=%s port=%d was Closed", UnitIpText(from.sin_addr.s_addr).c_str(),
                          ntohs(from.sin_port));
            }
        }
    } else if (length > 0) {
        // A full 5000-byte datagram puts the NUL at index 5000. OnMessage prints the data with %s
        // and depends on it.
        m_receiveBuffer[length] = '\0';
        OnMessage(m_receiveBuffer, from, length);
    }
    CAsyncSocket::OnReceive(errorCode);
}

void CUDPSocket::OnMessage(char* data, const SOCKADDR_IN& sender, int length)
{
    (void)length;
    show_message_box(nullptr, "", MB_OK, "recieved message %s from %s", data,
                     UnitIpText(sender.sin_addr.s_addr).c_str());
}
