// Window messages across threads: posting (optionally with an owned data block), sending with
// ReplyMessage and InSendMessage, registered messages, and calls onto the GUI thread.
#pragma once

#include "platform/Sync.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <functional>
#include <vector>

class CWnd;

// Queues the message for the window's handler on the GUI thread. Any thread. FALSE when the window is gone.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// A change to a window that a worker needs (a text, a state, starting a timer): runs call with the window's
// object on the GUI thread, later, as a posted message is handled, and only if the window still exists then.
// Any thread. FALSE when the window is gone (or the GUI thread takes no more calls).
BOOL PostWindowCall(HWND hwnd, std::function<void(CWnd&)> call);

// Queues the message with a data block whose ownership moves with it. The handler gets wParam pointing at
// the bytes (the caller may pass their length in lParam); the block is freed after the handler returns,
// or when the message is dropped because the window is gone. Any thread.
BOOL PostMessageWithData(HWND hwnd, UINT message, std::vector<BYTE> data, LPARAM lParam);
// GUI thread, in a handler: the size of the data block wParam points at when it is the block of a posted message
// being handled (so a handler can check a block against the record it expects); 0 for anything else.
std::size_t PostedDataSize(WPARAM wParam);

// On the GUI thread: calls the window's handler directly. On another thread: waits until the GUI thread
// has handled the message (or the handler called ReplyMessage) and returns the result.
// A window that is gone gives 0 at once.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Platform: the window is gone; releases with 0 every sender on another thread whose call has not run yet.
void ReleaseSendsToWindow(HWND hwnd);

// Inside a handler of a message sent from another thread: releases the sender with result.
// TRUE when the current message was sent from another thread.
BOOL ReplyMessage(LRESULT result);

// TRUE while the GUI thread handles a message sent from another thread.
BOOL InSendMessage();

BOOL IsWindow(HWND hwnd);

// The same text always gives the same message id (0xC000 to 0xFFFF). Any thread.
UINT RegisterWindowMessage(const char* text);

bool IsGuiThread();

// Runs fn on the GUI thread and waits for it to finish (directly when called on the GUI thread).
// Returns false when there is no GUI thread to run it (no application, or it ended first).
bool RunOnGuiThread(const std::function<void()>& fn);

// Shutdown of the GUI thread's calls: from now on PostMessage and PostMessageWithData from any thread give
// FALSE (the block is freed), SendMessage from a worker gives 0 at once, RunOnGuiThread gives false (a worker's
// message box answers 0), and senders already waiting are released with 0; calls still queued run nothing.
// Called once the last message loop has ended, before the workers are joined. Not undone.
void CloseGuiThreadCalls();

// Platform: signalled (auto-reset) whenever a call is queued for the GUI thread; the GUI-thread waits wake on it.
const HANDLE& GuiCallQueuedEvent();

// Delivers a message to the window's handler on the GUI thread now. 0 when the window is gone, and refused
// (0, reported in debug builds) on any other thread.
LRESULT DispatchToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// How many handlers are running on the GUI thread right now (0 outside any handler).
int HandlerDepth();

// Marks a stretch of the GUI thread that handles its own messages (a posted message, a timer, a nested
// modal loop): InSendMessage and ReplyMessage do not see an outer sent message inside it.
class PostedMessageScope {
public:
    PostedMessageScope();
    ~PostedMessageScope();
    PostedMessageScope(const PostedMessageScope&) = delete;
    PostedMessageScope& operator=(const PostedMessageScope&) = delete;

private:
    void* m_saved;
};
