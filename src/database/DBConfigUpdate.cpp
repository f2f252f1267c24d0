/*
 * Copies out a port's radio settings and classifies ports by single-byte fields, so the answers
 * are the same whether the record is in host or network order.
 */
#include "database/DBConfigUpdate.h"

#include <cstring>

sResourceRadioSettings GetPortRadioSettings(const sResourceDbConfig& port)
{
    sResourceRadioSettings settings;
    const BYTE* portBytes = reinterpret_cast<const BYTE*>(&port);
    // The copy runs past radioType into the fields after it, so their packed order must match
    // sResourceRadioSettings.
    std::memcpy(&settings, portBytes + offsetof(sResourceDbConfig, radioType), sizeof settings);
    return settings;
}

bool IsProgButtonsPort(const sResourceDbConfig& port)
{
    return port.portOn == 1 && (port.radioType == 1 || port.radioType == 2) &&
           port.controlProtocol == CONTROL_PROTOCOL_ZQ4471;
}

bool IsTRCPort(const sResourceDbConfig& port)
{
    return port.portOn == 1 && (port.radioType == 4 || port.radioType == 5);
}

bool HasProgButtonsPort(const DBConfigUpdate& record)
{
    for (const sResourceDbConfig& port : record.radioPorts) {
        if (IsProgButtonsPort(port))
            return true;
    }
    return false;
}

bool HasTRCPort(const DBConfigUpdate& record)
{
    for (const sResourceDbConfig& port : record.radioPorts) {
        if (IsTRCPort(port))
            return true;
    }
    // A port that is off doesn't count, even with radio type 4 stored.
    return false;
}
