/*
 * Runs the user directory: a property sheet with three filter pages, widened to hold a result list
 * and the user buttons. Search merges the pages into one request, starts a timer and sends it;
 * OnGotUsersList receives the answer as window messages and adds rows until the announced total is
 * reached. Both share m_expectedSeq, which is set nonzero by a search and returned to 0 by the
 * last packet, a timeout or a failed send, and m_receivedTotal, the index of the next row. The
 * list also shows its status texts as a row, so a row is checked before it is taken for a user.
 */
#include "admin/UsersFilterDlg.h"

#include "admin/AdminPermissions.h"
#include "baselib/log_core.h"
#include "comm/LoginData.h"
#include "comm/OmcClient.h"
#include "comm/OmcMainWindow.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/Format.h"
#include "platform/MessageMap.h"
#include "platform/Messages.h"
#include "platform/Prompts.h"
#include "platform/WindowMessages.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

constexpr UINT_PTR kSearchTimer = 1;
// The wait is 20 seconds for the first packet; each later packet of the same search gets 5 seconds
// of its own.
constexpr UINT kFirstPacketWaitMs = 20000;
constexpr UINT kNextPacketWaitMs = 5000;
constexpr int kColumnCount = 8;
constexpr int kCaptionTop = 4;  // the "User Filter" static above the tabs
constexpr int kCaptionHeight = 16;
constexpr const char* kStatusText =
    "Select a user and perform a desired action using buttons according to your permissions";
// From this version on, packets are matched by sequence number and a result may span several of
// them. Below it, one packet is taken as the whole result.
constexpr double kSequencedOmcVersion = 4.3;
// Rights of the user buttons.
constexpr int kRightAddUser = 3;
constexpr int kRightModifyUser = 4;
constexpr int kRightRemoveUser = 5;

const char* const kColumns[kColumnCount] = {"User name", "Type",   "PTT Priority", "Phone",
                                            "Region",    "County", "PSAP",         "Agency"};

// Compares the whole text with the constants that SetEmptyListText is given, so a new status text
// must be added here too.
bool IsListText(const std::string& text)
{
    for (const char* listText :
         {USERS_TEXT_ENTER_CRITERIA, USERS_TEXT_SEARCHING, USERS_TEXT_NO_RESULTS, USERS_TEXT_NO_REPLY})
        if (text == listText)
            return true;
    return false;
}

// A lookup result of 0 or less gives the number in place of the name: id 12 shows as
// "unknown(12)".
std::string TerritoryName(int found, const std::string& name, WORD idNet)
{
    return found > 0 ? name : Format("unknown(%d)", NetToHost16(idNet));
}

}  // namespace

BEGIN_MESSAGE_MAP(CUsersFilterDlg, CPropertySheet)
ON_WM_CLOSE()
ON_BN_CLICKED(IDC_REMOVE_USER, OnRemoveUser)
ON_BN_CLICKED(IDC_MODIFY_USER, OnModifyUser)
ON_BN_CLICKED(IDC_ADD_USER, OnAddUser)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_USERS_RESULT_LIST, OnResultColumnClick)
ON_NOTIFY(NM_CLICK, IDC_USERS_RESULT_LIST, OnResultClick)
ON_NOTIFY(NM_DBLCLK, IDC_USERS_RESULT_LIST, OnResultDblClick)
ON_NOTIFY(LVN_KEYDOWN, IDC_USERS_RESULT_LIST, OnResultKeyDown)
ON_WM_TIMER()
ON_WM_SHOWWINDOW()
ON_WM_SIZE()
ON_MESSAGE(WM_ACTIVATE, OnActivateMessage)
ON_WINDOW_MESSAGE(WM_DIRECTORY_CLEAR_SELECTION, OnClearSelection)
ON_WINDOW_MESSAGE(WM_DIRECTORY_USERS_LIST, OnGotUsersList)
END_MESSAGE_MAP()

CUsersFilterDlg::CUsersFilterDlg() : CPropertySheet("User Directory")
{
    // The sheet has no Apply button, since OK serves as the search button. The order of AddPage
    // fixes the page indices 0, 1 and 2 that ValidatePages uses.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    AddPage(&m_personalPage);
    AddPage(&m_locationPage);
    AddPage(&m_groupsPage);
}

CUsersFilterDlg::~CUsersFilterDlg()
{
    // The window goes first, while the pages and controls it contains are still alive as members.
    if (GetSafeHwnd() != NULL_HWND)
        DestroyWindow();
}

BOOL CUsersFilterDlg::PreTranslateMessage(MSG* msg)
{
    return CPropertySheet::PreTranslateMessage(msg);
}

void CUsersFilterDlg::EnableButton(int id, BOOL enable)
{
    // The button may not exist yet, and then nothing happens.
    if (CWnd* button = GetDlgItem(id))
        button->EnableWindow(enable);
}

template <class Message> void CUsersFilterDlg::PostToMainWindow(const Message& message)
{
    message.Post(GetOmcMainWindow());
}

BOOL CUsersFilterDlg::OnInitDialog()
{
    // The base class creates the pages and the OK and Cancel buttons that the lines below rename
    // and measure.
    CPropertySheet::OnInitDialog();
    SetDlgItemText(IDOK, "Search now");
    SetDlgItemText(IDCANCEL, "Close");
    // The sheet grows from where it opens, centred on its owner, and then moves left.
    CenterWindow();
    CRect sheet;
    GetWindowRect(&sheet);
    // The width before growing is kept, because LayOut places the result list to the right of the
    // pages.
    m_pagesWidth = sheet.Width();
    // A sheet of 400 x 300 becomes 1000 wide and 450 plus one button height tall.
    SetWindowPos(nullptr, 0, 0, sheet.Width() * 5 / 2, sheet.Height() * 3 / 2 + m_buttonHeight,
                 SWP_NOMOVE | SWP_NOZORDER);
    // A placeholder rectangle for every control; LayOut gives them their real places below.
    const CRect none(0, 0, 10, 10);
    m_captionStatic = std::make_unique<CStatic>();
    m_captionStatic->Create(WC_STATIC, "User Filter", WS_CHILD | WS_VISIBLE | SS_LEFT, none, this, IDC_USERS_CAPTION);
    m_statusStatic = std::make_unique<CStatic>();
    m_statusStatic->Create(WC_STATIC, kStatusText, WS_CHILD | WS_VISIBLE | SS_LEFT, none, this, IDC_USERS_STATUS);
    m_frame = std::make_unique<CStatic>();
    m_frame->Create(WC_STATIC, "", WS_CHILD | WS_VISIBLE | SS_SUNKEN, none, this, IDC_USERS_FRAME);
    m_resultList.Create(WC_LISTVIEW, "",
                        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                        none, this, IDC_USERS_RESULT_LIST);
    for (int column = 0; column < kColumnCount; ++column)
        m_resultList.InsertColumn(column, kColumns[column], LVCFMT_LEFT, 90);
    m_resultList.SetExtendedStyle(m_resultList.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP |
                                  LVS_EX_GRIDLINES);
    const DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    m_removeButton = std::make_unique<CButton>();
    m_removeButton->Create(WC_BUTTON, "Remove User", buttonStyle, none, this, IDC_REMOVE_USER);
    m_modifyButton = std::make_unique<CButton>();
    m_modifyButton->Create(WC_BUTTON, "Modify User", buttonStyle, none, this, IDC_MODIFY_USER);
    m_addButton = std::make_unique<CButton>();
    m_addButton->Create(WC_BUTTON, "Add User", buttonStyle, none, this, IDC_ADD_USER);
    // The added controls take over the font of the sheet's own button so that they look alike.
    if (CWnd* ok = GetDlgItem(IDOK)) {
        for (CWnd* control :
             std::initializer_list<CWnd*>{m_captionStatic.get(), m_statusStatic.get(), &m_resultList,
                                          m_removeButton.get(), m_modifyButton.get(), m_addButton.get()})
            control->SetFont(ok->GetFont());
    }
    // "User Filter" stands above the tabs, which move down below it.
    MovePagesDown(kCaptionTop + kCaptionHeight);
    LayOut();
    // Moves left by a quarter of the old width but not past the screen's left edge: for a width of
    // 400, left 300 becomes 200 and left 50 becomes 0.
    SetWindowPos(nullptr, std::max(0, static_cast<int>(sheet.left) - sheet.Width() / 4), sheet.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    // A property page gets its window when it is first activated. Going backwards creates all of
    // them and ends on the first.
    for (int page = GetPageCount() - 1; page >= 0; --page)
        SetActivePage(page);
    ResetDirectory();
    EnableButton(IDOK, TRUE);
    SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return TRUE;
}

void CUsersFilterDlg::LayOut()
{
    // Resizing in OnInitDialog brings OnSize here before the controls exist. The list stands for
    // all of them, so nothing may resize the sheet between its creation and that of the last
    // button.
    if (m_resultList.GetSafeHwnd() == NULL_HWND)
        return;
    CRect client;
    GetClientRect(&client);
    // Spacing follows the window: a client width of 1000 gives a margin of 20 and a gap of 30.
    const int margin = client.Width() * 2 / 100;
    const int gap = client.Width() * 3 / 100;
    const int left = m_pagesWidth + margin;
    const int bottom = client.bottom - m_buttonHeight - margin;
    m_captionStatic->MoveWindow(margin, kCaptionTop, 200, kCaptionHeight);
    m_statusStatic->MoveWindow(left, margin, client.right - left - margin, 18);
    m_frame->MoveWindow(left - 2, margin + 20, client.right - left - margin + 4, bottom - margin - 24);
    m_resultList.MoveWindow(left, margin + 22, client.right - left - margin, bottom - margin - 28);
    // Placed from the right edge leftwards, so Add User ends up rightmost and Remove User leftmost
    // of the three.
    int x = client.right - margin - m_buttonWidth;
    for (CWnd* button : std::initializer_list<CWnd*>{m_addButton.get(), m_modifyButton.get(), m_removeButton.get()}) {
        button->MoveWindow(x, bottom + 4, m_buttonWidth, m_buttonHeight);
        x -= m_buttonWidth + gap;
    }
    int buttonX = margin;
    for (int id : {IDOK, IDCANCEL}) {
        if (CWnd* button = GetDlgItem(id)) {
            button->MoveWindow(buttonX, bottom + 4, m_buttonWidth, m_buttonHeight);
            buttonX += m_buttonWidth + gap;
        }
    }
    // The rights are applied again with each layout. OnSize and OnShowWindow therefore call
    // UpdateUserButtons afterwards when a row is selected.
    AdminApplyDlgControlPermission(this, IDC_REMOVE_USER, kRightRemoveUser);
    AdminApplyDlgControlPermission(this, IDC_MODIFY_USER, kRightModifyUser);
    AdminApplyDlgControlPermission(this, IDC_ADD_USER, kRightAddUser);
}

// The pages are reset even when there is no window; the rest needs one.
void CUsersFilterDlg::ResetDirectory()
{
    m_personalPage.Reset();
    m_locationPage.Reset();
    m_groupsPage.Reset();
    if (GetSafeHwnd() == NULL_HWND)
        return;
    SetEmptyListText(USERS_TEXT_ENTER_CRITERIA);
    // Ends on the first page, where the user starts a new filter.
    for (int page = 2; page >= 0; --page)
        SetActivePage(page);
    DisableUserButtons();
    // Read here and not with each packet, so that one search is handled by the same rules
    // throughout.
    m_omcVersion = GetOMCServerVersion();
}

void CUsersFilterDlg::CloseChooser()
{
    // The chooser may still be open on top of the sheet, so it is ended before the sheet is
    // hidden. Unlike OnCancel, this path does not notify the main window.
    if (m_groupsPage.GroupChooser().GetSafeHwnd() != NULL_HWND)
        m_groupsPage.GroupChooser().EndDialog(IDCANCEL);
    if (GetSafeHwnd() != NULL_HWND) {
        ResetDirectory();
        ShowWindow(SW_HIDE);
    }
}

// ---- Search ----

BOOL CUsersFilterDlg::AnyCriterion() const
{
    // The groups page is left out on purpose: groups only narrow a search that has another
    // criterion, as the message in Search tells the user.
    return m_personalPage.m_pttFlag || m_personalPage.m_prefixFlag || m_personalPage.m_typeFlag ||
           m_locationPage.m_territoryFlag;
}

BOOL CUsersFilterDlg::ValidatePages()
{
    // Pages are checked in tab order, and the first one that fails is brought to the front.
    if (!m_personalPage.Validate()) {
        SetActivePage(0);
        return FALSE;
    }
    if (!m_locationPage.Validate()) {
        SetActivePage(1);
        return FALSE;
    }
    if (!m_groupsPage.Validate()) {
        SetActivePage(2);
        return FALSE;
    }
    return TRUE;
}

// Replaces the default handling, which would close the sheet; the directory stays open after a
// search.
void CUsersFilterDlg::OnOK()
{
    Search();
}

void CUsersFilterDlg::Search()
{
    if (!AnyCriterion()) {
        MessageBox("Please select at least one field of the filter.\n In order to filter by groups you need to select "
                   "an additional field except groups.",
                   "No Filter Data!", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!ValidatePages())
        return;
    // The low 16 bits of the clock in seconds tell one search from the next: the time 1700000000
    // gives 61696.
    m_expectedSeq = static_cast<WORD>(std::time(nullptr) & 0xFFFF);
    if (m_expectedSeq == 0)
        m_expectedSeq = 1;  // 0 means that no search is outstanding
    m_receivedTotal = 0;
    sUsersFilterRequest request;
    // Zeroes the whole request, so it must come before the pages write their fields; whatever they
    // leave out stays 0.
    InitUsersFilterRequest(request, m_expectedSeq);
    m_personalPage.FillRequest(request);
    m_locationPage.FillRequest(request);
    m_groupsPage.FillRequest(request);
    std::string filter =
        "User Filter:" + m_personalPage.FilterLogText() + m_locationPage.FilterLogText() + m_groupsPage.FilterLogText();
    log_message(4, "%s", filter.c_str());
    // Stays disabled while waiting: SetEmptyListText enables the button for every text except the
    // searching one.
    EnableButton(IDOK, FALSE);
    SetEmptyListText(USERS_TEXT_SEARCHING);
    // Started before the send, so that no request goes out without a timeout to end the wait.
    m_timerId = SetTimer(kSearchTimer, kFirstPacketWaitMs);
    if (m_timerId == 0) {
        log_error("CUsersFilterDlg::OnOk: set timer was not successful");
        m_expectedSeq = 0;
        EnableButton(IDOK, TRUE);
        return;
    }
    // A failed send undoes the whole start: timer, expected number and button, so the user can
    // search again at once.
    if (SendMsgToOMC(&request, sizeof request) != 0) {
        KillTimer(kSearchTimer);
        m_expectedSeq = 0;
        EnableButton(IDOK, TRUE);
        SetEmptyListText(USERS_TEXT_NO_RESULTS);
        log_error("CUsersFilterDlg::OnOk: couldn't send message to OMC");
    }
}

LRESULT CUsersFilterDlg::OnGotUsersList(const ReceivedBytes& list)
{
    const BYTE* message = list.data;
    UsersListPacket packet;
    // The entry count comes from the message, so nothing below runs until it has been checked
    // against the length.
    if (!ReadUsersListPacket(message, list.size, packet)) {
        log_error("CUsersFilterDlg::OnGotUsersList: users list shorter than its entries, dropped");
        return 0;
    }
    const bool sequenced = m_omcVersion >= kSequencedOmcVersion;
    // A packet may still arrive after its search has timed out; it is dropped, as 0 matches no
    // search.
    if (sequenced && m_expectedSeq == 0) {
        log_message(3, "OnGotUsersList::OnGotUsersList. Not waiting for users, got users message with seqNum %d",
                    packet.sequenceNumber);
        return 0;
    }
    // A packet of an earlier search would mix its users with those of the current one.
    if (sequenced && packet.sequenceNumber != m_expectedSeq) {
        log_message(3, "CUsersFilterDlg::OnGotUsersList. Waiting for message with seqNum %d, got with seqNum %d",
                    m_expectedSeq, packet.sequenceNumber);
        return 0;
    }
    log_message(4, "CUsersFilterDlg::OnGotUsersList. Got message with seqNum %d", packet.sequenceNumber);
    // The awaited packet is here. The timer is started again below only if more packets are due.
    KillTimer(kSearchTimer);
    if (packet.count == 0) {
        m_expectedSeq = 0;
        m_receivedTotal = 0;
        SetEmptyListText(USERS_TEXT_NO_RESULTS);
        DisableUserButtons();
        return 0;
    }
    // With a total of 120 in packets of 50, 50 and 20, the rows start at 0, 50 and 100. The
    // received total goes to 50, then 100, and at 120 the search is over.
    const int firstRow = m_receivedTotal;
    m_receivedTotal = static_cast<WORD>(m_receivedTotal + packet.count);
    if (sequenced && m_receivedTotal < packet.total) {
        // Without a timer a missing packet would leave the search waiting for good, so this is
        // handled as a timeout.
        if (SetTimer(kSearchTimer, kNextPacketWaitMs) == 0) {
            HandleTimerTimeOut();
            return 0;
        }
    } else {
        m_expectedSeq = 0;
        m_receivedTotal = 0;
        EnableButton(IDOK, TRUE);
    }
    // Here no further packets are awaited, so the user is told that the result is incomplete.
    if (!sequenced && packet.total > packet.count)
        MessageBox(Format("The actual number of users is %d, the sent number of users is %d.\nIn order to see other "
                          "users, please make finer selection.",
                          packet.total, packet.count)
                       .c_str(),
                   "User Directory", MB_OK | MB_ICONINFORMATION);
    // A list text is never taken for a user.
    if (m_resultList.GetItemCount() == 1 && IsListTextRow(0))
        m_resultList.DeleteItem(0);
    // SetEmptyListText switched the grid lines off for its text row; user rows have them again.
    m_resultList.SetExtendedStyle(m_resultList.GetExtendedStyle() | LVS_EX_GRIDLINES);
    for (int i = 0; i < packet.count; ++i) {
        // InsertItem returns the row's actual index, which SetEntryRow needs to fill the other
        // columns.
        int row = m_resultList.InsertItem(sequenced ? firstRow + i : i, "");
        SetEntryRow(row, packet.entries[i]);
    }
    SetStatusCount();
    SizeColumns();
    return 0;
}

void CUsersFilterDlg::SetEntryRow(int row, const sUserListEntry& entry)
{
    m_resultList.SetItemText(row, 0, FieldText(entry.userName, sizeof entry.userName));
    m_resultList.SetItemText(row, 1, UserTypeName(entry.userType));
    m_resultList.SetItemText(row, 2, Format("%d", entry.pttPriority));
    m_resultList.SetItemText(row, 3, FieldText(entry.phone, sizeof entry.phone));
    std::string region;
    std::string county;
    std::string agency;
    const char* psap = nullptr;
    int regionFound = 0;
    int countyFound = 0;
    int agencyFound = 0;
    // Without the routing table the found flags stay 0 and the names fall back to "unknown" with
    // the id. The PSAP has no number in its fallback.
    if (CRoutingTblIterator* db = GetRoutingTbl()) {
        regionFound = db->GetRegionName(entry.territory.regionIdNet, region);
        countyFound = db->GetCountyName(entry.territory.countyIdNet, county);
        agencyFound = db->GetAgencyName(entry.territory.agencyIdNet, agency);
        psap = db->GetPsapName(entry.territory.psapIdNet);
    }
    m_resultList.SetItemText(row, 4, TerritoryName(regionFound, region, entry.territory.regionIdNet));
    m_resultList.SetItemText(row, 5, TerritoryName(countyFound, county, entry.territory.countyIdNet));
    m_resultList.SetItemText(row, 6, psap != nullptr ? psap : "unknown");
    m_resultList.SetItemText(row, 7, TerritoryName(agencyFound, agency, entry.territory.agencyIdNet));
}

void CUsersFilterDlg::SizeColumns()
{
    // Fits each column to the wider of its header and its contents.
    for (int column = 0; column < kColumnCount; ++column)
        m_resultList.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
}

void CUsersFilterDlg::SetStatusCount()
{
    int rows = m_resultList.GetItemCount();
    // Built from the plain status text each time, so an earlier count is replaced: one row gives
    // "(1 user)", three give "(3 users)".
    SetDlgItemText(IDC_USERS_STATUS, Format(rows == 1 ? "%s (%d user)" : "%s (%d users)", kStatusText, rows));
}

void CUsersFilterDlg::HandleTimerTimeOut()
{
    // A window timer keeps firing until it is killed. The box below runs a message loop, so the
    // timer and the search state are settled before it opens.
    KillTimer(kSearchTimer);
    m_expectedSeq = 0;
    m_receivedTotal = 0;
    EnableButton(IDOK, TRUE);
    log_error("CUsersFilterDlg::HandleTimerTimeOut - Timeout occured when waiting for filtered users.");
    SetEmptyListText(USERS_TEXT_NO_REPLY);
    MessageBox("There was no reply from OMC", "User Directory", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
}

void CUsersFilterDlg::OnTimer(UINT_PTR id)
{
    // Other timer ids are ignored.
    if (id == kSearchTimer)
        HandleTimerTimeOut();
}

void CUsersFilterDlg::SetEmptyListText(const char* text)
{
    if (m_resultList.GetSafeHwnd() == NULL_HWND)
        return;
    // The text becomes the only row and fills just the first column; AddOrUpdateUserRow recognises
    // it by its empty type column.
    m_resultList.DeleteAllItems();
    if (m_resultList.InsertItem(0, text) < 0)
        log_message(4, "CUsersFilterDlg::SetEmptyListText: could not insert item to list");
    m_resultList.SetColumnWidth(0, LVSCW_AUTOSIZE);
    m_resultList.SetExtendedStyle(m_resultList.GetExtendedStyle() & ~LVS_EX_GRIDLINES);
    // Every other text means that no search is running, so a new one may be started.
    if (std::strcmp(text, USERS_TEXT_SEARCHING) != 0)
        EnableButton(IDOK, TRUE);
    SetDlgItemText(IDC_USERS_STATUS, kStatusText);
}

// ---- User rows and buttons ----

BOOL CUsersFilterDlg::IsListTextRow(int row) const
{
    return IsListText(m_resultList.GetItemText(row, 0)) ? TRUE : FALSE;
}

int CUsersFilterDlg::SelectedRow() const
{
    // Gives -1 when no row is selected; the list allows only one selected row.
    return m_resultList.GetNextItem(-1, LVNI_SELECTED);
}

// Add User is left alone because it does not depend on a selected row.
void CUsersFilterDlg::DisableUserButtons()
{
    EnableButton(IDC_REMOVE_USER, FALSE);
    EnableButton(IDC_MODIFY_USER, FALSE);
}

BOOL CUsersFilterDlg::MayHandleUser(const std::string& targetTypeText)
{
    // The list keeps the type only as text, so it is turned back into a number; a text that no
    // type has becomes -1.
    return MayHandleUserType(GetLoggedInUserData().userType, UserTypeFromName(targetTypeText));
}

void CUsersFilterDlg::UpdateUserButtons(int row)
{
    // The row may be one that a key press is about to select, so it can lie just outside the list.
    // With three rows, -1 clears the selection and the buttons, while 3 (Down on the last row)
    // leaves them unchanged.
    if (row < 0 || row > m_resultList.GetItemCount()) {
        m_resultList.SetItemState(-1, 0, LVIS_SELECTED);
        DisableUserButtons();
        return;
    }
    if (row == m_resultList.GetItemCount())
        return;
    std::string name = m_resultList.GetItemText(row, 0);
    // A status text is no user, so it does not change the buttons.
    if (name.empty() || IsListText(name))
        return;
    BOOL allowed = MayHandleUser(m_resultList.GetItemText(row, 1));
    EnableButton(IDC_REMOVE_USER, allowed);
    EnableButton(IDC_MODIFY_USER, allowed);
}

void CUsersFilterDlg::OnResultClick(NMHDR*, LRESULT* result)
{
    int row = SelectedRow();
    // A click on the empty part of the list leaves nothing selected.
    if (row < 0)
        DisableUserButtons();
    else
        UpdateUserButtons(row);
    *result = 0;
}

void CUsersFilterDlg::OnResultDblClick(NMHDR*, LRESULT* result)
{
    // A double click bypasses the Modify button, so the right is checked here through the menu
    // command.
    if (AdminIsMenuCommandPermitted(ID_MODIFY_USER_COMMAND))
        ModifySelectedUser();
    *result = 0;
}

void CUsersFilterDlg::OnResultColumnClick(NMHDR* header, LRESULT* result)
{
    OnColumnClick(header, result, m_resultList);
}

void CUsersFilterDlg::OnResultKeyDown(NMHDR* header, LRESULT* result)
{
    // The list reports a key before it moves the selection, so for Up and Down the buttons are set
    // for the neighbouring row. Insert and Delete bypass the buttons and check the rights
    // themselves.
    WORD key = reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey;
    int row = SelectedRow();
    if (key == VK_UP)
        UpdateUserButtons(row - 1);
    else if (key == VK_DOWN)
        UpdateUserButtons(row + 1);
    else if (key == VK_INSERT && AdminIsDlgControlPermitted(IDC_ADD_USER, kRightAddUser))
        OnAddUser();
    else if (key == VK_DELETE && AdminIsDlgControlPermitted(IDC_REMOVE_USER, kRightRemoveUser))
        SendRemoveUserConfigMsgToOmc();
    *result = 0;
}

void CUsersFilterDlg::ModifySelectedUser()
{
    int row = SelectedRow();
    if (row < 0 || IsListTextRow(row))
        return;
    std::string name = m_resultList.GetItemText(row, 0);
    if (name.empty()) {
        MessageBox("No user was selected.\n Please select a user to modify", "Missing data!",
                   MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Checked again here, because a double click or the manager can get here without the button
    // being enabled.
    if (!MayHandleUser(m_resultList.GetItemText(row, 1)))
        return;
    // Clears a signal left from earlier data before the new request goes out.
    ResetEvent(g_hUserDataEvent);
    std::vector<BYTE> request = BuildGetUserDataRequest(name);
    if (SendMsgToOMC(request.data(), static_cast<int>(request.size())) != 0) {
        log_error("SendKtrnUserListConfigMsgToOmc: couldn't send message to OMC");
        MessageBox("Can't get user data for specified user.", "Modify user", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // CUserManager::SetUserData accepts only a reply with this name, so it is recorded only once
    // the request has been sent.
    m_requestedUserName = name;
    m_userDataWait.Start();
}

void CUsersFilterDlg::SendRemoveUserConfigMsgToOmc()
{
    int row = SelectedRow();
    if (row < 0 || IsListTextRow(row))
        return;
    // The name is copied before the question is shown, so later changes to the list cannot alter
    // which user is removed.
    std::string name = m_resultList.GetItemText(row, 0);
    if (name.empty()) {
        MessageBox("No user was selected! Please select a user to modify", "Missing data!", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (MessageBox(Format("Are you sure you want to remove [%s] user?", name.c_str()).c_str(), "Remove Confirmation",
                   MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // Only the request is sent here. The row stays until the OMC's reply leads to
        // RemoveUserRow.
        std::vector<BYTE> request = BuildRemoveUserRequest(name);
        if (SendMsgToOMC(request.data(), static_cast<int>(request.size())) != 0)
            log_error("SendRemoveUserConfigMsgToOmc: couldn't send message to OMC");
    }
    SetFocus();
}

void CUsersFilterDlg::AddOrUpdateUserRow(const sUserRecordHead& reply, BOOL modify)
{
    if (m_resultList.GetSafeHwnd() == NULL_HWND)
        return;
    // An empty type in the first row marks a status text, which must go before a user is added.
    if (m_resultList.GetItemCount() > 0 && m_resultList.GetItemText(0, 1).empty())
        m_resultList.DeleteAllItems();
    // The reply is rearranged into a list entry so that SetEntryRow fills this row just like those
    // of a search. The copied sizes are those of the entry's fields.
    sUserListEntry entry{};
    std::memcpy(entry.userName, reply.userName, sizeof entry.userName);
    std::memcpy(entry.fullName, reply.details.fullName, sizeof entry.fullName);
    entry.pttPriority = reply.details.pttPriority;
    entry.userType = reply.details.userType;
    std::memcpy(entry.phone, reply.details.officePhone, sizeof entry.phone);
    entry.territory = reply.details.territory;
    const std::string name = FieldText(reply.userName, sizeof reply.userName);
    // The default place is the end of the list, counted after any status text has been removed.
    int index = m_resultList.GetItemCount();
    // A modified user keeps its place: row 4 is deleted and inserted again at 4. A user who is not
    // in the list is appended.
    if (modify) {
        for (int row = 0; row < m_resultList.GetItemCount(); ++row) {
            if (m_resultList.GetItemText(row, 0) == name) {
                m_resultList.DeleteItem(row);
                index = row;
                break;
            }
        }
    }
    m_resultList.SetExtendedStyle(m_resultList.GetExtendedStyle() | LVS_EX_GRIDLINES);
    int row = m_resultList.InsertItem(index, "");
    SetEntryRow(row, entry);
    SizeColumns();
}

void CUsersFilterDlg::RemoveUserRow(const std::string& userName)
{
    for (int row = 0; row < m_resultList.GetItemCount(); ++row) {
        if (m_resultList.GetItemText(row, 0) == userName) {
            // The loop stops here, since deleting shifts the rows that follow and a name is
            // expected once.
            m_resultList.DeleteItem(row);
            break;
        }
    }
    SizeColumns();
}

// ---- Window messages ----

void CUsersFilterDlg::OnCancel()
{
    // The window is only hidden, not destroyed, so ShowUserDirectory can show it again. It is
    // emptied now, and the main window is told that it closed.
    ResetDirectory();
    ShowWindow(SW_HIDE);
    PostToMainWindow(WM_USER_DIRECTORY_CLOSED);
}

void CUsersFilterDlg::OnClose()
{
    // The title bar's close box behaves just like the Close button.
    OnCancel();
}

void CUsersFilterDlg::OnRemoveUser()
{
    SendRemoveUserConfigMsgToOmc();
}

void CUsersFilterDlg::OnModifyUser()
{
    ModifySelectedUser();
}

void CUsersFilterDlg::OnAddUser()
{
    // The directory does not open the dialog itself; it passes the request to the main window.
    PostToMainWindow(WM_ADD_USER_REQUEST);
}

LRESULT CUsersFilterDlg::OnActivateMessage(WPARAM wParam, LPARAM lParam)
{
    // The default handling comes first and its result is what is returned.
    LRESULT result = Default();
    (void)wParam;
    (void)lParam;
    // ActivateUserDirectory posts this message with wParam 0 after a change of rows, so the
    // handler goes by visibility and not by the activation state.
    if (IsWindowVisible()) {
        int row = SelectedRow();
        if (row < 0)
            DisableUserButtons();
        else
            UpdateUserButtons(row);
        SetFocus();
    }
    return result;
}

LRESULT CUsersFilterDlg::OnClearSelection(const NoPayload&)
{
    // Index -1 addresses all rows, so this needs no knowledge of which one is selected.
    m_resultList.SetItemState(-1, 0, LVIS_SELECTED);
    DisableUserButtons();
    SetFocus();
    return 0;
}

void CUsersFilterDlg::OnShowWindow(BOOL show, UINT)
{
    if (show) {
        // The layout applies the rights to the buttons, so the state for the selected row must be
        // set after it.
        LayOut();
        int row = SelectedRow();
        if (row >= 0)
            UpdateUserButtons(row);
    }
}

void CUsersFilterDlg::OnSize(UINT type, int, int)
{
    // A minimised window has no client area to lay the controls out in.
    if (type != SIZE_RESTORED && type != SIZE_MAXIMIZED)
        return;
    LayOut();
    int row = SelectedRow();
    if (row >= 0)
        UpdateUserButtons(row);
}
