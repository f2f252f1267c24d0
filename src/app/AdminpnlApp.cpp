/*
 * Starts the program, runs its main dialog and answers the help command. InitInstance refuses to
 * start without an icons folder in the registry, then runs the main dialog modally and returns
 * FALSE, so the end of the dialog is the end of the program. OnTerminationRequest leaves a flag
 * that InitInstance tests before it builds the dialog. The registry, help and configuration file
 * functions stand outside the class and report failure by an empty string or FALSE.
 */
#include "app/AdminpnlApp.h"

#include "app/AdminpnlDlg.h"
#include "app/ConnectToDlg.h"
#include "app/StartProbe.h"
#include "baselib/config_helpers.h"
#include "baselib/install_folders.h"
#include "baselib/log_core.h"
#include "platform/FileDialog.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/ProcessLauncher.h"
#include "platform/Prompts.h"
#include "platform/Registry.h"
#include "platform/Wnd.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

const char* const kIconsKey = "SOFTWARE\\VELDRAN_TRESK\\Icons";
constexpr DWORD kKeyQueryValue = 0x0001;
constexpr DWORD kRegistryValueBytes = 255;
const char* const kHelpCaption = "Help";

}  // namespace

std::string ReadRegistryString(const char* subKey, const char* valueName)
{
    HKEY key = nullptr;
    LONG error = RegOpenKeyEx(HKEY_LOCAL_MACHINE, subKey, 0, kKeyQueryValue, &key);
    if (error != ERROR_SUCCESS) {
        log_error("RegOpenKeyEx %ld", static_cast<long>(error));
        return std::string();
    }
    char buffer[kRegistryValueBytes] = {};
    DWORD size = sizeof buffer;
    DWORD type = REG_NONE;
    error = RegQueryValueEx(key, valueName, &type, reinterpret_cast<BYTE*>(buffer), &size);
    // Closed before the result is tested, so that both outcomes release the key.
    RegCloseKey(key);
    if (error != ERROR_SUCCESS) {
        log_error("RegQueryValueEx %ld", static_cast<long>(error));
        return std::string();
    }
    // RegQueryValueEx sets size to the stored byte count, which may or may not include a
    // terminator; strnlen stops at whichever comes first. A stored C:\Icons with its NUL gives
    // size 9 and a string of 8 characters.
    return std::string(buffer, strnlen(buffer, size < sizeof buffer ? size : sizeof buffer));
}

std::string GetIconsDirFromReg()
{
    return ReadRegistryString(kIconsKey, "IconsDir");
}

std::string GetHelpFilePath()
{
    std::string installDir = GetInstallDirFromReg();
    if (installDir.empty())
        return std::string();
    return (std::filesystem::path(installDir) / HELP_FILE_NAME).string();
}

BOOL ShowHelpFile()
{
    if (CWnd* main = AfxGetMainWnd())
        main->SetFocus();
    std::string path = GetHelpFilePath();
    if (path.empty()) {
        MessageBox(NULL_HWND, "The help file cannot be found: the installation folder is not in the registry.",
                   kHelpCaption, MB_ICONEXCLAMATION);
        return FALSE;
    }
    std::error_code error;
    // With an error_code the test does not throw; a path that cannot be examined counts as a
    // missing file.
    if (!std::filesystem::is_regular_file(path, error)) {
        MessageBox(NULL_HWND, Format("The help file %s does not exist.", path.c_str()).c_str(), kHelpCaption,
                   MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (!OpenDocumentFile(path)) {
        MessageBox(NULL_HWND, Format("No program could be started to show the help file %s.", path.c_str()).c_str(),
                   kHelpCaption, MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

std::string SelectConfigurationFile()
{
    std::string path = AppGetProfileString("CfgInit", "InitFileNameOMC", "");
    // A remembered path counts only if the file opens for reading now. One that was moved or
    // deleted brings up the chooser again, and the new choice replaces the entry.
    if (!path.empty()) {
        if (std::FILE* file = std::fopen(path.c_str(), "r")) {
            std::fclose(file);
            return path;
        }
    }
    CFileDialog dialog(TRUE, "cfg", nullptr, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_SHAREAWARE,
                       "Config File (*.cfg)|*.cfg| All Files (*.*)|*.*||");
    if (dialog.DoModal() != IDOK) {
        MessageBox(NULL_HWND, "If you don't know where is Configuration File, why you open this App!!!", "Error",
                   MB_ICONERROR | MB_SYSTEMMODAL);
        return std::string();
    }
    path = dialog.GetPathName();
    AppWriteProfileString("CfgInit", "InitFileNameOMC", path);
    return path;
}

// The program's title is also the caption of the framework's boxes that name none (the OMC disconnect question).
CAdminpnlApp::CAdminpnlApp() : CWinApp(MAIN_CAPTION) {}

CAdminpnlApp::~CAdminpnlApp() = default;

BOOL CAdminpnlApp::OnCommand(UINT commandId)
{
    switch (commandId) {
    case ID_HELP_INDEX:
    case ID_HELP_FINDER:
    case ID_HELP:
    case ID_DEFAULT_HELP:
        OnHelp();
        return TRUE;
    default:
        return FALSE;
    }
}

void CAdminpnlApp::OnHelp()
{
    ShowHelpFile();
}

void CAdminpnlApp::OnTerminationRequest()
{
    m_terminationRequested = true;
    // With a window the request is posted, so the shutdown does not run inside this call. Without
    // one, the flag set above makes InitInstance return before the dialog is built.
    HWND main = AfxGetMainWndHandle();
    if (main != NULL_HWND)
        WM_APP_TERMINATION_REQUEST.Post(main);
    else
        EndInnermostModalAbove(NULL_HWND);
}

BOOL CAdminpnlApp::InitInstance()
{
    // Sockets, the control container and the 3-D look need no set-up here.
    if (GetIconsDirFromReg().empty()) {
        show_message_box(nullptr, "Profile Error", MB_ICONEXCLAMATION,
                         "InitMap:\nCan't read profile path from registry");
        return FALSE;
    }
    std::unique_ptr<CStartProbe> probe = CStartProbe::FromEnvironment();

    // Tested after the start-up steps above, so a request that came during them still keeps the
    // main window from opening.
    if (m_terminationRequested)
        return FALSE;
    CAdminpnlDlg dialog;
    m_pMainWnd = &dialog;
    // Keep-alive is set per socket; the machine-wide setting is never written.
    SetTcpKeepAliveTime();
    InstallConnectToOMCDialog();
    m_mainDialogResult = dialog.DoModal();
    RemoveConnectToOMCDialog();
    // Cleared while the dialog still exists; the pointer would otherwise outlive the local object
    // it names.
    m_pMainWnd = nullptr;
    return FALSE;
}
