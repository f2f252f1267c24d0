/*
 * Holds the main window's handle, its link state and the dialog handles in atomics, so that
 * workers and the GUI thread read them without a lock, and turns calls on them into window
 * messages. Posting functions hand a copy of the caller's bytes to the message, while sending
 * functions block until the window has answered and may therefore pass pointers into their own
 * stack frame. The request functions reach the main window through ids registered by name and end
 * in PostToMainWindow. The connecting handler is a plain std::function with no lock, so
 * installing, calling and resetting it must not overlap between threads.
 */
#include "comm/OmcMainWindow.h"

#include "baselib/log_core.h"
#include "comm/OmcMessages.h"
#include "platform/Messages.h"

#include <array>
#include <atomic>
#include <vector>

namespace {

std::atomic<HWND> g_mainWindow{NULL_HWND};
std::atomic<int> g_connectionState{OMC_STATE_DISCONNECTED};
std::atomic<int> g_acpLoop{0};
// Indexed by the value of OmcDialog, with Count giving the size, so a new dialog must be inserted
// before Count.
std::array<std::atomic<HWND>, static_cast<std::size_t>(OmcDialog::Count)> g_dialogs{};

// The copy lets the caller reuse its buffer as soon as the post returns. Nothing checks that data
// really holds size bytes.
std::vector<BYTE> CopyOf(const void* data, std::size_t size)
{
    const BYTE* bytes = static_cast<const BYTE*>(data);
    return std::vector<BYTE>(bytes, bytes + size);
}

void LogNoMainWindow(UINT message)
{
    // Ids are logged relative to WM_USER: WM_USER+5 appears as 5.
    log_message(2, "Main window is not available: message WM_USER+%u not delivered", message - WM_USER);
}

HWND DialogWindow(OmcDialog dialog, const char* name)
{
    // The index is not checked, so Count must not be passed as a dialog.
    HWND hwnd = g_dialogs[static_cast<std::size_t>(dialog)].load();
    if (hwnd == NULL_HWND)
        log_message(4, "%s: window is not available", name);
    return hwnd;
}

}  // namespace

void SetOmcMainWindow(HWND hwnd)
{
    g_mainWindow = hwnd;
}

HWND GetOmcMainWindow()
{
    return g_mainWindow.load();
}

BOOL PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND hwnd = g_mainWindow.load();
    // A refused post is reported like a missing window, so FALSE means only that the message was
    // not queued.
    if (hwnd == NULL_HWND || !PostMessage(hwnd, message, wParam, lParam)) {
        LogNoMainWindow(message);
        return FALSE;
    }
    return TRUE;
}

BOOL PostCopyToMainWindow(UINT message, const void* data, std::size_t size, LPARAM lParam)
{
    HWND hwnd = g_mainWindow.load();
    if (hwnd == NULL_HWND || !PostMessageWithData(hwnd, message, CopyOf(data, size), lParam)) {
        LogNoMainWindow(message);
        return FALSE;
    }
    return TRUE;
}

LRESULT SendToMainWindow(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND hwnd = g_mainWindow.load();
    // The stored handle can outlive its window, hence the extra IsWindow test. The 0 returned here
    // looks the same as a handler that answered 0.
    if (hwnd == NULL_HWND || !IsWindow(hwnd)) {
        LogNoMainWindow(message);
        return 0;
    }
    return SendMessage(hwnd, message, wParam, lParam);
}

LRESULT SendReceivedToMainWindow(UINT message, const char* data, int length, LPARAM lParam)
{
    const sReceivedMsg received{data, length};
    return SendToMainWindow(message, reinterpret_cast<WPARAM>(&received), lParam);
}

bool ReceivedMsgHolds(const char* reader, const sReceivedMsg* received, std::size_t need)
{
    // A null message counts as 0 bytes and passes only when need is 0. The sign is tested before
    // the cast because a length of -1 would become a huge unsigned number and pass every check.
    const int length = received != nullptr ? received->length : 0;
    if (length >= 0 && static_cast<std::size_t>(length) >= need)
        return true;
    log_error("%s: message of %d bytes is shorter than %d bytes, dropped", reader, length, static_cast<int>(need));
    return false;
}

BOOL PostCopyToWindow(HWND hwnd, UINT message, const void* data, std::size_t size, LPARAM lParam)
{
    // No log line here: the dialog getters already log a window that is not open.
    if (hwnd == NULL_HWND)
        return FALSE;
    return PostMessageWithData(hwnd, message, CopyOf(data, size), lParam);
}

LRESULT SendToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == NULL_HWND)
        return 0;
    return SendMessage(hwnd, message, wParam, lParam);
}

int GetOMCConnectionState()
{
    return g_connectionState.load();
}

void SetOMCConnectionState(int state)
{
    g_connectionState = state;
}

int GetACPLoop()
{
    return g_acpLoop.load();
}

void SetACPLoop(int on)
{
    g_acpLoop = on;
}

namespace {
std::function<void()> g_showConnecting;
}

void SetShowConnectingToOMCHandler(std::function<void()> handler)
{
    // An empty function uninstalls the handler, after which ShowConnectingToOMC only logs.
    g_showConnecting = std::move(handler);
}

void ShowConnectingToOMC()
{
    if (g_showConnecting)
        g_showConnecting();
    else
        log_message(2, "ShowConnectingToOMC: main window is not available");
}

UINT GetSetConnectedToOMCMessage()
{
    // Registering the same name again yields the same id, so the poster and the window's handler
    // agree by both calling this function.
    return RegisterWindowMessage(OMC_SET_CONNECTED_MESSAGE_NAME);
}

UINT GetSetOMCConnectionUIMessage()
{
    return RegisterWindowMessage(OMC_SET_CONNECTION_UI_MESSAGE_NAME);
}

void RequestSetConnectedToOMC(BOOL connected)
{
    PostToMainWindow(GetSetConnectedToOMCMessage(), static_cast<WPARAM>(connected), 0);
}

UINT GetStartConnectPollTimerMessage()
{
    return RegisterWindowMessage("KorlaCT.StartConnectPollTimer");
}

void RequestStartConnectPollTimer()
{
    PostToMainWindow(GetStartConnectPollTimerMessage(), 0, 0);
}

namespace {
std::atomic<bool> g_connectionsChanged{false};
}

void SetConnectionsChangedFlag()
{
    g_connectionsChanged = true;
}

bool TakeConnectionsChangedFlag()
{
    // Reading and clearing are one atomic step, so a change flagged between them cannot be lost.
    return g_connectionsChanged.exchange(false);
}

void RequestSetOMCConnectionUI(int state)
{
    PostToMainWindow(GetSetOMCConnectionUIMessage(), static_cast<WPARAM>(state), 0);
}

void SetOmcDialogWindow(OmcDialog dialog, HWND hwnd)
{
    g_dialogs[static_cast<std::size_t>(dialog)] = hwnd;
}

HWND GetSystemRebootDlg()
{
    return DialogWindow(OmcDialog::SystemReboot, "GetSystemRebootDlg");
}
HWND GetWSTerminalServiceDlg()
{
    return DialogWindow(OmcDialog::WSTerminalService, "GetWSTerminalServiceDlg");
}
HWND GetReleaseLoadDlg()
{
    return DialogWindow(OmcDialog::ReleaseLoad, "GetReleaseLoadDlg");
}
HWND GetSWLoadDBDlg()
{
    return DialogWindow(OmcDialog::SWLoadDB, "GetSWLoadDBDlg");
}
HWND GetAudioKeyDlg()
{
    return DialogWindow(OmcDialog::AudioKey, "GetAudioKeyDlg");
}
HWND GetUpdateAuxFilesDlg()
{
    return DialogWindow(OmcDialog::UpdateAuxFiles, "GetUpdateAuxFilesDlg");
}
HWND GetSystemParamsLoadDlg()
{
    return DialogWindow(OmcDialog::SystemParamsLoad, "GetSystemParamsLoadDlg");
}
HWND GetSystemParamsDBDlg()
{
    return DialogWindow(OmcDialog::SystemParamsDB, "GetSystemParamsDBDlg");
}
HWND GetMoveTerrDlg()
{
    return DialogWindow(OmcDialog::MoveTerr, "GetMoveTerrDlg");
}

void ResetOmcMainWindowLink()
{
    // The fields are cleared one after another, so a thread reading at the same time can see some
    // old and some new values.
    g_mainWindow = NULL_HWND;
    g_connectionState = OMC_STATE_DISCONNECTED;
    g_acpLoop = 0;
    g_connectionsChanged = false;
    g_showConnecting = nullptr;
    for (auto& dialog : g_dialogs)
        dialog = NULL_HWND;
}
