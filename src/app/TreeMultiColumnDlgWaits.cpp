// The unit tree's waits for several units: all units connecting at start-up, and a single unit's area-mode change.
#include "app/TreeMultiColumnDlg.h"

#include "baselib/log_core.h"
#include "comm/DeviceTCPClient.h"
#include "comm/OmcConnection.h"
#include "comm/UnitLinkState.h"
#include "controls/ProgressBarDlg.h"
#include "database/RoutingTblIterator.h"
#include "platform/Sync.h"

#include <cstring>
#include <ctime>

namespace {

// Extra waiting time added per unit to the reply timeout when connecting everything, in
// milliseconds: three units add 6000.
constexpr int kConnectAllExtraMsPerUnit = 2000;
constexpr int kSystemModeChangeMs = 10000;
constexpr int kUnitModeChangeMs = 6000;
constexpr int kModeChangeMessageSize = 32;

}  // namespace

// An entry with address 0 is free, and the loops that read the table skip it. The counters are
// cleared with the entries, because the end of a wait is decided by comparing m_doneCount with
// m_unitCount.
void CTreeMultiColumnDlg::ResetWaitTable()
{
    m_doneCount = 0;
    m_unitCount = 0;
    m_waitTable.fill(WaitEntry{});
}

// Marks the first entry that holds this address. An address that is not in the table changes
// neither an entry nor the counter, so a unit outside the wait cannot bring it to its end.
void CTreeMultiColumnDlg::MarkUnitDone(DWORD ipNet, BYTE value)
{
    for (WaitEntry& entry : m_waitTable) {
        if (entry.ipNet == ipNet) {
            entry.done = value;
            ++m_doneCount;
            return;
        }
    }
}

// Makes a table of one unit that is already done, so that the radios can be set from this unit's
// own mode. The marking has to come before UpdateAreaModeButtons, which looks only at done
// entries. The entry stays in the table until the next reset.
void CTreeMultiColumnDlg::TakeFirstUnit(DWORD ipNet)
{
    ResetWaitTable();
    m_waitTable[0].ipNet = ipNet;
    m_unitCount = 1;
    MarkUnitDone(ipNet, 1);
    UpdateAreaModeButtons();
    EnableAreaModeButtons(TRUE);
}

void CTreeMultiColumnDlg::ConnectAllUnitDone(DWORD ipNet)
{
    MarkUnitDone(ipNet, 1);
    if (CRoutingTblIterator* db = GetRoutingTbl())
        db->SetGUConnectAllPendingByIp(ipNet, 0);
    // With three units in the table the third answer ends the wait early, without waiting for the
    // timer. The test for zero keeps an empty table, where 0 equals 0, from producing a report.
    if (m_unitCount != 0 && m_doneCount == m_unitCount) {
        // The timer goes first: the report shows a message box, and a timer firing while that is
        // open would start a second report.
        KillWaitTimer();
        m_progress->StopAndClose();
        ReportConnectAllResult();
    }
}

void CTreeMultiColumnDlg::EnableAreaModeButtons(BOOL enable)
{
    EnableControl(IDC_LOCAL_AREA_MODE, enable);
    EnableControl(IDC_WIDE_AREA_MODE, enable);
}

// Local mode (1) is the result unless a done unit has local-area flag 0; one such unit is enough.
// Done units with flags 1, 0 and 1 give wide mode, and so does a single unit with flag 0. With no
// done unit or no database the result is local.
void CTreeMultiColumnDlg::UpdateAreaModeButtons()
{
    int flag = 1;
    CRoutingTblIterator* db = GetRoutingTbl();
    if (m_doneCount >= 1 && db != nullptr) {
        for (int i = 0; i < m_unitCount; ++i) {
            const WaitEntry& entry = m_waitTable[static_cast<std::size_t>(i)];
            if (entry.ipNet != 0 && entry.done != 0 && db->GetGULocalAreaFlagByIp(entry.ipNet) == 0) {
                flag = 0;
                break;
            }
        }
    }
    // The radios can be set only once the window exists; m_areaMode is kept up to date either way.
    if (GetSafeHwnd() != NULL_HWND)
        CheckRadioButton(IDC_LOCAL_AREA_MODE, IDC_WIDE_AREA_MODE, flag == 1 ? IDC_LOCAL_AREA_MODE : IDC_WIDE_AREA_MODE);
    m_areaMode = flag;
}

// An id of 0 means that no wait timer runs, so a second call does nothing.
void CTreeMultiColumnDlg::KillWaitTimer()
{
    if (m_waitTimer != 0)
        KillTimer(m_waitTimer);
    m_waitTimer = 0;
}

// The wait table holds four units, the most the tool manages; only they take part in the wait.
void CTreeMultiColumnDlg::StartWait(const std::string& caption, const std::string& text, int mode)
{
    // The radios stay disabled until the result has been reported, so that no mode change can be
    // started from them during the wait.
    EnableAreaModeButtons(FALSE);
    ResetWaitTable();
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db != nullptr) {
        // Held while walking the unit table, so that units are not added or removed under the
        // iterator by code that takes the same lock.
        CriticalSectionLock lock(db->GetDBLock());
        for (auto unit = db->GetGUDBBegin(); unit != db->GetGUDBEnd() && m_unitCount < WAIT_TABLE_SIZE; ++unit) {
            m_waitTable[static_cast<std::size_t>(m_unitCount++)].ipNet = db->GetGUIp(unit);
            if (mode == static_cast<int>(WAIT_CONNECT_ALL))
                db->SetGUConnectAllPending(unit, 1);
        }
    }
    m_doneCount = 0;
    // Connecting is given longer the more units take part: with a reply timeout of 5000 and two
    // units the wait lasts 5000 + 2 * 2000 = 9000 ms. A mode change has a fixed duration.
    int duration = mode == static_cast<int>(WAIT_CONNECT_ALL)
                       ? GetGUResponseTimeout() + kConnectAllExtraMsPerUnit * m_unitCount
                       : kSystemModeChangeMs;
    // A progress window left from an earlier wait is used again; otherwise it is created here.
    if (m_progress->GetSafeHwnd() != NULL_HWND || m_progress->Create(IDD_PROGRESS_BAR, this)) {
        m_progress->SetWindowText(caption);
        m_progress->m_text.SetWindowText(text);
        m_progress->CenterWindow();
        m_progress->ShowWindow(SW_SHOW);
        m_progress->Start(duration);
    }
    // The wait ends by its timer also when no progress could be shown.
    m_waitTimer = static_cast<UINT>(SetTimer(static_cast<UINT_PTR>(mode), static_cast<UINT>(duration), nullptr));
    // Row -1 stands for no selected row while the wait runs. The report passes m_selectedRow again
    // when the wait is over.
    UpdateUnitButtons(-1);
    UpdateMainMenuState(-1);
}

// Builds one message from the table: the connected units, the missing ones, then the lists by area
// mode and by other tool. The table and both counters must still be those of the wait, so the
// reset comes at the end.
void CTreeMultiColumnDlg::ReportConnectAllResult()
{
    UpdateAreaModeButtons();
    CRoutingTblIterator* db = GetRoutingTbl();
    std::string message;
    std::string local;
    std::string wide;
    std::string otherTool;
    if (m_doneCount > 0 && db != nullptr) {
        message = "Following GU/s connection established successfully:\n";
        for (int i = 0; i < m_unitCount; ++i) {
            const WaitEntry& entry = m_waitTable[static_cast<std::size_t>(i)];
            if (entry.ipNet == 0 || entry.done == 0)
                continue;
            std::string ip = UnitIpText(entry.ipNet);
            message += ip + "\n";
            if (db->GetGUConnectedToOtherCTByIp(entry.ipNet) != 0)
                otherTool += "\n" + ip + " is connected to " + UnitIpText(db->GetGUOtherCTIpByIp(entry.ipNet));
            (db->GetGULocalAreaFlagByIp(entry.ipNet) != 0 ? local : wide) += ip + "\n";
        }
    }
    for (int i = 0; i < m_unitCount; ++i)
        if (m_waitTable[static_cast<std::size_t>(i)].ipNet != 0)
            RefreshUnitRowsColour(m_waitTable[static_cast<std::size_t>(i)].ipNet);
    // Units left over are those that did not answer: with three in the table and two done, one
    // address is listed here.
    if (m_unitCount - m_doneCount > 0) {
        message += "Following GU/s connection could not be established successfully:\n";
        for (int i = 0; i < m_unitCount; ++i) {
            const WaitEntry& entry = m_waitTable[static_cast<std::size_t>(i)];
            if (entry.ipNet != 0 && entry.done == 0)
                message += UnitIpText(entry.ipNet) + "\n";
        }
    }
    if (!local.empty())
        message +=
            "Following GU/s are in \"Local Area Mode\" and will get the VELDRAN Korla CT System Profile:\n" + local;
    if (!wide.empty())
        message += "Following GU/s are in \"Wide Area Mode\":\n" + wide;
    if (!otherTool.empty())
        message +=
            "Following GU/s are connected to another VELDRAN Korla CT, therefore will be disconnected:" + otherTool;
    if (!message.empty())
        show_message_box(this, "TCP Connection Establishement Status", MB_ICONINFORMATION, "%s", message.c_str());
    // Sent after the user has closed the result box, and before the reset below, because the
    // sending reads the same table entries.
    if (!local.empty())
        SendProfileToReportedUnits();
    ResetWaitTable();
    EnableAreaModeButtons(TRUE);
    UpdateUnitButtons(m_selectedRow);
    UpdateMainMenuState(m_selectedRow);
}

// Sends the profile to the done units in local mode and then shows one box with both outcomes. A
// unit that has meanwhile left the unit table appears in neither list.
void CTreeMultiColumnDlg::SendProfileToReportedUnits()
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return;
    std::string succeeded;
    std::string failed;
    for (int i = 0; i < m_unitCount; ++i) {
        const WaitEntry& entry = m_waitTable[static_cast<std::size_t>(i)];
        if (entry.ipNet == 0 || entry.done == 0 || db->GetGULocalAreaFlagByIp(entry.ipNet) == 0)
            continue;
        // Taken anew for each unit and released at the end of its pass. The iterator found under
        // the lock is used for the send while the lock is still held.
        CriticalSectionLock lock(db->GetDBLock());
        auto unit = db->FindGUByIp(entry.ipNet);
        if (!unit.second)
            continue;
        (db->SendProfileToGUs(1, unit.first) == 0 ? succeeded : failed) += "\n" + UnitIpText(entry.ipNet);
    }
    std::string message;
    if (!succeeded.empty())
        message = "Following GUs received profile successfully: " + succeeded + "\n";
    if (!failed.empty())
        message += "Following GUs did not receive profile successfuly:" + failed;
    show_message_box(this, "Updating GUs VELDRAN Korla CT System Profile", MB_ICONINFORMATION, "%s", message.c_str());
}

// Starts the wait for one unit and sends it the request. When the send succeeds the method returns
// with the radios still disabled and the timer running; when it fails everything set up here is
// undone at once.
void CTreeMultiColumnDlg::SendUnitModeChange(DWORD ipNet, BYTE byte13, BYTE localAreaFlag)
{
    EnableAreaModeButtons(FALSE);
    BYTE message[kModeChangeMessageSize] = {};
    m_modeChangeStamp = static_cast<DWORD>(time(nullptr));
    // Message layout: bytes 8 to 11 hold the stamp, byte 12 the new local-area flag and byte 13
    // the caller's value; the rest stays zero.
    message[12] = localAreaFlag;
    message[13] = byte13;
    std::memcpy(message + 8, &m_modeChangeStamp, sizeof m_modeChangeStamp);
    ResetWaitTable();
    m_waitTable[0].ipNet = ipNet;
    m_unitCount = 1;
    // Started before the send, so the wait is already limited in time when the request goes out.
    m_waitTimer = static_cast<UINT>(SetTimer(WAIT_UNIT_AREA_MODE, kUnitModeChangeMs, nullptr));
    CDeviceTCPClient* client = GetDeviceTCPClient();
    if (client != nullptr && client->SendChangeModeMsgToOneGU(ipNet, message, kModeChangeMessageSize))
        return;
    // The reply event is set on failure too, as it is when the wait runs out.
    SetEvent(GetUnitReplyEvent());
    KillWaitTimer();
    m_modeChangeStamp = 0;
    ResetWaitTable();
    show_message_box(this, "Updating System Mode Status", MB_ICONINFORMATION,
                     "System mode could not be changed to following ip:\n%s", UnitIpText(ipNet).c_str());
    EnableAreaModeButtons(TRUE);
}

void CTreeMultiColumnDlg::ReportModeChangeResult()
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
    if (m_unitCount - m_doneCount > 0) {
        message += "System mode could not be changed to following ip:\n";
        for (int i = 0; i < m_unitCount; ++i) {
            const WaitEntry& entry = m_waitTable[static_cast<std::size_t>(i)];
            if (entry.ipNet != 0 && entry.done == 0) {
                // A unit that did not answer gets its rows coloured afresh as well as its line in
                // the message.
                RefreshUnitRowsColour(entry.ipNet);
                message += UnitIpText(entry.ipNet) + "\n";
            }
        }
    }
    show_message_box(this, "Updating System Mode Status", MB_ICONINFORMATION, "%s", message.c_str());
    ResetWaitTable();
    EnableAreaModeButtons(TRUE);
    UpdateUnitButtons(m_selectedRow);
    UpdateMainMenuState(m_selectedRow);
}

// The timer id tells which wait has run out. A window timer repeats until it is killed, so each
// case kills it before the report opens a box that lets further messages through.
void CTreeMultiColumnDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    case WAIT_CONNECT_ALL:
        KillWaitTimer();
        m_progress->StopAndClose();
        ReportConnectAllResult();
        break;
    case WAIT_SYSTEM_AREA_MODE:
        KillWaitTimer();
        m_progress->StopAndClose();
        m_modeChangeStamp = 0;
        ReportModeChangeResult();
        EnableAreaModeButtons(TRUE);
        break;
    case WAIT_UNIT_AREA_MODE:
        // The single-unit wait shows no progress window, so there is none to close; instead the
        // reply event is set.
        SetEvent(GetUnitReplyEvent());
        KillWaitTimer();
        m_modeChangeStamp = 0;
        ReportModeChangeResult();
        EnableAreaModeButtons(TRUE);
        break;
    default:
        break;
    }
}

void CTreeMultiColumnDlg::BeginConnectAllWait(std::string caption, std::string text)
{
    StartWait(caption, text, static_cast<int>(WAIT_CONNECT_ALL));
}
