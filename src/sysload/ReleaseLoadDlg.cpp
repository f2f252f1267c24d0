/*
 * Turns the operator's download, activation and cancel commands into requests for the checked rows
 * and follows each unit's status through the answers. Via the OMC, BuildBlocks makes the requests,
 * QueueBlocks loads the first one into its job, and the timer has SendNextPortion send it piece by
 * piece; otherwise SendToEachUnit sends everything at once. HandleLoadAnswer routes an answer by
 * its id to a handler, which acts only when the dialog state and the unit's status fit. The three
 * jobs share one timer and one position, m_nPortionPos, so starting one job stops the timer of
 * another.
 */
#include "sysload/ReleaseLoadDlg.h"

#include "config/DlgControlPermission.h"

#include "baselib/log_core.h"
#include "baselib/omc_errors.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "comm/UdpMessanger.h"
#include "platform/Prompts.h"
#include "platform/Time.h"
#include "sysload/SystemLoadServices.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

CReleaseLoadDlg* g_releaseLoadDlg = nullptr;

// Matches the function pointer SendToEachUnit takes, as do the two senders below. With no UDP
// messenger it returns -1, which the caller logs as a request not sent.
int SendDownloadToUnit(DWORD ipNet, BYTE* message, int length)
{
    Udp_messanger* udp = GetUdpMessanger();
    return udp != nullptr ? udp->SendDnldGuRelMsg(ipNet, message, length) : -1;
}

int SendActivateToUnit(DWORD ipNet, BYTE* message, int length)
{
    Udp_messanger* udp = GetUdpMessanger();
    return udp != nullptr ? udp->SendActivateGuRelMsg(ipNet, message, length) : -1;
}

int SendCancelToUnit(DWORD ipNet, BYTE* message, int length)
{
    Udp_messanger* udp = GetUdpMessanger();
    return udp != nullptr ? udp->SendGuRelLoadCancelMsg(ipNet, message, length) : -1;
}

// Copies with memcpy because a field in a byte message need not be aligned. The value 1 becomes
// the bytes 00 00 00 01.
void StoreU32Net(BYTE* at, std::uint32_t value)
{
    const std::uint32_t net = htonl(value);
    std::memcpy(at, &net, sizeof net);
}

std::string ErrorText(signed char code)
{
    return GetOMCErrorString(static_cast<signed char>(code));
}

}  // namespace

BEGIN_MESSAGE_MAP(CReleaseLoadDlg, CSystemLoadDlg)
ON_WINDOW_MESSAGE(WM_RELEASE_LOAD_REPLY, OnGuReleaseLoadMsg)
ON_WM_TIMER()
END_MESSAGE_MAP()

CReleaseLoadDlg::CReleaseLoadDlg()
    : m_download{SL_TIMER_DOWNLOAD_PORTION,
                 DOWNLOAD_REQ_IDS,
                 DOWNLOAD_REQ_COUNT,
                 2,
                 SL_DOWNLOAD_PORTION_GAP_MS,
                 {},
                 {},
                 {}},
      m_activation{SL_TIMER_ACTIVATE_PORTION, ACTIVATE_REQ_IDS, ACTIVATE_REQ_COUNT, 2, SL_PORTION_GAP_MS, {}, {}, {}},
      m_cancel{SL_TIMER_CANCEL_PORTION,
               CANCEL_REQ_ENTRIES,
               CANCEL_REQ_COUNT,
               CANCEL_REQ_ENTRY_SIZE,
               SL_PORTION_GAP_MS,
               {},
               {},
               {}}
{
    m_strOperationCode = "SWR";
    Control().m_bWorkstationsOnly = false;
    Control().m_bAuxFiles = false;
    Control().m_nPortionPos = 0;
}

CReleaseLoadDlg::~CReleaseLoadDlg()
{
    // Just the instance held by the opener resets the pointer; destroying another object of this
    // class leaves it alone.
    if (g_releaseLoadDlg == this)
        g_releaseLoadDlg = nullptr;
}

OmcDialog CReleaseLoadDlg::AnswerSlot() const
{
    return OmcDialog::ReleaseLoad;
}

BOOL CReleaseLoadDlg::OnInitDialog()
{
    CSystemLoadDlg::OnInitDialog();
    // The slot is worked out now and captured by value, so the callback does not need the dialog
    // when it runs. AnswerSlot is virtual, which lets a derived dialog register under a different
    // slot.
    RegisterWindowWhileOpen([slot = AnswerSlot()](HWND window) { SetOmcDialogWindow(slot, window); });
    SetWindowText("GU SW Release Load");
    GetDlgItem(IDC_SL_FORCED)->EnableWindow(TRUE);
    GetDlgItem(IDC_SL_FORCED)->ShowWindow(SW_SHOW);
    PlaceGroupBox();
    auto rights = ServiceSlot<IDlgControlPermissions>::Get();
    rights->ApplyDlgControlPermission(this, IDC_SL_ACTIVATE, RIGHT_GU_SW_ACTIVATE);
    rights->ApplyDlgControlPermission(this, IDC_SL_DOWNLOAD, RIGHT_GU_SW_DOWNLOAD);
    ResetVersionColumns();
    RefreshVersionList();
    return TRUE;
}

// ---- Versions ----

BOOL CReleaseLoadDlg::GetVersionList()
{
    // HandleLoadAnswer accepts a release list in state 3 only, so the state is set before the
    // request goes out. A failed send moves on to 12, and a list arriving after that is dropped.
    SetState(3, nullptr);
    if (SendGetOMCReleaseListMsg() != 0)
        SetState(12, "Communication Error.");
    return TRUE;
}

void CReleaseLoadDlg::OnReleaseList(const BYTE* message, int length)
{
    const BOOL shown = ShowReleaseList(message, length);
    VersionList().SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
    // A script command has to wait for the list, so it is started from here and only when the list
    // could be shown.
    if (shown && Control().m_bScriptMode)
        RunScriptCommand();
}

BOOL CReleaseLoadDlg::RemoveVersion()
{
    if (m_strSelectedVersion.empty()) {
        SetState(0, "Please specify a name of the release for removing!");
        return FALSE;
    }
    char question[160];
    std::snprintf(question, sizeof question, "Are you sure you want to remove the %s release from OMC?",
                  m_strSelectedVersion.c_str());
    if (AfxMessageBox(question, MB_YESNO) != IDYES)
        return FALSE;
    BYTE message[29] = {};
    // The name starts at byte 9 here, not at byte 8 as in the load requests. Copying at most
    // RELEASE_NAME_LEN - 1 bytes into the zeroed buffer keeps a terminating zero.
    std::memcpy(message + 9, m_strSelectedVersion.data(),
                std::min<std::size_t>(m_strSelectedVersion.size(), RELEASE_NAME_LEN - 1));
    SetState(5, nullptr);
    if (SendRemoveOMCReleaseMsg(message, sizeof message) != 0)
        SetState(12, "Communication Error.");
    return TRUE;
}

// ---- Requests ----

std::vector<std::vector<BYTE>> CReleaseLoadDlg::BuildBlocks(const PortionJob& job, const std::vector<BYTE>& head,
                                                            int status, bool cancel)
{
    // Each block is a copy of the head followed by unit ids, with its count kept up to date as ids
    // are added. Outside cancel, a unit gets its new status here, before the timer has sent
    // anything, so a "sent" status also covers units still waiting in a block.
    std::vector<std::vector<BYTE>> blocks;
    int inBlock = 0;
    for (const SystemLoadRow& row : Control().Rows()) {
        if (!row.checked)
            continue;
        if (cancel) {
            // A finished unit has nothing left to cancel. If that holds for all checked units the
            // result is empty, which the caller must test before QueueBlocks. The status argument
            // is not used on this path.
            const int now = Control().GetGUStatus(row.guIdNet);
            if (now == GU_STATUS_SUCCEEDED || now == GU_STATUS_FAILED)
                continue;
        } else {
            Control().SetGUStatus(row.guIdNet, status);
        }
        // Opens a block for the first unit taken and again when the current one is full, so no
        // block is ever left without a unit.
        if (blocks.empty() || inBlock == RELEASE_LOAD_MAX_UNITS) {
            blocks.push_back(head);
            inBlock = 0;
        }
        // Items lie back to back: with an item size of 2, the third unit (inBlock 2) goes to
        // itemsAt + 4. Cancel entries have their own size, and the bytes after the id keep what
        // the head holds there.
        BYTE* item = blocks.back().data() + job.itemsAt + inBlock * job.itemSize;
        std::memcpy(item, &row.guIdNet, sizeof row.guIdNet);
        ++inBlock;
        StoreUnitCount(blocks.back().data(), job.countAt, inBlock);
    }
    return blocks;
}

void CReleaseLoadDlg::QueueBlocks(PortionJob& job, std::vector<std::vector<BYTE>> blocks)
{
    // Needs at least one block, since front() is taken unconditionally. Any blocks still queued in
    // this job are replaced. The first block becomes the list to cut portions from, and the
    // portion starts as a full copy so that it already carries the request head.
    job.queued.assign(std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
    job.list = std::move(job.queued.front());
    job.queued.pop_front();
    job.portion = job.list;
    Control().m_nPortionPos = 0;
    StartPortionTimer(job, 0);
}

std::size_t CReleaseLoadDlg::QueuedBlocks() const
{
    return m_download.queued.size() + m_activation.queued.size() + m_cancel.queued.size();
}

void CReleaseLoadDlg::SendToEachUnit(const PortionJob& job, const std::vector<BYTE>& head, int status,
                                     int (*send)(DWORD ipNet, BYTE* message, int length))
{
    // One buffer serves all units: the count and the single item are rewritten for each, and the
    // length ends after that item. With an item size of 2 only itemsAt + 2 bytes are sent, however
    // large the head is.
    std::vector<BYTE> message = head;
    const int length = job.itemsAt + job.itemSize;
    for (const SystemLoadRow& row : Control().Rows()) {
        if (!row.checked)
            continue;
        // A status of 0 or more is given to the unit before sending. The cancel request passes -1,
        // which leaves the status untouched and skips units that have already finished.
        if (status >= 0)
            Control().SetGUStatus(row.guIdNet, status);
        else if (Control().GetGUStatus(row.guIdNet) == GU_STATUS_SUCCEEDED ||
                 Control().GetGUStatus(row.guIdNet) == GU_STATUS_FAILED)
            continue;
        StoreU32Net(message.data() + job.countAt, 1);
        std::memset(message.data() + job.itemsAt, 0, job.itemSize);
        std::memcpy(message.data() + job.itemsAt, &row.guIdNet, sizeof row.guIdNet);
        // A failed send is logged and the loop goes on, so one unreachable unit does not keep the
        // others from getting their request.
        if (send(row.ipNet, message.data(), length) != 0)
            log_error("CReleaseLoadDlg: request to GU [%d] was not sent", ntohs(row.guIdNet));
    }
}

bool CReleaseLoadDlg::HasVersionAndUnits(const char* noVersionText)
{
    if (m_strSelectedVersion.empty()) {
        SetState(0, noVersionText);
        return false;
    }
    // Also protects QueueBlocks, which must not be called without a block: download and activation
    // queue their blocks without testing for an empty result.
    if (Control().m_nSelected == 0) {
        SetState(0, "Please Select a Gateway Unit");
        return false;
    }
    return true;
}

BOOL CReleaseLoadDlg::OnDownload()
{
    if (!HasVersionAndUnits("Please Specify a Name of the Release for downloading!"))
        return FALSE;
    // Forgets the share shown for the previous run; otherwise a new download reaching the same
    // percentage would be taken as already shown.
    m_shownPercent = 0;
    std::vector<BYTE> head(DOWNLOAD_REQ_SIZE, 0);
    BuildLoadRequestHead(head.data(), m_strSelectedVersion, m_bForced != FALSE);
    if (Control().m_bViaOMC) {
        QueueBlocks(m_download, BuildBlocks(m_download, head, GU_STATUS_DOWNLOAD_SENT, false));
        SetState(6, nullptr);
        return TRUE;
    }
    SystemLoadFtpLogin login;
    if (!ServiceSlot<ISystemLoadServices>::Get()->AskFtpLogin(this, login))
        return FALSE;
    // The login is asked for and checked before any unit changes status, so backing out or
    // entering too long a name leaves the rows as they were. Via the OMC no login is asked for.
    if (!StoreFtpLogin(head.data(), login.serverIpNet, login.userName, login.password)) {
        SetState(0, "The FTP user name and password may have at most 15 characters.");
        return FALSE;
    }
    SetState(6, nullptr);
    SendToEachUnit(m_download, head, GU_STATUS_DOWNLOAD_SENT, SendDownloadToUnit);
    return TRUE;
}

// A script has no operator to ask and activates at once. A refused prompt also returns 0, so the
// caller must look at `chosen` before using the delay.
int CReleaseLoadDlg::AskActivationDelay(bool& chosen)
{
    chosen = true;
    if (Control().m_bScriptMode)
        return 0;
    CTime when;
    if (AskDateTime(when, "Please specify activation date and time") != IDOK) {
        chosen = false;
        return 0;
    }
    // The result is a span, not a clock time: choosing 18:00 at 17:30 gives 1800, and choosing
    // 17:00 gives 0.
    const std::time_t delay = when.GetTime() - CTime::GetCurrentTime().GetTime();
    return delay > 0 ? static_cast<int>(delay) : 0;
}

BOOL CReleaseLoadDlg::OnActivate()
{
    if (!HasVersionAndUnits("Please Specify a Name of the Release for activation!"))
        return FALSE;
    bool chosen = false;
    const int delay = AskActivationDelay(chosen);
    if (!chosen) {
        SetState(0, nullptr);
        return FALSE;
    }
    std::vector<BYTE> head(ACTIVATE_REQ_SIZE, 0);
    BuildLoadRequestHead(head.data(), m_strSelectedVersion, m_bForced != FALSE);
    // The delay is stored once in the head, so all blocks and all direct requests carry the same
    // number of seconds, counted from when the operator answered.
    StoreU32Net(head.data() + ACTIVATE_REQ_DELAY, static_cast<std::uint32_t>(delay));
    if (Control().m_bViaOMC) {
        QueueBlocks(m_activation, BuildBlocks(m_activation, head, GU_STATUS_ACTIVATION_SENT, false));
        SetState(9, nullptr);
        return TRUE;
    }
    SetState(9, nullptr);
    SendToEachUnit(m_activation, head, GU_STATUS_ACTIVATION_SENT, SendActivateToUnit);
    return TRUE;
}

BOOL CReleaseLoadDlg::OnCancelOperation()
{
    // Download portions not sent yet go no further: their units are cancelled here.
    StopPortions();
    // The portions were just dropped, so no acknowledgement can be expected for units that were
    // waiting in them. Failing those units here keeps them from holding up the final report.
    for (const SystemLoadRow& row : Control().Rows())
        if (row.checked && Control().GetGUStatus(row.guIdNet) == GU_STATUS_DOWNLOAD_SENT)
            SetGUFailed(row.guIdNet, "Operation cancelled");
    const int succeeded = CountGUsInStatus(GU_STATUS_SUCCEEDED);
    // Nothing may be left to cancel. With 45 units selected, 20 succeeded and 25 still marked as
    // sent, the loop above fails the 25, and 20 + 25 = 45 ends the operation without a cancel
    // request.
    if (succeeded + CountGUsInStatus(GU_STATUS_FAILED) == Control().m_nSelected) {
        ReportFinalResult(DownloadWhat(), succeeded);
        return TRUE;
    }
    std::vector<BYTE> head(CANCEL_REQ_SIZE, 0);
    if (Control().m_bViaOMC) {
        std::vector<std::vector<BYTE>> blocks = BuildBlocks(m_cancel, head, -1, true);
        // Guards the precondition of QueueBlocks, as BuildBlocks leaves out units that have
        // finished.
        if (!blocks.empty())
            QueueBlocks(m_cancel, std::move(blocks));
        return TRUE;
    }
    SendToEachUnit(m_cancel, head, -1, SendCancelToUnit);
    return TRUE;
}

// ---- Portions ----

void CReleaseLoadDlg::StartPortionTimer(const PortionJob& job, int delayMs)
{
    // One timer id is remembered for all three jobs, so whichever timer is running is killed
    // first. This is also how a waiting download portion is brought forward: the long gap is
    // replaced by a delay of 0.
    if (m_portionTimer != 0)
        KillTimer(m_portionTimer);
    m_portionTimer = job.timerId;
    SetTimer(m_portionTimer, static_cast<UINT>(delayMs));
}

void CReleaseLoadDlg::StopPortions()
{
    // Besides killing the timer, this empties all three jobs. A timer message already under way
    // then finds an empty list in SendNextPortion and does nothing.
    if (m_portionTimer != 0)
        KillTimer(m_portionTimer);
    m_portionTimer = 0;
    Control().m_nPortionPos = 0;
    for (PortionJob* job : {&m_download, &m_activation, &m_cancel}) {
        job->list.clear();
        job->portion.clear();
        job->queued.clear();
    }
}

int CReleaseLoadDlg::SendDownloadPortion(BYTE* portion, int length)
{
    return SendDownloadGUReleaseMsg(portion, length, TRUE) == 0 ? 0 : -1;
}

int CReleaseLoadDlg::SendPortion(const PortionJob& job, int length)
{
    BYTE* portion = const_cast<BYTE*>(job.portion.data());
    // The job's timer id doubles as its request kind. Whatever a send function returns other than
    // 0 is turned into -1. Downloads go through a virtual method, so a derived dialog can send
    // them differently.
    if (job.timerId == SL_TIMER_DOWNLOAD_PORTION)
        return SendDownloadPortion(portion, length);
    if (job.timerId == SL_TIMER_ACTIVATE_PORTION)
        return SendActivateGUReleaseMsg(portion, length, TRUE) == 0 ? 0 : -1;
    return SendCancelLoadGUReleaseMsg(portion, length) == 0 ? 0 : -1;
}

void CReleaseLoadDlg::SendNextPortion(PortionJob& job)
{
    // A window timer keeps firing until killed. It is stopped on entry and started again below
    // only if there is more to send, so each tick sends at most one portion.
    if (m_portionTimer != 0)
        KillTimer(m_portionTimer);
    m_portionTimer = 0;
    if (job.list.empty())
        return;
    const char* sentText =
        job.timerId == SL_TIMER_DOWNLOAD_PORTION
            ? "Send download SW message portion to OMC. Already sent to %d GUs out of %d GUs."
        : job.timerId == SL_TIMER_ACTIVATE_PORTION
            ? "Send activate SW version message portion to OMC. Already sent to %d GUs out of %d GUs."
            : "Send Cancel SW version load message portion to OMC. Already sent to %d GUs out if %d Gus.";
    const char* doneText =
        job.timerId == SL_TIMER_DOWNLOAD_PORTION
            ? "Sending download SW version process completed. Total procceded %d GUs out of %d GUs."
        : job.timerId == SL_TIMER_ACTIVATE_PORTION
            ? "Sending activate SW version process completed. Total procceded %d GUs out of %d GUs."
            : "Sending Cancel SW version load process completed. Total procceded %d GUs out of %d GUs.";
    // A reference to the shared position, so the assignments below carry over to the next tick.
    // For 45 units in portions of 20 it goes 0, 20, 40, 45, and then back to 0 for the next block.
    int& position = Control().m_nPortionPos;
    const int total = ReadUnitCount(job.list.data(), job.countAt);
    int count = 0;
    // Copies the next items from the list into the portion, just behind the head already there,
    // and gives back the new position. An unchanged position means there was nothing to copy, and
    // nothing is sent.
    const int sent = CSystemLoadControl::GetNextPortion(position, total, job.portion.data() + job.itemsAt, &count,
                                                        job.list.data() + job.itemsAt, job.itemSize);
    if (sent != position) {
        position = sent;
        // The list keeps its count in host order for ReadUnitCount, while the portion that is sent
        // needs it in network order. The length is cut to the items copied: 5 items of 2 bytes
        // make itemsAt + 10.
        StoreU32Net(job.portion.data() + job.countAt, static_cast<std::uint32_t>(count));
        if (SendPortion(job, job.itemsAt + count * job.itemSize) != 0) {
            // A failed send gives up the whole operation: StopPortions drops the rest of this
            // block and the queued ones, so no timer is left to try again.
            SetState(12, "Communication Error.");
            StopPortions();
            return;
        }
        log_message(3, sentText, position, total);
    }
    if (position == total) {
        log_message(3, doneText, position, total);
        // The block is used up. The next one takes over both buffers, because its head and count
        // must come along with its items, and the position starts again from 0.
        if (!job.queued.empty()) {
            job.list = std::move(job.queued.front());
            job.queued.pop_front();
            job.portion = job.list;
            position = 0;
            StartPortionTimer(job, job.gapMs);
            return;
        }
    }
    // Part of the block is still unsent, so the list must stay and the next tick carries on from
    // the position. Once the last block is done the buffers are emptied instead, which makes a
    // further tick harmless.
    if (position != 0 && position != total) {
        StartPortionTimer(job, job.gapMs);
        return;
    }
    position = 0;
    job.list.clear();
    job.portion.clear();
}

void CReleaseLoadDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    case SL_TIMER_DOWNLOAD_PORTION:
        SendNextPortion(m_download);
        return;
    case SL_TIMER_ACTIVATE_PORTION:
        SendNextPortion(m_activation);
        return;
    case SL_TIMER_CANCEL_PORTION:
        SendNextPortion(m_cancel);
        return;
    default:
        CSystemLoadDlg::OnTimer(id);
        return;
    }
}

// ---- Answers ----

LRESULT CReleaseLoadDlg::OnGuReleaseLoadMsg(const OmcDialogReply& reply)
{
    const sReceivedMsg* received = reply.received;
    if (received == nullptr || received->data == nullptr)
        return 0;
    HandleLoadAnswer(static_cast<int>(reply.id), reinterpret_cast<const BYTE*>(received->data), received->length);
    return 0;
}

void CReleaseLoadDlg::HandleLoadAnswer(int id, const BYTE* message, int length)
{
    // The release list has a layout of its own and is passed on raw. Outside state 3 nobody is
    // waiting for it, and it is ignored.
    if (id == GU_REL_LIST) {
        if (Control().m_nState == 3)
            OnReleaseList(message, length);
        return;
    }
    // Reusing the spare saves allocating the entries for every answer. It is handed back after the
    // switch, so a handler must not keep references into the answer.
    LoadAnswer answer = TakeSpareAnswer();
    ParseLoadAnswer(message, length, answer);
    switch (id) {
    case GU_REL_DOWNLOAD:
    case GU_REL_DOWNLOAD_LAST:
        HandleGuRelDnldMsg(answer);
        break;
    case GU_REL_DOWNLOAD_OMC_ACK:
    case GU_REL_DOWNLOAD_LAST_OMC_ACK:
        HandleGuRelDnldOmcAckMsg(answer);
        break;
    case GU_REL_DOWNLOAD_COMPLETE:
        HandleGuRelDnldCompleteMsg(answer);
        break;
    case GU_REL_ACTIVATE:
    case GU_REL_ACTIVATE_LAST:
        HandleGuRelActivateMsg(answer);
        break;
    case GU_REL_ACTIVATE_OMC_ACK:
    case GU_REL_ACTIVATE_LAST_OMC_ACK:
        HandleGuRelActivateOmcAckMsg(answer);
        break;
    case GU_REL_CANCEL:
        HandleGuRelCancelMsg(answer);
        break;
    default:
        break;
    }
    m_spareAnswer = std::move(answer);
}

LoadAnswer CReleaseLoadDlg::TakeSpareAnswer()
{
    // An answer handled while another is (from a nested message loop) finds no spare and makes its own.
    return std::exchange(m_spareAnswer, LoadAnswer{});
}

namespace {

// OnDownload sets 6, an OMC acknowledgement moves it to 7 and a unit's first report to 8. Download
// answers in other states are late or stray.
bool InDownload(int state)
{
    return state == 6 || state == 7 || state == 8;
}

}  // namespace

const char* CReleaseLoadDlg::DownloadWhat() const
{
    return Control().m_bAuxFiles ? "updated Auxiliary files" : "downloaded release";
}

const std::string& CReleaseLoadDlg::DownloadSuccessText(const std::string& releaseName)
{
    // Every unit of a download reports the same release: the text is made again only for another one.
    if (Control().m_bAuxFiles)
        m_successText = "to update Auxiliary Files";
    else if (m_successText.empty() || m_successRelease != releaseName) {
        m_successRelease = releaseName;
        m_successText = "to download SW release " + releaseName;
    }
    return m_successText;
}

void CReleaseLoadDlg::UpdateLoadProgress()
{
    // The bar is moved on when the finished share grows (not on every answer); until a unit has finished its
    // place is the bar's start, where the bar always is or beyond.
    const int percent = Control().ProgressPercent();
    if (percent == 0 || percent == m_shownPercent)
        return;
    m_shownPercent = percent;
    int lower = 0;
    int upper = 100;
    ProgressBar().GetRange(lower, upper);
    // Maps the percentage onto the bar's own range: for a range of 0 to 200, 45 percent gives 0 +
    // 200 * 45 / 100 = 90. The bar is moved forward only.
    const int position = lower + (upper - lower) * percent / 100;
    if (position > ProgressBar().GetPos())
        ProgressBar().SetPos(position);
}

void CReleaseLoadDlg::FinishOrContinue()
{
    // Reached when no unit is acknowledged or downloading. Units still marked as sent belong to
    // later portions, so the next one goes out at once instead of after the three-minute gap. With
    // none left, the operation is over.
    if (CountGUsInStatus(GU_STATUS_DOWNLOAD_SENT) != 0) {
        StartPortionTimer(m_download, 0);
        log_message(2, "HandleGuRelDnldMsg: all previous portion GUs comlpeted the operation.");
        return;
    }
    ReportFinalResult(DownloadWhat(), -1);
}

bool CReleaseLoadDlg::AdvanceOrFail(const LoadAnswerEntry& entry, int from, int to)
{
    // Checking the current status makes repeated and late answers harmless: a unit that has moved
    // on or was cancelled is not touched. False therefore means either "not expected" or "failed".
    if (Control().GetGUStatus(entry.guIdNet) != from)
        return false;
    if (entry.result < 0) {
        SetGUFailedWithError(entry.guIdNet, static_cast<char>(entry.result));
        return false;
    }
    Control().SetGUStatus(entry.guIdNet, to);
    return true;
}

void CReleaseLoadDlg::HandleGuRelDnldOmcAckMsg(const LoadAnswer& answer)
{
    if (!InDownload(Control().m_nState))
        return;
    // A negative status refuses the request as a whole, so the entries are not looked at. Refusals
    // of single units come in the entries' own results.
    if (answer.status < 0) {
        SetState(12, ErrorText(answer.status).c_str());
        log_message(4, "%s", "\nHandleGuRelDnldOmcAckMsg::eventScriptCmdFailed()\n");
        return;
    }
    for (const LoadAnswerEntry& entry : answer.entries)
        AdvanceOrFail(entry, GU_STATUS_DOWNLOAD_SENT, GU_STATUS_DOWNLOAD_ACKED_BY_OMC);
    UpdateLoadProgress();
    // If the OMC refused every unit of the portion, no further answer would come to move things
    // on, so the next portion or the report is started from here.
    if (CountGUsInStatus(GU_STATUS_DOWNLOAD_ACKED_BY_OMC) == 0 && CountGUsInStatus(GU_STATUS_DOWNLOADING) == 0)
        FinishOrContinue();
    else if (Control().m_nState == 6)
        SetState(7, nullptr);
}

void CReleaseLoadDlg::HandleGuRelDnldMsg(const LoadAnswer& answer)
{
    // Without an acknowledged unit this report cannot belong to the running portion. Letting it
    // through could reach FinishOrContinue and send the next portion too early.
    if (!InDownload(Control().m_nState) || CountGUsInStatus(GU_STATUS_DOWNLOAD_ACKED_BY_OMC) == 0)
        return;
    if (!answer.entries.empty())
        AdvanceOrFail(answer.entries.front(), GU_STATUS_DOWNLOAD_ACKED_BY_OMC, GU_STATUS_DOWNLOADING);
    UpdateLoadProgress();
    if (CountGUsInStatus(GU_STATUS_DOWNLOADING) == 0 && CountGUsInStatus(GU_STATUS_DOWNLOAD_ACKED_BY_OMC) == 0)
        FinishOrContinue();
    else if (Control().m_nState == 7)
        SetState(8, nullptr);
}

void CReleaseLoadDlg::HandleGuRelDnldCompleteMsg(const LoadAnswer& answer)
{
    if (!InDownload(Control().m_nState))
        return;
    // With no unit in progress the answer is stray, and going on would start the next portion or
    // report the result a second time.
    if (CountGUsInStatus(GU_STATUS_DOWNLOADING) + CountGUsInStatus(GU_STATUS_DOWNLOAD_ACKED_BY_OMC) == 0)
        return;
    if (!answer.entries.empty()) {
        const LoadAnswerEntry& entry = answer.entries.front();
        const int status = Control().GetGUStatus(entry.guIdNet);
        // The acknowledged status is accepted too, so a unit whose completion arrives without an
        // earlier progress report still finishes.
        if (status == GU_STATUS_DOWNLOADING || status == GU_STATUS_DOWNLOAD_ACKED_BY_OMC) {
            // SL_RESULT_ALREADY_LOADED is negative but counts as success, because the unit has the
            // release.
            if (entry.result < 0 && entry.result != SL_RESULT_ALREADY_LOADED)
                SetGUFailedWithError(entry.guIdNet, static_cast<char>(entry.result));
            else
                SetGUSucceeded(entry.guIdNet, DownloadSuccessText(answer.releaseName).c_str());
        }
    }
    UpdateLoadProgress();
    if (CountGUsInStatus(GU_STATUS_DOWNLOADING) + CountGUsInStatus(GU_STATUS_DOWNLOAD_ACKED_BY_OMC) == 0)
        FinishOrContinue();
}

void CReleaseLoadDlg::HandleGuRelActivateOmcAckMsg(const LoadAnswer& answer)
{
    const int state = Control().m_nState;
    if (state != 9 && state != 10)
        return;
    if (answer.status < 0) {
        SetState(12, ErrorText(answer.status).c_str());
        log_message(4, "%s", "\nHandleGuRelActivateOmcAckMsg::eventScriptCmdFailed()\n");
        return;
    }
    // Counts the units that took the step, since AdvanceOrFail also returns false for refused and
    // unexpected ones.
    int moved = 0;
    for (const LoadAnswerEntry& entry : answer.entries)
        if (AdvanceOrFail(entry, GU_STATUS_ACTIVATION_SENT, GU_STATUS_ACTIVATION_ACKED_BY_OMC))
            ++moved;
    if (moved == 0 && CountGUsInStatus(GU_STATUS_ACTIVATION_SENT) == 0)
        ReportFinalResult("received activation command", -1);
    else if (state == 9)
        SetState(10, nullptr);
}

void CReleaseLoadDlg::HandleGuRelActivateMsg(const LoadAnswer& answer)
{
    if (Control().m_nState != 10 || CountGUsInStatus(GU_STATUS_ACTIVATION_ACKED_BY_OMC) == 0)
        return;
    if (!answer.entries.empty()) {
        const LoadAnswerEntry& entry = answer.entries.front();
        if (Control().GetGUStatus(entry.guIdNet) == GU_STATUS_ACTIVATION_ACKED_BY_OMC) {
            if (entry.result < 0)
                SetGUFailedWithError(entry.guIdNet, static_cast<char>(entry.result));
            else
                SetGUSucceeded(entry.guIdNet, ("to activate SW release " + answer.releaseName).c_str());
        }
    }
    // Activation portions follow each other on a short timer without waiting for answers. Units
    // still marked as sent must be counted too, or the report would come before the later portions
    // are acknowledged.
    if (CountGUsInStatus(GU_STATUS_ACTIVATION_ACKED_BY_OMC) == 0 && CountGUsInStatus(GU_STATUS_ACTIVATION_SENT) == 0)
        ReportFinalResult("received activation command", -1);
}

void CReleaseLoadDlg::HandleGuRelCancelMsg(const LoadAnswer& answer)
{
    const int state = Control().m_nState;
    if (state != 7 && state != 8)
        return;
    if (CountGUsInStatus(GU_STATUS_DOWNLOADING) + CountGUsInStatus(GU_STATUS_DOWNLOAD_ACKED_BY_OMC) == 0)
        return;
    if (!answer.entries.empty()) {
        const LoadAnswerEntry& entry = answer.entries.front();
        const int status = Control().GetGUStatus(entry.guIdNet);
        if (status == GU_STATUS_DOWNLOADING || status == GU_STATUS_DOWNLOAD_ACKED_BY_OMC) {
            // A refused cancel changes only the text shown. The unit keeps its status, so its
            // later completion is still accepted and decides the outcome.
            if (entry.result < 0) {
                SetGUStatusText(entry.guIdNet, "Cancel is denied, continue downloading");
                log_message(3, "GU [%d] cancel failed with : %s", ntohs(entry.guIdNet),
                            ErrorText(entry.result).c_str());
            } else {
                SetGUFailed(entry.guIdNet, "Operation cancelled");
            }
        }
    }
    // Units still marked as sent need no check here, as OnCancelOperation failed them before the
    // cancel request went out.
    if (CountGUsInStatus(GU_STATUS_DOWNLOADING) + CountGUsInStatus(GU_STATUS_DOWNLOAD_ACKED_BY_OMC) == 0)
        ReportFinalResult(DownloadWhat(), -1);
}

// ---- Opener ----

BOOL OpenReleaseLoadDlg(CRoutingTblIterator* db, BOOL scriptMode, BOOL scriptActivates,
                        const sSystemLoadScriptCmd* scriptCmd, ResourceDBIter resource, BOOL preselect)
{
    // The instance is reused while it exists; its destructor resets the pointer, so the next call
    // makes a new one. The script settings are stored before opening, because the dialog reads
    // them when the release list arrives.
    if (g_releaseLoadDlg == nullptr)
        g_releaseLoadDlg = new CReleaseLoadDlg;
    CReleaseLoadDlg* dialog = g_releaseLoadDlg;
    dialog->Control().m_bScriptMode = scriptMode != FALSE;
    dialog->m_bScriptActivates = scriptActivates;
    if (scriptMode && scriptCmd != nullptr)
        dialog->m_scriptCmd = *scriptCmd;
    return CSystemLoadDlg::OpenOrDiscard(dialog, db, resource, preselect);
}

CReleaseLoadDlg* GetReleaseLoadDlgInstance()
{
    return g_releaseLoadDlg;
}

void CloseReleaseLoadDlg()
{
    if (g_releaseLoadDlg != nullptr)
        g_releaseLoadDlg->CloseDialog();
}
