/*
 * Fills a two-column list from the profile's address file and lets the operator add, remove and
 * reorder rows, which stay in memory until OK writes them back. A row holds its address twice, as
 * text in column 0 and as a number in the item data, and the two have to be set together. ShowItem
 * brings the editors and buttons in line with a row; the message map has no entry for selection
 * changes, so the click and key handlers and each edit call it themselves. Edits also set
 * m_changed, without which OK closes and writes nothing.
 */
#include "app/OMCListManagementDlg.h"

#include "app/ConnectToDlg.h"
#include "baselib/install_folders.h"
#include "baselib/net_address.h"
#include "platform/AtomicFile.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"

#include <algorithm>
#include <cstdio>

namespace {

const DialogTemplateRegistration omcListTemplate{{
    IDD_OMC_LIST_MANAGEMENT,
    "OMC IP Connection List ",
    262,
    170,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::Control(WC_LISTVIEW, IDC_OMC_LIST, "", 7, 7, 180, 104,
                     LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
        dlg::PushButton("&Up", IDC_OMC_LIST_UP, 198, 7, 57, 14),
        dlg::PushButton("&Down", IDC_OMC_LIST_DOWN, 198, 25, 57, 14),
        dlg::PushButton("&Remove", IDC_OMC_LIST_REMOVE, 198, 43, 57, 14),
        dlg::LText("OMC IP:", IDC_STATIC, 7, 122, 40, 8),
        dlg::Control(WC_IPADDRESS, IDC_OMC_LIST_ADDRESS, "", 50, 120, 90, 14, WS_TABSTOP),
        dlg::LText("Comment:", IDC_STATIC, 7, 140, 40, 8),
        dlg::EditText(IDC_OMC_LIST_COMMENT, 50, 138, 90, 14),
        dlg::PushButton("&Add", IDC_OMC_LIST_ADD, 148, 129, 40, 14),
        dlg::DefPushButton("OK", IDOK, 198, 120, 57, 14),
        dlg::PushButton("Cancel", IDCANCEL, 198, 138, 57, 14),
    },
}};

const char* const kOwnListFile = "OMC_IP.txt";
const char* const kNoComment = "No Comment";

// The second file is tried only when the first cannot be opened, so an existing but empty first
// file still wins. Returns null when neither opens; otherwise the caller has to close the file.
std::FILE* OpenOmcAddressList(const std::string& profileDir)
{
    std::FILE* file = std::fopen((profileDir + "/" + ADDRESS_LIST_WITH_COMMENTS_FILE).c_str(), "r");
    if (file == nullptr)
        file = std::fopen((profileDir + "/" + kOwnListFile).c_str(), "r");
    return file;
}

DWORD HostAddressOf(const char* text)
{
    unsigned fields[4] = {};
    if (std::sscanf(text, "%u.%u.%u.%u", &fields[0], &fields[1], &fields[2], &fields[3]) != 4)
        return 0;
    for (unsigned field : fields)
        if (field > 255)
            return 0;
    return MAKEIPADDRESS(fields[0], fields[1], fields[2], fields[3]);
}

std::string OmcDottedText(DWORD address)
{
    return Format("%u.%u.%u.%u", FIRST_IPADDRESS(address), SECOND_IPADDRESS(address), THIRD_IPADDRESS(address),
                  FOURTH_IPADDRESS(address));
}

}  // namespace

BEGIN_MESSAGE_MAP(COMCListManagementDlg, CDialog)
ON_BN_CLICKED(IDC_OMC_LIST_ADD, OnAdd)
ON_BN_CLICKED(IDC_OMC_LIST_UP, OnUp)
ON_BN_CLICKED(IDC_OMC_LIST_REMOVE, OnRemove)
ON_BN_CLICKED(IDC_OMC_LIST_DOWN, OnDown)
ON_NOTIFY(NM_CLICK, IDC_OMC_LIST, OnListClick)
ON_NOTIFY(NM_DBLCLK, IDC_OMC_LIST, OnListClick)
ON_NOTIFY(NM_RCLICK, IDC_OMC_LIST, OnListClick)
ON_NOTIFY(LVN_KEYDOWN, IDC_OMC_LIST, OnListKeyDown)
END_MESSAGE_MAP()

COMCListManagementDlg::COMCListManagementDlg(CWnd* parent) : CDialog(IDD_OMC_LIST_MANAGEMENT, parent) {}

void COMCListManagementDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_OMC_LIST, m_list);
    DDX_Control(pDX, IDC_OMC_LIST_ADDRESS, m_addressCtrl);
    DDX_Control(pDX, IDC_OMC_LIST_COMMENT, m_commentEdit);
}

BOOL COMCListManagementDlg::OnInitDialog()
{
    std::string profileDir = GetProfilePathFromReg();
    if (profileDir.empty()) {
        MessageBox(Format("%s:\nCan't read profile path from registry", "OMC List Management").c_str(), "Profile Error",
                   MB_ICONEXCLAMATION);
        return TRUE;
    }
    CDialog::OnInitDialog();
    m_list.InsertColumn(0, "OMC IP", LVCFMT_LEFT, 100);
    m_list.InsertColumn(1, "Comment", LVCFMT_LEFT, 100);
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
    m_commentEdit.LimitText(kMaxCommentChars);

    if (std::FILE* file = OpenOmcAddressList(profileDir)) {
        // The extra byte is for the terminator that fgets adds.
        char line[ADDRESS_LIST_LINE_CHARS + 1];
        while (std::fgets(line, sizeof line, file) != nullptr) {
            char address[ADDRESS_LIST_TEXT_SIZE];
            char comment[ADDRESS_LIST_TEXT_SIZE];
            // A rejected line gets no row, and as OnOK writes rows only, it is also absent from
            // the next saved file.
            if (!ParseAddressListLine(line, address, comment))
                continue;
            int item = m_list.InsertItem(m_list.GetItemCount(), address);
            // OnAdd searches this number for duplicates and ShowItem loads it into the address
            // editor.
            m_list.SetItemData(item, HostAddressOf(address));
            m_list.SetItemText(item, 1, comment);
        }
        std::fclose(file);
    }
    // Nothing is selected yet: the buttons that act on a selection wait for one.
    GetDlgItem(IDC_OMC_LIST_DOWN)->EnableWindow(FALSE);
    GetDlgItem(IDC_OMC_LIST_UP)->EnableWindow(FALSE);
    GetDlgItem(IDC_OMC_LIST_REMOVE)->EnableWindow(FALSE);
    FitColumns();
    return TRUE;
}

// Both columns as wide as their widest text or title, so no address or comment is cut.
void COMCListManagementDlg::FitColumns()
{
    m_list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    m_list.SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
}

// An index outside the list, such as -1, disables all three buttons and leaves the editors as they
// are. With three rows, row 0 can only go down, row 2 only up and row 1 both ways; a single row
// can only be removed.
void COMCListManagementDlg::ShowItem(int item)
{
    int count = m_list.GetItemCount();
    bool valid = item >= 0 && item < count;
    if (valid) {
        m_addressCtrl.SetAddress(static_cast<DWORD>(m_list.GetItemData(item)));
        m_commentEdit.SetWindowText(m_list.GetItemText(item, 1));
    }
    GetDlgItem(IDC_OMC_LIST_REMOVE)->EnableWindow(valid ? TRUE : FALSE);
    bool several = valid && count > 1;
    GetDlgItem(IDC_OMC_LIST_UP)->EnableWindow(several && item != 0 ? TRUE : FALSE);
    GetDlgItem(IDC_OMC_LIST_DOWN)->EnableWindow(several && item != count - 1 ? TRUE : FALSE);
}

void COMCListManagementDlg::OnListClick(NMHDR*, LRESULT* result)
{
    // The selection decides, not the clicked position, so a click that leaves nothing selected
    // changes neither editors nor buttons.
    int item = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (item >= 0)
        ShowItem(item);
    *result = 0;
}

// The key notification arrives before the list itself handles the key, so the new selection has to
// be worked out here. With 20 rows, 5 per page and row 3 on top, Page Down goes from row 5 to the
// bottom row 7, and from row 7 on to row 12; Page Up goes from row 7 to row 3, and from there to
// row 0.
int COMCListManagementDlg::TargetItemForKey(WORD key) const
{
    int current = m_list.GetNextItem(-1, LVNI_SELECTED);
    // Is -1 for an empty list, which makes End return -1. Home still returns 0 then, and ShowItem
    // treats that as out of range.
    int last = m_list.GetItemCount() - 1;
    int top = m_list.GetTopIndex();
    int page = m_list.GetCountPerPage();
    switch (key) {
    case VK_PRIOR:
        return current == top ? std::max(0, current - page) : top;
    case VK_HOME:
        return 0;
    case VK_NEXT: {
        int bottom = std::min(last, top + page - 1);
        return current == bottom ? std::min(last, current + page) : bottom;
    }
    case VK_END:
        return last;
    case VK_UP:
        return current > 0 ? current - 1 : current;
    case VK_DOWN:
        return current < last ? current + 1 : current;
    default:
        return current;
    }
}

void COMCListManagementDlg::OnListKeyDown(NMHDR* header, LRESULT* result)
{
    auto* keyDown = reinterpret_cast<NMLVKEYDOWN*>(header);
    // Any other key yields the current row, so its stored values are loaded into the editors
    // again.
    int item = TargetItemForKey(keyDown->wVKey);
    if (item >= 0)
        ShowItem(item);
    *result = 0;
}

void COMCListManagementDlg::OnAdd()
{
    DWORD address = 0;
    // GetAddress returns the number of filled fields; the address itself is checked only when all
    // four are there.
    if (m_addressCtrl.GetAddress(address) != 4 || !IsValidHostIp(address)) {
        m_addressCtrl.SetFocus();
        MessageBox(Format("Illegal value for %s - \n-don't leave empty fields \n-don't put 0 in the 1st and the last "
                          "bytes of address",
                          "OMC IP")
                       .c_str(),
                   "OMC IP Connection List", MB_ICONEXCLAMATION);
        return;
    }
    std::string comment = m_commentEdit.GetWindowText();
    if (comment.empty())
        comment = kNoComment;
    int item = -1;
    // An address already listed keeps its row and position and only gets the new comment. The loop
    // ends at the first match.
    for (int index = 0; index < m_list.GetItemCount() && item < 0; ++index)
        if (static_cast<DWORD>(m_list.GetItemData(index)) == address)
            item = index;
    if (item < 0) {
        item = m_list.InsertItem(m_list.GetItemCount(), OmcDottedText(address).c_str());
        m_list.SetItemData(item, address);
    }
    m_list.SetItemText(item, 1, comment);
    FitColumns();
    m_list.SetFocus();
    m_list.EnsureVisible(item, FALSE);
    m_list.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ShowItem(item);
    m_changed = TRUE;
}

void COMCListManagementDlg::OnRemove()
{
    int item = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (item < 0)
        return;
    m_list.DeleteItem(item);
    int count = m_list.GetItemCount();
    // The row that moves into the gap is selected next, or the new last row: of four rows,
    // removing row 1 selects 1, removing row 3 selects 2. Removing the only row gives -1, so
    // ShowItem turns the buttons off.
    int next = item < count ? item : count - 1;
    if (next >= 0)
        m_list.SetItemState(next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ShowItem(next);
    m_changed = TRUE;
}

void COMCListManagementDlg::MoveSelected(int step)
{
    int item = m_list.GetNextItem(-1, LVNI_SELECTED);
    int target = item + step;
    // Without a selection item is -1, and a step of 1 would give the valid looking target 0, so
    // item needs its own test.
    if (item < 0 || target < 0 || target >= m_list.GetItemCount())
        return;
    // Texts and data are copied first because deleting the row discards them.
    std::string address = m_list.GetItemText(item, 0);
    std::string comment = m_list.GetItemText(item, 1);
    DWORD_PTR data = m_list.GetItemData(item);
    m_list.DeleteItem(item);
    // The target needs no correction for the deleted row: moving row 1 of four down leaves three
    // rows, and inserting at 2 puts it right behind its former successor.
    int moved = m_list.InsertItem(target, address.c_str());
    m_list.SetItemData(moved, data);
    m_list.SetItemText(moved, 1, comment);
    m_list.SetItemState(moved, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(moved, FALSE);
    ShowItem(moved);
    m_changed = TRUE;
}

void COMCListManagementDlg::OnUp()
{
    MoveSelected(-1);
}

void COMCListManagementDlg::OnDown()
{
    MoveSelected(1);
}

void COMCListManagementDlg::OnOK()
{
    if (!m_changed) {
        EndDialog(IDOK);
        return;
    }
    std::string profileDir = GetProfilePathFromReg();
    if (profileDir.empty()) {
        EndDialog(IDOK);
        return;
    }
    std::string content;
    for (int item = 0; item < m_list.GetItemCount(); ++item) {
        // The line break goes between rows, so the last line ends without one and an empty list
        // gives empty content.
        if (item > 0)
            content += "\n";
        content += m_list.GetItemText(item, 0) + " " + m_list.GetItemText(item, 1);
    }
    // The list is replaced whole; a list that cannot be written keeps the dialog open with the edits.
    CAtomicFile file(profileDir + "/" + ADDRESS_LIST_WITH_COMMENTS_FILE);
    // The order matters: Commit runs only after the file opened and the whole content was written.
    // On failure m_changed stays set, so pressing OK again repeats the attempt.
    if (!file.IsOpen() || !file.Write(content) || !file.Commit()) {
        MessageBox(Format("Can't write %s/%s", profileDir.c_str(), ADDRESS_LIST_WITH_COMMENTS_FILE).c_str(),
                   "OMC IP Connection List", MB_ICONERROR);
        return;
    }
    EndDialog(IDOK);
}
