/*
 * Uploads a folder of required files as a new release directory on an FTP server and shows the
 * progress in a modeless window. StartReleaseInstall records the request and ends in
 * SelectReleaseFolder, which settles the folder and its name, opens the window and collects the
 * file list with sizes. InstallRelease depends on that state and works on a connection its caller
 * has opened: it creates the directory, has PutReleaseFiles send the collected files, and calls
 * FtpRemoveRelease if one fails. Removal acts only on the directory path that the last install
 * noted.
 */
#include "sysload/FTPTransfer.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "comm/OmcGroups.h"
#include "comm/ProfileManager.h"
#include "platform/App.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/FolderDialog.h"
#include "platform/Prompts.h"

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const DialogTemplateRegistration ftpTransferTemplate{{
    IDD_FTP_TRANSFER,
    "FTP Transfer",
    361,
    90,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
    {
        dlg::CText("", IDC_FTP_TRANSFER_TEXT, 7, 7, 347, 26),
        dlg::Control(PROGRESS_CLASS, IDC_FTP_TRANSFER_PROGRESS, "", 7, 38, 347, 14, WS_BORDER),
        dlg::AutoCheckBox("Close when completed", IDC_FTP_CLOSE_WHEN_COMPLETED, 7, 62, 120, 10,
                          WS_TABSTOP | WS_DISABLED),
        dlg::PushButton("Close", IDCANCEL, 304, 69, 50, 14),
    },
}};

// The last component of a folder path, its trailing separators removed first.
std::string LastComponent(std::string folder)
{
    // A path ending in a separator has an empty filename(), so "/rel/V1.2/" must become
    // "/rel/V1.2" before it can yield "V1.2". A folder made only of separators gives an empty
    // name, which the callers reject.
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return fs::path(folder).filename().string();
}

// The site fields are fixed-size arrays that may be filled to the last byte without a terminator,
// so the length is capped at the field size.
std::string SiteText(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

}  // namespace

// The folder name becomes a directory name on the server, so it must be one plain path component.
// "V2.1_b-3" passes; "V2 1" and "a/b" fail. Dots are allowed, which is why "." and ".." need their
// own test.
bool IsSafeReleaseName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '.' && c != '_' && c != '-')
            return false;
    }
    return true;
}

// Looser than the release name rule, because these names come from the server's listing: spaces
// and non-ASCII bytes pass. Separators, colons and control characters do not, since the name is
// appended to a remote path and a line break would end an FTP command early.
bool IsSafeServerEntryName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // Without the cast, a signed char of 0x80 or above would be negative, compare below 0x20 and
    // get UTF-8 names rejected.
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

BEGIN_MESSAGE_MAP(CFTPTransfer, CDialog)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CFTPTransfer::CFTPTransfer(CWnd* parent) : CDialog(IDD_FTP_TRANSFER, parent) {}

CFTPTransfer::~CFTPTransfer()
{
    if (GetSafeHwnd() != NULL_HWND)
        DestroyWindow();
}

// Binds m_progress to the control in the window. Until that has happened its handle is null, and
// the progress code tests for this before touching the bar.
void CFTPTransfer::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FTP_TRANSFER_PROGRESS, m_progress);
    DDX_Check(pDX, IDC_FTP_CLOSE_WHEN_COMPLETED, m_bCloseWhenCompleted);
}

void CFTPTransfer::OnCancel()
{
    // The flag is shared with running operations through the control objects they were given, so
    // it is set before the window goes. The window is modeless, hence destroyed here and not ended
    // like a modal dialog.
    m_cancel->store(true);
    DestroyWindow();
}

void CFTPTransfer::OnClose()
{
    OnCancel();
}

// Returns null on failure. ipText is filled before the connection is tried, so the caller can name
// the address in its log either way.
std::unique_ptr<IFtpConnection> CFTPTransfer::ConnectToSite(const FtpSiteInfo& site, std::string& ipText,
                                                            std::string& errorText)
{
    ipText = UnitIpText(site.ipNet);
    FtpLogin login;
    login.host = ipText;
    login.port = INTERNET_DEFAULT_FTP_PORT;
    login.user = SiteText(site.userName, sizeof site.userName);
    login.password = SiteText(site.password, sizeof site.password);
    login.agent = AfxGetAppName() != nullptr ? AfxGetAppName() : "";
    return FtpConnect(login, errorText);
}

// Nothing is sent to the server here; the arguments are copied into members for the later steps. A
// null list or a count of zero or less leaves no required files, and CheckReleaseFiles then
// accepts any folder with a non-empty path.
BOOL CFTPTransfer::StartReleaseInstall(const char* folder, BOOL skipBrowse,
                                       const char (*requiredFiles)[RELEASE_FILE_NAME_LEN], int requiredCount,
                                       const char* homeDir)
{
    m_strReleaseFolder = folder != nullptr ? folder : "";
    m_bSkipBrowse = skipBrowse ? TRUE : FALSE;
    m_pRequiredFiles.clear();
    m_nRequiredFiles = 0;
    if (requiredFiles != nullptr) {
        // A name may fill its whole slot without a terminator, so strnlen bounds the copy.
        for (int i = 0; i < requiredCount; ++i)
            m_pRequiredFiles.emplace_back(requiredFiles[i], strnlen(requiredFiles[i], RELEASE_FILE_NAME_LEN));
        m_nRequiredFiles = requiredCount > 0 ? requiredCount : 0;
    }
    m_strHomeDir = homeDir != nullptr ? homeDir : "";
    return SelectReleaseFolder();
}

BOOL CFTPTransfer::BrowseForFolder(const char* title, std::string& folder)
{
    FolderDialogRequest request;
    request.owner = m_pOwnerWnd != nullptr ? m_pOwnerWnd->GetSafeHwnd() : NULL_HWND;
    request.title = title != nullptr ? title : "";
    CProfileManager* profiles = GetProfileManager();
    if (profiles != nullptr) {
        std::string versions = profiles->ProfileForVersions();
        if (!versions.empty() && CProfileManager::IsDirWithoutSubdirs(versions) == 0)
            request.preselected = versions;
    }
    // CheckReleaseFiles reads the folder from the member, so the candidate is stored there before
    // it is judged. SelectReleaseFolder later overwrites the member with the folder finally
    // returned.
    request.acceptable = [this](const std::string& selected) {
        m_strReleaseFolder = selected;
        return CheckReleaseFiles() != FALSE;
    };
    FolderDialogAnswer answer = BrowseForFolderDialog(request);
    if (answer.result != IDOK)
        return FALSE;
    folder = answer.folder;
    return TRUE;
}

// Calling it again while the window exists changes nothing. A null parent keeps the one stored
// earlier.
BOOL CFTPTransfer::CreateProgressWindow(CWnd* parent)
{
    if (GetSafeHwnd() != NULL_HWND)
        return TRUE;
    if (parent != nullptr)
        m_pParentWnd = parent;
    if (!Create(IDD_FTP_TRANSFER, m_pParentWnd))
        return FALSE;
    // Each new window gets its own flag. An operation cancelled through an earlier window still
    // holds the old flag, so it stays cancelled while new ones start uncancelled.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    return TRUE;
}

BOOL CFTPTransfer::SelectReleaseFolder()
{
    if (m_pProgressDlg == nullptr)
        return FALSE;
    // A folder the caller gave with the browser skipped stays; otherwise the operator chooses it.
    std::string given = m_bSkipBrowse ? m_strReleaseFolder : std::string();
    // The caller's folder was copied to given first, so clearing here means a cancelled browse
    // does not leave the earlier folder and name behind.
    m_strReleaseFolder.clear();
    m_strInstallReleaseName.clear();
    if (!m_bSkipBrowse) {
        if (!BrowseForFolder("Please select the Release folder", given))
            return FALSE;
    }
    m_strReleaseFolder = given;
    if (m_strReleaseFolder.empty()) {
        AfxMessageBox("No selection was made!Try again.");
        return FALSE;
    }
    while (!m_strReleaseFolder.empty() && (m_strReleaseFolder.back() == '\\' || m_strReleaseFolder.back() == '/'))
        m_strReleaseFolder.pop_back();
    m_strInstallReleaseName = LastComponent(m_strReleaseFolder);
    // The character check below would refuse a space as well; testing it first gives the operator
    // the more exact message.
    if (m_strInstallReleaseName.find(' ') != std::string::npos) {
        show_message_box(nullptr, "Release Name Error", MB_ICONERROR, "The Release Name [%s] must NOT include spaces!",
                         m_strInstallReleaseName.c_str());
        return FALSE;
    }
    if (!IsSafeReleaseName(m_strInstallReleaseName)) {
        show_message_box(nullptr, "Release Name Error", MB_ICONERROR,
                         "The Release Name [%s] may hold only letters, digits, '.', '_' and '-'!",
                         m_strInstallReleaseName.c_str());
        return FALSE;
    }
    // The window must exist before the text and the bar are set, as both are its child controls.
    if (!CreateProgressWindow(nullptr))
        return FALSE;
    SetDlgItemText(IDC_FTP_TRANSFER_TEXT, "");
    ShowWindow(SW_SHOWNORMAL);
    m_progress.SetPos(0);
    // A folder given with browsing skipped has not been checked yet. This run also fills the file
    // list and total size that the upload uses.
    if (!CheckReleaseFiles()) {
        show_message_box(nullptr, "Release Name Error", MB_ICONERROR,
                         "The specified folder does NOT include necessary Release files!");
        return FALSE;
    }
    m_progress.SetRange32(0, 100);
    return TRUE;
}

// Rebuilds the file list and the total from nothing on each call, so a rejected folder leaves no
// entries for the next one. It stops at the first required name that is not a regular file,
// leaving the list partial; the upload should follow only a TRUE result.
BOOL CFTPTransfer::CheckReleaseFiles()
{
    if (m_strReleaseFolder.empty())
        return FALSE;
    m_releaseFiles.clear();
    m_dwTotalSize = 0;
    for (const std::string& name : m_pRequiredFiles) {
        fs::path path = fs::path(m_strReleaseFolder) / name;
        std::error_code error;
        if (!fs::is_regular_file(path, error))
            return FALSE;
        ReleaseFileData data;
        data.localPath = path.string();
        data.size = fs::file_size(path, error);
        m_releaseFiles[name] = data;
        m_dwTotalSize += data.size;
    }
    return TRUE;
}

// The order matters: the home directory is entered first because the existence check and the
// creation use the bare release name, relative to it. From the moment the directory's path is
// noted, a failed upload is followed by its removal.
BOOL CFTPTransfer::InstallRelease(IFtpConnection* connection)
{
    // Only a directory this install makes may be removed after it.
    m_strRemoteReleaseDir.clear();
    if (m_pProgressDlg == nullptr || connection == nullptr)
        return FALSE;
    if (!connection->SetCurrentDirectory(m_strHomeDir)) {
        show_message_box(nullptr, "FTP Error", MB_ICONERROR, "Failed to set home directory %s on FTP Server.",
                         m_strHomeDir.c_str());
        log_error("Release Install FTP Error: SetCurrentDirectory(home directory) %s, error %d", m_strHomeDir.c_str(),
                  static_cast<int>(connection->GetLastError()));
        return FALSE;
    }
    // The name is derived again from the folder, so its checks are repeated before it reaches the
    // server.
    m_strInstallReleaseName = LastComponent(m_strReleaseFolder);
    if (m_strInstallReleaseName.empty()) {
        show_message_box(nullptr, "Release Name Error", MB_ICONERROR, "Install Release Name is empty.");
        log_error("Release Install FTP Error: m_strInstallReleaseName.IsEmpty()");
        return FALSE;
    }
    // The limit counts the terminator: were the constant 20, a name of 19 characters would pass
    // and one of 20 would be refused.
    if (static_cast<int>(m_strInstallReleaseName.size()) >= VERSION_NAME_STR_LEN) {
        show_message_box(nullptr, "Release Name Error", MB_ICONERROR,
                         "Release Name %s must be not longer than %d characters.", m_strInstallReleaseName.c_str(),
                         VERSION_NAME_STR_LEN - 1);
        log_error("Release Install FTP Error: m_strInstallReleaseName.GetLength() >= VERSION_NAME_STR_LEN");
        return FALSE;
    }
    if (!IsSafeReleaseName(m_strInstallReleaseName)) {
        show_message_box(nullptr, "Release Name Error", MB_ICONERROR,
                         "The Release Name [%s] may hold only letters, digits, '.', '_' and '-'!",
                         m_strInstallReleaseName.c_str());
        log_error("Release Install FTP Error: release name with characters outside the allowed set");
        return FALSE;
    }
    const char* name = m_strInstallReleaseName.c_str();
    if (IsFtpDirExists(connection, m_strInstallReleaseName)) {
        show_message_box(nullptr, "FTP Error", MB_ICONERROR,
                         "This Release Directory Name %s already exists on FTP Server.\nYou can remove existing "
                         "Release from FTP Server and than install the new one.",
                         name);
        log_error("Release Install FTP Error: IsFtpDirExists(), directory %s already exists on FTP server.", name);
        return FALSE;
    }
    // IsFtpDirExists also answers FALSE when the listing fails, so a refusal here is what still
    // catches an existing directory in that case.
    if (!connection->CreateDirectory(m_strInstallReleaseName)) {
        show_message_box(nullptr, "FTP Error", MB_ICONERROR,
                         "Failed to create Release directory %s on FTP Server, maybe this Release Directory already "
                         "exists.\nIf so, you can remove existing Release from FTP Server and then install a new one.",
                         name);
        log_error("Release Install FTP Error: CreateDirectory(). Failed to create Release directory %s on FTP Server, "
                  "error %d.",
                  name, static_cast<int>(connection->GetLastError()));
        return FALSE;
    }
    // The files are put under bare names, so the new directory has to be the current one.
    if (!connection->SetCurrentDirectory(m_strInstallReleaseName)) {
        show_message_box(nullptr, "FTP Error", MB_ICONERROR, "Failed to create Release directory %s on FTP Server.",
                         name);
        log_error("Release Install FTP Error: SetCurrentDirectory(release directory) %s, error %d", name,
                  static_cast<int>(connection->GetLastError()));
        return FALSE;
    }
    // The server's own path is kept for removal. If it cannot be read, the empty string makes
    // FtpRemoveRelease refuse, and nothing is deleted.
    if (!connection->GetCurrentDirectory(m_strRemoteReleaseDir))
        m_strRemoteReleaseDir.clear();
    if (PutReleaseFiles(connection))
        return TRUE;
    FtpRemoveRelease(connection);
    return FALSE;
}

BOOL CFTPTransfer::PutReleaseFiles(IFtpConnection* connection)
{
    if (m_pProgressDlg == nullptr)
        return FALSE;
    if (GetSafeHwnd() != NULL_HWND)
        SetDlgItemText(IDC_FTP_TRANSFER_TEXT,
                       m_bTargetOMC ? "\nInstalling new version on OMC..." : "\nInstalling new version on GU...");
    if (connection == nullptr)
        return FALSE;
    std::uint64_t done = 0;
    for (const auto& [name, data] : m_releaseFiles) {
        // No cancel flag is passed, so closing the window does not stop an upload. The bytes of
        // the finished files are the base for the bar: after a file of 300 bytes, 350 bytes into
        // one of 700 show as 65 percent.
        if (!connection->PutFile(data.localPath, name, ProgressControl(done, false))) {
            show_message_box(nullptr, "FTP Error", MB_ICONERROR, "Failed to put file %s on FTP Server.",
                             data.localPath.c_str());
            log_error("Release Install FTP Error: PutFile(%s) to %s, error %d", data.localPath.c_str(), name.c_str(),
                      static_cast<int>(connection->GetLastError()));
            return FALSE;
        }
        done += data.size;
        ShowProgress(done);
    }
    if (m_progress.GetSafeHwnd() != NULL_HWND)
        m_progress.Stop();
    // Posted, not called, so the window is destroyed through OnCancel once messages are handled
    // again, after this method has finished with it.
    if (GetSafeHwnd() != NULL_HWND)
        PostMessage(WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

// Only a directory whose name matches exactly, case included, counts; a plain file of that name
// does not. FALSE can also mean that the listing failed.
BOOL CFTPTransfer::IsFtpDirExists(IFtpConnection* connection, const std::string& name)
{
    if (connection == nullptr)
        return FALSE;
    std::vector<FtpFileInfo> entries;
    if (!ListServer(*connection, name, entries, false, "IsFtpDirExists"))
        return FALSE;
    for (const FtpFileInfo& entry : entries)
        if (entry.isDirectory && entry.name == name)
            return TRUE;
    return FALSE;
}

BOOL CFTPTransfer::FtpRemoveRelease(IFtpConnection* connection)
{
    if (m_pProgressDlg == nullptr)
        return FALSE;
    // Owns the connection opened here when the caller passed none, and closes it on every return
    // path; a caller's connection is only borrowed.
    std::unique_ptr<IFtpConnection> own;
    if (connection == nullptr) {
        FtpSiteInfo site = m_bTargetOMC ? GetOMCFtpSite() : GetGUFtpSite();
        std::string ipText;
        std::string errorText;
        own = ConnectToSite(site, ipText, errorText);
        if (!own) {
            log_error("Release Install FTP Error: %.1024s, ip = %s", errorText.c_str(), ipText.c_str());
            return FALSE;
        }
        log_message(4, "FTP Connection - CFTPTransfer::FtpRemoveRelease remove release from IP - %s", ipText.c_str());
        connection = own.get();
    }
    if (m_strRemoteReleaseDir.empty())
        return FALSE;
    std::vector<FtpFileInfo> entries;
    ListServer(*connection, m_strRemoteReleaseDir + "/*", entries, false, "FtpRemoveRelease");
    // The directory is emptied entry by entry before it is removed. The first unusable name or
    // failed deletion ends the work, leaving the directory and the remaining entries in place.
    for (const FtpFileInfo& entry : entries) {
        if (!IsSafeServerEntryName(entry.name)) {
            log_error("FtpRemoveRelease: entry with an unusable name in %s left alone", m_strRemoteReleaseDir.c_str());
            return FALSE;
        }
        if (!connection->Remove(m_strRemoteReleaseDir + "/" + entry.name))
            return FALSE;
    }
    return connection->RemoveDirectory(m_strRemoteReleaseDir);
}

// Hides without destroying, so the cancel flag stays unset and CreateProgressWindow still finds
// the window.
void CFTPTransfer::HideProgress()
{
    if (GetSafeHwnd() != NULL_HWND)
        ShowWindow(SW_HIDE);
}

void CFTPTransfer::ShowProgress(std::uint64_t doneBytes)
{
    // The zero test also protects the division below, as a release of empty files has a total of
    // 0.
    if (m_progress.GetSafeHwnd() == NULL_HWND || m_dwTotalSize == 0)
        return;
    // With a total of 4000 bytes, 1000 done gives 25. The cap covers a file that has grown since
    // its size was taken.
    std::uint64_t percent = doneBytes * 100 / m_dwTotalSize;
    m_progress.SetPos(static_cast<int>(percent > 100 ? 100 : percent));
}

FtpTransferControl CFTPTransfer::ProgressControl(std::uint64_t bytesBefore, bool cancellable)
{
    FtpTransferControl control;
    // The callback receives the bytes of the current file only and adds the fixed base. It holds a
    // plain this pointer, so the dialog object must outlive the transfer.
    control.onProgress = [this, bytesBefore](std::uint64_t bytes) { ShowProgress(bytesBefore + bytes); };
    if (cancellable)
        control.cancel = m_cancel;
    return control;
}

// TRUE means the list can be relied on, even when empty; FALSE means the server's content is
// unknown. After a failure the list is cleared, so callers never see part of a listing.
BOOL CFTPTransfer::ListServer(IFtpConnection& connection, const std::string& pattern, std::vector<FtpFileInfo>& entries,
                              bool cancellable, const char* who)
{
    FtpTransferControl control;
    if (cancellable)
        control.cancel = m_cancel;
    if (connection.FindFiles(pattern, entries, control))
        return TRUE;
    entries.clear();
    DWORD error = connection.GetLastError();
    std::string text = connection.GetLastErrorText();
    switch (error) {
    // A refusal is taken as "nothing there" and gives an empty list with TRUE, so a first install
    // is not treated as an error when the server has no such directory.
    case ERROR_FTP_REFUSED:
        log_message(4, "%s: the server has no %s (%s)", who, pattern.c_str(), text.c_str());
        return TRUE;
    case ERROR_FTP_CANCELLED:
        log_message(3, "%s: the listing of %s was cancelled", who, pattern.c_str());
        return FALSE;
    case ERROR_FTP_LISTING_TOO_LARGE:
        log_error("%s: the listing of %s was refused: %s", who, pattern.c_str(), text.c_str());
        return FALSE;
    default:
        log_error("%s: the listing of %s failed, error %d: %s", who, pattern.c_str(), static_cast<int>(error),
                  text.c_str());
        return FALSE;
    }
}
