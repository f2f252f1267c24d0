// CGUConfigTransfer: moves gateway-unit configuration files and software-version directories between the local disk
// and the OMC's FTP server: uploads chosen local files into a server directory, downloads what a server directory
// (or several) holds into a local folder, and lists a server directory into a list control. The engine of
// CUploadGUConfFiles, which owns exactly one. Every operation connects to the OMC's FTP site and closes its
// connection before it returns; the progress window's existence is the cancel signal.
#pragma once

#include "sysload/FTPTransfer.h"

#include <memory>
#include <string>

class CListCtrl;
class CUploadGUConfFiles;

class CGUConfigTransfer : public CFTPTransfer {
public:
    CGUConfigTransfer();
    ~CGUConfigTransfer() override;

    void Init(const std::string& caption, CUploadGUConfFiles* owner);

    BOOL FillRemoteDirContentList(CListCtrl& list, const std::string& directory, const std::string& pattern);

    BOOL UploadDir(const char* localFolder, int fileCount, std::uint64_t totalSize, const char* remoteDir);
    BOOL TransferDir();
    BOOL PutFiles();
    BOOL PutDirFiles();

    BOOL DownloadDir(const char* remoteDir, BOOL updateOnly, const char (*names)[RELEASE_FILE_NAME_LEN], int count,
                     const char* localFolder, const std::string& pattern);
    BOOL DownloadDirs(const char* remoteBase, BOOL updateOnly, const char (*names)[RELEASE_FILE_NAME_LEN], int count,
                      const char* localBase, const std::string& pattern, CListCtrl& list);
    BOOL GetDir();
    BOOL GetFiles();
    BOOL ComputeRemoteTotal();
    BOOL GetDirFiles();

    void CancelTransfer();
    // The progress window exists (a transfer is shown and was not closed).
    BOOL HasProgressWindow() const;
    // The last operation was stopped by the operator, or a file of its download failed.
    BOOL WasCancelled() const { return m_cancel->load() ? TRUE : FALSE; }
    int FailedFiles() const { return m_nFailedFiles; }
    // A new operation starts with no failed file.
    void ResetFailedFiles() { m_nFailedFiles = 0; }

    std::string m_strDlgCaption;
    CUploadGUConfFiles* m_pOwner = nullptr;
    std::string m_strVersionDir;

private:
    // Connects to the OMC's FTP site for one operation (logText names it, errorLog reports a failure).
    BOOL OpenConnection(const char* logText, const char* errorLog);
    void CloseConnection();
    // The common frame of an upload and a download: the folder checked, the bar set, a connection for step.
    BOOL RunConnected(const char* logText, const char* errorLog, BOOL (CGUConfigTransfer::*step)());
    // Makes and shows the progress window with a text; FALSE when it cannot be made.
    BOOL ShowTransferWindow(const std::string& text);
    // The transfer is over: the bar is stopped and the window closes (the cancel flag keeps its value).
    void EndTransferWindow();
    int Step() const;

    std::unique_ptr<IFtpConnection> m_connection;
    BOOL m_bUpdateOnly = FALSE;
    std::string m_strPattern;
    int m_nFileCount = 0;
    int m_nFailedFiles = 0;
};
