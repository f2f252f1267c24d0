/*
 * Runs the waits in which several units, or one, must answer within a time limit: connecting at
 * start-up and changing the area mode. A wait fills a table of unit addresses, starts a window
 * timer and then collects answers; it ends when the done count reaches the unit count or when the
 * timer fires, whichever is first. Both ways lead to a report that reads the table, resets it and
 * gives the controls back to the view. The stamp of a mode change ties replies to the current
 * request, and 0 means that none is awaited.
 */
#include "app/UnitWaits.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "baselib/omc_errors.h"
#include "comm/DeviceTCPClient.h"
#include "comm/OmcConnection.h"
#include "controls/ProgressBarDlg.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/Format.h"
#include "platform/Prompts.h"
#include "platform/Sync.h"
#include "platform/Wnd.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr int kModeMessageSize = 32;

const char* const kModeStatusCaption = "Updating System Mode Status";

}  // namespace

CUnitWaits::CUnitWaits(IUnitWaitsView& view) : m_view(view) {}

// The progress window may already be gone, for example with its parent, so it is destroyed only
// while it has a handle.
CUnitWaits::~CUnitWaits()
{
    if (m_progress && m_progress->GetSafeHwnd() != NULL_HWND)
        m_progress->DestroyWindow();
}

DWORD CUnitWaits::NewStamp()
{
    return static_cast<DWORD>(std::time(nullptr));
}

void CUnitWaits::ShowInfo(const std::string& text, const char* caption, UINT icon)
{
    MessageBox(m_view.WaitWindow().GetSafeHwnd(), text.c_str(), caption, MB_OK | icon);
}

// The dialog object is made on first use and kept for later waits, while its window is created
// again if it no longer exists. FALSE means that no window could be created.
BOOL CUnitWaits::ShowProgress(const std::string& caption, const std::string& text, int durationMs)
{
    CWnd& parent = m_view.WaitWindow();
    if (!m_progress)
        m_progress = std::make_unique<CProgressBarDlg>(&parent);
    if (m_progress->GetSafeHwnd() == NULL_HWND && !m_progress->Create(IDD_PROGRESS_BAR, &parent))
        return FALSE;
    m_progress->SetWindowText(caption.c_str());
    m_progress->m_text.SetWindowText(text.c_str());
    m_progress->CenterWindow();
    m_progress->ShowWindow(SW_SHOW);
    m_progress->Start(durationMs);
    return TRUE;
}

void CUnitWaits::CloseProgress()
{
    if (m_progress && m_progress->GetSafeHwnd() != NULL_HWND)
        m_progress->StopAndClose();
}

void CUnitWaits::EndWaitTimer()
{
    // The timer belongs to the view's window, so it has to be killed through that same window.
    if (m_waitTimer != 0)
        m_view.WaitWindow().KillTimer(m_waitTimer);
    m_waitTimer = 0;
}

// Puts the known units into the table, up to its size, and starts the timer for them. For
// connecting, each listed unit is also flagged as pending in the database; ConnectAllUnitDone
// clears the flag when the unit answers.
void CUnitWaits::StartWait(const std::string& caption, const std::string& text, int mode)
{
    m_view.EnableAreaModeButtons(FALSE);
    ResetWaitTable();
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db != nullptr) {
        RoutingTblLock lock(*db);
        for (GuDBIter unit = db->GetGUDBBegin(); unit != db->GetGUDBEnd() && m_unitCount < kWaitEntries; ++unit) {
            m_waitTable[static_cast<std::size_t>(m_unitCount++)].ipNet = db->GetGUIp(unit);
            if (mode == 1)
                db->SetGUConnectAllPending(unit, 1);
        }
    }
    // With a reply timeout of 5000 ms and three units, connecting waits 5000 plus three times
    // kConnectAllPerUnitMs; a system mode change waits a fixed time whatever the number of units.
    UINT duration =
        mode == 1 ? static_cast<UINT>(GetGUResponseTimeout()) + kConnectAllPerUnitMs * m_unitCount : kSystemModeWaitMs;
    // The wait ends by its timer also when there is no progress dialog to show it.
    ShowProgress(caption, text, static_cast<int>(duration));
    // The mode is used as the timer id, which is how OnTimer knows the kind of wait that ran out.
    m_waitTimer = static_cast<UINT>(m_view.WaitWindow().SetTimer(static_cast<UINT_PTR>(mode), duration));
    if (m_waitTimer == 0)
        log_error("CUnitWaits::StartWait: the wait timer %d could not be started", mode);
    m_view.UpdateUnitCommands(TRUE);
}

// Looks for the first entry with this address and stops there. An address outside the table leaves
// the count as it is.
void CUnitWaits::MarkUnitDone(DWORD ipNet, BYTE value)
{
    for (WaitEntry& entry : m_waitTable) {
        if (entry.ipNet != ipNet)
            continue;
        // A unit answers once: a repeated answer does not count again.
        if (entry.done == 0 && value != 0)
            ++m_doneCount;
        entry.done = value;
        return;
    }
}

void CUnitWaits::ResetWaitTable()
{
    m_doneCount = 0;
    m_unitCount = 0;
    m_waitTable.fill(WaitEntry{});
}

void CUnitWaits::ConnectAllUnitDone(DWORD ipNet)
{
    MarkUnitDone(ipNet, 1);
    if (CRoutingTblIterator* db = GetRoutingTbl())
        db->SetGUConnectAllPendingByIp(ipNet, 0);
    // An empty table would satisfy 0 == 0, so the unit count is tested first. Timer and progress
    // are ended before the report, whose box would otherwise leave the timer free to fire and
    // report again.
    if (m_unitCount != 0 && m_doneCount == m_unitCount) {
        EndWaitTimer();
        CloseProgress();
        ReportConnectAllResult();
    }
}

// Used for a unit taken on its own, without a running wait: it is entered as already done, so that
// UpdateAreaModeButtons takes the mode from it.
void CUnitWaits::TakeFirstUnit(DWORD ipNet)
{
    ResetWaitTable();
    m_waitTable[0].ipNet = ipNet;
    m_unitCount = 1;
    MarkUnitDone(ipNet, 1);
    UpdateAreaModeButtons();
    m_view.EnableAreaModeButtons(TRUE);
}

// Returns FALSE for an id that is not a wait's, so the window can handle its other timers itself.
BOOL CUnitWaits::OnTimer(UINT_PTR id)
{
    if (id != kConnectAllWait && id != kSystemModeWait && id != kUnitModeWait)
        return FALSE;
    if (id == kUnitModeWait)
        SetEvent(GetUnitReplyEvent());
    // Killed by the id that fired. Window timers repeat, and the reports below open boxes during
    // which another tick could arrive.
    m_view.WaitWindow().KillTimer(id);
    m_waitTimer = 0;
    if (id != kUnitModeWait)
        CloseProgress();
    if (id == kConnectAllWait) {
        ReportConnectAllResult();
        return TRUE;
    }
    // From here on a late reply no longer matches and is dropped by OnLFSystemModeMsg.
    m_modeChangeStamp = 0;
    // Has to run before the report, which resets m_doneCount. If even one unit answered, the new
    // mode stays in force.
    if (id == kSystemModeWait && m_doneCount == 0)
        KeepAreaModeInForce();
    ReportModeChangeResult();
    m_view.EnableAreaModeButtons(TRUE);
    return TRUE;
}

bool CUnitWaits::AnyDoneUnitInWideMode()
{
    CRoutingTblIterator* db = GetRoutingTbl();
    for (int i = 0; i < m_unitCount && db != nullptr; ++i) {
        const WaitEntry& entry = m_waitTable[static_cast<std::size_t>(i)];
        if (entry.ipNet != 0 && entry.done != 0 && db->GetGULocalAreaFlagByIp(entry.ipNet) == 0)
            return true;
    }
    return false;
}

// Wide mode needs at least one done unit with local-area flag 0; in other cases the result is
// local. Two done units with flags 1 and 0 therefore select the wide radio and set m_areaMode to
// 0.
void CUnitWaits::UpdateAreaModeButtons()
{
    int flag = m_doneCount >= 1 && AnyDoneUnitInWideMode() ? 0 : 1;
    m_view.CheckAreaModeButton(flag == 1 ? IDC_LOCAL_AREA_MODE : IDC_WIDE_AREA_MODE);
    m_areaMode = flag;
}

// Collects the lists while the table is intact, shows them in one box, sends the profile to local
// units and only then resets the table. With an empty table the message stays empty and no box
// appears.
void CUnitWaits::ReportConnectAllResult()
{
    UpdateAreaModeButtons();
    CRoutingTblIterator* db = GetRoutingTbl();
    std::string message;
    std::string localList;
    std::string wideList;
    std::string otherToolList;
    if (m_doneCount > 0) {
        message = "Following GU/s connection established successfully:\n";
        for (int i = 0; i < m_unitCount; ++i) {
            const WaitEntry& entry = m_waitTable[static_cast<std::size_t>(i)];
            if (entry.ipNet == 0 || entry.done == 0)
                continue;
            std::string address = UnitIpText(entry.ipNet);
            message += address + "\n";
            if (db != nullptr && db->GetGUConnectedToOtherCTByIp(entry.ipNet) == 1)
                otherToolList += "\n" + address + " is connected to " + UnitIpText(db->GetGUOtherCTIpByIp(entry.ipNet));
            bool local = db != nullptr && db->GetGULocalAreaFlagByIp(entry.ipNet) == 1;
            (local ? localList : wideList) += address + "\n";
        }
    }
    // Rows are recoloured for units with and without an answer, followed by one redraw for the
    // whole table.
    for (int i = 0; i < m_unitCount; ++i)
        if (m_waitTable[static_cast<std::size_t>(i)].ipNet != 0)
            m_view.SetUnitRowsAreaColour(m_waitTable[static_cast<std::size_t>(i)].ipNet);
    m_view.RedrawTree();
    if (m_unitCount - m_doneCount > 0) {
        message += "Following GU/s connection could not be established successfully:\n";
        for (int i = 0; i < m_unitCount; ++i) {
            const WaitEntry& entry = m_waitTable[static_cast<std::size_t>(i)];
            if (entry.ipNet != 0 && entry.done == 0)
                message += UnitIpText(entry.ipNet) + "\n";
        }
    }
    if (!localList.empty())
        message +=
            "Following GU/s are in \"Local Area Mode\" and will get the VELDRAN Korla CT System Profile:\n" + localList;
    if (!wideList.empty())
        message += "Following GU/s are in \"Wide Area Mode\":\n" + wideList;
    if (!otherToolList.empty())
        message +=
            "Following GU/s are connected to another VELDRAN Korla CT, therefore will be disconnected:" + otherToolList;
    if (!message.empty())
        ShowInfo(message, "TCP Connection Establishement Status", MB_ICONINFORMATION);
    // Reads the same table entries, so it must stay ahead of the reset.
    if (!localList.empty())
        SendProfileToReportedUnits();
    ResetWaitTable();
    m_view.EnableAreaModeButtons(TRUE);
    m_view.UpdateUnitCommands(FALSE);
}

void CUnitWaits::SendProfileToReportedUnits()
{
    CRoutingTblIterator* db = GetRoutingTbl();
    std::string succeeded;
    std::string failed;
    for (int i = 0; i < m_unitCount && db != nullptr; ++i) {
        const WaitEntry& entry = m_waitTable[static_cast<std::size_t>(i)];
        if (entry.ipNet == 0 || entry.done == 0 || db->GetGULocalAreaFlagByIp(entry.ipNet) != 1)
            continue;
        // Covers the lookup and the send for one unit, so the iterator stays valid between them,
        // and is released before the next unit. A unit no longer in the unit table is passed over.
        RoutingTblLock lock(*db);
        auto unit = db->FindGUByIp(entry.ipNet);
        if (!unit.second)
            continue;
        (db->SendProfileToGUs(1, unit.first) == 0 ? succeeded : failed) += "\n" + UnitIpText(entry.ipNet);
    }
    std::string message;
    if (!succeeded.empty())
        message = Format("Following GUs received profile successfully: %s\n", succeeded.c_str());
    if (!failed.empty())
        message += "Following GUs did not receive profile successfuly:" + failed;
    ShowInfo(message, "Updating GUs VELDRAN Korla CT System Profile", MB_ICONINFORMATION);
}

void CUnitWaits::OnAreaModeButton(UINT id)
{
    m_view.EnableAreaModeButtons(FALSE);
    // A click on the mode already in force asks nothing and changes nothing.
    if ((id == IDC_LOCAL_AREA_MODE && m_areaMode == 1) || (id == IDC_WIDE_AREA_MODE && m_areaMode == 0)) {
        m_view.EnableAreaModeButtons(TRUE);
        return;
    }
    const char* question =
        id == IDC_LOCAL_AREA_MODE
            ? "Are you sure you want to change mode\nto Local Area Mode? \nNotice that changing area mode will cause "
              "GUs reset."
            : "Are you sure you want to change mode\nto Wide Area Mode? \nNotice that changing area mode will cause "
              "GUs reset.";
    if (MessageBox(m_view.WaitWindow().GetSafeHwnd(), question, "Change Area Mode", MB_YESNO | MB_ICONQUESTION) ==
        IDYES) {
        ChangeSystemAreaMode();
        return;
    }
    // The click has already moved the radio mark. After a refusal it is put back: a refused change
    // to wide marks local again.
    m_view.CheckAreaModeButton(id == IDC_WIDE_AREA_MODE ? IDC_LOCAL_AREA_MODE : IDC_WIDE_AREA_MODE);
    m_view.EnableAreaModeButtons(TRUE);
}

// Switches the mode first, then starts the wait and sends the request to the units that are
// online. The units' answers, or the timer, finish the change later.
void CUnitWaits::ChangeSystemAreaMode()
{
    m_view.EnableAreaModeButtons(FALSE);
    int old = m_areaMode;
    m_areaMode = 1 - old;
    // Fills the table before anything is sent, so an answer finds its entry. Units that are
    // offline are listed too but get no message, so with one of them in the table the wait
    // normally lasts until the timer.
    StartWait("Change Area Mode",
              m_areaMode == 0 ? "Changing mode to Wide Area Mode" : "Changing mode to Local Area Mode", 2);
    BYTE message[kModeMessageSize] = {};
    m_modeChangeStamp = NewStamp();
    std::memcpy(message + 8, &m_modeChangeStamp, sizeof m_modeChangeStamp);
    // Going from local to wide, old is 1 and m_areaMode is now 0, so byte 12 carries 0 and byte 13
    // carries 1.
    message[12] = static_cast<BYTE>(m_areaMode);
    message[13] = static_cast<BYTE>(old);
    CRoutingTblIterator* db = GetRoutingTbl();
    CDeviceTCPClient* client = GetDeviceTCPClient();
    // The wait already started is left running: when its timer fires without an answer,
    // KeepAreaModeInForce takes the mode back and the report enables the radios.
    if (db == nullptr || client == nullptr) {
        log_error("CUnitWaits::ChangeSystemAreaMode: no unit database or unit client");
        return;
    }
    std::vector<DWORD> online;
    {
        RoutingTblLock lock(*db);
        for (GuDBIter unit = db->GetGUDBBegin(); unit != db->GetGUDBEnd(); ++unit)
            if (db->IsGUOnLineByIp(db->GetGUIp(unit)) == 1)
                online.push_back(db->GetGUIp(unit));
    }
    // Each unit is looked up again for its send: the database lock is not held across the sends.
    for (DWORD ipNet : online)
        if (auto unit = db->FindGUByIp(ipNet); unit.second)
            client->SendChangeModeMsgDirect(unit.first, message, kModeMessageSize);
}

// A system change that no unit answered changed nothing: the mode and its radio go back to the mode before it.
void CUnitWaits::KeepAreaModeInForce()
{
    // Works by flipping the value once more, so it must run no more than once for a change: 1
    // became 0 and becomes 1 again.
    m_areaMode = 1 - m_areaMode;
    m_view.CheckAreaModeButton(m_areaMode == 1 ? IDC_LOCAL_AREA_MODE : IDC_WIDE_AREA_MODE);
}

// Asks a single unit to change its mode. The radios remain disabled after a successful send, until
// the reply or the timer brings the report; a failed send takes back the timer, stamp and table
// here.
void CUnitWaits::SendUnitModeChange(DWORD ipNet, BYTE byte13, BYTE localAreaFlag)
{
    m_view.EnableAreaModeButtons(FALSE);
    BYTE message[kModeMessageSize] = {};
    m_modeChangeStamp = NewStamp();
    message[12] = localAreaFlag;
    message[13] = byte13;
    // The stamp is copied in as bytes in the machine's own order, and the reply is compared with
    // it in the same raw form.
    std::memcpy(message + 8, &m_modeChangeStamp, sizeof m_modeChangeStamp);
    // The table may still hold the first unit, done: this wait is of the one unit alone.
    ResetWaitTable();
    m_waitTable[0].ipNet = ipNet;
    m_unitCount = 1;
    // Runs before the send, so the wait has its limit from the start.
    m_waitTimer = static_cast<UINT>(m_view.WaitWindow().SetTimer(kUnitModeWait, kUnitModeWaitMs));
    CDeviceTCPClient* client = GetDeviceTCPClient();
    if (client != nullptr && client->SendChangeModeMsgToOneGU(ipNet, message, kModeMessageSize))
        return;
    // Signals the reply event although no reply will come, just as OnTimer does when a single unit
    // stays silent.
    SetEvent(GetUnitReplyEvent());
    EndWaitTimer();
    m_modeChangeStamp = 0;
    ResetWaitTable();
    ShowInfo(Format("System mode could not be changed to following ip:\n%s", UnitIpText(ipNet).c_str()),
             kModeStatusCaption, MB_ICONINFORMATION);
    m_view.EnableAreaModeButtons(TRUE);
}

// Takes a unit's answer to a mode change. Byte 8 onwards repeats the request's stamp, byte 12
// gives the unit's mode and byte 14 an error code, where 0 means none.
void CUnitWaits::OnLFSystemModeMsg(const BYTE* reply, DWORD ipNet)
{
    DWORD stamp = LoadRaw32(reply + 8);
    // Drops answers to an earlier request as well as those that arrive when nothing is awaited.
    // The test for 0 is needed because a reply could itself carry a zero stamp.
    if (m_modeChangeStamp == 0 || m_modeChangeStamp != stamp) {
        log_message(1, "CTreeMultiColumnDlg::OnLFSystemModeMsg - waiting for msg with timestamp %d, got %d",
                    static_cast<int>(m_modeChangeStamp), static_cast<int>(stamp));
        return;
    }
    // Marked before the error box: replies and timers handled while the box is open see this answer.
    MarkUnitDone(ipNet, 1);
    auto error = static_cast<signed char>(reply[14]);
    if (error != 0)
        ShowInfo(Format("%s. An error occured while changing system mode to GU %s ", GetOMCErrorString(error).c_str(),
                        UnitIpText(ipNet).c_str()),
                 "Error", MB_ICONSTOP);
    // Red marks a unit whose mode differs from the system's: a reply of 1 while m_areaMode is 0
    // colours its rows red, a reply of 0 does not.
    m_view.SetUnitRowsRed(ipNet, (reply[12] == 1) != (m_areaMode == 1));
    m_view.RedrawTree();
    if (m_unitCount != 0 && m_doneCount == m_unitCount) {
        // Cleared before the report opens its box, so a repeated reply arriving meanwhile is
        // ignored.
        m_modeChangeStamp = 0;
        if (m_waitTimer != 0) {
            EndWaitTimer();
            CloseProgress();
        }
        // The last answer sets the event that the timer path would otherwise set for a single
        // unit.
        SetEvent(GetUnitReplyEvent());
        ReportModeChangeResult();
    }
}

void CUnitWaits::ReportModeChangeResult()
{
    std::string message;
    if (m_doneCount > 0) {
        message = "System mode was successfully changed to following ip:\n";
        for (int i = 0; i < m_unitCount; ++i) {
            const WaitEntry& entry = m_waitTable[static_cast<std::size_t>(i)];
            if (entry.ipNet != 0 && entry.done != 0)
                message += UnitIpText(entry.ipNet) + "\n";
        }
    }
    // Silent units are named in the message, and their rows are coloured afresh because no reply
    // has done so.
    if (m_unitCount - m_doneCount > 0) {
        message += "System mode could not be changed to following ip:\n";
        for (int i = 0; i < m_unitCount; ++i) {
            const WaitEntry& entry = m_waitTable[static_cast<std::size_t>(i)];
            if (entry.ipNet == 0 || entry.done != 0)
                continue;
            m_view.RefreshUnitRowsColour(entry.ipNet);
            message += UnitIpText(entry.ipNet) + "\n";
        }
    }
    ShowInfo(message, kModeStatusCaption, MB_ICONINFORMATION);
    // After the box is closed the table is emptied, and then the radios and unit commands become
    // available again.
    ResetWaitTable();
    m_view.EnableAreaModeButtons(TRUE);
    m_view.UpdateUnitCommands(FALSE);
}

// Handles a notice about a unit's connection by its status in byte 8, read as signed: the byte
// 0xCE is -50. The values stored here are read by ReportConnectAllResult for its list of units
// connected to another tool.
void CUnitWaits::OnLowTierNotification(const BYTE* reply, DWORD ipNet)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    auto status = static_cast<signed char>(reply[8]);
    if (status == 0) {
        if (db != nullptr) {
            // Status 0 removes both the flag and the other tool's address, so that a former entry
            // does not show up in the next report.
            db->SetGUConnectedToOtherCTByIp(ipNet, 0);
            db->SetGUOtherCTIpByIp(ipNet, 0);
        }
        return;
    }
    if (status == -50) {
        if (db == nullptr)
            return;
        // One lock spans the lookup and both writes, so the unit cannot be removed in between by
        // code that takes this lock.
        RoutingTblLock lock(*db);
        if (!db->FindGUByIp(ipNet).second)
            return;
        DWORD otherNet = 0;
        // The address sits at odd offset 9, so it is copied bytewise instead of being read through
        // a DWORD pointer. It stays in network order.
        std::memcpy(&otherNet, reply + 9, sizeof otherNet);
        db->SetGUConnectedToOtherCTByIp(ipNet, 1);
        db->SetGUOtherCTIpByIp(ipNet, otherNet);
        return;
    }
    // Other status values leave the database alone and are shown to the user as an error text.
    ShowInfo(Format("%s. An error occured while initiating connection to GU %s ", GetOMCErrorString(status).c_str(),
                    UnitIpText(ipNet).c_str()),
             "Error", MB_ICONSTOP);
}
