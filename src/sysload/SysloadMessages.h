// Messages the system-load windows post or send to the main window and to themselves, each declared once with its
// payload and whether it is posted or sent (platform/WindowMessage.h).
#pragma once

#include "comm/CommMessages.h"
#include "platform/WinTypes.h"
#include "platform/WindowMessage.h"

// The OMC's move-county report with its received length (lParam), valid during the send.
struct MoveCountyReport {
    const sReceivedMsg* received = nullptr;

    WindowMessageParams ToParams() const { return {0, reinterpret_cast<LPARAM>(received)}; }
    static MoveCountyReport FromParams(WPARAM, LPARAM lParam)
    {
        return {reinterpret_cast<const sReceivedMsg*>(lParam)};
    }
};

// The system-load window writes its status line (posted to itself).
KORLA_WINDOW_MESSAGE(WM_SL_SHOW_STATUS_TEXT, WM_APP + 1232, NoPayload, Delivery::Posted);
// The software-release dialog runs the FTP part of an install (posted to itself).
KORLA_WINDOW_MESSAGE(WM_INSTALL_RELEASE, WM_USER + 45, NoPayload, Delivery::Posted);
// "Next>" at the end of the technician profile's first step, to the main window.
KORLA_WINDOW_MESSAGE(WM_RUN_CONF_FILES_TRANSFER_STEP, WM_USER + 84, NoPayload, Delivery::Posted);
// The main window hands the move-county window the OMC's report.
KORLA_WINDOW_MESSAGE(WM_MOVE_COUNTY_REPORT, WM_USER + 134, MoveCountyReport, Delivery::Sent);
// To the main window: reload the data from the OMC without asking (the move-county window, the software-release
// dialog).
KORLA_WINDOW_MESSAGE(WM_MOVE_COUNTY_RELOAD, WM_APP + 103, NoPayload, Delivery::Posted);
// The move-county window tells the main window that it finished.
KORLA_WINDOW_MESSAGE(WM_MOVE_COUNTY_FINISHED, WM_USER + 164, NoPayload, Delivery::Sent);
