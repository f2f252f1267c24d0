// What the libraries below the application ask of the program around them. Each group is a service interface in
// the platform's ServiceSlot shape, named after who answers it:
// - IUnitLinks: the unit links (closing a unit's socket, sending over a unit's link, starting a link);
// - IMainWindowState: the main window (its resources-changed flag and resource counter, the selected unit, the
//   local-connection unit's address, the Show Info flag, a resource going away, the data-file notices);
// - ISettingsReaders: the settings table's state name and the profile manager's map-preference file;
// - IRadioTypeTable: the radio-type table of the unit configuration.
// The application's start-up installs them all in one place and removes them at shutdown; tests install their own
// with ScopedService. Until then each default does the neutral thing (nothing sent, nothing started, empty texts,
// no rows), and ServiceSlot<I>::IsInstalled() tells that the default still answers.
#pragma once

#include "database/RoutingTblRecords.h"
#include "platform/Services.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <memory>
#include <string>

class IUnitLinks {
public:
    virtual ~IUnitLinks() = default;

    // Ends a unit's link as the database drops it: nothing for -1 (result -1), else result 0.
    //
    // Who closes the descriptor. A socket that a unit's receive task reads (the unit's entry holds the task's
    // thread handle: taskOwnsSocket) belongs to that task, and only the task closes it:
    // - the closer only shuts the socket down (both directions), which wakes the task's blocked receive with an end
    //   or an error, and the entry forgets the number (socket := -1); the descriptor stays open, so its number
    //   cannot be given to another link while the task still holds it;
    // - the receive task, on every way out (its first failed receive, a shut-down socket, a stop request), closes
    //   its own socket after its last use of it, and clears the entry's socket under the database lock when the
    //   entry still holds that number; then it ends;
    // - whoever owns the task's thread handle joins it (WaitForSingleObject) without holding the database lock,
    //   since the task takes that lock on its way out.
    // A socket that no receive task holds is shut down and closed at once; it is set to -1 when the close
    // succeeds, and kept and logged when it fails. Called with the system-database lock held.
    virtual int CloseGUSocket(int& socket, bool taskOwnsSocket) = 0;
    // Sends one message over a unit's persistent link (unit id in network order): 0 when sent, non-zero when not.
    // Called with the system-database lock held.
    virtual int SendMessageToGU(WORD guIdNet, const BYTE* message, std::size_t length) = 0;
    // Starts (or restarts) the persistent link to the unit with the address (network order): TRUE when its task
    // started.
    virtual BOOL StartGULink(DWORD ipNet) = 0;
};

// The default closes sockets as described above, sends nothing (non-zero) and starts nothing (FALSE).
template <> struct DefaultService<IUnitLinks> {
    static std::shared_ptr<IUnitLinks> Make();
};

// The territory views of the system-tree dialog and of the main window.
enum class TerritoryViewOwner { SystemTreeDialog, MainWindow };

class IMainWindowState {
public:
    virtual ~IMainWindowState() = default;

    // Raises the main window's resources-changed flag. Called with the system-database lock held.
    virtual void RaiseResourcesChangedFlag() = 0;
    // Refreshes the resource counter on the status bar. Called with the system-database lock held: it must not
    // wait for the GUI thread.
    virtual void RefreshResourceCounter() = 0;
    // The unit selected in the main window (IPv4, network order; 0 = none).
    virtual DWORD ReadSelectedUnitIp() = 0;
    // Keeps the real address of the unit reached over the direct local connection.
    virtual void StoreLocalConnectionUnitIp(DWORD ipNet) = 0;
    // The Show Info flag of the system tree: PSAP items of the territory tree show their location and bandwidth
    // behind their counters.
    virtual BOOL GetShowInfoFlag() = 0;
    // A resource of a unit is being removed (resource, resource id in network order); the territory view of the
    // owner lets go of it. Called with the system-database lock held.
    virtual void NotifyResourceRemoved(TerritoryViewOwner owner, ResourceDBIter resource, WORD resIdNet) = 0;
    // A message of the readers of the database files and of the profile loader (database/DataFileNotices.h). Sent,
    // not posted: the data it points to is valid only during the call.
    virtual LRESULT SendDataFileNotice(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// The default: no flag, no counter, no selected unit (0), FALSE, nothing told, nothing sent (0).
template <> struct DefaultService<IMainWindowState> {
    static std::shared_ptr<IMainWindowState> Make();
};

class ISettingsReaders {
public:
    virtual ~ISettingsReaders() = default;

    // The state name of the settings table, written into the state file.
    virtual std::string ReadStateName() = 0;
    // The path of the user's map-preference file.
    virtual std::string ReadMapPreferencePath() = 0;
};

// The default reads empty texts.
template <> struct DefaultService<ISettingsReaders> {
    static std::shared_ptr<ISettingsReaders> Make();
};

// The radio-type table of the unit configuration, which the fillers, the resource lists and the unit views read.
constexpr BYTE RADIO_TYPE_NO_ROW = 255;
class IRadioTypeTable {
public:
    virtual ~IRadioTypeTable() = default;

    // The row of a radio-type id (RADIO_TYPE_NO_ROW: none).
    virtual BYTE FindRow(BYTE radioType) = 0;
    // The name of a row ("" when none).
    virtual std::string RowName(int row) = 0;
};

// The default has no rows.
template <> struct DefaultService<IRadioTypeTable> {
    static std::shared_ptr<IRadioTypeTable> Make();
};

// The name of the row whose id is a resource's radio-type byte; false when no row has it.
bool ReadRadioTypeName(BYTE radioType, std::string& name);
