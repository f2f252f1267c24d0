/*
 * Shows the units affected by a move of a county and follows each until it has succeeded or
 * failed. OpenMoveTerrDlg prepares the window hidden; report messages then fill the rows, and once
 * the announced total is in, SetState starts the wait for the units' own results. Results or the
 * timeout settle the waiting units, and FinishMoveCounty reports the outcome and asks for a data
 * reload. A shared sequence number ties both kinds of message to the running operation, with 0
 * meaning that none is awaited.
 */
#include "sysload/MoveTerrDlg.h"

#include "baselib/log_core.h"
#include "baselib/omc_errors.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "database/RoutingTblIterator.h"
#include "platform/Messages.h"
#include "platform/Prompts.h"
#include "sysload/SystemLoadLayout.h"
#include "sysload/UnitRequests.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The one dialog in use: set by the constructor, cleared by the destructor, and null when there is
// none.
CMoveTerrDlg* g_moveTerrDlg = nullptr;

constexpr const char* kStatusErrorCaption = "Move County GU's Status Error";
constexpr const char* kMoveDone = "received move county command";
// Byte offsets into the raw messages. The sequence number sits at the same place in a report and
// in a unit's result; the other two offsets apply to the result.
constexpr int kSeqNumOffset = 24;
constexpr int kResultGUIdOffset = 32;
constexpr int kMoveResultOffset = 40;
// Columns kept at width 0. Widths set anew bring them back, so HideSpareColumns has to follow such
// a step.
constexpr int kHiddenColumns[] = {0, 5, 6};

}  // namespace

BEGIN_MESSAGE_MAP(CMoveTerrDlg, CSystemLoadDlg)
ON_WINDOW_MESSAGE(WM_MOVE_COUNTY_REPORT, OnGotMoveCountyConfigReportMsg)
ON_WINDOW_MESSAGE(WM_MOVE_COUNTY, HandleConfigMoveCountyMsg)
ON_WM_TIMER()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CMoveTerrDlg::CMoveTerrDlg()
{
    m_strOperationCode = "MT";
    Control().m_bViaOMC = true;
    g_moveTerrDlg = this;
}

CMoveTerrDlg::~CMoveTerrDlg()
{
    // Clears the pointer only if it still refers to this object, so a newer dialog would stay
    // registered.
    if (g_moveTerrDlg == this)
        g_moveTerrDlg = nullptr;
}

// Turns the general system load window into a plain unit list by hiding the version controls and
// giving their space to the list. The base class runs first, because the controls must exist
// before they are moved.
BOOL CMoveTerrDlg::OnInitDialog()
{
    CSystemLoadDlg::OnInitDialog();
    RegisterWindowWhileOpen([](HWND window) { SetOmcDialogWindow(OmcDialog::MoveTerr, window); });
    if (TerritoryFilter().GetSafeHwnd() != NULL_HWND)
        TerritoryFilter().ShowWindow(SW_HIDE);
    HideAndDisable(*this, {IDC_SL_FILTER_BOX, IDC_SL_CLEAR_STATUS, IDC_SL_DOWNLOAD, IDC_SL_VERSION_LIST,
                           IDC_SL_RESET_FAILED, IDC_SL_ACTIVATE, IDC_SL_SELECT_ALL, IDC_SL_VERSION_TITLE});
    const RECT versions = ControlRect(*this, IDC_SL_VERSION_LIST);
    const RECT list = ControlRect(*this, IDC_SL_GU_LIST);
    // The list starts at the hidden version list's corner and keeps its right edge and height.
    // With versions.left 10 and list.right 400 it becomes 390 wide.
    GetDlgItem(IDC_SL_GU_LIST)
        ->MoveWindow(versions.left, versions.top, list.right - versions.left, list.bottom - list.top);
    const RECT title = ControlRect(*this, IDC_SL_GU_TITLE);
    const int labelHeight = title.bottom - title.top;
    // The title goes two label heights above the list: with a top of 60 and a label height of 12
    // it lands at 36.
    MoveControlToPoint(*this, IDC_SL_GU_TITLE, versions.left, versions.top - 2 * labelHeight);
    GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
    m_nReceived = 0;
    return TRUE;
}

// Ignores its argument, as this window has one mode, and starts the wait for the first report. If
// none comes within 20 seconds, OnTimer gives up.
void CMoveTerrDlg::ChangeMode(BOOL)
{
    GetDlgItem(IDC_SL_INSTALL)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_SL_REMOVE)->ShowWindow(SW_HIDE);
    Control().m_bViaOMC = true;
    GUList().SetExtendedStyle(GUList().GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    UpdateData(FALSE);
    m_reportTimer = SetTimer(MOVE_COUNTY_REPORT_TIMER, 20000);
    if (m_reportTimer == 0)
        log_error("CMoveTerrDlg::ChangeMode: did not succeed to set timer");
}

void CMoveTerrDlg::HideSpareColumns()
{
    for (int column : kHiddenColumns)
        GUList().SetColumnWidth(column, 0);
}

// Clears what an earlier operation left, since the same dialog may be used again. An old status
// would make SetState skip that unit. The window stays hidden until an accepted report shows it.
void CMoveTerrDlg::PrepareForMove()
{
    ShowWindow(SW_HIDE);
    CSystemLoadControl& control = Control();
    control.m_strStatus.clear();
    control.m_fields.saveEnabled = false;
    control.m_ids.clear();
    control.ClearGUStatus();
    control.Rows().clear();
    control.m_nSelected = 0;
    m_nReceived = 0;
    ShowControl();
    HideSpareColumns();
}

// Takes in one of possibly several reports. With a total of 50 and reports of 30 and 20 entries,
// the first leaves 30 received and restarts the timer; the second reaches 50 and starts the wait
// for results.
LRESULT CMoveTerrDlg::OnGotMoveCountyConfigReportMsg(const MoveCountyReport& reply)
{
    const sReceivedMsg* received =
        reply.received != nullptr && reply.received->data != nullptr ? reply.received : nullptr;
    if (received == nullptr)
        return 0;
    // The length is checked in two steps, because the entry count at offset 76 may be read only
    // once the head is known to be there. The count is capped as in AddReportRows, so the checked
    // size covers the entries read there.
    const auto* report = reinterpret_cast<const BYTE*>(received->data);
    // The head up to the totals, then the entries read from this report.
    if (!ReplyHolds("CMoveTerrDlg::OnGotMoveCountyConfigReportMsg", received->length, MOVE_COUNTY_REPORT_HEAD) ||
        !ReplyHolds("CMoveTerrDlg::OnGotMoveCountyConfigReportMsg", received->length,
                    MOVE_COUNTY_REPORT_HEAD +
                        MOVE_COUNTY_ENTRY_SIZE * std::min<int>(ReadNet16(report + 76), MOVE_COUNTY_MAX_ENTRIES)))
        return 0;
    const DWORD awaited = GetMoveCountySeqNum();
    const DWORD sequence = ReadHost32(report + kSeqNumOffset);
    if (awaited == 0) {
        log_message(3,
                    "CMoveTerrDlg::OnGotMoveCountyConfigReportMsg: not waiting for Move County GU reports, got reports "
                    "message with seqNum %d",
                    static_cast<int>(sequence));
        KillTimer(MOVE_COUNTY_REPORT_TIMER);
        EnableClose(TRUE);
        return 0;
    }
    // A signed code, 0 for success. It is looked at before the sequence number, so an error report
    // ends the wait whichever number it carries.
    const auto status = static_cast<signed char>(report[75]);
    if (status != 0) {
        KillTimer(MOVE_COUNTY_REPORT_TIMER);
        const std::string error = GetOMCErrorString(status);
        show_message_box(this, kStatusErrorCaption, MB_ICONINFORMATION | MB_TASKMODAL, "%s error occured.",
                         error.c_str());
        EnableClose(TRUE);
        return 0;
    }
    // A report from another operation is dropped without touching the timer, so the awaited one
    // can still arrive in time.
    if (sequence != awaited) {
        log_message(3,
                    "CMoveTerrDlg::OnGotMoveCountyConfigReportMsg. Waiting for message with seqNum %d, got with "
                    "seqNum %d, not turned %d",
                    static_cast<int>(awaited), static_cast<int>(ntohl(sequence)), static_cast<int>(sequence));
        return 0;
    }
    // From here the window stays locked against closing until the operation finishes or a timer
    // fails.
    EnableClose(FALSE);
    const int count = ReadNet16(report + 76);
    const int total = ReadNet16(report + 78);
    m_nReceived = static_cast<unsigned short>(m_nReceived + count);
    // The old timer is stopped first, so the 5 seconds for a further report count from this one.
    // After the last report no report timer is left running.
    KillTimer(MOVE_COUNTY_REPORT_TIMER);
    if (m_nReceived < total && SetTimer(MOVE_COUNTY_REPORT_TIMER, 5000) == 0) {
        log_error("CMoveTerrDlg::OnGotMoveCountyConfigReportMsg: did not succeed to set timer");
        EnableClose(TRUE);
        return 0;
    }
    if (!IsWindowVisible())
        ShowWindow(SW_SHOW);
    if (count == 0)
        show_message_box(this, kStatusErrorCaption, MB_ICONINFORMATION | MB_TASKMODAL, "%s",
                         "There are no resources in  selected county");
    else
        AddReportRows(report, count);
    // Also true for an empty county: 0 received equals a total of 0, and SetState then finishes at
    // once because no unit is waiting.
    if (m_nReceived == total)
        SetState(MOVE_COUNTY_STATE, nullptr);
    return 0;
}

// Turns the report's entries into rows. Each report's rows are inserted from the top, so after A,
// B a second report with C, D gives C, D, A, B. Row indexes go into m_ids only in SetState, when
// no more rows are inserted.
void CMoveTerrDlg::AddReportRows(const BYTE* report, int count)
{
    CSystemLoadControl& control = Control();
    auto& rows = control.Rows();
    const int entries = std::min(count, MOVE_COUNTY_MAX_ENTRIES);
    for (int i = 0; i < entries; ++i) {
        const BYTE* entry = report + MOVE_COUNTY_REPORT_HEAD + i * MOVE_COUNTY_ENTRY_SIZE;
        SystemLoadRow row;
        // Copied bytewise because the fields need not be aligned. An entry holds the unit id at 0,
        // the address at 2, the PSAP id at 6 and an error code at 8. Ids stay in network order for
        // lookups; only the displayed text is turned.
        std::memcpy(&row.guIdNet, entry, sizeof row.guIdNet);
        // The address comes least significant byte first.
        row.ipNet = ntohl(ReadHost32(entry + 2));
        row.idText = std::to_string(ntohs(row.guIdNet));
        row.ipText = DottedIp(row.ipNet);
        WORD psapIdNet;
        std::memcpy(&psapIdNet, entry + 6, sizeof psapIdNet);
        // Stays "unknown" without a database or a first resource; a resource whose proxy has no
        // name gives an empty text. Without a database the column reads "@unknown".
        std::string proxy = "unknown";
        const char* psap = nullptr;
        if (m_pDatabase != nullptr) {
            psap = m_pDatabase->GetPsapName(psapIdNet);
            const auto first = m_pDatabase->GetGUFirstResource(row.guIdNet);
            if (first.second) {
                const char* name = m_pDatabase->GetResourceProxyName(first.first);
                proxy = name != nullptr ? name : "";
            }
        }
        row.psapProxy = std::string(psap != nullptr ? psap : "") + "@" + proxy;
        row.deviceImage = SL_IMAGE_NONE;
        // Any code but 0 marks the unit as failed already now, so no result is awaited from it.
        const auto error = static_cast<signed char>(entry[8]);
        if (error != 0) {
            row.statusText = GetOMCErrorString(error);
            row.statusImage = SL_IMAGE_FAILED;
            control.SetGUStatus(row.guIdNet, GU_STATUS_FAILED);
        }
        rows.insert(rows.begin() + std::min<std::size_t>(static_cast<std::size_t>(i), rows.size()), std::move(row));
    }
    ShowControl();
    // Sizing columns 1 to 7 also widens 5 and 6, which is why the spare columns are hidden again
    // afterwards.
    for (int column = 1; column <= 7; ++column)
        GUList().SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
    HideSpareColumns();
    UpdateData(FALSE);
}

// Handles the start of the wait and the two final states, 11 and 12; other states are ignored.
void CMoveTerrDlg::SetState(int state, const char* text)
{
    CSystemLoadControl& control = Control();
    if (state == MOVE_COUNTY_STATE) {
        control.m_ids.clear();
        for (int i = 0; i < static_cast<int>(control.Rows().size()); ++i) {
            SystemLoadRow& row = control.Rows()[i];
            // Units that failed in the report keep that status; the others are marked as waiting.
            if (!control.HasGUStatus(row.guIdNet)) {
                control.SetGUStatus(row.guIdNet, MOVE_COUNTY_STATE);
                row.statusImage = SL_IMAGE_IN_PROGRESS;
            }
            control.m_ids.push_back(i);
        }
        control.m_nSelected = static_cast<int>(control.Rows().size());
        m_nReceived = 0;
        // With no unit waiting, either because there are no rows or because all have failed, no
        // reply would ever end the wait, so the operation is finished right here.
        if (control.CountGUsInStatus(MOVE_COUNTY_STATE) != 0) {
            CSystemLoadDlg::SetState(MOVE_COUNTY_STATE, text);
            HideSpareColumns();
        } else {
            control.m_nTimerId = 0;
            ReportFinalResult(kMoveDone, -1);
        }
        return;
    }
    if (state == 11 || state == 12) {
        char line[200];
        std::snprintf(line, sizeof line, "%d out of %d units have successfully received move county command",
                      control.CountGUsInStatus(GU_STATUS_SUCCEEDED), static_cast<int>(control.Rows().size()));
        FinishMoveCounty(state, line);
    }
}

// Works from the counted statuses and ignores its arguments. A single success is enough for state
// 11: 1 of 5 gives 11, 0 of 5 gives 12.
void CMoveTerrDlg::ReportFinalResult(const char*, int)
{
    SetState(Control().CountGUsInStatus(GU_STATUS_SUCCEEDED) != 0 ? 11 : 12, nullptr);
}

void CMoveTerrDlg::FinishMoveCounty(int state, const char* text)
{
    // Reset first: the message box below lets messages through, and results arriving then must
    // find no operation waiting.
    SetMoveCountySeqNum(0);
    CSystemLoadControl& control = Control();
    const int rows = static_cast<int>(control.Rows().size());
    if (state == 11) {
        CSystemLoadDlg::SetState(11, text);
    } else {
        // State 12 is set by hand rather than through the base class. Without rows the text is
        // just that the operation is completed; with rows it gives the count and the failure.
        control.m_nTimerId = 0;
        control.m_nState = 12;
        char line[200];
        if (rows > 0)
            std::snprintf(line, sizeof line, "%d out of %d units have successfully completed operation%s",
                          control.CountGUsInStatus(GU_STATUS_SUCCEEDED), rows, "\nOperation Failed.");
        else
            std::snprintf(line, sizeof line, "%s", "\nOperation Completed.");
        control.m_strStatus = line;
        control.m_progress = SystemLoadProgress::Reset;
        ShowControl();
    }
    HideSpareColumns();
    GetDlgItem(IDC_SL_SAVE)->EnableWindow(rows > 0);
    EnableClose(TRUE);
    SendToMainWindow(WM_MOVE_COUNTY_FINISHED);
    show_message_box(this, "Move County GU's Status", MB_ICONINFORMATION | MB_TASKMODAL, "%s",
                     "Move county operation was completed successfully.\n In order to see correct data, Reload Data "
                     "will be processed.\n This operation can take several minutes");
    // Posted after the operator has dismissed the box announcing the reload, so this method can
    // return before the reload is handled.
    PostToMainWindow(WM_MOVE_COUNTY_RELOAD);
}

// Settles one unit from its result message, which must reach at least through the result byte, 41
// bytes in all. The last unit settled ends the operation.
LRESULT CMoveTerrDlg::HandleConfigMoveCountyMsg(const ReceivedBytes& reply)
{
    const BYTE* result = reply.data;
    if (result == nullptr ||
        !ReplyHolds("CMoveTerrDlg::HandleConfigMoveCountyMsg", static_cast<int>(reply.size), kMoveResultOffset + 1))
        return 0;
    const DWORD awaited = GetMoveCountySeqNum();
    const DWORD received = ReadHost32(result + kSeqNumOffset);
    if (awaited == 0) {
        log_message(3,
                    "CMoveTerrDlg::HandleConfigMoveCountyMsg not waiting for Move County GU reports, got reports "
                    "message with seqNum %d",
                    static_cast<int>(received));
        return 0;
    }
    if (received != awaited) {
        log_message(3,
                    "CMoveTerrDlg::HandleConfigMoveCountyMsg. Waiting for message with seqNum %d, got with seqNum "
                    "%d, not turned %d",
                    static_cast<int>(awaited), static_cast<int>(ntohl(received)), static_cast<int>(received));
        return 0;
    }
    // Results count only once all reports are in and the wait has begun.
    if (Control().m_nState != MOVE_COUNTY_STATE)
        return 0;
    std::uint16_t guIdNet;
    std::memcpy(&guIdNet, result + kResultGUIdOffset, sizeof guIdNet);
    // Only a waiting unit is changed, so a repeated result does not overturn the first.
    if (Control().GetGUStatus(guIdNet) == MOVE_COUNTY_STATE) {
        const auto code = static_cast<signed char>(result[kMoveResultOffset]);
        // Here only negative codes are failures; 0 and positive ones count as success, unlike the
        // report's entries, where any code but 0 is an error.
        if (code < 0)
            SetGUFailedWithError(guIdNet, static_cast<char>(code));
        else
            SetGUSucceeded(guIdNet, "to move Gu");
    }
    if (Control().CountGUsInStatus(MOVE_COUNTY_STATE) == 0)
        ReportFinalResult(kMoveDone, -1);
    return 0;
}

// Serves two waits: for the next report, whose timeout unlocks the window, and for the units'
// results. In the second, silent units are marked as failed before the final result is counted.
void CMoveTerrDlg::OnTimer(UINT_PTR id)
{
    if (id == MOVE_COUNTY_REPORT_TIMER) {
        KillTimer(MOVE_COUNTY_REPORT_TIMER);
        log_error("CMoveTerrDlg::OnTimer: timeout occured");
        SendToMainWindow(WM_MOVE_COUNTY_FINISHED);
        EnableClose(TRUE);
        return;
    }
    if (id == MOVE_COUNTY_STATE) {
        KillTimer(id);
        Control().FailGUsInStatus(MOVE_COUNTY_STATE, "no reply from GU");
        ReportFinalResult(kMoveDone, -1);
    }
}

// Closing by the title bar follows the Cancel button, so a locked window cannot be closed that way
// either.
void CMoveTerrDlg::OnClose()
{
    if (GetDlgItem(IDCANCEL)->IsWindowEnabled())
        CSystemLoadDlg::OnCancel();
}

// Uses the existing dialog or makes one. If opening fails before a window exists, the object is
// deleted here, which also clears g_moveTerrDlg; one that has a window is left alone.
// PrepareForMove needs the controls and so comes after OpenDialog.
BOOL OpenMoveTerrDlg(CRoutingTblIterator* db, ResourceDBIter resource, BOOL preselect)
{
    CMoveTerrDlg* dialog = g_moveTerrDlg != nullptr ? g_moveTerrDlg : new CMoveTerrDlg;
    if (!dialog->OpenDialog(db, resource, preselect)) {
        if (dialog->GetSafeHwnd() == NULL_HWND)
            delete dialog;
        return FALSE;
    }
    dialog->PrepareForMove();
    return TRUE;
}

CMoveTerrDlg* GetMoveTerrDlgInstance()
{
    return g_moveTerrDlg;
}

// Does nothing when there is no dialog; otherwise the main window is told that the operation is
// over, as after a finished or timed-out one.
void CloseMoveTerrDlg()
{
    if (g_moveTerrDlg == nullptr)
        return;
    g_moveTerrDlg->CloseDialog();
    SendToMainWindow(WM_MOVE_COUNTY_FINISHED);
}
