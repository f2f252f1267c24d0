/*
 * Runs the GU Reports dialog, which asks the OMC for the active system information and for the
 * reports of the units in a chosen territory, and colours unit values that differ from the active
 * ones. InitReportDlg sends the first request, both on opening and from OnOK, which then sends the
 * report request. Replies come in as window messages. A report may span several of them:
 * m_sequence ties them to the request, and m_received is counted up to the announced total. Either
 * request has a timer whose expiry ends the wait. Rows are compared with the active texts held at
 * the moment they are inserted.
 */
#include "admin/ReportDlg.h"

#include "admin/AdminMainWindow.h"
#include "admin/AlarmRecord.h"
#include "admin/UnitImages.h"
#include "baselib/log_core.h"
#include "baselib/omc_errors.h"
#include "baselib/tcp_framing.h"
#include "comm/LoginData.h"
#include "comm/OmcClient.h"
#include "comm/ReportFileName.h"
#include "comm/UnitLinkState.h"
#include "controls/SortListCtrl.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/Menu.h"
#include "platform/Messages.h"
#include "platform/Notifications.h"

#include <arpa/inet.h>
#include <cstring>
#include <ctime>

namespace {

constexpr BYTE kIndicationsGroup = 11;
constexpr BYTE kActiveInfoId = 20;
constexpr BYTE kReportId = 21;
constexpr UINT IDR_GU_REPORT_MENU = 409;
constexpr UINT ID_GU_SW_LOAD = 42968;
constexpr UINT ID_AUDIO_KEY_LOAD = 43123;
constexpr UINT ID_SYSTEM_PARAMS_LOAD = 43124;
constexpr UINT ID_MODIFY_GU = 42881;
constexpr UINT ID_REMOVE_GU = 42885;
constexpr COLORREF kReportBlack = RGB(0, 0, 0);
// One colour for each group of columns: release in 3 and 4, parameters in 5 and 6, key in 7 and 8.
// They mark values that are missing or differ from the active system information.
constexpr COLORREF kReleaseColour = RGB(128, 255, 255);
constexpr COLORREF kParamsColour = RGB(237, 193, 150);
constexpr COLORREF kKeyColour = RGB(190, 190, 100);
// One past the indices 0 to 3 that UnitImage works out from type and state.
constexpr int kUnknownImage = 4;

const DialogTemplateRegistration reportTemplate{{
    IDD_GU_REPORTS,
    "GU Reports",
    560,
    330,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
    {
        dlg::GroupBox("Active System Information", IDC_STATIC, 7, 7, 546, 62),
        dlg::LText("SW Release Name", IDC_STATIC, 13, 20, 122, 9),
        dlg::EditText(IDC_REPORT_RELEASE_NAME, 137, 18, 80, 12, ES_READONLY | ES_AUTOHSCROLL),
        dlg::LText("SW Release Date", IDC_STATIC, 223, 20, 122, 9),
        dlg::EditText(IDC_REPORT_RELEASE_DATE, 347, 18, 90, 12, ES_READONLY | ES_AUTOHSCROLL),
        dlg::LText("System Parameters Version Name", IDC_STATIC, 13, 36, 122, 9),
        dlg::EditText(IDC_REPORT_PARAMS_ID, 137, 34, 80, 12, ES_READONLY | ES_AUTOHSCROLL),
        dlg::LText("System Parameters Version Date", IDC_STATIC, 223, 36, 122, 9),
        dlg::EditText(IDC_REPORT_PARAMS_DATE, 347, 34, 90, 12, ES_READONLY | ES_AUTOHSCROLL),
        dlg::LText("Audio Key ID", IDC_STATIC, 13, 52, 122, 9),
        dlg::EditText(IDC_REPORT_KEY_ID, 137, 50, 80, 12, ES_READONLY | ES_AUTOHSCROLL),
        dlg::LText("Audio Key Installation Date", IDC_STATIC, 223, 52, 122, 9),
        dlg::EditText(IDC_REPORT_KEY_DATE, 347, 50, 90, 12, ES_READONLY | ES_AUTOHSCROLL),
        DialogItem{WC_BUTTON, IDC_REPORT_ENCRYPTION, "Use Encryption Indication", 442, 51, 108, 10,
                   BS_AUTOCHECKBOX | WS_DISABLED, false},
        DialogItem{WC_BUTTON, IDC_REPORT_DETAILED, "Detailed Information", 442, 20, 108, 10,
                   BS_AUTOCHECKBOX | WS_DISABLED, true},
        dlg::GroupBox("Select territory parameters to filter GU List", IDC_STATIC, 7, 74, 546, 44),
        DialogItem{WC_BUTTON, IDC_REPORT_FILTER_PLACE, "", 13, 86, 450, 28, BS_GROUPBOX, true},
        dlg::DefPushButton("Send Request", IDOK, 473, 96, 75, 14),
        dlg::LText("GU Reports List", IDC_REPORT_LABEL, 7, 124, 200, 9),
        dlg::Control(WC_LISTVIEW, IDC_REPORT_LIST, "", 7, 135, 546, 168, LVS_REPORT | WS_BORDER | WS_TABSTOP),
        dlg::PushButton("Save to File", IDC_REPORT_SAVE, 383, 310, 80, 14),
        dlg::PushButton("&Close", IDCANCEL, 473, 310, 80, 14),
    },
}};

const MenuTemplateRegistration reportMenu{{
    IDR_GU_REPORT_MENU,
    {menu::Popup(
        "", {menu::Item("Gateway Unit &SW Load", ID_GU_SW_LOAD), menu::Item("&Audio Key Load", ID_AUDIO_KEY_LOAD),
             menu::Item("&System Parameters Load", ID_SYSTEM_PARAMS_LOAD), menu::Separator(),
             menu::Item("Modify GU Configuration", ID_MODIFY_GU), menu::Item("Remove Gateway Unit", ID_REMOVE_GU)})},
}};

// The order matters: OnInitDialog, InsertGuListCtrlItem and SizeColumns address these columns by
// number.
const char* const kReportHeadings[CReportDlg::kColumnCount] = {
    "GU ID",
    "GU IP",
    "PSAP Name",
    "Release Name",
    "Release Date",
    "System Parameters Version ID",
    "System Parameters Version Date",
    "Audio Encryption Key ID",
    "Use Encryption Indication",
};

// A fixed text field: at most size - 1 characters (the console terminates it at its last byte).
std::string FieldText(const BYTE* at, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(at);
    return std::string(text, strnlen(text, size - 1));
}

std::string NetAddressText(DWORD addressNet)
{
    in_addr address{};
    // The address is already in network order, as s_addr requires, so nothing is swapped.
    address.s_addr = addressNet;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CReportDlg, CDialog)
ON_WM_CLOSE()
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_SHOWWINDOW()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_REPORT_SAVE, OnSaveToFile)
ON_WINDOW_MESSAGE(WM_REPORT_ACTIVE_SYS_INFO, OnActiveSysInfo)
ON_WINDOW_MESSAGE(WM_REPORT_UNITS, ProccessReportsMsg)
ON_NOTIFY(NM_RCLICK, IDC_REPORT_LIST, OnRclickList)
ON_NOTIFY(NM_CUSTOMDRAW, IDC_REPORT_LIST, OnCustomDrawList)
ON_COMMAND(ID_GU_SW_LOAD, OnGUSWLoad)
ON_COMMAND(ID_SYSTEM_PARAMS_LOAD, OnSystemParamsLoad)
ON_COMMAND(ID_AUDIO_KEY_LOAD, OnAudioKeyLoad)
END_MESSAGE_MAP()

CReportDlg::CReportDlg(CWnd* parent) : CDialog(IDD_GU_REPORTS, parent)
{
    m_list.SetPlainMode(FALSE);
}

CReportDlg::~CReportDlg() = default;

void CReportDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_REPORT_LIST, m_list);
    DDX_Text(pDX, IDC_REPORT_KEY_ID, m_keyId);
    DDX_Text(pDX, IDC_REPORT_KEY_DATE, m_keyDate);
    DDX_Text(pDX, IDC_REPORT_RELEASE_DATE, m_releaseDate);
    DDX_Text(pDX, IDC_REPORT_RELEASE_NAME, m_releaseName);
    DDX_Text(pDX, IDC_REPORT_PARAMS_DATE, m_paramsDate);
    DDX_Text(pDX, IDC_REPORT_PARAMS_ID, m_paramsId);
    DDX_Check(pDX, IDC_REPORT_ENCRYPTION, m_useEncryption);
    DDX_Check(pDX, IDC_REPORT_DETAILED, m_detailed);
    DDX_Text(pDX, IDC_REPORT_LABEL, m_listLabel);
}

BOOL CReportDlg::OnInitDialog()
{
    // The base class runs the first data exchange, which binds m_list to its control; the list
    // calls below need that.
    CDialog::OnInitDialog();
    m_filter.SetAllOption(TRUE);
    if (!m_filter.Create(IDD_TERRITORY_FILTERS, this))
        return FALSE;
    // The empty group box only marks a position. The filter dialog is moved to its top left corner
    // and keeps its own size. The rectangle is converted because a child window is placed in its
    // parent's client coordinates.
    if (CWnd* place = GetDlgItem(IDC_REPORT_FILTER_PLACE)) {
        CRect rect;
        place->GetWindowRect(&rect);
        ScreenToClient(&rect);
        m_filter.SetWindowPos(nullptr, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    m_filter.ShowWithAllOption();
    m_layout.SetParentWnd(this);
    // When the dialog is resized the list grows in both directions, while the three buttons keep
    // their size and move.
    m_layout.AddControl(&m_list, CP_RESIZE_HORIZONTAL | CP_RESIZE_VERTICAL);
    for (int id : {IDC_REPORT_SAVE, IDOK, IDCANCEL})
        m_layout.AddControlById(id, CP_MOVE_HORIZONTAL | CP_MOVE_VERTICAL);
    // The width of 40 is provisional; SizeColumns fits the columns once a report has ended. Column
    // 8 is centred for its check box.
    for (int column = 0; column < kColumnCount; ++column)
        m_list.InsertColumn(column, kReportHeadings[column], column == 8 ? LVCFMT_CENTER : LVCFMT_LEFT, 40);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_SUBITEMIMAGES | LVS_EX_GRIDLINES);
    // Sort types have to match what InsertGuListCtrlItem writes: numbers in 0, 5 and 7, dates in 4
    // and 6, a check box in 8. Columns 1 to 3 get no type here.
    for (int column : {0, 5, 7})
        m_list.Add(CSortListCtrl::kNumeric, column);
    for (int column : {4, 6})
        m_list.Add(CSortListCtrl::kDateTime, column);
    m_list.Add(CSortListCtrl::kImage, 8);
    InitReportDlg();
    // The image list stays with the object, so it is not built again if the dialog window is
    // created a second time.
    if (!m_images)
        m_images = MakeUnitImageList({277, 281, 275, 279}, 4, 20);
    m_list.SetImageList(m_images.get(), LVSIL_SMALL);
    m_waitingForReport = false;
    // Kept for UnitImage, which chooses by version where a unit's type and state come from.
    m_omcVersion = GetOMCServerVersion();
    return TRUE;
}

std::string CReportDlg::DateText(DWORD date)
{
    // Both 0 and 1 stand for a missing date. The text "N/A" is also what the active fields hold
    // when they have no date, so two missing dates compare as equal.
    return date == 0 || date == 1 ? std::string("N/A") : CTimeText(static_cast<std::time_t>(date));
}

// Gives the number of records that can be read from the message: the announced count, limited to
// the whole records that follow the header. With 5 announced and bytes for three and a half, the
// result is 3. A null message or one shorter than the header gives 0.
int CReportDlg::ReportRecordCount(const BYTE* message, std::size_t length)
{
    if (message == nullptr || length < UNIT_REPORT_HEADER_SIZE)
        return 0;
    int count = LoadNet16(message + 21);
    int held = static_cast<int>((length - UNIT_REPORT_HEADER_SIZE) / UNIT_REPORT_RECORD_SIZE);
    if (count > held) {
        log_error("CReportDlg: %d unit records announced, the message of %zu bytes holds %d", count, length, held);
        count = held;
    }
    return count;
}

// Answers from the stored members and not from the controls; an id outside the six text fields
// gives an empty string.
std::string CReportDlg::ActiveText(int id) const
{
    switch (id) {
    case IDC_REPORT_KEY_ID:
        return m_keyId;
    case IDC_REPORT_KEY_DATE:
        return m_keyDate;
    case IDC_REPORT_RELEASE_DATE:
        return m_releaseDate;
    case IDC_REPORT_RELEASE_NAME:
        return m_releaseName;
    case IDC_REPORT_PARAMS_DATE:
        return m_paramsDate;
    case IDC_REPORT_PARAMS_ID:
        return m_paramsId;
    default:
        return std::string();
    }
}

void CReportDlg::EnableItem(int id, BOOL enable)
{
    if (CWnd* item = GetDlgItem(id))
        item->EnableWindow(enable);
}

void CReportDlg::ResetReport()
{
    // Sequence 0 means that no report is pending; ProccessReportsMsg drops whatever arrives in
    // that state.
    m_sequence = 0;
    m_received = 0;
    // The combos are refilled only while the window is hidden, so a request sent from the visible
    // dialog leaves the user's selection alone.
    if (!IsWindowVisible())
        m_filter.FillCombos();
    m_list.DeleteAllItems();
    m_useEncryption = FALSE;
    m_keyId.clear();
    m_keyDate.clear();
    m_releaseDate.clear();
    m_releaseName.clear();
    m_paramsDate.clear();
    m_paramsId.clear();
    UpdateData(FALSE);
    UpdateListLabel();
    EnableItem(IDOK, TRUE);
}

// Clears the previous report and requests the active system information. It does not wait: the
// answer arrives in OnActiveSysInfo, or the timer leads to SetEmptyActiveSysInfoArea.
void CReportDlg::InitReportDlg()
{
    ResetReport();
    // ResetReport has just enabled the button, so this has to follow it. It stays disabled while
    // the request is out, unless the timer or the send fails.
    EnableItem(IDOK, FALSE);
    MsgHeader request{};
    BuildMsgHeader(&request, kIndicationsGroup, kActiveInfoId);
    // The timer is started before the send. If it cannot be set, the request still goes out and a
    // reply is still accepted, but no timeout will come, so the button is released at once.
    m_timer1 = SetTimer(kActiveInfoTimer, m_activeMs);
    if (m_timer1 == 0) {
        log_error("CReportDlg::InitReportDlg: did not succeed to set timer for Active System Information");
        EnableItem(IDOK, TRUE);
    }
    if (SendMsgToOMC(&request, static_cast<int>(sizeof request)) < 0) {
        log_error("CReportDlg::InitReportDlg: couldn't send message to OMC to get Active System Information");
        KillTimer(kActiveInfoTimer);
        m_timer1 = 0;
        EnableItem(IDOK, TRUE);
    }
}

LRESULT CReportDlg::OnActiveSysInfo(const ReceivedBytes& reply)
{
    // A reply of whatever content ends the wait. A window timer repeats until it is killed, so
    // leaving it would later overwrite the received values with "N/A".
    KillTimer(kActiveInfoTimer);
    m_timer1 = 0;
    const BYTE* message = reply.data;
    std::size_t length = reply.size;
    if (message == nullptr || length < ACTIVE_SYS_INFO_SIZE) {
        log_error("CReportDlg::OnActiveSysInfo: a reply of %zu bytes is shorter than %zu, dropped", length,
                  ACTIVE_SYS_INFO_SIZE);
        return 0;
    }
    // Taken as signed before the error lookup, so a byte of FF hex is looked up as -1.
    auto status = static_cast<signed char>(message[8]);
    if (status != 0) {
        std::string error = GetOMCErrorString(status);
        MessageBox(Format("%s error occured. No Active System Information received.", error.c_str()).c_str(),
                   "Active System Information Request Error", MB_ICONEXCLAMATION);
        log_error("Got error %d on request of Active System Information", status);
    } else {
        // The reply has three blocks, each followed by its own status byte: release at 9 to 32
        // with status 33, parameters at 34 to 39 with status 40, key at 41 to 47 with status 48. A
        // nonzero status turns only its own block into "N/A"; the others are still shown.
        if (message[33] != 0) {
            m_releaseName = m_releaseDate = "N/A";
        } else {
            m_releaseName = FieldText(message + 9, 20);
            m_releaseDate = DateText(LoadNet32(message + 29));
        }
        if (message[40] != 0) {
            m_paramsId = m_paramsDate = "N/A";
        } else {
            m_paramsId = Format("%d", LoadNet16(message + 34));
            m_paramsDate = DateText(LoadNet32(message + 36));
        }
        if (message[48] != 0) {
            m_keyId = m_keyDate = "N/A";
            m_useEncryption = FALSE;
        } else {
            m_keyId = Format("%d", LoadNet16(message + 41));
            m_keyDate = DateText(LoadNet32(message + 44));
            m_useEncryption = message[43] == 1 ? TRUE : FALSE;
        }
    }
    // OnOK sends both requests, so this reply can arrive while the report is still awaited.
    // Enabling the button then would let the user start a second report over the first.
    if (!m_waitingForReport)
        EnableItem(IDOK, TRUE);
    UpdateData(FALSE);
    return 0;
}

void CReportDlg::SetEmptyActiveSysInfoArea()
{
    // Killed first because the timer would otherwise fire again and repeat the timeout at each
    // interval.
    KillTimer(kActiveInfoTimer);
    m_timer1 = 0;
    log_error("CReportDlg::SetEmptyActiveSysInfoArea - Timeout occured when waiting for Active System Information");
    // Unit values inserted after this are compared with "N/A", so they normally appear in colour.
    m_keyId = m_keyDate = m_releaseDate = m_releaseName = m_paramsDate = m_paramsId = "N/A";
    m_useEncryption = FALSE;
    UpdateData(FALSE);
    if (!m_waitingForReport)
        EnableItem(IDOK, TRUE);
}

// Starts a report for the selected territory. CDialog::OnOK is not called, as it would close the
// dialog; the button serves as "Send Request".
void CReportDlg::OnOK()
{
    if (!m_filter.CheckSelection())
        return;
    sResourceTerritory territory{};
    m_filter.GetSelection(territory);
    // Reads the check boxes into the members before InitReportDlg writes the members back to the
    // controls; otherwise a changed "Detailed Information" box would return to its stored state.
    UpdateData(TRUE);
    // Must come before m_sequence is set below, because the reset inside it clears the sequence to
    // 0. It may also leave the button enabled after a failure, which is why the button is disabled
    // again afterwards.
    InitReportDlg();
    m_waitingForReport = true;
    EnableItem(IDOK, FALSE);
    BYTE request[UNIT_REPORT_REQUEST_SIZE] = {};
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(request), kIndicationsGroup, kReportId);
    // The territory ids are already in network order and are copied unchanged, whereas the
    // sequence number is held in host order and converted when stored.
    StoreRaw16(request + 13, territory.psapIdNet);
    StoreRaw16(request + 15, territory.countyIdNet);
    StoreRaw16(request + 17, territory.regionIdNet);
    StoreRaw16(request + 19, territory.agencyIdNet);
    // The current time in seconds serves as the sequence number. It is not 0, the value that
    // stands for no pending report.
    m_sequence = static_cast<DWORD>(std::time(nullptr));
    StoreNet32(request + 9, m_sequence);
    // m_firstMs limits the wait for the first message; ProccessReportsMsg uses m_nextMs for the
    // ones after it.
    m_timer2 = SetTimer(kReportTimer, m_firstMs);
    if (m_timer2 == 0) {
        log_error("CReportDlg::OnOk: did not succeed to set timer");
        EnableItem(IDOK, TRUE);
    }
    if (SendMsgToOMC(request, static_cast<int>(sizeof request)) < 0) {
        KillTimer(kReportTimer);
        m_timer2 = 0;
        EnableItem(IDOK, TRUE);
        log_error("CReportDlg::OnOK: couldn't send message to OMC to get Short GU Report");
    }
}

// Takes one message of a report. Length, sequence and status are checked in that order before
// records are counted, so a stale or foreign message changes neither the count, the timer nor the
// list.
LRESULT CReportDlg::ProccessReportsMsg(const ReceivedBytes& report)
{
    m_waitingForReport = false;
    const BYTE* message = report.data;
    std::size_t length = report.size;
    if (message == nullptr || length < UNIT_REPORT_HEADER_SIZE) {
        log_error("CReportDlg::ProccessReportsMsg: a message of %zu bytes is too short, dropped", length);
        return 0;
    }
    DWORD received = LoadRaw32(message + 9);
    // No report is pending, for example after a timeout or after the dialog was closed, so a late
    // message is only logged.
    if (m_sequence == 0) {
        log_message(3, "CReportDlg::ProccessReportsMsg: not waiting for reports, got reports message with seqNum %lu",
                    static_cast<unsigned long>(received));
        return 0;
    }
    if (NetToHost32(received) != m_sequence) {
        log_message(3,
                    "CReportDlg::ProccessReportsMsg. Waiting for message with seqNum %lu, got with seqNum %lu, not "
                    "turned %lu",
                    static_cast<unsigned long>(m_sequence), static_cast<unsigned long>(NetToHost32(received)),
                    static_cast<unsigned long>(received));
        return 0;
    }
    if (message[8] != 0) {
        KillTimer(kReportTimer);
        m_timer2 = 0;
        std::string error = GetOMCErrorString(static_cast<signed char>(message[8]));
        MessageBox(Format("%s error occured.", error.c_str()).c_str(), "GU Reports Error", MB_ICONEXCLAMATION);
        UpdateListLabel();
        // The report ends here: its further messages are not awaited.
        EndReport();
        return 0;
    }
    int count = ReportRecordCount(message, length);
    WORD total = LoadNet16(message + 23);
    // Counts the records actually held, not those announced. If a message was cut short the total
    // is never reached, and the timer ends the report. With a total of 250, messages of 100, 100
    // and 50 bring the count to 100, 200 and 250; the first two restart the timer and the third
    // finishes.
    m_received = static_cast<WORD>(m_received + count);
    KillTimer(kReportTimer);
    m_timer2 = 0;
    if (m_received < total) {
        m_timer2 = SetTimer(kReportTimer, m_nextMs);
        // Without a timer a lost message would leave the report pending for good, so it is ended
        // as on a timeout, before the rows of this message are added.
        if (m_timer2 == 0) {
            HandleTimerTimeOut();
            return 0;
        }
    }
    InsertReportRows(message, length);
    // A total of 0 also satisfies this, so an empty result completes with its first message. The
    // columns are fitted only here, when the texts of the whole report are present.
    if (m_received >= total) {
        SizeColumns();
        m_sequence = 0;
        m_received = 0;
        EnableItem(IDOK, TRUE);
        EnableItem(IDC_REPORT_SAVE, m_list.GetItemCount() > 0);
    }
    return 0;
}

// Ends a report before its total is reached. Rows from earlier messages stay in the list and can
// still be saved.
void CReportDlg::EndReport()
{
    m_sequence = 0;
    m_received = 0;
    EnableItem(IDOK, TRUE);
    EnableItem(IDC_REPORT_SAVE, m_list.GetItemCount() > 0);
}

void CReportDlg::InsertReportRows(const BYTE* message, std::size_t length)
{
    int count = ReportRecordCount(message, length);
    // Tests the announced count and not the limited one, so a message whose records were cut off
    // is not presented as an empty result.
    if (LoadNet16(message + 21) == 0)
        MessageBox("There are no Gus matching selected filter", "GU Reports Info", MB_ICONINFORMATION);
    for (int i = 0; i < count; ++i)
        InsertGuListCtrlItem(message + UNIT_REPORT_HEADER_SIZE + static_cast<std::size_t>(i) * UNIT_REPORT_RECORD_SIZE);
    UpdateListLabel();
}

void CReportDlg::HandleTimerTimeOut()
{
    // The state is cleared before the message box opens, because a modal box keeps dispatching
    // messages: the timer must not fire again meanwhile, and a late report message has to find
    // sequence 0 and be dropped.
    KillTimer(kReportTimer);
    m_timer2 = 0;
    m_sequence = 0;
    m_received = 0;
    m_waitingForReport = false;
    EnableItem(IDOK, TRUE);
    log_error("CReportDlg::HandleTimerTimeOut - Timeout occured while waiting for GU Reports.");
    MessageBox("There was no reply from OMC", "GU Reports", MB_ICONEXCLAMATION);
    UpdateListLabel();
    // Rows that arrived before the timeout are kept, so they can be saved and their columns are
    // fitted.
    EnableItem(IDC_REPORT_SAVE, m_list.GetItemCount() > 0);
    SizeColumns();
}

void CReportDlg::OnTimer(UINT_PTR id)
{
    if (id == kActiveInfoTimer)
        SetEmptyActiveSysInfoArea();
    else if (id == kReportTimer)
        HandleTimerTimeOut();
    else
        Default();
}

void CReportDlg::UpdateListLabel()
{
    int rows = m_list.GetItemCount();
    m_listLabel = rows > 0 ? Format("GU Reports List (%d reports)", rows) : std::string("GU Reports List");
    SetDlgItemText(IDC_REPORT_LABEL, m_listLabel.c_str());
    // Only disables saving. Enabling is left to the places where a report ends, so a partly
    // received list cannot be saved from the button.
    if (rows == 0)
        EnableItem(IDC_REPORT_SAVE, FALSE);
}

// Works out a row's image from the unit's type and online state: a nonzero type adds 1 and offline
// adds 2, so type 0 online is 0 and a nonzero type offline is 3. If either is unknown the result
// is kUnknownImage.
int CReportDlg::UnitImage(const BYTE* record)
{
    int type = -1;
    int online = -1;
    // From version 4.3 on, type and state are taken from bytes 90 and 91 of the record. For lower
    // versions they come from the unit's first resource in the routing table, and stay unknown if
    // there is no table or no resource.
    if (m_omcVersion >= 4.3) {
        type = record[90];
        // Signed, so that a byte of 80 hex or above is negative and counts as unknown.
        online = static_cast<signed char>(record[91]);
    } else if (CRoutingTblIterator* db = GetRoutingTbl()) {
        auto first = db->GetGUFirstResource(LoadRaw16(record));
        if (first.second) {
            type = db->GetResourceType(first.first);
            // Only an answer of exactly 1 counts as online; other results are treated as offline.
            online = db->IsResourceOnLine(first.first) == 1 ? 1 : 0;
        }
    }
    if (type < 0 || online < 0)
        return kUnknownImage;
    return (type != 0 ? 1 : 0) + (online == 0 ? 2 : 0);
}

// Adds one record as a row. Release, parameters and key each have a status byte behind their data;
// a nonzero one is shown as "No Data" with its code in place of the values. Values that differ
// from the active ones are coloured, equal ones are plain.
void CReportDlg::InsertGuListCtrlItem(const BYTE* record)
{
    int image = UnitImage(record);
    int row = m_list.InsertItemText(m_list.GetItemCount(), Format("%d", LoadNet16(record)).c_str());
    if (row < 0) {
        log_message(3, "CReportDlg::InsertGuListCtrlItem: could not insert item to list");
        return;
    }
    m_list.SetItemImage(row, 0, image);
    // The unit address is taken in network order, as the other addresses of the OMC's records.
    m_list.SetItemText(row, 1, NetAddressText(LoadRaw32(record + 2)).c_str());
    m_list.SetItemText(row, 2, FieldText(record + 6, 20).c_str());
    for (int column = 0; column < 3; ++column)
        m_list.SetBold(row, column, TRUE);

    // Status of the release block, which holds the name at 50 to 69 and the date at 70 to 73.
    if (record[74] != 0) {
        std::string text = Format("No Data (%d)", record[74]);
        m_list.SetItemTextColors(row, 3, text.c_str(), kReportBlack, kReleaseColour);
        m_list.SetItemTextColors(row, 4, text.c_str(), kReportBlack, kReleaseColour);
    } else {
        std::string name = FieldText(record + 50, 20);
        std::string date = DateText(LoadNet32(record + 70));
        // The name alone decides the colour of both columns; for the parameters below, a
        // difference in either number or date is enough.
        if (name != m_releaseName) {
            m_list.SetItemTextColors(row, 3, name.c_str(), kReportBlack, kReleaseColour);
            m_list.SetItemTextColors(row, 4, date.c_str(), kReportBlack, kReleaseColour);
        } else {
            m_list.SetItemText(row, 3, name.c_str());
            m_list.SetItemText(row, 4, date.c_str());
        }
    }

    if (record[81] != 0) {
        std::string text = Format("No Data (%d)", record[81]);
        m_list.SetItemTextColors(row, 5, text.c_str(), kReportBlack, kParamsColour);
        m_list.SetItemTextColors(row, 6, text.c_str(), kReportBlack, kParamsColour);
    } else {
        std::string number = Format("%d", LoadNet16(record + 75));
        std::string date = DateText(LoadNet32(record + 77));
        // Compared as texts, so both sides must be formatted alike: OnActiveSysInfo also uses "%d"
        // and DateText.
        if (number != m_paramsId || date != m_paramsDate) {
            m_list.SetItemTextColors(row, 5, number.c_str(), kReportBlack, kParamsColour);
            m_list.SetItemTextColors(row, 6, date.c_str(), kReportBlack, kParamsColour);
        } else {
            m_list.SetItemText(row, 5, number.c_str());
            m_list.SetItemText(row, 6, date.c_str());
        }
    }

    WORD keyId = LoadNet16(record + 82);
    // Key id FFFF hex counts as no key even when the status is 0. Status 3 gives "No Data (3)",
    // status 0 with that id gives "No Data" without a code.
    if (record[89] != 0 || keyId == 0xFFFF) {
        std::string text = record[89] != 0 ? Format("No Data (%d)", record[89]) : std::string("No Data");
        m_list.SetItemTextColors(row, 7, text.c_str(), kReportBlack, kKeyColour);
        m_list.SetItemTextColors(row, 8, text.c_str(), kReportBlack, kKeyColour);
    } else {
        std::string id = Format("%d", keyId);
        int checked = record[84] == 1 ? 1 : 0;
        // The encryption flag is compared along with the id, so a unit with the active key but
        // another flag is coloured too.
        if (id != m_keyId || checked != (m_useEncryption ? 1 : 0)) {
            m_list.SetItemTextColors(row, 7, id.c_str(), kReportBlack, kKeyColour);
            m_list.SetItemTextColors(row, 8, "", kReportBlack, kKeyColour);
        } else {
            m_list.SetItemText(row, 7, id.c_str());
            m_list.SetCheckbox(row, 8, checked);
        }
    }
    // The id is stored in network order, because OnRclickList passes it to GetGUResources without
    // converting it.
    m_list.SetItemData(row, LoadRaw16(record));
    UpdateData(FALSE);
}

// Fits the columns to their texts and headings. Column 8 holds a check box and not a text, so it
// keeps the fixed width of 40.
void CReportDlg::SizeColumns()
{
    for (int column = 0; column < kColumnCount; ++column) {
        if (column == 8) {
            m_list.SetColumnWidth(column, 40);
            continue;
        }
        m_list.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
        // These three columns are set in bold and get 15 more than the automatic width.
        if (column <= 2)
            m_list.SetColumnWidth(column, m_list.GetColumnWidth(column) + 15);
    }
}

// Looks up the unit of the selected row, then builds the context menu to suit its state. The
// result is left in m_resource and m_resourceFound, which the menu's command handlers read
// afterwards.
void CReportDlg::OnRclickList(NMHDR*, LRESULT* result)
{
    *result = 0;
    int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (selected < 0)
        return;
    CRoutingTblIterator* db = GetRoutingTbl();
    std::shared_ptr<IAdminMainWindow> mainWindow = AdminMainWindow();
    auto guIdNet = static_cast<WORD>(m_list.GetItemData(selected));
    // Cleared first, so that a failed lookup cannot leave the commands acting on the unit of an
    // earlier click.
    m_resourceFound = FALSE;
    if (guIdNet != 0xFFFF && db != nullptr) {
        GUResourcesRange resources = db->GetGUResources(guIdNet);
        if (!CBaseRoutingTbl::IsGUResourcesRangeEmpty(resources)) {
            m_resource = CBaseRoutingTbl::GetGUIndexResource(resources.first);
            m_resourceFound = TRUE;
            mainWindow->SetCurrentResource(m_resource, TRUE);
        }
    }
    CMenu menu;
    if (!menu.LoadMenu(IDR_GU_REPORT_MENU))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (popup == nullptr)
        return;
    const UINT greyed = MF_BYCOMMAND | MF_GRAYED | MF_DISABLED;
    // The order of the tests matters: m_resource belongs to this row only if m_resourceFound is
    // set.
    bool privileged = m_resourceFound && db != nullptr && db->GetResourcePriv(m_resource) != 0;
    if (privileged) {
        // A nonzero time means a configuration request is still pending, so a second one cannot be
        // started from here.
        if (GetPendingGUConfigRequestTime() != 0)
            popup->EnableMenuItem(ID_MODIFY_GU, greyed);
        for (UINT id : {ID_GU_SW_LOAD, ID_AUDIO_KEY_LOAD, ID_SYSTEM_PARAMS_LOAD, ID_REMOVE_GU})
            mainWindow->ApplyMenuCommandPermission(popup, id);
    } else {
        for (UINT id : {ID_GU_SW_LOAD, ID_AUDIO_KEY_LOAD, ID_SYSTEM_PARAMS_LOAD, ID_MODIFY_GU, ID_REMOVE_GU})
            popup->EnableMenuItem(id, greyed);
    }
    // The three load commands also need the unit to be online. This runs after the permission step
    // so that it has the last word; modifying and removing do not depend on the unit being online.
    if (!m_resourceFound || db == nullptr || db->IsResourceOnLine(m_resource) != 1)
        for (UINT id : {ID_GU_SW_LOAD, ID_AUDIO_KEY_LOAD, ID_SYSTEM_PARAMS_LOAD})
            popup->EnableMenuItem(id, greyed);
    POINT point{};
    GetCursorPos(&point);
    // The chosen command is sent to this dialog, whose message map leads the load commands to the
    // handlers below.
    popup->TrackPopupMenu(TPM_CENTERALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CReportDlg::OnGUSWLoad()
{
    // If the last right click found no unit, an empty iterator goes with a FALSE flag, so an old
    // m_resource is not passed on.
    AdminMainWindow()->OpenReleaseLoadDlg(m_resourceFound ? m_resource : ResourceDBIter{}, m_resourceFound);
}

void CReportDlg::OnSystemParamsLoad()
{
    AdminMainWindow()->OpenSystemParamsLoadDlg(m_resourceFound ? m_resource : ResourceDBIter{}, m_resourceFound);
}

void CReportDlg::OnAudioKeyLoad()
{
    AdminMainWindow()->OpenAudioKeyDlg(m_resourceFound ? m_resource : ResourceDBIter{}, m_resourceFound);
}

void CReportDlg::OnCustomDrawList(NMHDR* header, LRESULT* result)
{
    m_list.OnCustomDraw(header, result);
}

void CReportDlg::OnSaveToFile()
{
    m_list.ExportToExcel(ReportsFolder(), ReportFileName("GU Reports_"), 0, nullptr);
}

void CReportDlg::OnClose()
{
    // Resetting sets the sequence to 0, so report messages that arrive after closing are dropped.
    // The window is still visible here, so the filter combos are not refilled.
    ResetReport();
    Default();
}

void CReportDlg::OnSize(UINT, int, int)
{
    Default();
    m_layout.MoveControls();
}

void CReportDlg::OnShowWindow(BOOL show, UINT status)
{
    CDialog::OnShowWindow(show, status);
    // Runs on hiding as well as on showing, so the headings carry no sort mark from the previous
    // use.
    ClearSortMarks(m_list, kColumnCount);
}

void CReportDlg::OnDestroy()
{
    CDialog::OnDestroy();
    // A parent receives WM_DESTROY before its children are destroyed, so the list window may still
    // exist here; the handle test covers the case where it does not.
    if (m_list.GetSafeHwnd() != NULL_HWND)
        m_list.DestroyWindow();
}

BOOL CReportDlg::DestroyWindow()
{
    return CDialog::DestroyWindow();
}
