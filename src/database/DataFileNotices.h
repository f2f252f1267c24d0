// Messages that the readers of the database files and the profile loader send to the main window through
// IMainWindowState::SendDataFileNotice (database/UpwardServices.h). They are sent, not posted: the data they point
// to is valid only during the call.
#pragma once

#include "platform/WinTypes.h"

// The state record read from StateData.txt, behind an 8-byte zero message header, so the handler reads it as it
// reads the OMC's state-data message (wParam: the buffer, lParam: 0).
constexpr UINT WM_FILES_STATE_DATA = WM_USER + 126;
// Before the technician's temporary routing table is read (0, 0).
constexpr UINT WM_FILES_TEMP_ROUTING_TBL = WM_USER + 158;
// The map area of MapPreference.txt: four doubles in file order (wParam: the doubles, lParam: 0).
constexpr UINT WM_FILES_MAP_AREA = WM_USER + 143;
// The territory-filter preference of MapPreference.txt (wParam: an sResourceTerritory, lParam: 0 = do not save).
constexpr UINT WM_FILES_TERRITORY_PREFERENCE = WM_USER + 144;
