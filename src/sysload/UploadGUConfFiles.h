// CUploadGUConfFiles: the two-pane dialog with local gateway-unit files on the left and the matching directory of the
// OMC's FTP server on the right. Mode 0 uploads the successful configuration files into "./configurations" on the
// OMC; mode 1 builds the technician profile in two steps: step 0 downloads the OMC's configurations, step 1 every
// software-version directory of "./versions". The main window owns one for the program's lifetime and runs it
// modally after SetTransferMode.
#pragma once

#include "controls/SortListCtrl.h"
#include "platform/Button.h"
#include "platform/Dialog.h"
#include "platform/ListCtrl.h"
#include "sysload/GUConfigTransfer.h"
#include "sysload/SysloadMessages.h"

#include <cstdint>
#include <string>

constexpr UINT IDD_UPLOAD_GU_CONF_FILES = 339;
constexpr int IDC_UPLOAD_LOCAL_LIST = 2208;
constexpr int IDC_UPLOAD_REMOTE_LIST = 2209;
constexpr int IDC_UPLOAD_LOCAL_TITLE = 2210;
constexpr int IDC_UPLOAD_UPDATE = 3;
constexpr int IDC_UPLOAD_NEXT = 1009;

class CUploadGUConfFiles : public CDialog {
public:
    CUploadGUConfFiles();
    ~CUploadGUConfFiles() override;

    void SetTransferMode(int mode, int step);
    void CloseDialog();
    BOOL IsLocalCopyCurrent(std::int64_t serverTime, const char* name);
    static void InsertFileItem(CListCtrl& list, const std::string& name, const std::string& timeText,
                               const std::string& sizeText, std::int64_t timeValue, int index);
    // The C library's ctime text of a time, without its line feed.
    static std::string CtimeText(std::int64_t seconds);

    int GetStep() const { return m_nStep; }
    void SetTransferred() { m_bTransferred = TRUE; }
    BOOL IsTransferRunning() const { return m_bBusy; }

    BOOL OnInitDialog() override;

    CListCtrl m_localList;
    CButton m_btnTransfer;
    CListCtrl m_remoteList;
    int m_nStep = 0;
    BYTE m_bTransferred = FALSE;
    CGUConfigTransfer m_transfer;
    std::string m_strLocalDir;
    int m_nMode = 0;
    std::string m_strDialogTitle;
    std::string m_strRemoteDir;
    std::string m_strFilter;
    std::string m_strSuccessText;
    std::string m_strErrorText;
    CSortListCtrl m_localSorter;
    CSortListCtrl m_remoteSorter;
    int m_nLocalSortColumn = -1;
    int m_nRemoteSortColumn = -1;
    BOOL m_bLocalSortAscending = TRUE;
    BOOL m_bRemoteSortAscending = TRUE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    void OnUpdate();
    void OnNext();
    void ClearRemoteSelection(NMHDR* header, LRESULT* result);
    void OnColumnClickLocal(NMHDR* header, LRESULT* result);
    void OnColumnClickRemote(NMHDR* header, LRESULT* result);

    void ResetFileList(CListCtrl& list);
    void InitSourceDirContentList();
    void InitDestinationDirContentList();
    BOOL ConfirmDownload();
    void UploadFiles();
    void DownloadFiles(BOOL updateOnly);
    void ShowTechnicianProfileDone();
    void SizeColumns(CListCtrl& list);
    void SortList(CListCtrl& list, CSortListCtrl& sorter, int column, int& lastColumn, BOOL& ascending);
    // Shows the result of a transfer: the success text when something moved, the error text when it failed.
    void ReportResult(BOOL succeeded);
    // Runs a transfer with the dialog guarded against a second one and against being ended under it.
    template <class Work> void RunGuarded(Work work);

    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bBusy = FALSE;
    BOOL m_bClosePending = FALSE;
};
