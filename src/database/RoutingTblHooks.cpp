/*
 * Lets the rest of the program plug callbacks into the database code. Each setter swaps a global
 * under g_hooksMutex; each call copies the global under the same mutex and runs the copy after the
 * mutex is released. A callback may therefore block or set a hook itself without a deadlock on
 * that mutex. Where no callback is set, a default applies: the socket is closed here, a notice is
 * dropped, a reader yields a neutral value, a send or link start reports failure.
 */
#include "database/RoutingTblHooks.h"

#include "baselib/log_core.h"
#include "platform/Socket.h"

#include <mutex>

namespace {

std::mutex g_hooksMutex;
GUSocketCloser g_socketCloser;
ResourceRemovedNotifier g_resourceRemovedNotifier;
ResourcesChangedSetter g_resourcesChangedSetter;
StateNameReader g_stateNameReader;
MapPreferencePathReader g_mapPreferencePathReader;

// Returns -1 only when there was no socket. The variable is set to -1 once this side is done with
// the number, because the system can reuse it and a second close would then hit another socket.
int DefaultCloseGUSocket(int& socket, bool taskOwnsSocket)
{
    if (socket == -1) {
        return -1;
    }
    // The shutdown wakes a receive task that is blocked on the socket, so that it ends.
    ShutdownSocket(socket);
    if (taskOwnsSocket) {
        // The task closes the descriptor itself once it has ended its last receive.
        log_message(2, "CloseServerSock: Socket %u shut down; its receive task closes it.",
                    static_cast<unsigned>(socket));
        socket = -1;
        return 0;
    }
    if (closesocket(socket) == 0) {
        log_message(2, "CloseServerSock: Socket %u closed.", static_cast<unsigned>(socket));
        socket = -1;
    } else {
        log_error("Close socket %u failed. Error: %d.", static_cast<unsigned>(socket), WSAGetLastError());
    }
    return 0;
}

// The hook comes by reference so that it is read under the mutex; a by-value parameter would be
// copied before the lock. The returned copy is complete before the guard lets go.
template <typename Hook> Hook CopyHook(const Hook& hook)
{
    std::lock_guard<std::mutex> guard(g_hooksMutex);
    return hook;
}

}  // namespace

// An empty closer brings back the default. The swap does not wait for a call that already runs on
// a copy of the old hook, so what that hook refers to must live until the call ends; this goes for
// each setter here.
void SetGUSocketCloser(GUSocketCloser closer)
{
    std::lock_guard<std::mutex> guard(g_hooksMutex);
    g_socketCloser = std::move(closer);
}

int CloseGUSocket(int& socket, bool taskOwnsSocket)
{
    GUSocketCloser closer = CopyHook(g_socketCloser);
    return closer ? closer(socket, taskOwnsSocket) : DefaultCloseGUSocket(socket, taskOwnsSocket);
}

void SetResourceRemovedNotifier(ResourceRemovedNotifier notifier)
{
    std::lock_guard<std::mutex> guard(g_hooksMutex);
    g_resourceRemovedNotifier = std::move(notifier);
}

void NotifyResourceRemoved(TerritoryViewOwner owner, ResourceDBIter resource, WORD resIdNet)
{
    ResourceRemovedNotifier notifier = CopyHook(g_resourceRemovedNotifier);
    if (notifier) {
        notifier(owner, resource, resIdNet);
    }
}

void SetResourcesChangedSetter(ResourcesChangedSetter setter)
{
    std::lock_guard<std::mutex> guard(g_hooksMutex);
    g_resourcesChangedSetter = std::move(setter);
}

void RaiseResourcesChangedFlag()
{
    ResourcesChangedSetter setter = CopyHook(g_resourcesChangedSetter);
    if (setter) {
        setter();
    }
}

void SetStateNameReader(StateNameReader reader)
{
    std::lock_guard<std::mutex> guard(g_hooksMutex);
    g_stateNameReader = std::move(reader);
}

// An empty text can mean that no reader is set or that the reader returned none; callers cannot
// tell the two apart.
std::string ReadStateName()
{
    StateNameReader reader = CopyHook(g_stateNameReader);
    return reader ? reader() : std::string();
}

void SetMapPreferencePathReader(MapPreferencePathReader reader)
{
    std::lock_guard<std::mutex> guard(g_hooksMutex);
    g_mapPreferencePathReader = std::move(reader);
}

std::string ReadMapPreferencePath()
{
    MapPreferencePathReader reader = CopyHook(g_mapPreferencePathReader);
    return reader ? reader() : std::string();
}

namespace {
ResourceCounterRefresher g_resourceCounterRefresher;
SelectedUnitIpReader g_selectedUnitIpReader;
LocalConnectionUnitIpWriter g_localConnectionUnitIpWriter;
GUMessageSender g_guMessageSender;
GULinkStarter g_guLinkStarter;
}  // namespace

void SetResourceCounterRefresher(ResourceCounterRefresher refresher)
{
    std::lock_guard<std::mutex> guard(g_hooksMutex);
    g_resourceCounterRefresher = std::move(refresher);
}

void RefreshResourceCounter()
{
    ResourceCounterRefresher refresher = CopyHook(g_resourceCounterRefresher);
    if (refresher)
        refresher();
}

void SetSelectedUnitIpReader(SelectedUnitIpReader reader)
{
    std::lock_guard<std::mutex> guard(g_hooksMutex);
    g_selectedUnitIpReader = std::move(reader);
}

DWORD ReadSelectedUnitIp()
{
    SelectedUnitIpReader reader = CopyHook(g_selectedUnitIpReader);
    return reader ? reader() : 0;
}

void SetLocalConnectionUnitIpWriter(LocalConnectionUnitIpWriter writer)
{
    std::lock_guard<std::mutex> guard(g_hooksMutex);
    g_localConnectionUnitIpWriter = std::move(writer);
}

// Without a writer the address is dropped, and only the log tells: there is no result to check.
void StoreLocalConnectionUnitIp(DWORD ipNet)
{
    LocalConnectionUnitIpWriter writer = CopyHook(g_localConnectionUnitIpWriter);
    if (writer)
        writer(ipNet);
    else
        log_message(2, "StoreLocalConnectionUnitIp: main window is not available");
}

void SetGUMessageSender(GUMessageSender sender)
{
    std::lock_guard<std::mutex> guard(g_hooksMutex);
    g_guMessageSender = std::move(sender);
}

// The sender gets the id in network order, as given; the conversion is only for the log. Without a
// sender the result is 1, otherwise it is whatever the sender returns.
int SendMessageToGU(WORD guIdNet, const BYTE* message, std::size_t length)
{
    GUMessageSender sender = CopyHook(g_guMessageSender);
    if (!sender) {
        log_error("SendMessageToGU: unit links are not available, message to unit %d not sent", NetToHost16(guIdNet));
        return 1;
    }
    return sender(guIdNet, message, length);
}

void SetGULinkStarter(GULinkStarter starter)
{
    std::lock_guard<std::mutex> guard(g_hooksMutex);
    g_guLinkStarter = std::move(starter);
}

BOOL StartGULink(DWORD ipNet)
{
    GULinkStarter starter = CopyHook(g_guLinkStarter);
    if (!starter) {
        log_error("StartGULink: unit links are not available, no link started");
        return FALSE;
    }
    return starter(ipNet);
}

namespace {

ShowInfoFlagReader g_showInfoFlagReader;
// Two functions kept in one object, so that a swap replaces both together.
RadioTypeTable g_radioTypeTable;

}  // namespace

void SetShowInfoFlagReader(ShowInfoFlagReader reader)
{
    std::lock_guard<std::mutex> guard(g_hooksMutex);
    g_showInfoFlagReader = std::move(reader);
}

BOOL GetShowInfoFlag()
{
    ShowInfoFlagReader reader = CopyHook(g_showInfoFlagReader);
    return reader ? reader() : FALSE;
}

void SetRadioTypeTable(RadioTypeTable table)
{
    std::lock_guard<std::mutex> guard(g_hooksMutex);
    g_radioTypeTable = std::move(table);
}

BYTE FindRadioTypeRow(BYTE radioType)
{
    RadioTypeTable table = CopyHook(g_radioTypeTable);
    return table.findRow ? table.findRow(radioType) : RADIO_TYPE_NO_ROW;
}

std::string GetRadioTypeRowName(int row)
{
    RadioTypeTable table = CopyHook(g_radioTypeTable);
    return table.rowName ? table.rowName(row) : std::string();
}

// One copy of the table serves both steps. FindRadioTypeRow followed by GetRadioTypeRowName would
// take two copies, and a table set in between would be asked for a row number of the old one.
bool ReadRadioTypeName(BYTE radioType, std::string& name)
{
    name.clear();
    RadioTypeTable table = CopyHook(g_radioTypeTable);
    // Either function can be missing on its own, and both are needed here. The name is already
    // empty when false is returned.
    if (!table.findRow || !table.rowName)
        return false;
    BYTE row = table.findRow(radioType);
    if (row == RADIO_TYPE_NO_ROW)
        return false;
    name = table.rowName(row);
    return true;
}
