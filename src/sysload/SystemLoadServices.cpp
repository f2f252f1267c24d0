/*
 * Supplies the default service, which refuses each FTP login request and leaves the login
 * unchanged.
 */
#include "sysload/SystemLoadServices.h"

namespace {

class NoApplication : public ISystemLoadServices {
public:
    bool AskFtpLogin(CWnd*, SystemLoadFtpLogin&) override { return false; }
};

}  // namespace

std::shared_ptr<ISystemLoadServices> DefaultService<ISystemLoadServices>::Make()
{
    return std::make_shared<NoApplication>();
}
