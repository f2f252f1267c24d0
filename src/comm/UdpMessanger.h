// Udp_messanger: the unit messenger (mode 0) sends single datagrams to a unit's UDP port 6003 and dispatches the
// units' datagrams by group on the GUI thread; the local listener (mode 1) takes datagrams from 127.0.0.1 only.
// Mode 0 accepts datagrams only from units in the unit database, and an awaited reply only from the unit that
// was asked.
#pragma once

#include "comm/UDPSocket.h"
#include "platform/WinTypes.h"

#include <string>

struct DBConfigUpdate;

constexpr int UDP_MESSANGER_UNITS = 0;
constexpr int UDP_MESSANGER_LOCAL = 1;

class Udp_messanger : public CUDPSocket {
public:
    explicit Udp_messanger(int mode);
    ~Udp_messanger() override;

    void OnMessage(char* data, const SOCKADDR_IN& sender, int length) override;

    // Senders: what sendUdpMessage gave (nonzero = sent) unless said otherwise.
    void SendResDataRequestForAddMsg(DWORD ipNet);
    void SendResDataRequestForUpdateMsg(DWORD ipNet);
    int SendDBConfigUpdateMsg(DWORD ipNet, DBConfigUpdate* record);
    BOOL SendSetRegionalProxyMsg(DWORD ipNet);
    void SendRecordRequest(DWORD ipNet, const char* ipText, WORD value, BYTE byte8, BYTE byte9);
    int SendPlayInSpeaker(DWORD ipNet, const char* ipText, WORD value, BYTE byte8);
    int SendStopPlayInSpeaker(DWORD ipNet, const char* ipText, WORD value, BYTE byte8);
    void SendGetAudioSettings(DWORD ipNet, const char* ipText, WORD resource);
    int SendAudioSettings(DWORD ipNet, const char* ipText, WORD value, const BYTE* message24, DWORD sequence);
    int SendSaveDBReq(DWORD ipNet);
    int SendDirectSystemRebootMsg(DWORD ipNet, WORD value);  // 0 sent, -1 failed
    int SendDnldGuRelMsg(DWORD ipNet, BYTE* message, int length);
    int SendActivateGuRelMsg(DWORD ipNet, BYTE* message, int length);
    int SendGuRelLoadCancelMsg(DWORD ipNet, BYTE* message, int length);
    int SendDetectRadioCmdModeMsg(DWORD ipNet, BYTE* message);
    int SendScopeTestStart(DWORD ipNet, const char* ipText, BYTE* message82);
    int SendRadioActivityStat(DWORD ipNet);  // 0 sent, -1 failed
    int SendMsgToMyself(const void* message, int length);
    int SendOutputToScripter(const void* message, int length);

    // Handlers (GUI thread). data holds length bytes and a NUL after them.
    void HandleRoutingDataMsg(char* data, int length, DWORD senderNet);
    void HandleRadioRemoteCtrlMsg(char* data, int length, DWORD senderNet);
    void HandleBoardCtrlMsg(char* data, int length, DWORD senderNet);
    void HandleAudioMsg(char* data, int length, DWORD senderNet);
    void HandleStatisticsMsg(char* data, int length, DWORD senderNet);
    void HandleIndicationsMsg(char* data, int length, DWORD senderNet);
    void HandleGULoadMsg(char* data, int length, DWORD senderNet);
    void HandleScripterMsg(char* data, int length, const SOCKADDR_IN& sender);

    static void NotifyAudioFileSaved();

    // The unit whose audio settings are awaited (IPv4, 0 = none).
    DWORD GetAudioSettingsUnitIp() const { return m_audioSettings.ipNet; }

private:
    // The address and stamp of a reply the messenger awaits (0 = none).
    struct Awaited {
        DWORD ipNet = 0;
    };
    bool FromAwaitedUnit(const Awaited& awaited, DWORD senderNet, const char* what);
    int SendToUnit(const char* name, const void* message, int length, DWORD ipNet);

    int m_mode;
    Awaited m_resData;        // CONFIG_ADD_DEVICE_MSG / CONFIG_UPDATE_DEVICE_DBF_MSG / DB_UPDATE_MSG
    Awaited m_audioSettings;  // GET_AUDIO_SETTINGS
};

// Messenger 0, created with the main window (null when none exists).
Udp_messanger* GetUdpMessanger();

// The last local sender (for SendOutputToScripter); empty text when none.
std::string GetScripterIpText();
int GetScripterPort();

// Handles one datagram of length bytes (data[length] must be writable and is set to NUL) as the unit messenger
// does, from the sender, with no set-up (a messenger of its own for the call; nothing awaited). For fuzzing.
void DispatchUnitDatagram(char* data, int length, DWORD senderNet);
