/*
 * Passes sound requests to one replaceable service, creating the silent one when none is set. The
 * lock covers just the fetch or swap of the pointer: the call runs on the caller's own reference,
 * so a long sound does not hold up SetSoundService and a replaced service lives until its call
 * returns.
 */
#include "platform/Sound.h"

#include <mutex>

namespace {

class SilentSoundService : public ISoundService {
public:
    BOOL Play(const std::string&, UINT) override { return FALSE; }
};

std::mutex g_serviceLock;
std::shared_ptr<ISoundService> g_service;

std::shared_ptr<ISoundService> CurrentService()
{
    std::lock_guard<std::mutex> guard(g_serviceLock);
    if (!g_service)
        g_service = std::make_shared<SilentSoundService>();
    return g_service;
}

}  // namespace

std::shared_ptr<ISoundService> SetSoundService(std::shared_ptr<ISoundService> service)
{
    std::lock_guard<std::mutex> guard(g_serviceLock);
    auto previous = g_service;
    g_service = std::move(service);
    return previous;
}

BOOL PlaySound(const char* path, UINT flags)
{
    return CurrentService()->Play(path ? path : "", flags);
}

BOOL MessageBeep(UINT type)
{
    return CurrentService()->Beep(type);
}
