// The application object: start-up, the installation values in the registry and the help command.
#pragma once

#include "platform/App.h"

#include <string>

// Help command ids; each opens the help file.
constexpr UINT ID_HELP_INDEX = 57670;
constexpr UINT ID_HELP_FINDER = 57669;
constexpr UINT ID_HELP = 57667;
constexpr UINT ID_DEFAULT_HELP = 57671;
// The help file, in the installation folder.
constexpr const char* HELP_FILE_NAME = "VELDRAN-Korla-CT.chm";

// A REG_SZ value under HKEY_LOCAL_MACHINE; an empty string (and a log line) when the key or value cannot be read.
std::string ReadRegistryString(const char* subKey, const char* valueName);
// The icons folder, or an empty string; no message of its own.
std::string GetIconsDirFromReg();

// The help file's path: the installation folder and the file name; empty without an installation folder.
std::string GetHelpFilePath();
// Opens the help file in the desktop's viewer (no shell). A missing installation folder, a missing file or no
// viewer gives a message box; FALSE then.
BOOL ShowHelpFile();

// The configuration file named by the application profile (CfgInit/InitFileNameOMC) when it opens, else the one
// the operator chooses (remembered there); empty, after an error box, when the operator cancels.
std::string SelectConfigurationFile();

class CAdminpnlApp : public CWinApp {
public:
    CAdminpnlApp();
    ~CAdminpnlApp() override;

    // Checks the installation, runs the main dialog modally and returns FALSE (the program then ends).
    BOOL InitInstance() override;
    // A request from outside to end the program: the main window closes in order (it posts itself the request);
    // before the main window has opened, the box shown ends and the main window does not open.
    void OnTerminationRequest() override;
    // The application's commands (the help ids); TRUE when the id is one of them.
    BOOL OnCommand(UINT commandId);
    void OnHelp();

    // The result of the main dialog's modal loop (-1 before it ran).
    INT_PTR GetMainDialogResult() const { return m_mainDialogResult; }

private:
    INT_PTR m_mainDialogResult = -1;
    bool m_terminationRequested = false;
};
