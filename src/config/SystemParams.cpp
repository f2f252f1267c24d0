/*
 * Fetches the system parameters from the OMC, lets the user edit them in a sheet, sends them back
 * and keeps copies on disk. LoadFromOMC starts from a leftover temporary file or from a request;
 * HandleSystemParamsMsg takes the replies, and a wait timer ends a request that gets none. A
 * pending flag per direction decides whether a reply still counts. m_lastMessage, m_sentRecord and
 * both files hold network order, while ShowAndSet takes a host-order copy, so each crossing needs
 * ConvertByteOrder. ShowDialog keeps at most one sheet open and refreshes it when called again.
 */
#include "config/SystemParams.h"

#include "baselib/install_folders.h"
#include "baselib/log_core.h"
#include "baselib/profile_folders.h"
#include "comm/IniParser.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "config/ConfigPageHelpers.h"
#include "config/SystemParamsDlg.h"
#include "database/ByteOrder.h"
#include "platform/AtomicFile.h"
#include "platform/Messages.h"
#include "platform/Prompts.h"
#include "platform/ThreadTimers.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr const char* kGetFailedText = "Failed retrieving the system parameters from OMC.\n";
constexpr const char* kSetFailedText = "Failed setting the system parameters on OMC.\n";

// Milliseconds. It is read when a timer is armed, so a change affects the next wait and not one
// already running.
std::atomic<UINT> g_waitInterval{5000};

// The running wait timers, each with the holder it belongs to and what it waits for (GUI thread only).
std::map<UINT_PTR, std::pair<CSystemParams*, bool /*get*/>>& RunningTimers()
{
    static std::map<UINT_PTR, std::pair<CSystemParams*, bool>> timers;
    return timers;
}

// Gives the site count in host order, capped at the slots of the array so that loops stay inside
// it. The caller must name the right order: a network-order 3 read unconverted on a little-endian
// machine would be 768 and then be capped.
WORD RegionalSiteCountHost(const sSystemParamsRecord& record, bool networkOrder)
{
    WORD count = networkOrder ? NetToHost16(record.regionalSitesNum) : record.regionalSitesNum;
    return count > MAX_REGIONAL_SITES ? static_cast<WORD>(MAX_REGIONAL_SITES) : count;
}

// Reads exactly one record from the file, holding an exclusive lock while it reads. False for a missing or short
// file or a read error.
bool ReadWholeRecord(const std::string& path, sSystemParamsRecord& record)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // LOCK_NB makes the read fail at once when another holder has the lock, instead of blocking.
    // Closing the descriptor releases the lock.
    bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    std::size_t done = 0;
    auto* bytes = reinterpret_cast<BYTE*>(&record);
    while (ok && done < sizeof record) {
        ssize_t n = ::read(fd, bytes + done, sizeof record - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before the record was complete, which counts as a failure just
        // like an error.
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok && done == sizeof record;
}

}  // namespace

CSystemParams::CSystemParams()
{
    // The same all-users folder that the profile manager and the settings table use.
    std::string profile = ReadProfileFolder();
    // An empty profile folder leaves m_folder empty, and WriteRecordFile then refuses to write.
    m_folder = profile.empty() ? std::string() : JoinPath(profile, ALL_USER_PROFILE_FOLDER);
}

CSystemParams::~CSystemParams()
{
    // RunningTimers holds a raw pointer to this object, so both entries must go before it is
    // destroyed or a tick would call into a dead holder.
    KillWaitTimer(Wait::Get);
    KillWaitTimer(Wait::Set);
}

void CSystemParams::SetWaitInterval(UINT milliseconds)
{
    g_waitInterval = milliseconds;
}

std::string CSystemParams::SystemParamsFilePath() const
{
    return JoinPath(m_folder, SYSTEM_PARAMS_FILE_NAME);
}

std::string CSystemParams::TempFilePath() const
{
    return JoinPath(m_folder, TEMP_SYSTEM_PARAMS_FILE_NAME);
}

BOOL CSystemParams::HasVisibleDialog() const
{
    // A sheet can be registered without having a window, for example before DoModal creates it, so
    // the pointer alone is not enough.
    return m_openSheet != nullptr && m_openSheet->GetSafeHwnd() != NULL_HWND && m_openSheet->IsWindowVisible();
}

// ---- The sheet ----

INT_PTR CSystemParams::ShowDialog(sSystemParamsRecord* record, BOOL viewOnly, BOOL guMode,
                                  const DBConfigUpdate* unitPart, BOOL checkFirst, CWnd* parent, BOOL force)
{
    if (guMode && unitPart == nullptr)
        return SYSTEM_PARAMS_E_INVALIDARG;
    // DoModal runs a message loop, so this can be called again while a sheet is up. The open sheet
    // is then refreshed and IDCANCEL returned, so that the caller does not treat the refresh as an
    // accepted edit.
    if (m_openSheet != nullptr) {
        // An open unit sheet concerns one region, so that region's site is put in slot 0 before
        // the pages take the record.
        if (record != nullptr && m_openSheetGuMode && !guMode)
            MoveSiteToFront(*record, m_openSheetRegionIdNet);
        m_openSheet->UpdatePages(record);
        return IDCANCEL;
    }

    CSystemParamsDlg sheet("System Parameters", record, guMode, unitPart, viewOnly, parent, 0);
    // Pages that already validate need no dialog: IDOK is returned before the sheet is registered
    // as open.
    if (checkFirst && sheet.ValidatePages())
        return IDOK;

    // Points to a local object, so it must be cleared before this function returns.
    m_openSheet = &sheet;
    m_openSheetGuMode = guMode;
    if (unitPart != nullptr)
        m_openSheetRegionIdNet = unitPart->regionIdNet;

    INT_PTR result = IDCANCEL;
    // In silent mode without force nothing is shown and the result stays IDCANCEL.
    if (GetConfigDlgMode() != CONFIG_DLG_MODE_SILENT || force)
        result = sheet.DoModal();
    // An accepted unit-sheet edit gets the current time, in host order, and version 0.
    if (result == IDOK && guMode && record != nullptr) {
        record->creationTime = static_cast<DWORD>(std::time(nullptr));
        record->versionNumber = 0;
    }

    m_openSheet = nullptr;
    m_openSheetRegionIdNet = 0;
    m_openSheetGuMode = FALSE;
    return result;
}

// Takes the record by value: the sheet edits this copy, and the caller's record is unaffected by
// either answer.
void CSystemParams::ShowAndSet(sSystemParamsRecord hostRecord)
{
    if (ShowDialog(&hostRecord, FALSE, FALSE, nullptr, FALSE, nullptr, FALSE) == IDOK)
        SetSystemParamsOnOMC(hostRecord);
}

void CSystemParams::CloseDialog()
{
    KillWaitTimer(Wait::Get);
    KillWaitTimer(Wait::Set);
    // Ending the dialog makes DoModal return inside ShowDialog, which then clears m_openSheet
    // itself.
    if (m_openSheet != nullptr && m_openSheet->GetSafeHwnd() != NULL_HWND)
        m_openSheet->EndDialog(IDCANCEL);
}

// ---- Messages from the OMC ----

void CSystemParams::StoreMessage(const BYTE* message)
{
    // Copies a full message structure, so the caller's buffer must be at least that long.
    std::memcpy(&m_lastMessage, message, sizeof m_lastMessage);
    // A count past the slots is kept to the slots, in network order.
    WORD count = RegionalSiteCountHost(m_lastMessage.record, true);
    m_lastMessage.record.regionalSitesNum = HostToNet16(count);
}

void CSystemParams::HandleSystemParamsOnConnect(const BYTE* message, LPARAM)
{
    // Byte 1 carries the message id and byte 8 the status, where non-zero means the OMC gave no
    // parameters.
    if (message == nullptr || message[1] != SYSTEM_PARAMS_GET_ID)
        return;
    if (message[8] != 0) {
        log_error("HandleSystemParamsOnConnect: the OMC could not give the system parameters, status %d", message[8]);
        return;
    }
    // Must come first, since the two calls below work from m_lastMessage.
    StoreMessage(message);
    ReportActiveSite();
    WriteRecordFile(SystemParamsFilePath(), m_lastMessage.record);
}

// Tells the main window whether the OMC the program is connected to is the active one of its site.
void CSystemParams::ReportActiveSite()
{
    const sSystemParamsRecord& record = m_lastMessage.record;
    DWORD omcNet = GetCurrentOMCIp();
    if (omcNet == 0)  // no OMC, and 0 names no site's OMC
        return;
    // Both addresses are in network order, so they are compared without conversion.
    if (record.mainSite.omcIp == omcNet)
        PostToMainWindow(WM_OMC_MODE_INFO, {record.mainSite.serverMode});
    else if (record.secondarySite.omcIp == omcNet)
        PostToMainWindow(WM_OMC_MODE_INFO, {record.secondarySite.serverMode});
}

void CSystemParams::HandleSystemParamsMsg(const BYTE* message, LPARAM, int show)
{
    if (message == nullptr)
        return;
    const int id = message[1];
    // A timeout clears the pending flag, so a reply that arrives after it is ignored here.
    if (id == SYSTEM_PARAMS_GET_ID && m_getPending) {
        KillWaitTimer(Wait::Get);
        m_getPending = 0;
        const BOOL forUnitSheet = message[9] == SYSTEM_PARAMS_REQUESTER_UNIT_SHEET;
        if (message[8] != 0) {
            // The OMC answered that it has no parameters to give: a failed get.
            log_error("HandleSystemParamsMsg: the OMC could not give the system parameters, status %d", message[8]);
            // m_unitSheetRequest is left set on this path because OnGetFailed reads it to choose
            // its warning, and clears it.
            OnGetFailed();
            return;
        }
        if (forUnitSheet)
            m_unitSheetRequest = 0;
        StoreMessage(message);
        WriteRecordFile(SystemParamsFilePath(), m_lastMessage.record);
        if (show) {
            // The sheet gets a converted copy so that m_lastMessage stays in network order.
            sSystemParamsRecord hostRecord = m_lastMessage.record;
            ConvertByteOrder(hostRecord, SYSTEM_PARAMS_NETWORK_TO_HOST);
            ShowAndSet(hostRecord);
        } else {
            SendToMainWindow(WM_SYSTEM_PARAMS_TO_SHEET,
                             ReceivedBytes{reinterpret_cast<const BYTE*>(&m_lastMessage), sizeof m_lastMessage});
        }
    } else if (id == SYSTEM_PARAMS_SET_ID && m_setPending) {
        KillWaitTimer(Wait::Set);
        m_setPending = 0;
        // Releases a sender waiting in SendMessage before the message box below can hold this
        // handler up.
        if (InSendMessage())
            ReplyMessage(0);
        if (message[8] != 0) {
            OfferTempFileSave(m_sentRecord);
        } else {
            // The OMC accepted the set, so the record that was sent becomes the current one, in
            // memory and on disk.
            m_lastMessage.record = m_sentRecord;
            WriteRecordFile(SystemParamsFilePath(), m_lastMessage.record);
        }
    }
}

int CSystemParams::RequestSystemParams(int requester)
{
    // The flag and the timer are set before sending, so even an immediate reply finds the request
    // pending.
    m_getPending = 1;
    if (requester == SYSTEM_PARAMS_REQUESTER_UNIT_SHEET)
        m_unitSheetRequest = 1;
    ArmTimer(Wait::Get);
    SendGetSystemParametersMsg(static_cast<BYTE>(requester));
    return 1;
}

void CSystemParams::SetSystemParamsOnOMC(const sSystemParamsRecord& edited)
{
    // The count must be taken while the record is still in host order; the conversion below swaps
    // it.
    const WORD count = RegionalSiteCountHost(edited, false);
    m_sentRecord = edited;
    ConvertByteOrder(m_sentRecord, SYSTEM_PARAMS_HOST_TO_NETWORK);
    m_setPending = 1;
    ArmTimer(Wait::Set);
    // Sends just the used regional slots: with two sites the length is the fixed part plus 2 *
    // REGIONAL_SITE_SIZE. The full record stays in m_sentRecord for the reply or the timeout.
    SendSetSystemParametersMsg(reinterpret_cast<const BYTE*>(&m_sentRecord),
                               static_cast<int>(SYSTEM_PARAMS_FIXED_PART_SIZE + REGIONAL_SITE_SIZE * count));
}

void CSystemParams::LoadFromOMC()
{
    if (!IsConnectedToOMC()) {
        AfxMessageBox("You are not connected to OMC.\nPlease connect to OMC and then try to retrieve system "
                      "parameters again.",
                      MB_ICONWARNING | MB_OK);
        return;
    }
    sSystemParamsRecord hostRecord{};
    // Changes kept from a failed set are offered before asking the OMC. If the user declines them,
    // or there is no such file, a normal request follows.
    if (LoadTempFile(hostRecord)) {
        ShowAndSet(hostRecord);
        return;
    }
    RequestSystemParams(SYSTEM_PARAMS_REQUESTER_LOAD);
}

// ---- Time-outs ----

void CSystemParams::OnGetTimeout()
{
    m_getPending = 0;
    // The timer repeats, so it is stopped before OnGetFailed opens a message box, whose message
    // loop would otherwise let it fire again.
    KillWaitTimer(Wait::Get);
    OnGetFailed();
}

void CSystemParams::OnGetFailed()
{
    const BOOL forUnitSheet = m_unitSheetRequest;
    if (forUnitSheet) {
        m_unitSheetRequest = 0;
        std::string text = std::string(kGetFailedText) + "You may not be able to add/modify GU configuration.";
        MessageBox(NULL_HWND, text.c_str(), "System Parameters Warning", MB_ICONEXCLAMATION | MB_OK);
    }
    // The saved record replaces the holder's only when it could be read whole.
    const bool read = ReadSystemParamsFile(true, m_lastMessage.record);
    // A unit-sheet request ends here with the warning already shown and the saved record loaded if
    // it could be read; the other requests go on to offer the saved data for editing.
    if (forUnitSheet)
        return;
    if (!read) {
        std::string text =
            std::string(kGetFailedText) + "Please reconnect to OMC and then try to retrieve system parameters again.";
        AfxMessageBox(text, MB_ICONWARNING | MB_OK);
        return;
    }
    std::string question = std::string(kGetFailedText) + "Would you like to load the data from previously saved file?";
    if (AfxMessageBox(question, MB_ICONWARNING | MB_YESNO) != IDYES)
        return;
    sSystemParamsRecord hostRecord = m_lastMessage.record;
    ConvertByteOrder(hostRecord, SYSTEM_PARAMS_NETWORK_TO_HOST);
    ShowAndSet(hostRecord);
}

void CSystemParams::OnSetTimeout()
{
    m_setPending = 0;
    KillWaitTimer(Wait::Set);
    // m_sentRecord is already in network order, the order that LoadTempFile expects in the
    // temporary file.
    OfferTempFileSave(m_sentRecord);
}

void CSystemParams::OfferTempFileSave(const sSystemParamsRecord& sentRecord)
{
    std::string question =
        std::string(kSetFailedText) + "Do you want to save the changes in the temporary file for future use?";
    if (AfxMessageBox(question, MB_ICONWARNING | MB_YESNO) == IDYES)
        WriteRecordFile(TempFilePath(), sentRecord);
}

// ---- Wait timers ----

void CSystemParams::ArmTimer(Wait wait)
{
    // Keeps one timer per kind of wait; arming again restarts the full interval.
    KillWaitTimer(wait);
    const UINT interval = g_waitInterval.load();
    // Without a window SetTimer ignores the id passed in and returns a new one, which is what the
    // map and the members must store.
    UINT_PTR id = SetTimer(NULL_HWND, 0, interval, WaitTimerProc);
    if (id == 0) {
        log_error("CSystemParams: the %s wait could not be started", wait == Wait::Get ? "get" : "set");
        return;
    }
    (wait == Wait::Get ? m_getTimer : m_setTimer) = id;
    // The callback receives just the timer id, so this entry is its way back to the holder and the
    // kind of wait.
    RunningTimers()[id] = {this, wait == Wait::Get};
    PostToMainWindow(WM_PROGRESS_START, interval, 0);
}

void CSystemParams::KillWaitTimer(Wait wait)
{
    UINT_PTR& id = wait == Wait::Get ? m_getTimer : m_setTimer;
    // Makes repeated calls harmless and avoids posting a progress stop for a wait that is not
    // running.
    if (id == 0)
        return;
    KillTimer(NULL_HWND, id);
    RunningTimers().erase(id);
    id = 0;
    PostToMainWindow(WM_PROGRESS_STOP);
}

void CSystemParams::WaitTimerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    auto found = RunningTimers().find(id);
    // A tick without an entry belongs to no known wait; its timer is stopped and nothing else
    // happens.
    if (found == RunningTimers().end()) {
        KillTimer(NULL_HWND, id);
        return;
    }
    // Copies the pair, because the timeout handler erases this map entry while it runs.
    auto [holder, get] = found->second;
    if (get)
        holder->OnGetTimeout();
    else
        holder->OnSetTimeout();
}

// ---- Files ----

bool CSystemParams::WriteRecordFile(const std::string& path, const sSystemParamsRecord& record)
{
    if (m_folder.empty()) {
        log_error("CSystemParams: no profile folder for %s", path.c_str());
        return false;
    }
    FindOrCreateFolder(m_folder);
    // The record holds the pre-shared keys: owner-only, and a failed write leaves the previous file.
    if (!WriteFileAtomically(path, &record, sizeof record, 0600)) {
        log_error("CSystemParams: can't write %s", path.c_str());
        return false;
    }
    return true;
}

bool CSystemParams::ReadRecordFile(bool quiet, const std::string& path, sSystemParamsRecord& record)
{
    // Reads into a local record so that the caller's stays unchanged when the file is incomplete
    // or the user declines.
    sSystemParamsRecord read{};
    if (!ReadWholeRecord(path, read))
        return false;
    bool take = true;
    if (!quiet) {
        take = AfxMessageBox("A temporary file with system parameters is found.\nWould you like to load the data "
                             "from this file?",
                             MB_ICONWARNING | MB_YESNO) == IDYES;
        // The temporary file is removed whatever the answer, so the question is asked once per
        // saved file.
        std::remove(path.c_str());
    }
    if (take)
        record = read;
    return take;
}

bool CSystemParams::LoadTempFile(sSystemParamsRecord& hostRecord)
{
    if (!ReadRecordFile(false, TempFilePath(), hostRecord))
        return false;
    // Converts only after a successful read; on failure the caller's record is left alone.
    ConvertByteOrder(hostRecord, SYSTEM_PARAMS_NETWORK_TO_HOST);
    return true;
}

bool CSystemParams::ReadSystemParamsFile(bool quiet, sSystemParamsRecord& record, const char* path)
{
    return ReadRecordFile(quiet, path != nullptr ? std::string(path) : SystemParamsFilePath(), record);
}

// ---- Record helpers ----

void CSystemParams::ConvertByteOrder(sSystemParamsRecord& record, int direction)
{
    ConvertSystemParamsByteOrder(record, direction);
}

// Expects the count in host order but compares region ids as stored. With three sites and the
// match at index 2, slot 2 is copied over slot 0 and the count becomes 1. A match already in slot
// 0, or no match, leaves the record unchanged.
void CSystemParams::MoveSiteToFront(sSystemParamsRecord& record, WORD regionIdNet)
{
    const WORD count = RegionalSiteCountHost(record, false);
    for (WORD i = 0; i < count; ++i) {
        if (record.regionalSites[i].regionIdNet != regionIdNet)
            continue;
        if (i != 0) {
            record.regionalSites[0] = record.regionalSites[i];
            record.regionalSitesNum = 1;
        }
        return;
    }
}

bool CSystemParams::HasRegionSite(const sSystemParamsRecord& record, WORD regionIdNet)
{
    // Reads the count as network order, unlike MoveSiteToFront, so it must be given an unconverted
    // record.
    const WORD count = RegionalSiteCountHost(record, true);
    for (WORD i = 0; i < count; ++i)
        if (record.regionalSites[i].regionIdNet == regionIdNet)
            return true;
    return false;
}
