// Messages that the readers of the database files and the profile loader send to the main window through
// IMainWindowState::SendDataFileNotice (database/UpwardServices.h). They are sent, not posted: the data they point
// to is valid only during the call.
#pragma once

#include "platform/WinTypes.h"
#include "platform/WindowMessage.h"

struct sResourceTerritory;

// A territory-filter preference and whether to save it (1) or keep it in memory only (0).
struct TerritoryPreferenceNotice {
    const sResourceTerritory* territory = nullptr;
    int saveFlag = 0;

    WindowMessageParams ToParams() const
    {
        return {reinterpret_cast<WPARAM>(territory), static_cast<LPARAM>(saveFlag)};
    }
    static TerritoryPreferenceNotice FromParams(WPARAM wParam, LPARAM lParam)
    {
        return {reinterpret_cast<const sResourceTerritory*>(wParam), static_cast<int>(lParam)};
    }
};

// The map area of MapPreference.txt: four doubles in file order.
struct MapAreaNotice {
    const double* area = nullptr;

    WindowMessageParams ToParams() const { return {reinterpret_cast<WPARAM>(area), 0}; }
    static MapAreaNotice FromParams(WPARAM wParam, LPARAM) { return {reinterpret_cast<const double*>(wParam)}; }
};

// The state record read from StateData.txt, behind an 8-byte zero message header, so the handler reads it as it
// reads the OMC's state-data message (the OMC's copy is posted; this one is sent, with its length).
KORLA_WINDOW_MESSAGE(WM_FILES_STATE_DATA, WM_USER + 126, ReceivedBytes, Delivery::Either);
// Before the technician's temporary routing table is read.
KORLA_WINDOW_MESSAGE(WM_FILES_TEMP_ROUTING_TBL, WM_USER + 158, NoPayload, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_FILES_MAP_AREA, WM_USER + 143, MapAreaNotice, Delivery::Sent);
// The territory-filter preference of MapPreference.txt (save flag 0); the territory filter's Save sends it too
// (save flag 1). The answer is 1 when the preference was taken (and, when asked, saved whole), 0 when it could not
// be saved.
KORLA_WINDOW_MESSAGE(WM_FILES_TERRITORY_PREFERENCE, WM_USER + 144, TerritoryPreferenceNotice, Delivery::Sent);
