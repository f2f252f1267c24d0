// What the system database asks of the parts of the program that sit around it: closing a unit's
// socket, telling the territory views that a resource went away, raising the main window's
// resources-changed flag, the settings table's state name and the user's map-preference file. The
// owners of those parts install their functions; until then the defaults below stand in (a plain
// socket close; nothing to tell; empty texts). The database calls the first three with the
// system-database lock held: they must not wait for another thread.
#pragma once

#include "database/RoutingTblRecords.h"
#include "platform/WinTypes.h"

#include <functional>
#include <string>

// Closes a unit's socket as the OMC client's socket close does: nothing for -1 (result -1); else
// the socket is closed and set to -1 on success (result 0), or kept and logged on failure (result 0).
using GUSocketCloser = std::function<int(int& socket)>;
void SetGUSocketCloser(GUSocketCloser closer);
int CloseGUSocket(int& socket);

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
