// What the system-load windows ask of the application: the FTP login a unit is given for a direct download (the
// user's rights on their controls come from config/DlgControlPermission.h). The application installs the real one
// when the main window is made.
#pragma once

#include "platform/Services.h"
#include "platform/WinTypes.h"

#include <memory>
#include <string>

class CWnd;

// The FTP site a unit fetches a release from, as the operator gave it.
struct SystemLoadFtpLogin {
    DWORD serverIpNet = 0;
    std::string userName;
    std::string password;
};

class ISystemLoadServices {
public:
    virtual ~ISystemLoadServices() = default;

    // Asks for the FTP site modally; false when the operator cancelled.
    virtual bool AskFtpLogin(CWnd* parent, SystemLoadFtpLogin& login) = 0;
};

// The default never gets a login.
template <> struct DefaultService<ISystemLoadServices> {
    static std::shared_ptr<ISystemLoadServices> Make();
};

// The rights that guard the release-load buttons.
constexpr int RIGHT_GU_SW_DOWNLOAD = 23;
constexpr int RIGHT_GU_SW_ACTIVATE = 24;
