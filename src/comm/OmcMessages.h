// The OMC link's message sizes and the names of its registered messages; the messages it posts or sends to the
// main window and to the dialogs that wait for OMC replies are declared in comm/CommMessages.h.
#pragma once

#include "comm/CommMessages.h"
#include "platform/WinTypes.h"

#include <cstddef>

// Messenger messages.
constexpr int MESSENGER_MSG_HEAD_SIZE = 76;
constexpr std::size_t MESSENGER_MSG_MAX_SIZE = 4076;

// Window changes the reply watchdog asks of the main window, which carries them out on the GUI thread
// (registered messages; see OmcMainWindow.h).
constexpr const char* OMC_SET_CONNECTED_MESSAGE_NAME = "KorlaCT.SetConnectedToOMC";       // wParam: BOOL
constexpr const char* OMC_SET_CONNECTION_UI_MESSAGE_NAME = "KorlaCT.SetOMCConnectionUI";  // wParam: state
