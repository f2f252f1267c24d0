// What this library answers of the database's upward services (database/UpwardServices.h): the unit links of the
// unit TCP client and the readers of the settings table and the profile manager. The application's start-up installs
// them; tests install them as the program does.
#pragma once

#include "database/UpwardServices.h"

class CProfileManager;
class IniParser;

// The unit links: a unit socket is shut down for its receive task (ShutdownGUSocket), a message goes over the unit's
// link (SendRoutingDataToGU) and a link starts through the unit TCP client while one exists (FALSE without it).
class CDeviceUnitLinks : public IUnitLinks {
public:
    int CloseGUSocket(int& socket, bool taskOwnsSocket) override;
    int SendMessageToGU(WORD guIdNet, const BYTE* message, std::size_t length) override;
    BOOL StartGULink(DWORD ipNet) override;
};

// The state name of a settings table and the map-preference file of a profile manager; either may be null (empty
// text). Both must outlive the installation.
class CSettingsReaders : public ISettingsReaders {
public:
    CSettingsReaders(IniParser* settings, CProfileManager* profiles) : m_settings(settings), m_profiles(profiles) {}
    std::string ReadStateName() override;
    std::string ReadMapPreferencePath() override;

private:
    IniParser* m_settings;
    CProfileManager* m_profiles;
};
