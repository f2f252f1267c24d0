// How the OMC link reaches the main window and the dialogs that wait for OMC replies. Workers never touch a
// window: they post (data blocks are heap copies whose ownership moves with the message) or send and wait.
//
// The main window's state that the link reads is kept here and set by the main window; the calls into the main
// window go through the handler it installs and the messages it handles. A dialog is reached through the window
// it registers while it is open. A call whose window is not there logs that the window is not available and does
// nothing else.
#pragma once

#include "comm/CommMessages.h"
#include "platform/WinTypes.h"
#include "platform/WindowMessage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

// The main window's handle (NULL_HWND: none). Any thread reads it.
void SetOmcMainWindow(HWND hwnd);
HWND GetOmcMainWindow();

// Posts to the main window. FALSE (and a log line) when there is no main window.
BOOL PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam);
// Posts a heap copy of size bytes of data; wParam points at the copy. FALSE (copy freed) without a main window.
// A copy posted to a window holds the bytes as received: nothing in it is converted or rewritten on the way
// (multi-byte numbers stay in network order). It is validated once, where it is applied: the receiving
// handler checks it against the bytes the copy holds and reads it with the byte-order readers.
BOOL PostCopyToMainWindow(UINT message, const void* data, std::size_t size, LPARAM lParam);
// Sends to the main window and waits until it has been handled. 0 without a main window.
LRESULT SendToMainWindow(UINT message, WPARAM wParam, LPARAM lParam);
// Sends a received message as it came: wParam points at an sReceivedMsg (its bytes and received length), valid for
// the duration of the send. The handler reads no byte past that length.
LRESULT SendReceivedToMainWindow(UINT message, const char* data, int length, LPARAM lParam);

// True when the received message holds at least `need` bytes; otherwise "<reader>: message of n bytes is shorter
// than need bytes, dropped" is logged.
bool ReceivedMsgHolds(const char* reader, const sReceivedMsg* received, std::size_t need);

// The same for a dialog window (NULL_HWND: the dialog is not open and the message is skipped); the same rule for
// posted copies.
BOOL PostCopyToWindow(HWND hwnd, UINT message, const void* data, std::size_t size, LPARAM lParam);
LRESULT SendToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Declared messages (platform/WindowMessage.h) ----
// The same calls for a declared message: its payload travels in the parameters its codec gives (a posted copy's
// lParam is its size, a posted block's the value beside it), and only what its delivery allows compiles.

template <class Message>
concept PostedNothing = Message::kPostable && Message::kNone;
template <class Message>
concept PostedValue = Message::kPostable && Message::kValue;
template <class Message>
concept PostedBytes = Message::kPostable && Message::kBytes;
template <class Message>
concept PostedBlockOf = Message::kBlock;
template <class Message>
concept SentNothing = Message::kSendable && Message::kNone;
template <class Message>
concept SentValueOrBytes = Message::kSendable &&(Message::kValue || Message::kBytes);
template <class Message>
concept SentOmcReceived = Message::kSendable && std::is_same_v<typename Message::PayloadType, OmcReceived>;

template <PostedNothing Message> BOOL PostToMainWindow(Message)
{
    return PostToMainWindow(Message::id, 0, 0);
}
template <PostedValue Message> BOOL PostToMainWindow(Message message, const typename Message::PayloadType& payload)
{
    const WindowMessageParams params = message.Params(payload);
    return PostToMainWindow(Message::id, params.wParam, params.lParam);
}
template <PostedBytes Message> BOOL PostCopyToMainWindow(Message, const void* data, std::size_t size)
{
    return PostCopyToMainWindow(Message::id, data, size, static_cast<LPARAM>(size));
}
template <PostedBlockOf Message>
BOOL PostCopyToMainWindow(Message, const void* data, std::size_t size,
                          const typename Message::PayloadType::ExtraType& extra)
{
    return PostCopyToMainWindow(Message::id, data, size, window_message_detail::ExtraToParam(extra));
}
template <SentNothing Message> LRESULT SendToMainWindow(Message)
{
    return SendToMainWindow(Message::id, 0, 0);
}
template <SentValueOrBytes Message>
LRESULT SendToMainWindow(Message message, const typename Message::PayloadType& payload)
{
    const WindowMessageParams params = message.Params(payload);
    return SendToMainWindow(Message::id, params.wParam, params.lParam);
}
// The received message (valid during the send) and the value beside it.
template <SentOmcReceived Message>
LRESULT SendReceivedToMainWindow(Message message, const char* data, int length, LPARAM extra = 0)
{
    const sReceivedMsg received{data, length};
    return SendToMainWindow(message, OmcReceived{&received, extra});
}
template <PostedBytes Message> BOOL PostCopyToWindow(HWND hwnd, Message, const void* data, std::size_t size)
{
    return PostCopyToWindow(hwnd, Message::id, data, size, static_cast<LPARAM>(size));
}
template <PostedBlockOf Message>
BOOL PostCopyToWindow(HWND hwnd, Message, const void* data, std::size_t size,
                      const typename Message::PayloadType::ExtraType& extra)
{
    return PostCopyToWindow(hwnd, Message::id, data, size, window_message_detail::ExtraToParam(extra));
}
template <SentValueOrBytes Message>
LRESULT SendToWindow(HWND hwnd, Message message, const typename Message::PayloadType& payload)
{
    const WindowMessageParams params = message.Params(payload);
    return SendToWindow(hwnd, Message::id, params.wParam, params.lParam);
}

// ---- The main window's state that the link reads (fields of the main window) ----

// Connection state: 0 connected, 1 disconnected, 2 reconnecting, 4 reloading, 5 reloading changes.
constexpr int OMC_STATE_CONNECTED = 0;
constexpr int OMC_STATE_DISCONNECTED = 1;
constexpr int OMC_STATE_RECONNECTING = 2;
constexpr int OMC_STATE_RELOADING = 4;
constexpr int OMC_STATE_RELOADING_CHANGES = 5;
int GetOMCConnectionState();
void SetOMCConnectionState(int state);
// The main window's reconnect loop flag.
int GetACPLoop();
void SetACPLoop(int on);

// ---- Calls into the main window ----

// On the GUI thread: the main window shows that it is connecting. Logs that the window is not available while
// the main window has not installed its handler.
void ShowConnectingToOMC();
void SetShowConnectingToOMCHandler(std::function<void()> handler);
// From any thread: asks the main window to show itself connected or not, and to set its menus and toolbar to a
// connection state; carried out on the GUI thread by the main window's handlers of the registered messages.
void RequestSetConnectedToOMC(BOOL connected);
void RequestSetOMCConnectionUI(int state);
UINT GetSetConnectedToOMCMessage();
// From any thread: asks the main window to start its connect poll timer (100); carried out on the GUI thread.
void RequestStartConnectPollTimer();
UINT GetStartConnectPollTimerMessage();
// The main window's connections-changed flag (any thread).
void SetConnectionsChangedFlag();
bool TakeConnectionsChangedFlag();
UINT GetSetOMCConnectionUIMessage();

// ---- Dialogs that receive OMC replies (NULL_HWND when not open) ----

enum class OmcDialog : int {
    SystemReboot,
    WSTerminalService,
    ReleaseLoad,
    SWLoadDB,
    AudioKey,
    UpdateAuxFiles,
    SystemParamsLoad,
    SystemParamsDB,
    MoveTerr,
    Count
};
// A dialog registers its window while it is open and clears it when it closes.
void SetOmcDialogWindow(OmcDialog dialog, HWND hwnd);
HWND GetSystemRebootDlg();
HWND GetWSTerminalServiceDlg();
HWND GetReleaseLoadDlg();
HWND GetSWLoadDBDlg();
HWND GetAudioKeyDlg();
HWND GetUpdateAuxFilesDlg();
HWND GetSystemParamsLoadDlg();
HWND GetSystemParamsDBDlg();
HWND GetMoveTerrDlg();

// Forgets the main window, its state and every dialog window (start state).
void ResetOmcMainWindowLink();
