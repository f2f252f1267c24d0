/*
 * Holds a few process-wide values that the unit views share with other windows, the text behind a
 * mutex and the numbers as atomics, and gives defaults for a view that has no controller or no
 * programmable-buttons dialog.
 */
#include "app/UnitViewLinks.h"

#include "baselib/net_address.h"
#include "comm/UnitLinkState.h"
#include "config/ManageCardConfig.h"

#include <atomic>
#include <ctime>
#include <mutex>

namespace {

std::mutex g_lock;
std::string g_currentGUIpText;
std::atomic<int> g_removePending{0};
std::atomic<DWORD> g_addFlag{0};

class NoProgramButtonsDialogs : public IProgramButtonsDialogs {
public:
    std::unique_ptr<ProgramButtonsDialog> Make() override { return nullptr; }
};

}  // namespace

void SetCurrentGUIpText(const std::string& text)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_currentGUIpText = text;
}

std::string GetCurrentGUIpText()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // The copy is made before the guard is released, so the caller's string is not affected by a
    // later change.
    return g_currentGUIpText;
}

void SetRemoveCardConfigPending(int value)
{
    g_removePending = value;
}

int GetRemoveCardConfigPending()
{
    return g_removePending.load();
}

void SetGUConfigAddFlag(DWORD value)
{
    g_addFlag = value;
}

DWORD GetGUConfigAddFlag()
{
    return g_addFlag.load();
}

DWORD InitGURequest(CManageCardConfig* controller, DWORD ipNet, int type)
{
    if (controller != nullptr)
        return controller->InitGURequest(ipNet, type);
    SetConfiguredUnit(ipNet, UnitIpText(ipNet));
    return static_cast<DWORD>(time(nullptr));
}

std::shared_ptr<IProgramButtonsDialogs> DefaultService<IProgramButtonsDialogs>::Make()
{
    // The service itself exists; it is its Make that returns null.
    return std::make_shared<NoProgramButtonsDialogs>();
}

void ResetUnitViewLinks()
{
    SetCurrentGUIpText(std::string());
    g_removePending = 0;
    g_addFlag = 0;
}
