// The application object and its main window.
#pragma once

#include "platform/WinTypes.h"

#include <string>

class CWnd;

// The application's main-window pointer (m_pMainWnd): used like a CWnd*, and keeps the main window's handle
// readable by worker threads (AfxGetMainWndHandle). Set on the GUI thread.
class CMainWndPointer {
public:
    CMainWndPointer& operator=(CWnd* wnd);
    operator CWnd*() const { return m_wnd; }
    CWnd* operator->() const { return m_wnd; }

private:
    CWnd* m_wnd = nullptr;
};

class CWinApp {
public:
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Start-up; FALSE ends the program (a dialog-based program runs its main dialog here and returns FALSE).
    virtual BOOL InitInstance();
    // Runs the event loop until PostQuitMessage (sent when the main window is destroyed), then ExitInstance.
    virtual int Run();
    virtual int ExitInstance();
    // A request from outside to end the program arrived (see AfxWinMain); GUI thread, in whichever loop runs then.
    // The default closes the main window as its close box does (WM_CLOSE), or ends the event loop when there is
    // no main window.
    virtual void OnTerminationRequest();

    // Application-profile values, kept beside the registry.
    std::string GetProfileString(const char* section, const char* entry, const char* def = "");
    UINT GetProfileInt(const char* section, const char* entry, int def);
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);
    BOOL WriteProfileInt(const char* section, const char* entry, int value);

    CMainWndPointer m_pMainWnd;
    const char* m_pszAppName = nullptr;

private:
    std::string m_appName;
};

CWinApp* AfxGetApp();
// The main window object. GUI thread only: on a worker it is refused (null, reported in debug builds); workers
// use the handle.
CWnd* AfxGetMainWnd();
// The main window's handle, NULL_HWND when there is none or it has no window. Any thread.
HWND AfxGetMainWndHandle();
// Platform: the window system tells the application when a handle of the main window object comes or goes.
void NoteMainWindowHandle(const CWnd* wnd, HWND hwnd);
void ForgetMainWindowHandle(HWND hwnd);
// The application's name: the application object's, else the program's.
const char* AfxGetAppName();

// Ends the application's event loop with exitCode (at once when it is not running yet).
void PostQuitMessage(int exitCode);

// The program's entry: makes the Qt application, then InitInstance and Run of the application object, then
// shuts down (ShutdownApplication) before the Qt application goes. While InitInstance and Run go, termination
// requests are watched (StartTerminationRequests); those that come later are swallowed, so that the shutdown is
// not cut short.
int AfxWinMain(int argc, char** argv);

// Termination requests: the terminal's interrupt (Ctrl-C), its hang-up and the system's request to terminate no
// longer end the process at once. Each request reaches the application object's OnTerminationRequest on the GUI
// thread, also inside modal loops and GUI-thread waits. The signal handler only writes a byte to a pipe that the
// GUI thread watches. A signal that was ignored when the program started (nohup, a background job of a script)
// stays ignored. GUI thread; Start again while started changes nothing.
void StartTerminationRequests();
// Stops handing requests to the application object. Requests that come afterwards are swallowed, unless
// restoreSignals puts back what those signals did before Start (tests).
void StopTerminationRequests(bool restoreSignals = false);

// For a close that must run where the operator's close box would: called from a handler of `window` (a posted
// message or a timer), TRUE when nothing runs above the window's own loop: no other handler is under way (a
// GUI-thread wait or a modal loop that a handler started) and no other modal window or popup menu is open.
BOOL IsInnermostLoopOf(HWND window);
// Ends the innermost modal window or popup menu open above `window` (NULL_HWND: any): a dialog's modal loop ends
// with IDABORT, a message box or chooser as by Escape, a popup menu closes. FALSE when there is none.
BOOL EndInnermostModalAbove(HWND window);

// Makes sure XDG_RUNTIME_DIR names a folder of this user's that only this user may enter (mode 0700), as the
// toolkit expects: when it is unset or names no such folder, a private folder under the temporary folder is made
// (or taken again) and named there. Returns the folder named; empty when none could be given. Prints nothing.
std::string EnsurePrivateRuntimeFolder();

// The shutdown rule, run once the last message loop has ended: the GUI thread stops taking calls from workers
// (their posts are refused, their sends and boxes released with 0), every worker thread is joined (waiting up to
// joinTimeoutMs; owners have stopped their workers by then), and the remaining windows are destroyed.
// Returns how many threads did not end.
int ShutdownApplication(DWORD joinTimeoutMs = 10000);
