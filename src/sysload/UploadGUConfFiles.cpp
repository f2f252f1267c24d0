/*
 * Shows a local folder beside a folder on the OMC server and copies files between them over FTP.
 * Mode 0 uploads the selected configuration files; mode 1 downloads in two steps, configurations
 * first and software versions second. SetTransferMode has to run before the dialog opens, because
 * OnInitDialog takes its texts, folders and filter from the mode and step. Transfers run inside
 * RunGuarded, which admits one at a time. A request to close during a transfer is only noted in
 * m_bClosePending and carried out once the transfer has returned.
 */
#include "sysload/UploadGUConfFiles.h"

#include "baselib/log_core.h"
#include "comm/OmcMainWindow.h"
#include "comm/ProfileManager.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/FtpListing.h"
#include "platform/Prompts.h"

#include <chrono>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The local list allows several selected rows, which UploadFiles walks through; the server list is
// for viewing only, and ClearRemoteSelection removes a selection made there.
const DialogTemplateRegistration uploadTemplate{{
    IDD_UPLOAD_GU_CONF_FILES,
    "Upload GU configuration files",
    496,
    238,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::LText("GU Configuration Files", IDC_UPLOAD_LOCAL_TITLE, 7, 7, 240, 8),
        dlg::LText("OMC Server", IDC_STATIC, 250, 7, 239, 8),
        dlg::Control(WC_LISTVIEW, IDC_UPLOAD_LOCAL_LIST, "", 7, 18, 240, 190,
                     LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
        dlg::Control(WC_LISTVIEW, IDC_UPLOAD_REMOTE_LIST, "", 250, 18, 239, 190,
                     LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP),
        dlg::DefPushButton("Transfer files to OMC server", IDOK, 7, 215, 130, 14),
        dlg::PushButton("Update", IDC_UPLOAD_UPDATE, 142, 215, 50, 14),
        dlg::PushButton("Next>", IDC_UPLOAD_NEXT, 384, 215, 50, 14),
        dlg::PushButton("Cancel", IDCANCEL, 439, 215, 50, 14),
    },
}};

// Ways a running transfer ends the dialog once it has stopped.
constexpr int kNoClose = 0;
// Ends like OnCancel: with IDCANCEL and, in mode 1, after the message about the finished profile.
constexpr int kCloseAsCancel = 1;
// Ends like CloseDialog: with result 0 and no message.
constexpr int kCloseQuietly = 2;

// Gives whole seconds since 1970, or 0 when the time cannot be read. The file clock may count from
// another epoch, hence the conversion to system time before the seconds are taken.
std::int64_t FileWriteTime(const fs::path& path)
{
    std::error_code error;
    auto written = fs::last_write_time(path, error);
    if (error)
        return 0;
    auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

}  // namespace

// Mouse clicks and key presses in the server list all lead to ClearRemoteSelection, so neither way
// of selecting a row lasts.
BEGIN_MESSAGE_MAP(CUploadGUConfFiles, CDialog)
ON_NOTIFY(NM_CLICK, IDC_UPLOAD_REMOTE_LIST, ClearRemoteSelection)
ON_NOTIFY(NM_RCLICK, IDC_UPLOAD_REMOTE_LIST, ClearRemoteSelection)
ON_NOTIFY(LVN_KEYDOWN, IDC_UPLOAD_REMOTE_LIST, ClearRemoteSelection)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_UPLOAD_REMOTE_LIST, OnColumnClickRemote)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_UPLOAD_LOCAL_LIST, OnColumnClickLocal)
ON_BN_CLICKED(IDC_UPLOAD_UPDATE, OnUpdate)
ON_BN_CLICKED(IDC_UPLOAD_NEXT, OnNext)
END_MESSAGE_MAP()

CUploadGUConfFiles::CUploadGUConfFiles() : CDialog(IDD_UPLOAD_GU_CONF_FILES, nullptr) {}

CUploadGUConfFiles::~CUploadGUConfFiles() = default;

void CUploadGUConfFiles::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_UPLOAD_LOCAL_LIST, m_localList);
    DDX_Control(pDX, IDOK, m_btnTransfer);
    DDX_Control(pDX, IDC_UPLOAD_REMOTE_LIST, m_remoteList);
}

// Mode 0 has to come with step 0, since OnInitDialog picks the server folder and the filter by the
// step alone. Without a profile manager the local folder is left empty.
void CUploadGUConfFiles::SetTransferMode(int mode, int step)
{
    m_nMode = mode;
    m_nStep = step;
    CProfileManager* profiles = GetProfileManager();
    if (profiles == nullptr) {
        m_strLocalDir.clear();
        return;
    }
    if (mode == 0)
        m_strLocalDir = profiles->ProfileForSuccessfulConfigurationFile();
    else if (step == 0)
        m_strLocalDir = profiles->ProfileForConfigurationFile();
    else
        m_strLocalDir = profiles->ProfileForVersions();
}

// Closes from outside the dialog, without a question. The transfer is cancelled first, but its
// code may still be running further up the call stack, so a busy dialog is closed by RunGuarded
// later. A close already noted by OnCancel is replaced by the quiet one.
void CUploadGUConfFiles::CloseDialog()
{
    if (m_transfer.HasProgressWindow())
        m_transfer.CancelTransfer();
    if (GetSafeHwnd() == NULL_HWND)
        return;
    if (m_bBusy) {
        m_bClosePending = kCloseQuietly;
        return;
    }
    EndDialog(0);
}

BOOL CUploadGUConfFiles::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A close noted during an earlier showing must not end this one.
    m_bClosePending = kNoClose;
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    GetDlgItem(IDC_UPLOAD_UPDATE)->EnableWindow(TRUE);
    if (m_nMode == 0) {
        GetDlgItem(IDC_UPLOAD_UPDATE)->EnableWindow(FALSE);
        GetDlgItem(IDC_UPLOAD_UPDATE)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_UPLOAD_NEXT)->EnableWindow(FALSE);
        GetDlgItem(IDC_UPLOAD_NEXT)->ShowWindow(SW_HIDE);
        m_strDialogTitle = "Upload GU Configuration Files";
        m_btnTransfer.SetWindowText("Transfer files to OMC server");
        m_strSuccessText = "GU configuration files successfully transfered to OMC server.";
        m_strErrorText = "Error encountered during configuration files transfer.";
    } else if (m_nStep == 0) {
        m_strDialogTitle = "Create Technician Profile - Step 1 of 2 (Download GU Configuration Files)";
        m_btnTransfer.SetWindowText("Transfer files from OMC server");
        m_strSuccessText = "GU configuration files successfully downloaded.";
        m_strErrorText = "Error encountered during configuration files transfer.";
        SetDlgItemText(IDC_UPLOAD_NEXT, "Next>");
    } else {
        m_strDialogTitle = "Create Technician Profile - Step 2 of 2 (Download GU Software Versions)";
        m_btnTransfer.SetWindowText("Transfer versions from OMC server");
        SetDlgItemText(IDC_UPLOAD_LOCAL_TITLE, "GU software versions");
        m_strSuccessText = "GU software versions successfully downloaded.";
        m_strErrorText = "Error encountered during GU software versions download.";
        SetDlgItemText(IDC_UPLOAD_NEXT, "Finish>");
    }
    SetWindowText(m_strDialogTitle);
    // Init comes before the lists are filled, because the server list is read through m_transfer.
    m_transfer.Init(m_strDialogTitle, this);
    // The folder and filter must be set before the two list calls below, which both read
    // m_strFilter.
    if (m_nStep == 0) {
        m_strRemoteDir = "./configurations";
        m_strFilter = "/*.cfg";
    } else {
        m_strRemoteDir = "./versions";
        m_strFilter = "/*.*";
    }
    InitSourceDirContentList();
    InitDestinationDirContentList();
    // The side that matters is the source of the copy: the local list for an upload, the server
    // list for a download.
    bool nothingToMove = m_nMode == 0 ? m_localList.GetItemCount() == 0 : m_remoteList.GetItemCount() == 0;
    if (nothingToMove) {
        GetDlgItem(IDOK)->EnableWindow(FALSE);
        GetDlgItem(IDC_UPLOAD_UPDATE)->EnableWindow(FALSE);
    }
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

// Also serves a refresh after a transfer, so the old columns are deleted from the front until none
// is left; otherwise each refresh would add three more.
void CUploadGUConfFiles::ResetFileList(CListCtrl& list)
{
    list.DeleteAllItems();
    while (list.DeleteColumn(0)) {
    }
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
    list.InsertColumn(0, m_nStep == 0 ? "GU Configuration Files" : "GU Software Versions", LVCFMT_LEFT, 120);
    list.InsertColumn(1, "Last modification time", LVCFMT_LEFT, 120);
    list.InsertColumn(2, "Size", LVCFMT_LEFT, 120);
}

// Called after the rows are in, as the widths follow the contents as well as the header text.
void CUploadGUConfFiles::SizeColumns(CListCtrl& list)
{
    for (int column = 0; column < 3; ++column)
        list.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
}

// ctime_r ends its text with a newline, which would show up in the list cell and is cut off. A
// time of 0, as FileWriteTime gives on failure, appears as the start of 1970 in local time.
std::string CUploadGUConfFiles::CtimeText(std::int64_t seconds)
{
    std::time_t when = static_cast<std::time_t>(seconds);
    char buffer[64] = {};
    if (ctime_r(&when, buffer) == nullptr)
        return "unknown";
    std::string text = buffer;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// The time goes in twice: as text for display and as a number in the item data, which
// IsLocalCopyCurrent compares.
void CUploadGUConfFiles::InsertFileItem(CListCtrl& list, const std::string& name, const std::string& timeText,
                                        const std::string& sizeText, std::int64_t timeValue, int index)
{
    std::string shown = name.substr(0, 256);
    // The control reports the row it really used, and the later calls go by that and not by the
    // index asked for. A negative row means nothing was inserted.
    int row = list.InsertItem(index, shown.c_str());
    if (row < 0)
        return;
    list.SetItemData(row, static_cast<DWORD_PTR>(timeValue));
    list.SetItemText(row, 0, shown);
    list.SetItemText(row, 1, timeText);
    list.SetItemText(row, 2, sizeText);
}

void CUploadGUConfFiles::InitSourceDirContentList()
{
    ResetFileList(m_localList);
    std::string pattern = m_strFilter.size() > 1 ? m_strFilter.substr(1) : "*";
    std::error_code error;
    // A folder that cannot be opened gives an empty list instead of an exception; for an upload
    // OnInitDialog then disables the transfer button.
    for (const fs::directory_entry& entry : fs::directory_iterator(m_strLocalDir, error)) {
        std::string name = entry.path().filename().string();
        if (name == "." || name == ".." || !FtpPatternMatches(pattern, name))
            continue;
        bool directory = entry.is_directory(error);
        // Configurations are plain files, so folders are left out in step 0; software versions may
        // be folders and are shown with "<DIR>" as their size.
        if (m_nStep == 0 && directory)
            continue;
        std::int64_t written = FileWriteTime(entry.path());
        std::string sizeText = directory ? "<DIR>" : std::to_string(entry.file_size(error));
        InsertFileItem(m_localList, name, CtimeText(written), sizeText, written, m_localList.GetItemCount());
    }
    SizeColumns(m_localList);
}

// Used on opening and again after an upload, so that the new files appear. When the server cannot
// be listed, the dialog ends as cancelled.
void CUploadGUConfFiles::InitDestinationDirContentList()
{
    ResetFileList(m_remoteList);
    if (!m_transfer.FillRemoteDirContentList(m_remoteList, m_strRemoteDir, m_strFilter)) {
        log_error("InitDestinationDirContentList:: FTP Parameters not available");
        show_message_box(nullptr, "FTP to OMC Server", MB_OK,
                         "Cannot create FTP connection to OMC Server you are currently connected.");
        EndDialog(IDCANCEL);
        return;
    }
    SizeColumns(m_remoteList);
}

// Runs one transfer with m_bBusy set; a call that arrives while another is running returns at
// once. Afterwards it carries out a close that OnCancel or CloseDialog had to put off, when the
// work no longer uses the dialog.
template <class Work> void CUploadGUConfFiles::RunGuarded(Work work)
{
    if (m_bBusy)
        return;
    m_bBusy = TRUE;
    work();
    m_bBusy = FALSE;
    // The pending close is read only after the work has returned, since it is during the work that
    // it gets set.
    int close = m_bClosePending;
    m_bClosePending = kNoClose;
    if (close == kCloseAsCancel) {
        if (m_nMode == 1)
            ShowTechnicianProfileDone();
        EndDialog(IDCANCEL);
    } else if (close == kCloseQuietly) {
        EndDialog(0);
    }
}

// Starts the transfer of the current mode. The base OnOK is not called, so the dialog stays open
// for a further transfer or for the next step.
void CUploadGUConfFiles::OnOK()
{
    RunGuarded([this] {
        // Cleared before each run, so a success message cannot rest on an earlier transfer.
        m_bTransferred = FALSE;
        if (m_nMode == 0) {
            UploadFiles();
        } else if (ConfirmDownload()) {
            DownloadFiles(FALSE);
        }
    });
}

void CUploadGUConfFiles::OnUpdate()
{
    RunGuarded([this] {
        m_bTransferred = FALSE;
        if (m_nMode == 1 && !ConfirmDownload())
            return;
        DownloadFiles(TRUE);
    });
}

BOOL CUploadGUConfFiles::ConfirmDownload()
{
    const char* question =
        m_nStep == 1 ? "Are you sure you want to download GU Software Versions from OMC server?\n(This operation can "
                       "take up to 5 minutes)"
                     : "Are you sure you want to download GU Configurations from OMC server?\n(This operation can take "
                       "up to 5 minutes)";
    // Every answer other than No counts as consent. The question is passed through "%s" so that it
    // is not itself read as a format.
    return show_message_box(this, "Create Technician Profile", MB_YESNO | MB_ICONINFORMATION, "%s", question) != IDNO;
}

void CUploadGUConfFiles::UploadFiles()
{
    if (m_localList.GetSelectedCount() == 0) {
        show_message_box(this, m_strDialogTitle.c_str(), MB_ICONERROR,
                         "Please select GU configuration files from left list!");
        return;
    }
    // The file table and total size belong to m_transfer and outlive a run, so what the previous
    // upload left there is removed first.
    m_transfer.m_releaseFiles.clear();
    m_transfer.m_dwTotalSize = 0;
    int selected = 0;
    for (int row = m_localList.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_localList.GetNextItem(row, LVNI_SELECTED)) {
        ++selected;
        std::string name = m_localList.GetItemText(row, 0);
        fs::path path = fs::path(m_strLocalDir) / name;
        std::error_code error;
        // A file may have been deleted since the list was filled; its row is then passed over and
        // adds nothing to the total size.
        if (!fs::is_regular_file(path, error))
            continue;
        CFTPTransfer::ReleaseFileData data;
        data.localPath = path.string();
        data.size = fs::file_size(path, error);
        data.status = 0;
        data.lastWriteTime = FileWriteTime(path);
        m_transfer.m_releaseFiles[name] = data;
        m_transfer.m_dwTotalSize += data.size;
    }
    BOOL ok = m_transfer.UploadDir(m_strLocalDir.c_str(), selected, m_transfer.m_dwTotalSize, "./configurations");
    // With a close pending, the refresh and the result message are left out, and RunGuarded ends
    // the dialog next.
    if (m_bClosePending != kNoClose)
        return;
    InitDestinationDirContentList();
    ReportResult(ok && !m_transfer.WasCancelled());
}

// With updateOnly the files go straight into the local folder, and those that have arrived stay
// there even when the run fails.
void CUploadGUConfFiles::DownloadFiles(BOOL updateOnly)
{
    // A full download goes into a folder of its own beside the local one, which it replaces only when every file
    // has come: a broken or cancelled download leaves the earlier folder as it was.
    std::string target = m_strLocalDir;
    std::string work = updateOnly ? target : target + ".download";
    std::error_code error;
    if (!updateOnly) {
        // A work folder left by an interrupted run would mix old files with the new ones, so it is
        // removed before a fresh one is made.
        if (fs::exists(work, error))
            CProfileManager::RemoveDir(work);
        CProfileManager::FindOrCreateDir(work);
    }
    // The failure count must cover this run alone, because `complete` depends on it being 0.
    m_transfer.ResetFailedFiles();
    BOOL ok = m_nStep == 0
                  ? m_transfer.DownloadDir(m_strRemoteDir.c_str(), updateOnly, nullptr, 0, work.c_str(), m_strFilter)
                  : m_transfer.DownloadDirs(m_strRemoteDir.c_str(), updateOnly, nullptr, 0, work.c_str(), m_strFilter,
                                            m_remoteList);
    // All three conditions are needed: the call succeeded, the operator did not cancel it, and no
    // single file failed.
    bool complete = ok && !m_transfer.WasCancelled() && m_transfer.FailedFiles() == 0;
    if (!updateOnly) {
        if (complete) {
            // The old folder has to go first, as a rename does not replace a folder that still has
            // files in it.
            CProfileManager::RemoveDir(target);
            fs::rename(work, target, error);
            if (error) {
                log_error("DownloadFiles: the downloaded folder could not replace %s", target.c_str());
                complete = false;
            }
        }
        if (!complete)
            CProfileManager::RemoveDir(work);
    }
    if (m_bClosePending != kNoClose)
        return;
    InitSourceDirContentList();
    ReportResult(complete ? TRUE : FALSE);
}

// A run that succeeded without setting m_bTransferred ends with no message; a failure is reported
// in either case.
void CUploadGUConfFiles::ReportResult(BOOL succeeded)
{
    if (succeeded && m_bTransferred)
        show_message_box(this, m_strDialogTitle.c_str(), MB_ICONINFORMATION, "%s", m_strSuccessText.c_str());
    else if (!succeeded)
        show_message_box(this, m_strDialogTitle.c_str(), MB_ICONERROR, "%s", m_strErrorText.c_str());
}

// Compares with the times stored in the local list, not with the disk, so the answer is as fresh
// as the last fill of that list. Equal times count as current: with 1000 stored, a server time of
// 1000 gives TRUE and 1001 gives FALSE. A name not in the list gives FALSE.
BOOL CUploadGUConfFiles::IsLocalCopyCurrent(std::int64_t serverTime, const char* name)
{
    if (name == nullptr)
        return FALSE;
    for (int row = 0; row < m_localList.GetItemCount(); ++row) {
        if (m_localList.GetItemText(row, 0) != name)
            continue;
        return static_cast<std::int64_t>(m_localList.GetItemData(row)) >= serverTime ? TRUE : FALSE;
    }
    return FALSE;
}

void CUploadGUConfFiles::ClearRemoteSelection(NMHDR*, LRESULT* result)
{
    // The search starts from the top each time, because the row just cleared no longer matches; it
    // ends when no selected row is left.
    for (int row = m_remoteList.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_remoteList.GetNextItem(-1, LVNI_SELECTED))
        m_remoteList.SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
    *result = 0;
}

// A click on the same column turns the order round, and another column starts ascending.
// lastColumn and ascending refer to the members of the list concerned, so each list remembers its
// own order.
void CUploadGUConfFiles::SortList(CListCtrl& list, CSortListCtrl& sorter, int column, int& lastColumn, BOOL& ascending)
{
    ascending = column == lastColumn ? !ascending : TRUE;
    lastColumn = column;
    // One type for each of the three columns, in their order; the callers let only columns 0 to 2
    // through.
    static const int kTypes[] = {CSortListCtrl::kText, CSortListCtrl::kDateTime, CSortListCtrl::kNumeric};
    sorter.SetSortMark(&list, column, ascending, list.GetHeaderCtrl());
    sorter.SortColumn(column, ascending, 0, -1, &list, 3, kTypes[column]);
    SizeColumns(list);
}

void CUploadGUConfFiles::OnColumnClickLocal(NMHDR* header, LRESULT* result)
{
    int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
    // No sorting during a transfer: DownloadDirs is given the server list itself, and its rows
    // should not change places meanwhile.
    if (!m_bBusy && column >= 0 && column < 3)
        SortList(m_localList, m_localSorter, column, m_nLocalSortColumn, m_bLocalSortAscending);
    *result = 0;
}

void CUploadGUConfFiles::OnColumnClickRemote(NMHDR* header, LRESULT* result)
{
    int column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
    if (!m_bBusy && column >= 0 && column < 3)
        SortList(m_remoteList, m_remoteSorter, column, m_nRemoteSortColumn, m_bRemoteSortAscending);
    *result = 0;
}

void CUploadGUConfFiles::ShowTechnicianProfileDone()
{
    std::string installDir;
    std::string technicianDir;
    // Without a profile manager both folders stay empty and the message shows no path.
    if (CProfileManager* profiles = GetProfileManager())
        profiles->GetTechnicianCDROMDir(installDir, technicianDir);
    show_message_box(nullptr, "Create Technician Profile", MB_ICONINFORMATION,
                     "\"TechnicianCDROM\" directory for technician profile was successfully\ncreated and can be found "
                     "at %s.",
                     installDir.c_str());
}

// Works in mode 1 only and is ignored during a transfer. Step 0 closes this dialog and asks the
// main window to go on; step 1 finishes the profile. Neither checks that files were downloaded, so
// a step can be passed over.
void CUploadGUConfFiles::OnNext()
{
    if (m_nMode != 1 || m_bBusy)
        return;
    if (m_nStep == 0) {
        EndDialog(IDOK);
        PostToMainWindow(WM_RUN_CONF_FILES_TRANSFER_STEP);
        return;
    }
    ShowTechnicianProfileDone();
    EndDialog(IDCANCEL);
}

// The question appears only while a progress window is open, and any answer but Yes lets the
// transfer go on. After Yes the transfer is told to stop, but the dialog normally has to wait for
// it to return, so the close is left to RunGuarded.
void CUploadGUConfFiles::OnCancel()
{
    if (m_transfer.HasProgressWindow()) {
        if (show_message_box(this, m_strDialogTitle.c_str(), MB_YESNO | MB_ICONQUESTION,
                             "If you close the dialog, current operation will be cancelled\nDo you want to proceed?") !=
            IDYES)
            return;
        m_transfer.CancelTransfer();
    }
    if (m_bBusy) {
        m_bClosePending = kCloseAsCancel;
        return;
    }
    if (m_nMode == 1)
        ShowTechnicianProfileDone();
    EndDialog(IDCANCEL);
}
