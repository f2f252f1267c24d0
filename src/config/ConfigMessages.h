// Messages the unit configuration's windows post or send to the main window and among themselves, each declared
// once with its payload and whether it is posted or sent (platform/WindowMessage.h).
#pragma once

#include "platform/WinTypes.h"
#include "platform/WindowMessage.h"

// The system-parameters sheet's "Load Data from OMC".
KORLA_WINDOW_MESSAGE(WM_REQUEST_SYSTEM_PARAMS_AGAIN, WM_USER + 26, NoPayload, Delivery::Posted);
// The unit system-parameters message for the configuration sheet (the whole message, valid during the send).
KORLA_WINDOW_MESSAGE(WM_SYSTEM_PARAMS_TO_SHEET, WM_USER + 65, ReceivedBytes, Delivery::Sent);
// The workstation audio panel tells its owner (the workstation page, the recording dialog) of a change.
KORLA_WINDOW_MESSAGE(WM_WS_AUDIO_PANEL_CHANGED, WM_USER + 37, NoPayload, Delivery::Posted);
// The territory view's "Add new Gateway Unit", to the main window.
KORLA_WINDOW_MESSAGE(WM_TERRITORY_ADD_GATEWAY_UNIT, WM_USER + 80, NoPayload, Delivery::Posted);
