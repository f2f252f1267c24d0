/*
 * Holds the state of the system-load window as plain data: rows, unit statuses, field flags,
 * status text, timer and progress. SetState is the centre; it turns a state number into all of
 * these, and OnTimer turns a missing reply into failed units and a next state. Results of single
 * units go through SetGUStatus, whose running counts decide in ReportFinalResult whether an
 * operation ends in state 11 or 12. CountSelectedGUs has to run before an operation's first state
 * is set, since the waiting times are worked out from m_nSelected and the old statuses must be
 * gone. Unit ids are in network order throughout and converted only for display and logs.
 */
#include "sysload/SystemLoadControl.h"

#include "baselib/log_core.h"
#include "baselib/omc_errors.h"
#include "database/BaseRoutingTbl.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// State 8 is not in this set; it is entered from state 7, which has already switched the header
// off.
bool IsWaitingForUnits(int state)
{
    return state == 6 || state == 7 || state == 9 || state == 10;
}

void DebugLine(const char* text)
{
    log_message(4, "%s", text);
}

}  // namespace

// Rounds up, so a started portion counts in full: SL_PORTION_SIZE units take one portion time, one
// unit more takes two, and none selected takes no time.
int CSystemLoadControl::PortionTimeMs() const
{
    const int portions = m_nSelected / SL_PORTION_SIZE + (m_nSelected % SL_PORTION_SIZE != 0 ? 1 : 0);
    return portions * SL_PORTION_MS;
}

// With 8 units selected, 3 completed and 1 failed this gives 100 * 4 / 8 = 50. The cap covers
// results that arrive more often than units were selected, and the check above avoids dividing by
// zero.
int CSystemLoadControl::ProgressPercent() const
{
    if (m_nSelected <= 0)
        return 0;
    return std::min(100, 100 * (m_nCompleted + m_nFailed) / m_nSelected);
}

// Applies a state: fields first, then text, timer and progress, then what the state does to the
// rows. The caller's text forms the first part of the status line and the state's own line is
// added below it.
void CSystemLoadControl::SetState(int state, const char* text)
{
    // A state without a wait must not inherit the timer of the one before it.
    m_nTimerId = 0;
    m_nTimerMs = 0;
    EnableFieldsByNewState(state);
    std::string status = text != nullptr ? text : "";
    const int portionTime = PortionTimeMs();
    if (IsWaitingForUnits(state))
        m_fields.headerEnabled = false;

    // Stays true for states that write the status line; 2, 10 and unlisted states leave the old
    // text standing and drop the one passed in.
    bool shown = true;
    // The timer id is the state number itself, which is what the switch in OnTimer relies on; zero
    // milliseconds means no timer at all.
    auto wait = [&](const char* appended, int timerMs, SystemLoadProgress progress, int progressMs) {
        if (appended != nullptr)
            status += appended;
        m_nTimerId = timerMs > 0 ? static_cast<unsigned int>(state) : 0;
        m_nTimerMs = timerMs;
        m_progress = progress;
        m_nProgressMs = progressMs;
    };
    // Swaps Download for Cancel. A run for auxiliary files cannot be cancelled, so it shows
    // neither button.
    auto showCancel = [&] {
        m_fields.downloadShown = false;
        m_fields.cancelShown = !m_bAuxFiles;
        m_fields.cancelEnabled = !m_bAuxFiles;
    };
    switch (state) {
    case 0:
    case 1:
        // Here the line break goes in front, so the text stands on the second line, where other
        // states put theirs.
        status = "\n" + status;
        wait(nullptr, 0, SystemLoadProgress::Reset, 0);
        m_fields.headerEnabled = true;
        break;
    case 2:
        wait(nullptr, 5000, SystemLoadProgress::Start, 5000);
        shown = false;
        break;
    case 3:
        wait("\nGetting version list from OMC...", 5000, SystemLoadProgress::Start, 5000);
        break;
    case 4:
        wait("\nGetting version details from OMC...", 5000, SystemLoadProgress::Start, 5000);
        break;
    case 5:
        wait("\nRemoving the version from OMC...", 5000, SystemLoadProgress::Start, 5000);
        break;
    case 6:
        // The progress covers this state and the next in one sweep: 10000 for the wait here plus
        // portionTime + 20000 in state 7 is the portionTime + 30000 given. State 7 therefore
        // leaves it unchanged. States 9 and 10 are paired in the same way, so a wait changed in
        // one has to be changed in the other.
        wait("\nInitializing Download...", 10000, SystemLoadProgress::Start, portionTime + 30000);
        break;
    case 7:
        wait("\nInitializing Download...", portionTime + 20000, SystemLoadProgress::Unchanged, 0);
        showCancel();
        break;
    case 8:
        wait("\nDownloading...", m_nDownloadWaitMs, SystemLoadProgress::Start, m_nDownloadWaitMs);
        showCancel();
        break;
    case 9:
        wait("\nInitializing Activation...", 10000, SystemLoadProgress::Start,
             m_nActivationWaitMs + portionTime + 10000);
        break;
    case 10:
        wait(nullptr, m_nActivationWaitMs + portionTime, SystemLoadProgress::Unchanged, 0);
        shown = false;
        break;
    case 11:
        wait("\nOperation Completed.", 0, SystemLoadProgress::Stop, 0);
        break;
    case 12:
        wait("\nOperation Failed.", 0, SystemLoadProgress::Reset, 0);
        break;
    case 13:
        wait("\nGetting active encryption key from OMC...", 5000, SystemLoadProgress::Start, 5000);
        break;
    case 14:
        wait("\nSetting the version as Active...", 5000, SystemLoadProgress::Start, 5000);
        break;
    case 16:
        wait("\nMoving County...", 20000, SystemLoadProgress::Start, m_nActivationWaitMs + 20000);
        break;
    // No timer is started and the progress stays as the previous state left it.
    default:
        shown = false;
        break;
    }
    if (shown)
        m_strStatus = status;

    // Both endings reset the portion position, so the next operation sends its units from the
    // start.
    if (state == 11) {
        m_nPortionPos = 0;
        DebugLine("\nCompleteOperation::eventScriptCmdCompleted()\n");
        SortByStatusImage();
        m_fields.headerEnabled = true;
    } else if (state == 12) {
        m_nPortionPos = 0;
        // A failure of the whole operation marks each checked row, including those for which no
        // result came in. Their status texts are kept, so a reason written earlier remains
        // readable.
        for (SystemLoadRow& row : m_rows) {
            if (!row.checked)
                continue;
            log_message(2, "OPERATION_FAILED - gu id = %d", ntohs(row.guIdNet));
            row.selected = false;
            row.statusImage = SL_IMAGE_FAILED;
        }
        m_fields.headerEnabled = true;
        DebugLine("\nCompleteOperation::eventScriptCmdFailed()\n");
    }
    // States 6 and 9 begin a download and an activation; results counted in the operation before
    // must not enter the new progress.
    if (state == 6 || state == 9) {
        MarkSelectedInProgress();
        m_nCompleted = 0;
        m_nFailed = 0;
    }
    // Assigned last, because EnableFieldsByNewState compares the new state with the one being
    // left.
    m_nState = state;
}

// Sets the field flags for a state about to be entered. m_nState still holds the old one here.
void CSystemLoadControl::EnableFieldsByNewState(int state)
{
    SystemLoadFields& f = m_fields;
    if (state == 6 || state == 9)
        f.filterEnabled = false;
    // States above 14 keep the flags of the state before them; state 16 passes through here too
    // and is logged.
    if (state > 14) {
        log_message(2, "CSystemLoadDlg::EnableFieldsByNewState - unknown state %d.", state);
        return;
    }
    // Nothing is running in these three states, so they are the ones in which a new operation may
    // be started.
    const bool idle = state == 0 || state == 11 || state == 12;
    f.versionListEnabled = idle;
    f.forcedEnabled = idle;
    f.installEnabled = idle;
    f.removeEnabled = idle;
    f.downloadEnabled = idle;
    f.activateEnabled = idle;
    f.setActiveEnabled = idle;
    f.propertiesEnabled = idle;
    f.clearStatusEnabled = idle;
    f.progressEnabled = !idle;
    if (!idle) {
        f.selectAllEnabled = false;
        f.saveEnabled = false;
        f.audioKeyEnabled = false;
        f.resetFailedEnabled = false;
        return;
    }
    f.guListEnabled = true;
    f.resetFailedEnabled = f.resetFailedShown;
    // There are results to save only after an operation has ended, not in the initial state.
    f.saveEnabled = (state == 11 || state == 12) && !m_rows.empty();
    f.audioKeyEnabled = m_bAudioEncrypted;
    // A download is ending, so the swap made by showCancel is undone and Download takes the place
    // of Cancel again.
    if (m_nState == 7 || m_nState == 8) {
        f.downloadShown = true;
        f.cancelShown = false;
        f.cancelEnabled = false;
    }
    f.headerEnabled = true;
    // While Reset Failed is on offer the selection must stay as the operation left it;
    // AcceptCheckChange holds the check marks fixed under the same condition.
    if (!f.resetFailedShown) {
        f.filterEnabled = true;
        f.selectAllEnabled = true;
    }
}

// The id is the state whose wait ran out. States with a single answer to wait for fail as a whole;
// 7, 8 and 10 wait for many units and are settled unit by unit.
void CSystemLoadControl::OnTimer(unsigned int id)
{
    switch (id) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 9:
    case 13:
    case 14:
        SetState(12, m_bViaOMC ? "No reply from OMC server." : "No reply from GU.");
        DebugLine("\nOnTimer::eventScriptCmdFailed()\n");
        break;
    case 7:
        // Units fail by how far they got: sent but not confirmed is blamed on the OMC, confirmed
        // but not started on the unit. If at least one unit is downloading, the operation goes on
        // to state 8 with a wait of its own; otherwise it ends here.
        FailGUsInStatus(GU_STATUS_DOWNLOAD_SENT, "no reply from OMC");
        FailGUsInStatus(GU_STATUS_DOWNLOAD_ACKED_BY_OMC, "no reply from GU");
        if (CountGUsInStatus(GU_STATUS_DOWNLOADING) != 0)
            SetState(8, nullptr);
        else
            ReportFinalResult("downloaded release", -1);
        break;
    case 8:
        FailGUsInStatus(GU_STATUS_DOWNLOADING, "no reply from GU");
        ReportFinalResult("downloaded release", -1);
        break;
    case 10:
        FailGUsInStatus(GU_STATUS_ACTIVATION_SENT, "no reply from OMC");
        FailGUsInStatus(GU_STATUS_ACTIVATION_ACKED_BY_OMC, "no reply from GU");
        ReportFinalResult("received activation command", -1);
        break;
    default:
        log_error("SystemLoadDlg: Unknown event %d", static_cast<int>(id));
        break;
    }
}

// Passing -1 takes the number from the unit statuses, so the timeouts must have been marked before
// the call. With 3 of 5 units succeeded the text reads "3 out of 5 units have successfully
// downloaded release" and the state is 11; one success is enough for that, and only zero leads to
// 12.
void CSystemLoadControl::ReportFinalResult(const char* what, int succeeded)
{
    if (succeeded == -1)
        succeeded = CountGUsInStatus(GU_STATUS_SUCCEEDED);
    char text[256];
    if (what != nullptr)
        std::snprintf(text, sizeof text, "%d out of %d units have successfully %s", succeeded, m_nSelected, what);
    else
        std::snprintf(text, sizeof text, "%d out of %d units have successfully completed operation", succeeded,
                      m_nSelected);
    SetState(succeeded != 0 ? 11 : 12, text);
}

namespace {

// Statuses 0 to 15 have a slot in m_statusCounts. kNoStatus has to lie outside this range, because
// ClearGUStatus sets every unit to it and leaves all counts at zero.
bool Counted(int status)
{
    return status >= 0 && status < 16;
}

}  // namespace

// Moves the unit from its old count to the new one, so setting the same status twice changes
// nothing. m_guStatus should be written only here and in ClearGUStatus, or the counts stop
// matching the table.
void CSystemLoadControl::SetGUStatus(std::uint16_t guIdNet, int status)
{
    int& held = m_guStatus[guIdNet];
    if (Counted(held))
        --m_statusCounts[static_cast<std::size_t>(held)];
    held = status;
    if (Counted(status))
        ++m_statusCounts[static_cast<std::size_t>(status)];
}

void CSystemLoadControl::ClearGUStatus()
{
    std::fill(m_guStatus.begin(), m_guStatus.end(), kNoStatus);
    m_statusCounts.fill(0);
}

// Answers from the running counts where a slot exists; other statuses need a scan of the whole
// table. Units without a status are never counted.
int CSystemLoadControl::CountGUsInStatus(int status) const
{
    if (Counted(status))
        return m_statusCounts[static_cast<std::size_t>(status)];
    if (status == kNoStatus)
        return 0;
    return static_cast<int>(std::count(m_guStatus.begin(), m_guStatus.end(), status));
}

// Fails each unit that stands in the given status and returns how many there were. kNoStatus is
// refused, as it would match every id that takes no part in the operation.
int CSystemLoadControl::FailGUsInStatus(int status, const char* reason)
{
    if (status == kNoStatus)
        return 0;
    // The ids are gathered before any is failed, so the scan does not run over a table that is
    // changing under it.
    std::vector<std::uint16_t> waiting;
    for (std::size_t id = 0; id < kUnitIds; ++id)
        if (m_guStatus[id] == status)
            waiting.push_back(static_cast<std::uint16_t>(id));
    for (std::uint16_t id : waiting)
        SetGUFailed(id, reason);
    return static_cast<int>(waiting.size());
}

// Callers see -1 for a unit without a status, whatever kNoStatus is.
int CSystemLoadControl::GetGUStatus(std::uint16_t guIdNet) const
{
    const int status = m_guStatus[guIdNet];
    return status == kNoStatus ? -1 : status;
}

// The remembered index is only a hint and is checked against the row it points to, so sorting or
// refilling m_rows needs no notice to this method. If the hint is stale, the whole index is
// rebuilt once and later lookups are direct again. An id that is not in the list returns -1 and
// costs a rebuild on each call.
int CSystemLoadControl::FindRow(std::uint16_t guIdNet) const
{
    const int known = m_rowIndex[guIdNet];
    if (known >= 0 && known < static_cast<int>(m_rows.size()) &&
        m_rows[static_cast<std::size_t>(known)].guIdNet == guIdNet)
        return known;
    // Cleared first, so ids whose rows have gone are not found at their old places.
    std::fill(m_rowIndex.begin(), m_rowIndex.end(), -1);
    // Where an id is in the list twice, its first row is the one found.
    for (std::size_t i = m_rows.size(); i-- > 0;)
        m_rowIndex[m_rows[i].guIdNet] = static_cast<int>(i);
    return m_rowIndex[guIdNet];
}

namespace {

// An int needs at most 11 characters, sign included, so the 16 always suffice and the error result
// is not looked at.
void AppendNumber(std::string& text, int value)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

}  // namespace

// "Progress Status: %d GUs completed, %d GUs failed. Total %d GUs selected.", written on every unit's result: the
// text is put together piece by piece in the string it replaces, without a format to parse or a new buffer.
void CSystemLoadControl::ShowProgressStatus()
{
    m_strStatus.assign("Progress Status: ");
    AppendNumber(m_strStatus, m_nCompleted);
    m_strStatus.append(" GUs completed, ");
    AppendNumber(m_strStatus, m_nFailed);
    m_strStatus.append(" GUs failed. Total ");
    AppendNumber(m_strStatus, m_nSelected);
    m_strStatus.append(" GUs selected.");
}

// A unit that has no row is still recorded and counted, only with an empty address in the log.
// Each call adds to m_nCompleted, so it is meant to be made once per unit.
bool CSystemLoadControl::SetGUSucceeded(std::uint16_t guIdNet, const char* what)
{
    SetGUStatus(guIdNet, GU_STATUS_SUCCEEDED);
    const int row = FindRow(guIdNet);
    std::string ip;
    if (row >= 0) {
        m_rows[row].statusText = "Completed";
        m_rows[row].statusImage = SL_IMAGE_SUCCESS;
        ip = m_rows[row].ipText;
    }
    ++m_nCompleted;
    log_message(3, "GU [%d-%s] succeeded %s!", ntohs(guIdNet), ip.c_str(), what != nullptr ? what : "");
    ShowProgressStatus();
    return true;
}

void CSystemLoadControl::SetRowFailedLook(SystemLoadRow& row, const char* reason)
{
    row.statusText = std::string("Failed: ") + (reason != nullptr ? reason : "");
    row.statusImage = SL_IMAGE_FAILED;
}

// Sets the status and the row but leaves m_nFailed and the progress text alone. Timeouts come
// straight here, while an error reported for a unit goes through SetGUFailedWithError, which adds
// the count.
void CSystemLoadControl::SetGUFailed(std::uint16_t guIdNet, const char* reason)
{
    SetGUStatus(guIdNet, GU_STATUS_FAILED);
    const int row = FindRow(guIdNet);
    std::string ip;
    if (row >= 0) {
        SetRowFailedLook(m_rows[row], reason);
        ip = m_rows[row].ipText;
    }
    log_message(3, "GU [%d-%s] failed with : %s", ntohs(guIdNet), ip.c_str(), reason != nullptr ? reason : "");
}

// Whether plain char is signed depends on the platform, so the code is cast both ways: signed to
// look up the error text, unsigned to keep it in the row. A code of -10 is stored as 246.
void CSystemLoadControl::SetGUFailedWithError(std::uint16_t guIdNet, char code)
{
    const std::string text = GetOMCErrorString(static_cast<signed char>(code));
    const int row = FindRow(guIdNet);
    if (row >= 0)
        m_rows[row].lastError = static_cast<unsigned char>(code);
    SetGUFailed(guIdNet, text.c_str());
    ++m_nFailed;
    ShowProgressStatus();
}

// Starts a new count from the check marks, not from the highlighted rows. It wipes the statuses of
// all units, so it must not be called while an operation is waiting for answers; m_ids is only
// emptied here.
void CSystemLoadControl::CountSelectedGUs()
{
    m_ids.clear();
    ClearGUStatus();
    m_nSelected = 0;
    for (SystemLoadRow& row : m_rows) {
        if (!row.checked)
            continue;
        row.statusText.clear();
        ++m_nSelected;
    }
}

void CSystemLoadControl::MarkSelectedInProgress()
{
    for (SystemLoadRow& row : m_rows) {
        if (!row.checked)
            continue;
        row.statusImage = SL_IMAGE_IN_PROGRESS;
        row.statusText.clear();
    }
}

// Returns the check mark that really stands, so the caller can put the box back. While an
// operation runs or Reset Failed is on offer, the operator's change is overruled and the box shows
// whether the unit has a status, which means it took part.
bool CSystemLoadControl::AcceptCheckChange(int row, bool checked)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return false;
    const bool idle = m_nState == 0 || m_nState == 11 || m_nState == 12;
    SystemLoadRow& entry = m_rows[row];
    entry.checked = idle && !m_fields.resetFailedShown ? checked : HasGUStatus(entry.guIdNet);
    return entry.checked;
}

// Narrows the selection to what did not succeed. With 10 units selected and 3 of them failed,
// m_nExcluded becomes 7. It has to be worked out before CountSelectedGUs, which replaces
// m_nSelected by a count of the rows still checked.
void CSystemLoadControl::PrepareResetFailed()
{
    int failedChecked = 0;
    for (const SystemLoadRow& row : m_rows)
        if (row.checked && row.statusImage == SL_IMAGE_FAILED)
            ++failedChecked;
    m_nExcluded = m_nSelected - failedChecked;
    m_fields.resetFailedShown = false;
    m_fields.resetFailedEnabled = false;
    m_nSelected -= m_nExcluded;
    // Only succeeded rows lose their check; a checked row with neither result stays in and is
    // counted.
    for (SystemLoadRow& row : m_rows)
        if (row.checked && row.statusImage == SL_IMAGE_SUCCESS)
            row.checked = false;
    CountSelectedGUs();
}

// Clears only what is shown. The statuses in m_guStatus remain until CountSelectedGUs runs.
void CSystemLoadControl::ClearStatusColumn()
{
    for (SystemLoadRow& row : m_rows) {
        row.statusText.clear();
        row.statusImage = SL_IMAGE_NONE;
    }
    m_strStatus.clear();
    m_progress = SystemLoadProgress::Reset;
    m_fields.saveEnabled = false;
}

void CSystemLoadControl::SelectAll(bool on)
{
    // Remembered beyond the present rows, because FillRows checks each row it builds while this is
    // set.
    m_bSelectAll = on;
    for (SystemLoadRow& row : m_rows) {
        row.checked = on;
        row.selected = on;
    }
}

// Orders the rows by the numeric value of their image. The sort is stable, so units with the same
// result keep their order among themselves.
void CSystemLoadControl::SortByStatusImage()
{
    const auto byImage = [](const SystemLoadRow& a, const SystemLoadRow& b) { return a.statusImage < b.statusImage; };
    // Rows that all ended alike are in order already; moving them would only cost.
    if (std::is_sorted(m_rows.begin(), m_rows.end(), byImage))
        return;
    std::stable_sort(m_rows.begin(), m_rows.end(), byImage);
}

// Null means the window may close without asking. Script mode silences the question for running
// operations, but not the one for state 4.
const char* CSystemLoadControl::CloseQuestion() const
{
    switch (m_nState) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 14:
        if (m_bScriptMode)
            return nullptr;
        return "If you close the dialog, the status of the current operation will be discarded\n"
               "   and can not be reviewed later.\nDo you want to proceed?";
    case 4:
        return "Are you sure you want to cancel the operation?";
    default:
        return nullptr;
    }
}

// Copies the next portion and returns the new number sent, which the caller passes in again for
// the following one. With an item size of 2 and 100 items sent, copying starts at byte 200. At the
// end the return equals `sent` and *count is not written, so the caller has to check that first.
// The destination needs room for SL_PORTION_SIZE items.
int CSystemLoadControl::GetNextPortion(int sent, int total, void* dest, int* count, const void* src, int itemSize)
{
    if (sent >= total)
        return sent;
    *count = std::min(SL_PORTION_SIZE, total - sent);
    std::memcpy(dest, static_cast<const char*>(src) + static_cast<std::size_t>(sent) * itemSize,
                static_cast<std::size_t>(*count) * itemSize);
    return sent + *count;
}

// Builds the list anew, one row per unit id. Status texts and images of the old rows are lost;
// check marks come back only through the rules at the end of the loop.
void CSystemLoadControl::FillRows(CBaseRoutingTbl& db, const TerritoryFilter& inFilter)
{
    m_rows.clear();
    for (GUResourcesIter it = db.GetGUResourcesBegin(); it != db.GetGUResourcesEnd();) {
        const ResourceDBIter resource = CBaseRoutingTbl::GetGUIndexResource(it);
        const WORD guIdNet = db.GetResourceGUId(resource);
        // Jumps past all resources with this unit id, so the first one stands for the unit. It has
        // to happen before the continue statements below, or the loop would stay on a unit that is
        // filtered out.
        it = db.GetGUResources(guIdNet).second;
        if (!inFilter(db.GetResourceTerritory(resource)) || !db.FindGUByIp(db.GetResourceIp(resource)).second)
            continue;
        const BYTE type = db.GetResourceType(resource);
        if (m_bWorkstationsOnly && type != 1)
            continue;
        SystemLoadRow row;
        row.guIdNet = guIdNet;
        row.ipNet = db.GetResourceIp(resource);
        row.idText = std::to_string(ntohs(guIdNet));
        db.GetResourceIpText(resource, row.ipText);
        const bool online = db.IsResourceOnLine(resource) != 0;
        if (type == 0)
            row.deviceImage = online ? SL_IMAGE_RADIO_ONLINE : SL_IMAGE_RADIO_OFFLINE;
        else
            row.deviceImage = online ? SL_IMAGE_WORKSTATION_ONLINE : SL_IMAGE_WORKSTATION_OFFLINE;
        const char* psap = db.GetResourcePsapName(resource);
        const char* proxy = db.GetResourceProxyName(resource);
        // A missing name counts as empty, so a resource with neither shows just "@".
        row.psapProxy = std::string(psap != nullptr ? psap : "") + "@" + (proxy != nullptr ? proxy : "");
        db.GetResourceCountyName(resource, row.county);
        db.GetResourceRegionName(resource, row.region);
        if (guIdNet == m_preselectedGUIdNet) {
            row.checked = true;
            row.selected = true;
        }
        // A unit that has a status belongs to the current operation, so its check mark survives a
        // refill of the list.
        if (HasGUStatus(guIdNet))
            row.checked = true;
        if (m_bSelectAll) {
            row.checked = true;
            row.selected = true;
        }
        m_rows.push_back(std::move(row));
    }
}

namespace {

// Only the ten entries exist; a larger count reads no further.
int ScriptEntries(const sSystemLoadScriptCmd& command)
{
    return std::min<int>(command.unitCount, 10);
}

// The length is limited to the field, so an address that fills it without a terminating zero is
// read correctly.
std::string ScriptIp(const sSystemLoadScriptCmd& command, int i)
{
    return std::string(command.unitIp[i], strnlen(command.unitIp[i], sizeof command.unitIp[i]));
}

}  // namespace

// The address must match an entry in full, not just begin like it. Only the first 20 characters
// are compared, more than a dotted IPv4 address needs.
bool CSystemLoadControl::IsScriptUnitIp(const sSystemLoadScriptCmd& command, const std::string& ipText)
{
    const std::string ip = ipText.substr(0, 20);
    for (int i = 0; i < ScriptEntries(command); ++i)
        if (ScriptIp(command, i) == ip)
            return true;
    return false;
}

// Only adds check marks; rows checked before stay checked. With SL_SCRIPT_ALL_UNITS as the count
// the address entries are not looked at, and m_bSelectAll makes a later FillRows check its rows as
// well.
void CSystemLoadControl::SelectScriptUnits(const sSystemLoadScriptCmd& command)
{
    const bool all = command.unitCount == SL_SCRIPT_ALL_UNITS;
    if (all)
        m_bSelectAll = true;
    for (SystemLoadRow& row : m_rows)
        if (all || IsScriptUnitIp(command, row.ipText))
            row.checked = true;
    // The first row is highlighted whether or not it is one of the script's units; an empty list
    // has none.
    if (!m_rows.empty())
        m_rows[0].selected = true;
}

// Appends to the text already there. It lists the addresses the command carries without looking at
// the rows, so the caller decides when the message applies.
void CSystemLoadControl::FormatMissingScriptUnits(const sSystemLoadScriptCmd& command, std::string& text)
{
    text += "Selected Gateway Units with Ip <";
    for (int i = 0; i < ScriptEntries(command); ++i) {
        if (i > 0)
            text += ", ";
        text += ScriptIp(command, i);
    }
    text += "> doesn't exist";
}
