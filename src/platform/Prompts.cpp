#include "platform/Prompts.h"

#include <mutex>

namespace {

class DefaultMessageBoxService : public IMessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override
    {
        UINT buttons = request.type & MB_TYPEMASK;
        return (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) ? IDYES : IDOK;
    }
};

std::mutex g_serviceLock;
std::shared_ptr<IMessageBoxService> g_service;

std::shared_ptr<IMessageBoxService> CurrentService()
{
    std::lock_guard<std::mutex> guard(g_serviceLock);
    if (!g_service)
        g_service = std::make_shared<DefaultMessageBoxService>();
    return g_service;
}

}  // namespace

std::shared_ptr<IMessageBoxService> SetMessageBoxService(std::shared_ptr<IMessageBoxService> service)
{
    std::lock_guard<std::mutex> guard(g_serviceLock);
    auto previous = g_service;
    g_service = std::move(service);
    return previous;
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    MessageBoxRequest request{owner, text ? text : "", caption ? caption : "", type};
    return CurrentService()->Show(request);
}

int AfxMessageBox(const char* text, UINT type, UINT)
{
    return MessageBox(NULL_HWND, text, "korla-ct", type);
}
