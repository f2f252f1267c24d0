/*
 * Moves files between a local folder and the OMC's FTP server and lists server directories, one
 * operation at a time. UploadDir and DownloadDir store their arguments in members and show the
 * progress window; RunConnected then opens the connection, runs PutFiles or GetFiles and closes it
 * again. m_strReleaseFolder is the source and m_strHomeDir the destination, so the first is local
 * in an upload and remote in a download. Messages flow during FTP calls, so the file loops keep
 * asking whether the window still exists. The owner's step decides between files and directories.
 */
#include "sysload/GUConfigTransfer.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "comm/OmcGroups.h"
#include "comm/ProfileManager.h"
#include "platform/ListCtrl.h"
#include "platform/Prompts.h"
#include "sysload/UploadGUConfFiles.h"

#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Gives seconds since 1970 as local time in the C library's "%c" form. PutDirFiles uses it for
// both times in its replace question, so the operator compares like with like.
std::string LocaleTimeText(std::int64_t seconds)
{
    std::time_t when = static_cast<std::time_t>(seconds);
    std::tm parts{};
    localtime_r(&when, &parts);
    char text[128];
    std::strftime(text, sizeof text, "%c", &parts);
    return text;
}

// Strips trailing separators of both kinds: "conf//" becomes "conf", and a path made of separators
// alone becomes empty. Since GetDirFiles adds "/" itself, the stripped folder gives no doubled
// separator; a pattern appended to it has to bring its own.
std::string TrimTrailingSeparators(std::string path)
{
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    return path;
}

}  // namespace

// The transfer object is its own progress window, so the base class's pointer refers back to it.
CGUConfigTransfer::CGUConfigTransfer()
{
    m_pProgressDlg = this;
}

CGUConfigTransfer::~CGUConfigTransfer() = default;

void CGUConfigTransfer::Init(const std::string& caption, CUploadGUConfFiles* owner)
{
    m_strDlgCaption = caption;
    m_pOwner = owner;
}

// Asked from the owner at each use, so a changed step takes effect at once; without an owner it is
// 0, the step that works on files.
int CGUConfigTransfer::Step() const
{
    return m_pOwner != nullptr ? m_pOwner->GetStep() : 0;
}

BOOL CGUConfigTransfer::HasProgressWindow() const
{
    return GetSafeHwnd() != NULL_HWND && IsWindow(GetSafeHwnd()) ? TRUE : FALSE;
}

// On failure both connection pointers are null and the error text is cut to 1024 characters for
// the log. m_pFtpConnection merely borrows what m_connection owns.
BOOL CGUConfigTransfer::OpenConnection(const char* logText, const char* errorLog)
{
    FtpSiteInfo site = GetOMCFtpSite();
    std::string ipText = UnitIpText(site.ipNet);
    log_message(4, logText, ipText.c_str());
    std::string errorText;
    m_connection = ConnectToSite(site, ipText, errorText);
    m_pFtpConnection = m_connection.get();
    if (!m_connection) {
        log_error(errorLog, errorText.substr(0, 1024).c_str(), ipText.c_str());
        return FALSE;
    }
    return TRUE;
}

// Also called after a failed OpenConnection, when there is nothing to close. The borrowed pointer
// is cleared with the owner so that it cannot dangle.
void CGUConfigTransfer::CloseConnection()
{
    m_connection.reset();
    m_pFtpConnection = nullptr;
}

BOOL CGUConfigTransfer::ShowTransferWindow(const std::string& text)
{
    if (!CreateProgressWindow(m_pOwner))
        return FALSE;
    // Cleared before the new transfer starts; a cancel left from the previous one would stop it at
    // once.
    m_cancel->store(false);
    SetDlgItemText(IDC_FTP_TRANSFER_TEXT, text);
    ShowWindow(SW_SHOWNORMAL);
    m_progress.SetPos(0);
    return TRUE;
}

// The file loops also end here after the operator has closed the window, so the bar and the window
// are each checked before use.
void CGUConfigTransfer::EndTransferWindow()
{
    if (m_progress.GetSafeHwnd() != NULL_HWND)
        m_progress.Stop();
    // Closed at once rather than by a posted IDCANCEL: a posted close would reach the next transfer's window
    // while that transfer waits with messages flowing, and stop it.
    if (HasProgressWindow())
        DestroyWindow();
}

// The flag is set before the window goes, so code that finds the window missing can already tell a
// cancel from a failure.
void CGUConfigTransfer::CancelTransfer()
{
    m_cancel->store(true);
    if (HasProgressWindow())
        DestroyWindow();
}

// Appends the server's entries to the list without clearing it first. At step 0 it shows files, at
// other steps directories. A progress window that is already open is used and left open; one made
// here is closed again.
BOOL CGUConfigTransfer::FillRemoteDirContentList(CListCtrl& list, const std::string& directory,
                                                 const std::string& pattern)
{
    if (!OpenConnection("FTP Connection - CGUConfigTransfer::FillRemoteDirContentList show directory contents from "
                        "IP - %s",
                        "Fill Remote Directory Contents Error: %s, ip = %s")) {
        CloseConnection();
        return FALSE;
    }
    // The listing runs with the progress window shown, so the operator can stop a listing that does not end.
    bool ownWindow = !HasProgressWindow();
    // ShowTransferWindow clears the cancel flag, so its value is kept and put back after the
    // listing. WasCancelled then still answers for the operation before it.
    bool earlierCancel = m_cancel->load();
    if (ownWindow)
        ShowTransferWindow("Listing " + directory + " directory of OMC Server . . .");
    std::vector<FtpFileInfo> entries;
    ListServer(*m_connection, directory + pattern, entries, true, "FillRemoteDirContentList");
    if (ownWindow) {
        EndTransferWindow();
        m_cancel->store(earlierCancel);
    }
    for (const FtpFileInfo& entry : entries) {
        if (Step() == 0 ? entry.isDirectory : !entry.isDirectory)
            continue;
        // Names shown here can come back through DownloadDirs as local folder names, so unusable
        // ones do not get into the list.
        if (!IsSafeServerEntryName(entry.name)) {
            log_error("FillRemoteDirContentList: server entry with an unusable name in %s skipped", directory.c_str());
            continue;
        }
        std::string timeText = entry.hasTime ? CUploadGUConfFiles::CtimeText(entry.lastWrite) : "unknown";
        std::string sizeText = entry.isDirectory ? "<DIR>" : std::to_string(entry.size);
        CUploadGUConfFiles::InsertFileItem(list, entry.name, timeText, sizeText, entry.hasTime ? entry.lastWrite : 0,
                                           list.GetItemCount());
    }
    CloseConnection();
    return TRUE;
}

// Expects m_releaseFiles to be filled beforehand, as PutDirFiles takes its files from there and
// not from localFolder. The count of failed files starts anew here, whereas DownloadDir leaves it
// alone so that it can add up over several folders.
BOOL CGUConfigTransfer::UploadDir(const char* localFolder, int fileCount, std::uint64_t totalSize,
                                  const char* remoteDir)
{
    m_strReleaseFolder = localFolder != nullptr ? localFolder : "";
    m_nFileCount = fileCount;
    m_strHomeDir = remoteDir != nullptr ? remoteDir : "";
    m_dwTotalSize = totalSize;
    m_nFailedFiles = 0;
    if (!ShowTransferWindow(std::string("Uploading ") + "GU Configuration Files to OMC Server . . ."))
        return FALSE;
    return TransferDir();
}

// The step functions use m_connection without checking it, so they may run only inside this frame.
// The connection is closed whether the step succeeded or not.
BOOL CGUConfigTransfer::RunConnected(const char* logText, const char* errorLog, BOOL (CGUConfigTransfer::*step)())
{
    if (m_strReleaseFolder.empty()) {
        AfxMessageBox("No selection was made!");
        return FALSE;
    }
    m_strReleaseFolder = TrimTrailingSeparators(m_strReleaseFolder);
    if (m_progress.GetSafeHwnd() != NULL_HWND)
        m_progress.SetRange32(0, 100);
    BOOL result = FALSE;
    if (OpenConnection(logText, errorLog))
        result = (this->*step)();
    CloseConnection();
    return result;
}

BOOL CGUConfigTransfer::TransferDir()
{
    return RunConnected("FTP Connection - CGUConfigTransfer::TransferDir copy directory to IP - %s",
                        "FTP Transfer Directory Error: %s, ip = %s", &CGUConfigTransfer::PutFiles);
}

// Tries to enter the target directory and takes a refusal as a sign that it has to be made first.
// The directory must be current before PutDirFiles runs, because that method lists and stores
// files by bare name.
BOOL CGUConfigTransfer::PutFiles()
{
    if (!m_connection->SetCurrentDirectory(m_strHomeDir)) {
        log_message(2, "SetCurrentDirectory(home directory)");
        if (!m_connection->CreateDirectory(m_strHomeDir)) {
            log_error("PutFiles FTP Error: CreateDirectory()");
            return FALSE;
        }
        m_connection->SetCurrentDirectory(m_strHomeDir);
    }
    if (!m_connection->GetCurrentDirectory(m_strRemoteReleaseDir))
        m_strRemoteReleaseDir.clear();
    return PutDirFiles();
}

// Puts the files in name order and stops at the first one that fails. If the operator closes the
// window, the loop ends and the result is still TRUE; the cancel flag tells such a stop from a
// complete upload.
BOOL CGUConfigTransfer::PutDirFiles()
{
    std::uint64_t done = 0;
    for (auto& [name, data] : m_releaseFiles) {
        if (!HasProgressWindow())
            break;
        std::vector<FtpFileInfo> found;
        // A failed listing has two causes: with the window gone the operator stopped it, which is
        // no error; with the window still there the file counts as failed.
        if (!ListServer(*m_connection, name, found, true, "PutDirFiles")) {
            if (!HasProgressWindow())
                break;
            data.status = -1;
            show_message_box(nullptr, m_strDlgCaption.c_str(), MB_ICONERROR, "Failed to transfer file %s.",
                             name.c_str());
            return FALSE;
        }
        if (!found.empty()) {
            std::string serverTime = found[0].hasTime ? LocaleTimeText(found[0].lastWrite) : "unknown";
            data.status = 1;
            std::string localTime = LocaleTimeText(data.lastWriteTime);
            // The window may have been closed during the listing, and then nothing is asked.
            // Answering No leaves the server's file as it is and goes on to the next one.
            if (HasProgressWindow() &&
                show_message_box(this, m_strDlgCaption.c_str(), MB_YESNO | MB_ICONINFORMATION,
                                 "%s file already exists.\nWould you like to replace the existing file \n modified: "
                                 "%s \nwith this one?\n modified: %s",
                                 name.c_str(), serverTime.c_str(), localTime.c_str()) == IDNO)
                continue;
        }
        // Checked again because the question box lets messages through, so the window can be
        // closed while it is open.
        if (!HasProgressWindow())
            break;
        // Not cancellable: closing the window lets the current file finish and takes effect before
        // the next. After files of 100 and 200 bytes, done is 300 and the bar goes on from there.
        if (!m_connection->PutFile(data.localPath, name, ProgressControl(done, false))) {
            data.status = -1;
            log_error("Release Install FTP Error: PutFile(%s)", data.localPath.c_str());
            show_message_box(nullptr, m_strDlgCaption.c_str(), MB_ICONERROR, "Failed to transfer file %s.",
                             name.c_str());
            return FALSE;
        }
        if (m_pOwner != nullptr)
            m_pOwner->SetTransferred();
        done += data.size;
        ShowProgress(done);
    }
    EndTransferWindow();
    return TRUE;
}

// Fetches one server directory into localFolder. Files go straight into that folder, without a
// subdirectory for the server directory's name.
BOOL CGUConfigTransfer::DownloadDir(const char* remoteDir, BOOL updateOnly, const char (*)[RELEASE_FILE_NAME_LEN], int,
                                    const char* localFolder, const std::string& pattern)
{
    m_strReleaseFolder = remoteDir != nullptr ? remoteDir : "";
    m_strHomeDir = localFolder != nullptr ? localFolder : "";
    m_bUpdateOnly = updateOnly;
    m_strPattern = pattern;
    if (!ShowTransferWindow("Downloading " + m_strReleaseFolder + " directory from OMC Server . . ."))
        return FALSE;
    UpdateData(TRUE);
    return GetDir();
}

// Takes directory names from the list's first column. With remoteBase "sw", localBase "gu" and a
// row "v1", it fetches "sw/v1" into "gu/v1". A folder that fails makes the result FALSE but does
// not keep the next ones from being tried.
BOOL CGUConfigTransfer::DownloadDirs(const char* remoteBase, BOOL updateOnly,
                                     const char (*names)[RELEASE_FILE_NAME_LEN], int count, const char* localBase,
                                     const std::string& pattern, CListCtrl& list)
{
    BOOL result = TRUE;
    std::string base = remoteBase != nullptr ? remoteBase : "";
    std::string local = localBase != nullptr ? localBase : "";
    for (int row = 0; row < list.GetItemCount(); ++row) {
        std::string name = list.GetItemText(row, 0);
        if (!IsSafeServerEntryName(name)) {
            log_error("DownloadDirs: directory with an unusable name skipped");
            continue;
        }
        // Set before DownloadDir, because at step 1 GetDirFiles looks up the local copy under this
        // name.
        m_strVersionDir = name;
        std::string localFolder = (fs::path(local) / name).string();
        std::string remoteDir = base + "/" + name;
        if (!DownloadDir(remoteDir.c_str(), updateOnly, names, count, localFolder.c_str(), pattern))
            result = FALSE;
        // Has to be read here, since the next DownloadDir would clear the flag and carry on after
        // a cancel.
        if (m_cancel->load())
            break;
    }
    return result;
}

BOOL CGUConfigTransfer::GetDir()
{
    return RunConnected("FTP Connection - CGUConfigTransfer::GetDir - copy directory from IP - %s",
                        "FTP Get Remote Directory Contents Error: %s, ip = %s", &CGUConfigTransfer::GetFiles);
}

// Prepares both ends: the local folder must exist or be made, and the server directory must let
// itself be entered, before anything is listed.
BOOL CGUConfigTransfer::GetFiles()
{
    int created = CProfileManager::FindOrCreateDir(m_strHomeDir);
    if (created != 0) {
        log_error("Can't find/create directory %s, Error: %d", m_strHomeDir.c_str(), created);
        return FALSE;
    }
    if (!m_connection->SetCurrentDirectory(m_strReleaseFolder)) {
        log_error("GetFiles FTP Error: %s directory doesn't exist", m_strReleaseFolder.c_str());
        return FALSE;
    }
    // Entering the directory was only a test. The listings name m_strReleaseFolder in full again,
    // so a relative path needs the starting directory back: "a" is left with one step up, "a/b"
    // with two.
    m_connection->SetCurrentDirectory(Step() == 0 ? "../" : "../../");
    if (!m_connection->GetCurrentDirectory(m_strRemoteReleaseDir))
        m_strRemoteReleaseDir.clear();
    if (!ComputeRemoteTotal()) {
        EndTransferWindow();
        return FALSE;
    }
    return GetDirFiles();
}

// Starts at 1 so that an empty directory does not give a total of 0. Files of 100 and 200 bytes
// make 301.
BOOL CGUConfigTransfer::ComputeRemoteTotal()
{
    m_dwTotalSize = 1;
    std::vector<FtpFileInfo> entries;
    if (!ListServer(*m_connection, m_strReleaseFolder + m_strPattern, entries, true, "ComputeRemoteTotal"))
        return FALSE;
    for (const FtpFileInfo& entry : entries)
        m_dwTotalSize += entry.size;
    return TRUE;
}

// One file that fails does not end the download: it is counted, reported and passed over, and the
// result stays TRUE. Callers learn of it through FailedFiles and of a stop through WasCancelled.
BOOL CGUConfigTransfer::GetDirFiles()
{
    std::vector<FtpFileInfo> entries;
    // A folder whose listing did not come whole is not downloaded: an empty download would count as complete.
    if (!ListServer(*m_connection, m_strReleaseFolder + m_strPattern, entries, true, "GetDirFiles")) {
        EndTransferWindow();
        return FALSE;
    }
    std::uint64_t done = 0;
    for (const FtpFileInfo& entry : entries) {
        if (!HasProgressWindow())
            break;
        // Only plain files are fetched; a directory inside the one being downloaded is left on the server.
        if (entry.isDirectory) {
            log_message(3, "GetDirFiles: directory %s inside %s skipped", entry.name.c_str(),
                        m_strReleaseFolder.c_str());
            continue;
        }
        if (!IsSafeServerEntryName(entry.name)) {
            log_error("GetDirFiles: server entry with an unusable name in %s skipped", m_strReleaseFolder.c_str());
            continue;
        }
        // At step 1 the local copy is known by its version directory, otherwise by the file's own
        // name.
        std::string key = Step() == 1 ? m_strVersionDir : entry.name;
        if (m_bUpdateOnly && m_pOwner != nullptr && m_pOwner->IsLocalCopyCurrent(entry.lastWrite, key.c_str()))
            continue;
        std::string serverPath = m_strReleaseFolder + "/" + entry.name;
        std::string localPath = (fs::path(m_strHomeDir) / entry.name).string();
        // Cancellable, unlike an upload: closing the window stops the file at its next block. Such
        // a stop is not counted as a failed file and shows no error.
        if (m_connection->GetFile(serverPath, localPath, ProgressControl(done, true))) {
            if (m_pOwner != nullptr)
                m_pOwner->SetTransferred();
        } else if (!m_cancel->load()) {
            ++m_nFailedFiles;
            log_error("Release Install FTP Error: GetFile(%s) error = %d", entry.name.c_str(),
                      static_cast<int>(m_connection->GetLastError()));
            show_message_box(nullptr, m_strDlgCaption.c_str(), MB_ICONERROR, "Failed to transfer file %s.",
                             entry.name.c_str());
        }
        // A failed file's bytes count as done too, so the bar keeps its place for the files after
        // it.
        done += entry.size;
        ShowProgress(done);
    }
    EndTransferWindow();
    return TRUE;
}
