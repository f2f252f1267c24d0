/*
 * Thin adapters forward the database's calls to the unit links and settings readers, holding no
 * state beyond two borrowed pointers.
 */
#include "comm/CommServices.h"

#include "baselib/log_core.h"
#include "comm/DeviceTCPClient.h"
#include "comm/IniParser.h"
#include "comm/ProfileManager.h"

int CDeviceUnitLinks::CloseGUSocket(int& socket, bool taskOwnsSocket)
{
    // Only wakes the link's task, which closes the descriptor itself; the caller's variable
    // becomes INVALID_SOCKET, so a repeated close returns -1.
    return ShutdownGUSocket(socket, taskOwnsSocket);
}

int CDeviceUnitLinks::SendMessageToGU(WORD guIdNet, const BYTE* message, std::size_t length)
{
    // An unknown unit or a length above 0xFFFF gives -1.
    return SendRoutingDataToGU(guIdNet, message, length);
}

BOOL CDeviceUnitLinks::StartGULink(DWORD ipNet)
{
    CDeviceTCPClient* client = GetDeviceTCPClient();
    if (client == nullptr) {
        log_error("StartGULink: the unit TCP client is not available, no link started");
        return FALSE;
    }
    // TRUE means the link's task was started, not that the unit is connected.
    return client->InitTcpConnToOneGUByIp(ipNet);
}

std::string CSettingsReaders::ReadStateName()
{
    return m_settings != nullptr ? m_settings->GetStateName() : std::string();
}

std::string CSettingsReaders::ReadMapPreferencePath()
{
    return m_profiles != nullptr ? m_profiles->ProfileForMapPreference() : std::string();
}
