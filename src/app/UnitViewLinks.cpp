#include "app/UnitViewLinks.h"

#include "baselib/net_address.h"
#include "comm/UnitLinkState.h"
#include "database/RoutingTblHooks.h"

#include <atomic>
#include <ctime>
#include <mutex>

namespace {

struct Links {
    std::string currentGUIpText;
    GURequestPreparer requestPreparer;
    ProgramButtonsDialogFactory programButtons;
};

std::mutex g_lock;
Links g_links;
std::atomic<int> g_removePending{0};
std::atomic<DWORD> g_addFlag{0};

}  // namespace

void SetCurrentGUIpText(const std::string& text)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_links.currentGUIpText = text;
}

std::string GetCurrentGUIpText()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_links.currentGUIpText;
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

void SetGURequestPreparer(GURequestPreparer preparer)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_links.requestPreparer = std::move(preparer);
}

DWORD InitGURequest(DWORD ipNet, int type)
{
    GURequestPreparer preparer;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        preparer = g_links.requestPreparer;
    }
    if (preparer)
        return preparer(ipNet, type);
    SetConfiguredUnit(ipNet, UnitIpText(ipNet));
    return static_cast<DWORD>(time(nullptr));
}

void SetProgramButtonsDialogFactory(ProgramButtonsDialogFactory factory)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_links.programButtons = std::move(factory);
}

std::unique_ptr<ProgramButtonsDialog> MakeProgramButtonsDialog()
{
    ProgramButtonsDialogFactory factory;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        factory = g_links.programButtons;
    }
    return factory ? factory() : nullptr;
}

void ResetUnitViewLinks()
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_links = Links{};
    }
    SetRadioTypeTable({});
    g_removePending = 0;
    g_addFlag = 0;
}
