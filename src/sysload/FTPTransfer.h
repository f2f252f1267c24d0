// CFTPTransfer: the small modeless progress window "FTP Transfer" and the installing of a software release on an FTP
// server (the OMC's or a gateway unit's): the operator picks a release folder, the folder is checked for the files a
// release needs, a directory named after the release is made on the server and the files are put into it with a
// progress bar; a failed or cancelled install removes that directory again. CGUConfigTransfer derives from it for
// configuration files.
//
// FTP calls run on a worker while the GUI thread waits with messages flowing (platform/Ftp.h), so the window
// repaints during a transfer.
#pragma once

#include "controls/MyProgressCtrl.h"
#include "platform/Dialog.h"
#include "platform/Ftp.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct FtpSiteInfo;

constexpr UINT IDD_FTP_TRANSFER = 338;
constexpr int IDC_FTP_TRANSFER_TEXT = 2203;
constexpr int IDC_FTP_TRANSFER_PROGRESS = 2204;
constexpr int IDC_FTP_CLOSE_WHEN_COMPLETED = 2205;

// A release name has 1 to VERSION_NAME_STR_LEN - 1 characters.
constexpr int VERSION_NAME_STR_LEN = 20;
// Length of one required file name (with its terminator).
constexpr int RELEASE_FILE_NAME_LEN = 256;

// A name from a local folder or a server listing that may become a directory or file name: letters, digits, '.',
// '_', '-' (and blanks where allowed), not "." or "..", no separators or control characters.
bool IsSafeReleaseName(const std::string& name);
// A server entry name that may become a local file name: not empty, not "." or "..", no '/', '\\', ':' or control
// characters.
bool IsSafeServerEntryName(const std::string& name);

class CFTPTransfer : public CDialog {
public:
    struct ReleaseFileData {
        std::string localPath;
        std::uint64_t size = 0;
        int status = 0;  // 0 not yet tried, 1 the server already had the file, -1 the transfer failed
        std::int64_t lastWriteTime = 0;
    };

    explicit CFTPTransfer(CWnd* parent = nullptr);
    ~CFTPTransfer() override;

    BOOL StartReleaseInstall(const char* folder, BOOL skipBrowse, const char (*requiredFiles)[RELEASE_FILE_NAME_LEN],
                             int requiredCount, const char* homeDir);
    BOOL SelectReleaseFolder();
    BOOL CheckReleaseFiles();
    BOOL BrowseForFolder(const char* title, std::string& folder);
    BOOL InstallRelease(IFtpConnection* connection);
    BOOL PutReleaseFiles(IFtpConnection* connection);
    BOOL IsFtpDirExists(IFtpConnection* connection, const std::string& name);
    BOOL FtpRemoveRelease(IFtpConnection* connection);
    void HideProgress();

    // Opens a session to an FTP site (address, user name and password of the record) on the default FTP port;
    // ipText receives the dotted address. Null with errorText when it cannot be made.
    static std::unique_ptr<IFtpConnection> ConnectToSite(const FtpSiteInfo& site, std::string& ipText,
                                                         std::string& errorText);

    CFTPTransfer* m_pProgressDlg = nullptr;
    CWnd* m_pOwnerWnd = nullptr;
    CMyProgressCtrl m_progress;
    BOOL m_bCloseWhenCompleted = TRUE;
    std::string m_strReleaseFolder;
    std::string m_strInstallReleaseName;
    std::string m_strRemoteReleaseDir;
    std::uint64_t m_dwTotalSize = 0;
    std::map<std::string, ReleaseFileData> m_releaseFiles;
    BYTE m_bSkipBrowse = FALSE;
    std::vector<std::string> m_pRequiredFiles;
    int m_nRequiredFiles = 0;
    std::string m_strHomeDir;
    IFtpConnection* m_pFtpConnection = nullptr;
    BYTE m_bTargetOMC = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // The window is modeless: closing it destroys it.
    void OnCancel() override;
    void OnClose();

    // Creates the progress window modeless (with the taskbar style) when it does not exist; FALSE when it cannot.
    BOOL CreateProgressWindow(CWnd* parent);
    // The bar at the share of the total that done bytes make (64-bit arithmetic; a total of 0 leaves it).
    void ShowProgress(std::uint64_t doneBytes);
    // What a transfer reports while it runs: the bar follows the bytes of the files done and of the current file.
    FtpTransferControl ProgressControl(std::uint64_t bytesBefore, bool cancellable);
    // Lists pattern on the server. A refusal by the server (no such file or directory) lists nothing and is no
    // failure; a listing that was cancelled (cancellable: closing the progress window stops it), ran out of time,
    // held more than a listing may or broke gives FALSE and is logged with who listed.
    BOOL ListServer(IFtpConnection& connection, const std::string& pattern, std::vector<FtpFileInfo>& entries,
                    bool cancellable, const char* who);
    // Set when the operator closed the progress window; a running download stops at its next block.
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);

    DECLARE_MESSAGE_MAP()
};
