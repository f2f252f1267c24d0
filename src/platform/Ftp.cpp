/*
 * Opens FTP sessions through the installed service, with libcurl as the default, and runs blocking
 * calls without freezing the GUI.
 */
#include "platform/Ftp.h"

#include "platform/GuiWait.h"
#include "platform/Messages.h"
#include "platform/Sync.h"

#include <thread>

std::unique_ptr<IFtpConnection> FtpConnect(const FtpLogin& login, std::string& errorText)
{
    return ServiceSlot<IFtpService>::Get()->Connect(login, errorText);
}

namespace {

class CurlFtpService : public IFtpService {
public:
    std::unique_ptr<IFtpConnection> Connect(const FtpLogin& login, std::string& errorText) override
    {
        return ConnectWithCurl(login, errorText);
    }
};

}  // namespace

std::shared_ptr<IFtpService> DefaultService<IFtpService>::Make()
{
    return std::make_shared<CurlFtpService>();
}

void RunFtpCall(const std::function<void()>& work, const std::function<void()>& tick)
{
    if (!IsGuiThread()) {
        work();
        return;
    }
    HANDLE done = CreateEvent(TRUE, FALSE);
    std::thread worker([&work, done] {
        work();
        SetEvent(done);
    });
    for (;;) {
        // Wakes for the finished work, a message or after 50 ms, so tick can also run more often
        // than that.
        DWORD result = MsgWaitForMultipleObjects(1, &done, FALSE, 50, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0)
            break;
        PumpWaitingMessages();
        if (tick)
            tick();
    }
    // Joining before the return keeps the captured work valid. The last tick then sees the final
    // state of the work.
    worker.join();
    if (tick)
        tick();
}
