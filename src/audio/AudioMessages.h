// Messages of the audio windows: those the monitoring sheet, its pages and their panels post or send to each other,
// and the second names they give to the unit messages the main window passes on to them, each declared once
// (platform/WindowMessage.h).
#pragma once

#include "comm/CommMessages.h"
#include "config/ConfigMessages.h"
#include "platform/WinTypes.h"
#include "platform/WindowMessage.h"

class CAudioGraph;

// ---- From the main window to the workstation recording dialog ----
// The unit did not answer that the recording was saved, its audio-settings reply (24 bytes, valid during the call),
// its board is not calibrated, and the recording was saved.
KORLA_WINDOW_MESSAGE_ALIAS(WM_REC_FILE_TIMEOUT, WM_AUDIO_FILE_TIMEOUT);
KORLA_WINDOW_MESSAGE_ALIAS(WM_REC_AUDIO_SETTINGS, WM_GU_AUDIO_SETTINGS);
KORLA_WINDOW_MESSAGE_ALIAS(WM_REC_NOT_CALIBRATED, WM_GU_AUDIO_MSG4);
KORLA_WINDOW_MESSAGE_ALIAS(WM_REC_FILE_SAVED, WM_AUDIO_FILE_SAVED);
// The audio settings panel tells its owner that a level or the input device changed.
KORLA_WINDOW_MESSAGE_ALIAS(WM_AUDIO_PANEL_CHANGED, WM_WS_AUDIO_PANEL_CHANGED);

// ---- Inside the monitoring sheet ----
// Sheet -> transmit page: the unit's 38-byte redirect reply (a posted copy).
KORLA_WINDOW_MESSAGE_ALIAS(WM_TX_REDIRECT_REPLY, WM_REDIRECT_AUDIO_STREAM);
// -> transmit page: 1 start the redirect, 0 stop it.
KORLA_WINDOW_MESSAGE(WM_TX_SEND_REDIRECT, WM_USER + 130, WParamValue<int>, Delivery::Posted);
// Page -> sheet: send the scope test of the page (its index).
KORLA_WINDOW_MESSAGE(WM_AUDIO_SEND_SCOPE_TEST, WM_USER + 99, WParamValue<int>, Delivery::Posted);
// Panel -> page: a channel's run ended (its timer slot); the panel's direction changed (the panel).
KORLA_WINDOW_MESSAGE(WM_AUDIO_CHANNEL_DONE, WM_USER + 123, WParamValue<UINT_PTR>, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_AUDIO_DIRECTION_CHANGED, WM_USER + 124, WParamValue<CAudioGraph*>, Delivery::Posted);
// Sheet -> page: stop the running test.
KORLA_WINDOW_MESSAGE(WM_AUDIO_STOP_TEST, WM_USER + 132, NoPayload, Delivery::Sent);

// The scope-test result travels under the unit result's number on each leg: main window -> sheet and sheet -> the
// page that waits for it, a posted copy of the unit's record ...
KORLA_WINDOW_MESSAGE_ALIAS(WM_AUDIO_DRAW_RESULT, WM_SCOPE_TEST_RESULT);
// ... and page -> panel, a posted copy of the page's wrapper of it (ScopeResultWrapper).
KORLA_WINDOW_MESSAGE_ALIAS(WM_AUDIO_DRAW_GRAPH, WM_SCOPE_TEST_RESULT);

// A resource is asked for under one number with a different payload on each leg. Panel -> page: the panel.
KORLA_WINDOW_MESSAGE(WM_AUDIO_SELECT_RESOURCE, WM_USER + 121, WParamValue<CAudioGraph*>, Delivery::Posted);
// Page -> sheet: the page's index (0 the scope test page, 1 the TX calibration page), the number's other leg.
KORLA_WINDOW_MESSAGE_LEG(WM_AUDIO_PAGE_SELECT_RESOURCE, WM_AUDIO_SELECT_RESOURCE, WParamValue<int>, Delivery::Posted);
