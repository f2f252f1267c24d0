// CUDPSocket: the datagram socket of the unit messenger, served on the GUI thread. Every datagram received is
// handed to the virtual OnMessage with a NUL after its bytes; sends go to an address and port.
#pragma once

#include "platform/AsyncSocket.h"
#include "platform/WinTypes.h"

class CUDPSocket : public CAsyncSocket {
public:
    CUDPSocket() = default;
    ~CUDPSocket() override = default;

    // Opens the socket on the local port (0: any). On failure shows "Open Socket error %u occured" and gives
    // FALSE. GUI thread.
    BOOL OpenSocket(UINT port);
    BOOL ConnectTo(const char* ipText, int port);
    void CloseSocket();

    // Sends one datagram to (IPv4 in network order, port). The count sent, or 0 when it was not sent (a send
    // that would block included). A socket found closed is re-opened once on the GUI thread.
    int sendUdpMessage(const void* data, int length, DWORD ipNet, int port);
    int sendUdpMessageConnected(const void* data, int length);

    void OnReceive(int errorCode) override;
    // A datagram of length bytes (1 to 5000) from sender; data[length] is a NUL.
    virtual void OnMessage(char* data, const SOCKADDR_IN& sender, int length);

    BOOL m_closeOnError = FALSE;

private:
    int SendOnce(const void* data, int length, DWORD ipNet, int port, int* error);

    char m_receiveBuffer[5001] = {};
};
