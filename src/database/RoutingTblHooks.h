// What the system database asks of the parts of the program that sit around it: closing a unit's
// socket, telling the territory views that a resource went away, raising the main window's
// resources-changed flag, the settings table's state name and the user's map-preference file. The
// owners of those parts install their functions; until then the defaults below stand in (a plain
// socket close; nothing to tell; empty texts). The database calls the first three with the
// system-database lock held: they must not wait for another thread.
#pragma once

#include "database/RoutingTblRecords.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <functional>
#include <string>

// Ends a unit's link as the database drops it: nothing for -1 (result -1), else result 0.
//
// Who closes the descriptor. A socket that a unit's receive task reads (the unit's entry holds the task's thread
// handle: taskOwnsSocket) belongs to that task, and only the task closes it:
// - the closer only shuts the socket down (both directions), which wakes the task's blocked receive with an end or
//   an error, and the entry forgets the number (socket := -1); the descriptor stays open, so its number cannot be
//   given to another link while the task still holds it;
// - the receive task, on every way out (its first failed receive, a shut-down socket, a stop request), closes its
//   own socket after its last use of it, and clears the entry's socket under the database lock when the entry
//   still holds that number; then it ends;
// - whoever owns the task's thread handle joins it (WaitForSingleObject) without holding the database lock, since
//   the task takes that lock on its way out.
// A socket that no receive task holds is shut down and closed at once; it is set to -1 when the close succeeds, and
// kept and logged when it fails.
using GUSocketCloser = std::function<int(int& socket, bool taskOwnsSocket)>;
void SetGUSocketCloser(GUSocketCloser closer);
int CloseGUSocket(int& socket, bool taskOwnsSocket);

// The territory views of the system-tree dialog and of the main window: a resource of a unit is
// being removed (resource, resource id in network order).
enum class TerritoryViewOwner { SystemTreeDialog, MainWindow };
using ResourceRemovedNotifier = std::function<void(TerritoryViewOwner owner, ResourceDBIter resource, WORD resIdNet)>;
void SetResourceRemovedNotifier(ResourceRemovedNotifier notifier);
void NotifyResourceRemoved(TerritoryViewOwner owner, ResourceDBIter resource, WORD resIdNet);

// The main window's resources-changed flag.
using ResourcesChangedSetter = std::function<void()>;
void SetResourcesChangedSetter(ResourcesChangedSetter setter);
void RaiseResourcesChangedFlag();

// The state name of the settings table, written into the state file. The settings table installs
// it while it is registered (SetIniParser); empty without it.
using StateNameReader = std::function<std::string()>;
void SetStateNameReader(StateNameReader reader);
std::string ReadStateName();

// The path of the user's map-preference file. The profile manager installs it while it is
// registered (SetProfileManager); empty without it.
using MapPreferencePathReader = std::function<std::string()>;
void SetMapPreferencePathReader(MapPreferencePathReader reader);
std::string ReadMapPreferencePath();

// The main window's resource counter on its status bar; nothing without a main window.
using ResourceCounterRefresher = std::function<void()>;
void SetResourceCounterRefresher(ResourceCounterRefresher refresher);
void RefreshResourceCounter();

// The unit selected in the main window (IPv4, network order; 0 = none) and the real address of the unit reached
// over the direct local connection, which the main window keeps.
using SelectedUnitIpReader = std::function<DWORD()>;
void SetSelectedUnitIpReader(SelectedUnitIpReader reader);
DWORD ReadSelectedUnitIp();
using LocalConnectionUnitIpWriter = std::function<void(DWORD ipNet)>;
void SetLocalConnectionUnitIpWriter(LocalConnectionUnitIpWriter writer);
void StoreLocalConnectionUnitIp(DWORD ipNet);

// Sends one message over a unit's persistent link (unit id in network order): 0 when sent, non-zero when not.
// The unit links install it; without it every send fails. Called with the system-database lock held.
using GUMessageSender = std::function<int(WORD guIdNet, const BYTE* message, std::size_t length)>;
void SetGUMessageSender(GUMessageSender sender);
int SendMessageToGU(WORD guIdNet, const BYTE* message, std::size_t length);

// Starts (or restarts) the persistent link to the unit with the address (network order): TRUE when its task started.
// The unit links install it; without it nothing starts and FALSE comes back.
using GULinkStarter = std::function<BOOL(DWORD ipNet)>;
void SetGULinkStarter(GULinkStarter starter);
BOOL StartGULink(DWORD ipNet);

// The main window's Show Info flag of the system tree: PSAP items of the territory tree show their location and
// bandwidth behind their counters. FALSE until the main window installs it.
using ShowInfoFlagReader = std::function<BOOL()>;
void SetShowInfoFlagReader(ShowInfoFlagReader reader);
BOOL GetShowInfoFlag();

// The radio-type table of the unit configuration: the row of a radio-type id (RADIO_TYPE_NO_ROW: none) and the
// name of a row ("" when none). The unit views install it; the fillers, the resource lists and the unit views all
// read it here. Until it is installed (or after an empty table) no row is found.
constexpr BYTE RADIO_TYPE_NO_ROW = 255;
struct RadioTypeTable {
    std::function<BYTE(BYTE radioType)> findRow;
    std::function<std::string(int row)> rowName;
};
void SetRadioTypeTable(RadioTypeTable table);
BYTE FindRadioTypeRow(BYTE radioType);
std::string GetRadioTypeRowName(int row);
// The name of the row whose id is a resource's radio-type byte; false when no row has it.
bool ReadRadioTypeName(BYTE radioType, std::string& name);
