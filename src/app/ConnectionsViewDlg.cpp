/*
 * Shows the system's current connections in a modal list, one row for a talk path and one or two
 * for a SIP call, and saves that list to a workbook. FillList is the centre: it walks the routing
 * table under its lock, drops resources outside the territory filter, and hands each path or call
 * to AddTalkPathRow or AddSipRows. A change in the connections arrives through
 * RefreshConnectionsView, which either refills the list at once or only enables the Refresh
 * button, depending on the real-time check box. The export reads the list control and its
 * tooltips, not the routing table, so it holds the rows as they stand on screen.
 */
#include "app/ConnectionsViewDlg.h"

#include "app/AdminpnlDlg.h"
#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "comm/ReportFileName.h"
#include "database/RoutingTblIterator.h"
#include "platform/App.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/FileDialog.h"
#include "platform/Format.h"
#include "platform/GdiObjects.h"
#include "platform/Prompts.h"
#include "platform/Workbook.h"

#include <array>
#include <ctime>
#include <filesystem>

namespace {

// The group box is never seen; its rectangle only tells PositionTerritoryFilter where the filter
// bar goes.
DialogItem HiddenViewItem(DialogItem item)
{
    item.hidden = true;
    return item;
}

// Refresh starts disabled because the list is filled when the dialog opens; OnConnectionsChanged
// enables it once the rows may be out of date.
const DialogTemplateRegistration connectionsViewTemplate{{
    IDD_CONNECTIONS_VIEW,
    "VELDRAN Connections View",
    520,
    290,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX,
    {
        HiddenViewItem(dlg::GroupBox("", IDC_CONNECTIONS_FILTER_BOX, 7, 4, 420, 30)),
        dlg::Control(WC_LISTVIEW, IDC_CONNECTIONS_LIST, "", 7, 38, 506, 210,
                     LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
        dlg::LText("", IDC_CONNECTIONS_TOTAL, 7, 254, 200, 9),
        dlg::AutoCheckBox("Real Time Update", IDC_CONNECTIONS_REAL_TIME, 7, 270, 90, 10),
        DialogItem{WC_BUTTON, IDC_CONNECTIONS_REFRESH, "Refresh", 325, 268, 60, 14, WS_DISABLED | WS_TABSTOP, true},
        dlg::PushButton("Save to File", IDC_CONNECTIONS_SAVE, 389, 268, 60, 14),
        dlg::PushButton("Close", IDCANCEL, 453, 268, 60, 14),
    },
}};

// Bits to be combined for CControlPos: the list gets 4 | 8 = 12, the buttons get 1 | 2 = 3, and
// the total line gets 2 alone.
constexpr DWORD kViewMoveRight = 1;
constexpr DWORD kViewMoveDown = 2;
constexpr DWORD kViewStretchWide = 4;
constexpr DWORD kViewStretchHigh = 8;

// MakeLineBitmap draws on fixed pixel rows 4 to 7, which leaves four rows above and four below
// only while this is 12.
constexpr int kLineImageSize = 12;

// The positions matter elsewhere: tooltips and the extra export columns belong to 1 and 2, column
// 5 is sorted as a date, and column 0 holds just the image.
const char* const kViewColumns[CConnectionsViewDlg::kColumnCount] = {
    "", "From Resource", "To Resource", "Connection Type", "Initiator", "Creation Time", "Direction Type",
};

struct LineBitmap {
    COLORREF color;
    UINT bitmapId;
};
// The ids serve as keys between ColorToLineBitmap and MakeLineBitmap, which draws the image
// itself. None may be 0, since 0 means that a colour has no image.
constexpr std::array<LineBitmap, 8> kLineBitmaps = {{
    {RGB(0, 0, 0), 337},
    {RGB(255, 0, 0), 326},
    {RGB(0, 255, 0), 336},
    {RGB(255, 255, 0), 334},
    {RGB(0, 0, 255), 330},
    {RGB(255, 0, 255), 332},
    {RGB(0, 255, 255), 331},
    {RGB(255, 255, 255), 333},
}};

// The line image of a bitmap id: a thick line of its colour across a white square, outlined in grey so that the
// white line stays visible over the white (transparent) ground.
bool MakeLineBitmap(UINT bitmapId, CBitmap& bitmap)
{
    COLORREF color = 0;
    bool known = false;
    for (const LineBitmap& line : kLineBitmaps)
        if (line.bitmapId == bitmapId) {
            color = line.color;
            known = true;
        }
    // An unknown id leaves the bitmap uncreated, and the caller has to supply a substitute.
    if (!known)
        return false;
    std::array<DWORD, kLineImageSize * kLineImageSize> pixels;
    pixels.fill(0x00FFFFFF);
    // A COLORREF keeps red in its lowest byte while a 32-bit bitmap pixel keeps blue there, so the
    // two swap: RGB(255, 0, 0) is 0x000000FF and becomes 0x00FF0000.
    auto bgrx = [](COLORREF c) { return static_cast<DWORD>(GetBValue(c)) | GetGValue(c) << 8 | GetRValue(c) << 16; };
    // For each x, rows 4 and 7 get the grey outline and rows 5 and 6 the colour, so the line is
    // two pixels thick and spans the full width.
    for (int x = 0; x < kLineImageSize; ++x) {
        pixels[4 * kLineImageSize + x] = 0x00808080;
        pixels[7 * kLineImageSize + x] = 0x00808080;
        for (int y = 5; y <= 6; ++y)
            pixels[y * kLineImageSize + x] = bgrx(color);
    }
    return bitmap.CreateBitmap(kLineImageSize, kLineImageSize, 1, 32, pixels.data()) != FALSE;
}

// Takes seconds since the Unix epoch and gives local time. %e pads the day with a blank, so the
// text has 24 characters for four-digit years and fits the buffer.
std::string TimeText(DWORD seconds)
{
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
    return text;
}

// A fixed-width field may be full and have no terminating zero; strnlen stops at the width, so a
// 20-byte field with 20 characters yields all 20 and nothing beyond.
std::string FieldText(const char* field, std::size_t width)
{
    return std::string(field, strnlen(field, width));
}

// Gives, for example, "Desk (3)" for a resource named Desk with a count of 3.
std::string CountedName(CRoutingTblIterator& db, ResourceDBIter resource, int count)
{
    std::string name;
    db.GetResourceName(resource, name);
    return Format("%s (%d)", name.c_str(), count);
}

// Two talk paths and one SIP call count as 3. Radios in SIP rows are counted differently, with
// GetRadioSipCallsNum.
int TalkPathsAndCalls(CRoutingTblIterator& db, ResourceDBIter resource)
{
    return static_cast<int>(db.GetResourceConnectionsNum(resource)) + db.GetResourceSipCallsNum(resource);
}

// Points to the dialog on the stack of RunConnectionsView and is null whenever that function isn't
// running. It is set before the window exists, so users of it must check the handle as well.
CConnectionsViewDlg* g_connectionsView = nullptr;

}  // namespace

// Only an exact colour match counts: RGB(0, 255, 0) gives 336, while a slightly different green
// gives 0.
UINT ColorToLineBitmap(COLORREF color)
{
    for (const LineBitmap& line : kLineBitmaps)
        if (line.color == color)
            return line.bitmapId;
    return 0;
}

BEGIN_MESSAGE_MAP(CConnectionsViewDlg, CDialog)
ON_WM_SIZE()
ON_BN_CLICKED(IDC_CONNECTIONS_REFRESH, OnRefresh)
ON_BN_CLICKED(IDC_CONNECTIONS_SAVE, OnSaveToFile)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_CONNECTIONS_LIST, OnColumnClick)
ON_NOTIFY(NM_RCLICK, IDC_CONNECTIONS_LIST, OnListRClick)
ON_WINDOW_MESSAGE(WM_TERRITORY_FILTER_CHANGED, OnTerritoryFilterChanged)
END_MESSAGE_MAP()

CConnectionsViewDlg::CConnectionsViewDlg(CWnd* parent) : CDialog(IDD_CONNECTIONS_VIEW, parent), m_filter(this) {}

CConnectionsViewDlg::~CConnectionsViewDlg() = default;

void CConnectionsViewDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CONNECTIONS_LIST, m_list);
    // DDX_Check works on an int, so the flag goes through a local. When saving, the local returns
    // with the state of the box; when loading, it comes back unchanged.
    int realTime = m_realTime;
    DDX_Check(pDX, IDC_CONNECTIONS_REAL_TIME, realTime);
    m_realTime = realTime;
}

BOOL CConnectionsViewDlg::OnInitDialog()
{
    // The base class runs the data exchange that attaches m_list to its control, so this must come
    // before anything that uses the list.
    CDialog::OnInitDialog();
    InitImageList();
    CreateTerritoryFilter();
    PositionTerritoryFilter();
    InitColumns();
    // Needs the columns for its texts and the filter for its choice of resources, so both are set
    // up first.
    FillList();
    m_controlPos.SetParentWnd(this);
    m_controlPos.AddControlById(IDC_CONNECTIONS_LIST, kViewStretchWide | kViewStretchHigh);
    m_controlPos.AddControlById(IDCANCEL, kViewMoveRight | kViewMoveDown);
    m_controlPos.AddControlById(IDC_CONNECTIONS_SAVE, kViewMoveRight | kViewMoveDown);
    m_controlPos.AddControlById(IDC_CONNECTIONS_TOTAL, kViewMoveDown);
    m_controlPos.AddControlById(IDC_CONNECTIONS_REFRESH, kViewMoveRight | kViewMoveDown);
    m_controlPos.AddControlById(IDC_CONNECTIONS_REAL_TIME, kViewMoveRight | kViewMoveDown);
    return TRUE;
}

void CConnectionsViewDlg::InitImageList()
{
    if (m_imageList.GetSafeHandle() != nullptr)
        return;
    // The image index is the row kind itself, which is why SetRow can be given a kind as its
    // image. The images must therefore be added in order of kind, with no gaps.
    m_imageList.Create(kLineImageSize, kLineImageSize, ILC_COLOR32 | ILC_MASK, ROW_KINDS_NUM, ROW_KINDS_NUM);
    for (int kind = 0; kind < ROW_KINDS_NUM; ++kind) {
        CBitmap bitmap;
        UINT bitmapId = ColorToLineBitmap(GetConLineColorAsConnType(kind));
        // A kind without a line image still gets a placeholder bitmap; skipping it would shift the
        // image of every later kind by one.
        if (bitmapId == 0 || !MakeLineBitmap(bitmapId, bitmap))
            bitmap.CreateBitmap(kLineImageSize, kLineImageSize, 1, 32, nullptr);
        // White is the mask colour, so the ground around the line becomes transparent.
        m_imageList.Add(&bitmap, RGB(255, 255, 255));
    }
}

// If the filter window can't be created, its handle stays null: PositionTerritoryFilter then does
// nothing and FillList lists resources of all territories.
void CConnectionsViewDlg::CreateTerritoryFilter()
{
    m_filter.SetAllOption(TRUE);
    if (m_filter.Create(IDD_TERRITORY_FILTERS, this))
        m_filter.ShowWithAllOption();
}

void CConnectionsViewDlg::PositionTerritoryFilter()
{
    CWnd* box = GetDlgItem(IDC_CONNECTIONS_FILTER_BOX);
    if (box == nullptr || m_filter.GetSafeHwnd() == NULL_HWND)
        return;
    CRect rect;
    box->GetWindowRect(&rect);
    // The box's rectangle comes in screen coordinates, but a child window is placed in those of
    // its parent.
    ScreenToClient(&rect);
    m_filter.SetWindowPos(nullptr, 0, rect.top, rect.Width() + 50, rect.Height(), SWP_NOZORDER);
    m_filter.LayoutInRow(rect, nullptr);
}

BOOL CConnectionsViewDlg::InitColumns()
{
    // Clearing the old columns first lets this run again without doubling them.
    while (m_list.GetColumnCount() > 0)
        m_list.DeleteColumn(0);
    m_list.SetImageList(&m_imageList, LVSIL_SMALL);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES | LVS_EX_GRIDLINES);
    for (int column = 0; column < kColumnCount; ++column)
        if (m_list.InsertColumn(column, kViewColumns[column], LVCFMT_LEFT) < 0)
            return FALSE;
    return TRUE;
}

// The range check comes before the cast, since a kind of 256 would otherwise wrap to 0 and get
// that type's text.
std::string CConnectionsViewDlg::GetConnTypeText(int kind)
{
    return kind >= 0 && kind <= 0xFF ? GetConnResTypeText(static_cast<BYTE>(kind)) : "";
}

// The wording is also data: AddDeviceTypeAndState searches this text for the device type and for
// "Online" or "Offline" when exporting, so a change here changes the report too. A missing PSAP or
// proxy name is shown as empty.
std::string CConnectionsViewDlg::FormatResourceTooltip(ResourceDBIter resource)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return std::string();
    std::string name;
    std::string type;
    db->GetResourceName(resource, name);
    db->GetResourceTypeText(resource, type);
    const char* psap = db->GetResourcePsapName(resource);
    const char* proxy = db->GetResourceProxyName(resource);
    return Format("Resource Name___%s\nResource Type___%s\nStatus__________%s\nGU IP Address___%s\nPSAP Name_____%s\n"
                  "SIP IP Address__%s",
                  name.c_str(), type.c_str(), db->IsResourceOnLine(resource) == 1 ? "Online" : "Offline",
                  UnitIpText(db->GetResourceIp(resource)).c_str(), psap ? psap : "", proxy ? proxy : "");
}

// A path is two-way when the peer's own connections also hold this resource's id; each end keeps
// its own record.
bool CConnectionsViewDlg::IsConnectedBack(ResourceDBIter resource, ResourceDBIter peer)
{
    return peer->second.connections.count(resource->first) != 0;
}

bool CConnectionsViewDlg::RowExists(WORD fromIdNet, WORD toIdNet)
{
    // Must pack the ids just as AddTalkPathRow stores them, from in the low word and to in the
    // high word: from 5 to 9 is 5 + 9 * 65536 = 589829.
    DWORD data = static_cast<DWORD>(fromIdNet) | static_cast<DWORD>(toIdNet) << 16;
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        if (m_list.GetItemData(row) == data)
            return true;
    return false;
}

// texts must hold at least one entry, as the first goes in with the insert and the rest are set
// afterwards. Returns the index the list actually gave the row, or a negative value when the
// insert failed; callers must use that index for tooltips and item data.
int CConnectionsViewDlg::SetRow(int row, int image, const std::vector<std::string>& texts)
{
    int index = m_list.InsertItemImage(row, texts[0].c_str(), image);
    if (index < 0)
        return index;
    for (std::size_t column = 1; column < texts.size(); ++column)
        m_list.SetItemText(index, static_cast<int>(column), texts[column].c_str());
    return index;
}

void CConnectionsViewDlg::FillList()
{
    m_list.DeleteAllItems();
    m_list.DeleteAllToolTips();
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db != nullptr) {
        // Held for the whole walk, because the iterators and the connection records handed to the
        // row methods point into the table. It is released before the columns are sized.
        RoutingTblLock lock(*db);
        for (ResourceDBIter resource = db->GetResourceDBBegin(); resource != db->GetResourceDBEnd(); ++resource) {
            if (m_filter.GetSafeHwnd() != NULL_HWND && !m_filter.IsInFilter(resource->second.routing.territory))
                continue;
            // Taken once for each resource, so all its rows show the same total, including paths
            // that are skipped below.
            int count = TalkPathsAndCalls(*db, resource);
            for (const auto& [peerIdNet, path] : resource->second.connections) {
                std::pair<ResourceDBIter, bool> peer = db->FindResourceById(peerIdNet);
                // A peer that is no longer in the table, or has no IP address, gets no row.
                if (!peer.second || db->GetResourceIp(peer.first) == 0)
                    continue;
                int kind = path.connType;
                if (db->GetResourceType(resource) == RESOURCE_TYPE_RADIO &&
                    db->GetResourceType(peer.first) == RESOURCE_TYPE_RADIO)
                    kind = ROW_RADIO_TO_RADIO;
                // Tested last so that it overrides the radio-to-radio kind: a one-way path between
                // two radios appears as one-way.
                if (!IsConnectedBack(resource, peer.first))
                    kind = ROW_ONE_WAY;
                // A two-way path is met from both ends but listed once. With 5 and 9 connected, 5
                // adds the row from 5 to 9; when the walk reaches 9, the row from 5 to 9 is found
                // and 9 to 5 is skipped. If the filter hides 5, no such row exists and the path is
                // listed from 9. A one-way path has no record at the other end, so it needs no
                // check.
                if (kind != ROW_ONE_WAY && RowExists(peerIdNet, resource->first))
                    continue;
                AddTalkPathRow(resource, peer.first, path, kind, count);
            }
            if (db->GetResourceType(resource) == RESOURCE_TYPE_WS && db->GetResourceSipCallsNum(resource) > 0) {
                for (int lineIndex = 0; lineIndex < SIP_LINES_PER_WS; ++lineIndex) {
                    const sSipCallRecord* line = db->GetResourceSipCallLine(resource, lineIndex);
                    // An empty phone name marks a line with nothing to show.
                    if (line != nullptr && line->sipPhoneName[0] != '\0')
                        AddSipRows(*line, resource, count);
                }
            }
        }
    }
    // Done after the rows are in, because the width is fitted to the header and the contents
    // together.
    for (int column = 0; column < kColumnCount; ++column)
        m_list.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
    BOOL realTime = m_realTime;
    UpdateData(FALSE);
    m_realTime = realTime;
    m_list.EnableToolTips(TRUE);
    UpdateTotal();
}

void CConnectionsViewDlg::AddTalkPathRow(ResourceDBIter resource, ResourceDBIter peer, const sConnectionRecord& path,
                                         int kind, int count)
{
    // Dereferenced without a check because FillList calls this only after finding the table
    // present, and with its lock held.
    CRoutingTblIterator& db = *GetRoutingTbl();
    bool resourceRadio = db.GetResourceType(resource) == RESOURCE_TYPE_RADIO;
    bool peerWorkstation = db.GetResourceType(peer) == RESOURCE_TYPE_WS;
    // A one-way row names the kind of its talk path.
    std::string kindText = GetConnTypeText(kind == ROW_ONE_WAY ? path.connType : kind);
    // Radio pairs have been given their own kind by now, so a regular path that starts at a radio
    // is named "R to WS". For a regular path from another resource, the type of the peer decides.
    if (kind == ROW_RADIO_TO_RADIO)
        kindText = "R to R";
    else if (kind == ROW_REGULAR_TALKPATH)
        kindText = resourceRadio ? "R to WS" : (peerWorkstation ? "WS to WS" : "WS to R");
    bool back = IsConnectedBack(resource, peer);
    std::vector<std::string> texts = {
        "",
        CountedName(db, resource, count),
        CountedName(db, peer, TalkPathsAndCalls(db, peer)),
        kindText,
        FieldText(path.connName, sizeof path.connName),
        TimeText(path.connTime),
        back ? "BIDIRECTIONAL" : "ONE WAY",
    };
    int row = SetRow(m_list.GetItemCount(), kind, texts);
    if (row < 0)
        return;
    m_list.SetItemToolTipText(row, 1, FormatResourceTooltip(resource).c_str());
    m_list.SetItemToolTipText(row, 2, FormatResourceTooltip(peer).c_str());
    // RowExists relies on this value to recognise the same path from its other end.
    m_list.SetItemData(row, static_cast<DWORD>(resource->first) | static_cast<DWORD>(peer->first) << 16);
}

// One call gives a row from the workstation to the phone and, when a radio takes part, a second
// row from that radio to the same phone. The workstation's row goes at the end of the list and the
// radio's at the top.
void CConnectionsViewDlg::AddSipRows(const sSipCallRecord& line, ResourceDBIter workstation, int count)
{
    CRoutingTblIterator& db = *GetRoutingTbl();
    std::string wsName;
    db.GetResourceName(workstation, wsName);
    std::string phone = FieldText(line.sipPhoneName, sizeof line.sipPhoneName);
    std::string callId = FieldText(line.callId, sizeof line.callId);
    std::vector<std::string> texts = {
        "",
        CountedName(db, workstation, count),
        phone,
        "WS to Phone",
        FieldText(line.secondText, sizeof line.secondText),
        TimeText(line.callTime),
        "BIDIRECTIONAL",
    };
    int row = SetRow(m_list.GetItemCount(), ROW_SIP_CALL, texts);
    if (row >= 0) {
        std::string tip = FormatResourceTooltip(workstation) + "\n" + Format("lineID________%d", line.lineIndex);
        m_list.SetItemToolTipText(row, 1, tip.c_str());
        m_list.SetItemToolTipText(row, 2, Format("PSTN Call ID____0x%s", callId.c_str()).c_str());
        m_list.SetItemData(row, workstation->first);
    }
    // This id means that no radio takes part in the call, so the workstation's row is the only
    // one.
    if (line.radioResourceIdNet == SIP_NO_RADIO_ID_RAW)
        return;
    std::pair<ResourceDBIter, bool> radio = db.FindResourceById(line.radioResourceIdNet);
    std::string radioText;
    if (radio.second) {
        std::string radioName;
        db.GetResourceName(radio.first, radioName);
        radioText =
            Format("%s (%d)", radioName.c_str(),
                   static_cast<int>(db.GetResourceConnectionsNum(radio.first)) + db.GetRadioSipCallsNum(radio.first));
    } else {
        // The radio may be missing from the table; the row is still added, with the raw id in its
        // name, as in "unknown-(700)" for id 700.
        radioText = Format("unknown-(%d)", line.radioResourceIdNet);
    }
    // The Initiator column names the workstation here, whereas the workstation's own row takes
    // that text from the call record.
    std::vector<std::string> radioTexts = {
        "", radioText, phone, "R to Phone", wsName, TimeText(line.word92), "BIDIRECTIONAL",
    };
    int radioRow = SetRow(0, ROW_SIP_CALL, radioTexts);
    if (radioRow < 0)
        return;
    std::string radioTip = (radio.second ? FormatResourceTooltip(radio.first) : std::string()) + "\n" +
                           Format("PSTN Call ID____0x%s", callId.c_str());
    m_list.SetItemToolTipText(radioRow, 1, radioTip.c_str());
    m_list.SetItemToolTipText(radioRow, 2, Format("PSTN Call ID____0x%s", callId.c_str()).c_str());
    m_list.SetItemData(radioRow, line.radioResourceIdNet);
}

// Counts list rows, so a call with a radio adds 2. With no rows there is nothing to export and
// Save is disabled.
void CConnectionsViewDlg::UpdateTotal()
{
    int rows = m_list.GetItemCount();
    SetDlgItemText(IDC_CONNECTIONS_TOTAL, Format("Total number of Talkpath's is %d", rows).c_str());
    if (CWnd* save = GetDlgItem(IDC_CONNECTIONS_SAVE))
        save->EnableWindow(rows > 0 ? TRUE : FALSE);
}

void CConnectionsViewDlg::OnConnectionsChanged()
{
    // Brings m_realTime up to date from the check box, since a click on the box has no handler of
    // its own.
    UpdateData(TRUE);
    if (m_realTime)
        OnRefresh();
    else if (CWnd* refresh = GetDlgItem(IDC_CONNECTIONS_REFRESH))
        refresh->EnableWindow(TRUE);
}

void CConnectionsViewDlg::OnRefresh()
{
    // The check box is read first because FillList writes m_realTime back to it.
    UpdateData(TRUE);
    FillList();
    if (CWnd* refresh = GetDlgItem(IDC_CONNECTIONS_REFRESH))
        refresh->EnableWindow(FALSE);
}

void CConnectionsViewDlg::RefreshAfterChange()
{
    FillList();
    UpdateTotal();
}

// Returns 0 when the line exists and -1 when it doesn't or there is no routing table, so the
// result must not be tested as a boolean.
int CConnectionsViewDlg::HasSipLine(ResourceDBIter workstation, int lineIndex)
{
    CRoutingTblIterator* db = GetRoutingTbl();
    return db != nullptr && db->GetResourceSipCallLine(workstation, lineIndex) != nullptr ? 0 : -1;
}

void CConnectionsViewDlg::CloseIfOpen()
{
    // The dialog object can exist without a window, so the handle is checked before the modal loop
    // is ended.
    if (GetSafeHwnd() != NULL_HWND)
        EndDialog(0);
}

LRESULT CConnectionsViewDlg::OnTerritoryFilterChanged(const NoPayload&)
{
    FillList();
    return 1;
}

void CConnectionsViewDlg::OnColumnClick(NMHDR* header, LRESULT* result)
{
    auto* view = reinterpret_cast<NMLISTVIEW*>(header);
    int column = view->iSubItem;
    // A click on a new column sorts it ascending; another click on the same column reverses the
    // order. m_sortColumn must still hold the previous column here.
    m_sortAscending = column != m_sortColumn ? TRUE : !m_sortAscending;
    m_sortColumn = column;
    m_sorter.SetSortMark(&m_list, column, m_sortAscending);
    // As plain text, dates would sort by weekday name, with "Fri" before "Mon", so column 5 is
    // given its own type.
    int type = column == 0 ? CSortListCtrl::kImage : (column == 5 ? CSortListCtrl::kDateTime : CSortListCtrl::kText);
    m_sorter.SortColumn(column, m_sortAscending, 0, m_list.GetItemCount() - 1, &m_list, kColumnCount, type);
    *result = 0;
}

void CConnectionsViewDlg::OnListRClick(NMHDR*, LRESULT* result)
{
    *result = 0;
}

void CConnectionsViewDlg::OnSize(UINT, int, int)
{
    // Size messages also arrive while the window is being created, before the controls have been
    // registered with m_controlPos.
    if (GetSafeHwnd() != NULL_HWND && IsWindowVisible())
        m_controlPos.MoveControls();
}

void CConnectionsViewDlg::OnSaveToFile()
{
    ExportToExcel(ReportFileName("Connections List_"), ReportsFolder());
}

// path goes in as the suggested name and comes back as the user's choice; it is left unchanged
// when the result is FALSE.
BOOL CConnectionsViewDlg::GetDBFileName(const std::string& folder, std::string& path)
{
    std::error_code error;
    // create_directory makes only the last level, so the parent folder must already exist. The
    // error_code form reports failure without throwing.
    if (!std::filesystem::is_directory(folder, error) && !std::filesystem::create_directory(folder, error))
        return FALSE;
    CFileDialog dialog(FALSE, "*.xlsx", path.c_str(), OFN_HIDEREADONLY, "Worksheet Files (*.xlsx)|*.xlsx||", this);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    path = dialog.GetPathName();
    return TRUE;
}

// Gives ten headings for the seven list columns: the image column is left out, and the two
// resource columns each get a device type and an online state in front. InsertRows must build its
// values in the same order. ok stays false on failure, when the result may be only partly filled.
std::vector<std::string> CConnectionsViewDlg::GetDBColumnsString(bool& ok)
{
    std::vector<std::string> columns;
    ok = false;
    CHeaderCtrl* header = m_list.GetHeaderCtrl();
    if (header == nullptr) {
        log_error("CListCtrlManager::GetColumnNum: couldn't get HeaderCtrl");
        return columns;
    }
    int count = header->GetItemCount();
    for (int column = 1; column < count; ++column) {
        char text[101] = {};
        HDITEM item;
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = 100;
        if (!header->GetItem(column, &item)) {
            log_error("CConnectionsViewDlg::GetDBColumnsString: can't get column %d", column);
            return columns;
        }
        if (column == 1 || column == 2) {
            const char* side = column == 1 ? "(From)" : "(To)";
            columns.push_back(std::string("Device Type") + side);
            columns.push_back(std::string("Online State ") + side);
        }
        columns.emplace_back(text);
    }
    ok = true;
    return columns;
}

// Gets both values from the tooltip, because the list has no column for them. A phone's tooltip
// has only the call id, so its type and state are normally empty, but two entries are still
// returned to keep the columns aligned.
std::vector<std::string> CConnectionsViewDlg::AddDeviceTypeAndState(int row, int column)
{
    std::string tip = m_list.GetItemToolTipText(row, column);
    std::string type = tip.find("Radio") != std::string::npos   ? "Radio"
                       : tip.find("WS-GU") != std::string::npos ? "WS-GU"
                                                                : "";
    std::string state = tip.find("Offline") != std::string::npos  ? "Offline"
                        : tip.find("Online") != std::string::npos ? "Online"
                                                                  : "";
    return {type, state};
}

// Writes the rows in their present order on screen, and stops at the first one the workbook
// refuses.
BOOL CConnectionsViewDlg::InsertRows(IWorkbookWriter& book, const std::string& sheet)
{
    int count = m_list.GetColumnCount();
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        std::vector<std::string> values;
        for (int column = 1; column < count; ++column) {
            if (column == 1 || column == 2) {
                std::vector<std::string> typeAndState = AddDeviceTypeAndState(row, column);
                values.insert(values.end(), typeAndState.begin(), typeAndState.end());
            }
            values.push_back(m_list.GetItemText(row, column));
        }
        if (!book.AppendRow(sheet, values))
            return FALSE;
    }
    return TRUE;
}

// Returns -1 when the user cancels, the folder can't be made or the headings can't be read. A
// workbook error is logged and shown to the user but returns 0, just as success does, so 0 alone
// doesn't prove that a report was written.
int CConnectionsViewDlg::ExportToExcel(const std::string& fileName, const std::string& folder)
{
    char stamp[64] = {};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%b_%d_%Y_%H_%M_%S", &local);
    // The sheet is named after the local time to the second, so a clash needs two exports within
    // one second; the earlier sheet is then dropped.
    std::string sheet = stamp;
    std::string path = (std::filesystem::path(folder) / fileName).string();
    if (!GetDBFileName(folder, path))
        return -1;
    auto fail = [&](const std::string& why) {
        log_error("CConnectionsViewDlg::ExportToExcel: %s: %s", path.c_str(), why.c_str());
        AfxMessageBox("The report could not be written to " + path + ":\n" + why, MB_OK | MB_ICONSTOP);
        return 0;
    };
    bool ok = false;
    std::vector<std::string> columns = GetDBColumnsString(ok);
    if (!ok)
        return -1;
    std::unique_ptr<IWorkbookWriter> book = MakeWorkbookWriter();
    if (!book->Open(path))
        return fail(book->LastError());
    if (book->SheetExists(sheet))
        book->DropSheet(sheet);
    if (!book->CreateSheet(sheet, columns))
        return fail(book->LastError());
    if (!InsertRows(*book, sheet))
        return fail(book->LastError());
    // Closing can fail as well, so the export counts as done only after this succeeds.
    if (!book->Close())
        return fail(book->LastError());
    return 0;
}

BOOL IsConnectionsViewVisible()
{
    return g_connectionsView != nullptr && g_connectionsView->GetSafeHwnd() != NULL_HWND &&
           g_connectionsView->IsWindowVisible();
}

// Returns only when the dialog is closed. The pointer is cleared before the dialog goes out of
// scope, so RefreshConnectionsView can't reach a destroyed object.
void RunConnectionsView()
{
    CConnectionsViewDlg dialog(AfxGetMainWnd());
    g_connectionsView = &dialog;
    dialog.DoModal();
    g_connectionsView = nullptr;
}

// Does nothing when the view isn't open, so callers needn't check first.
void RefreshConnectionsView()
{
    if (g_connectionsView != nullptr && g_connectionsView->GetSafeHwnd() != NULL_HWND)
        g_connectionsView->OnConnectionsChanged();
}
