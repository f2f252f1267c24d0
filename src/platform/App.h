// The application object and its main window.
#pragma once

#include "platform/WinTypes.h"

#include <string>

class CWnd;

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

    // Application-profile values, kept beside the registry.
    std::string GetProfileString(const char* section, const char* entry, const char* def = "");
    UINT GetProfileInt(const char* section, const char* entry, int def);
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);
    BOOL WriteProfileInt(const char* section, const char* entry, int value);

    CWnd* m_pMainWnd = nullptr;
    const char* m_pszAppName = nullptr;

private:
    std::string m_appName;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The application's name: the application object's, else the program's.
const char* AfxGetAppName();

// Ends the application's event loop with exitCode (at once when it is not running yet).
void PostQuitMessage(int exitCode);

// The program's entry: makes the Qt application, then InitInstance and Run of the application object.
int AfxWinMain(int argc, char** argv);
