// What the system-load windows ask of the application: the logged-in user's rights on their controls and the FTP
// login a unit is given for a direct download. The application installs the real ones when the main window is made.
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

    // Permitted: enables and shows the dialog's control; otherwise disables and hides it.
    virtual void ApplyDlgControlPermission(CWnd* dialog, int controlId, int right) = 0;
    // Asks for the FTP site modally; false when the operator cancelled.
    virtual bool AskFtpLogin(CWnd* parent, SystemLoadFtpLogin& login) = 0;
};

// The default leaves every control as it is and never gets a login.
template <> struct DefaultService<ISystemLoadServices> {
    static std::shared_ptr<ISystemLoadServices> Make();
};

// The rights that guard the release-load buttons.
constexpr int RIGHT_GU_SW_DOWNLOAD = 23;
constexpr int RIGHT_GU_SW_ACTIVATE = 24;
