/*
 * Runs a pop-up list box beside a separate scroll bar and reports the user's keys and clicks to
 * the owner window. Once the window exists and the list box is filled, the first SetActive lays
 * out both controls and starts a timer that makes the selection follow the pointer.
 * PreTranslateMessage handles keys before the focused control gets them and moves the bar, while
 * OnVScroll carries a movement of the bar over to the list box. Both set the bar through Scroll,
 * which keeps the position in range.
 */
#include "controls/XComboList.h"

#include "controls/ListMessages.h"
#include "platform/Notifications.h"
#include "platform/WindowMessages.h"

#include <algorithm>

namespace {

constexpr UINT_PTR kHoverTimer = 1;
constexpr UINT kHoverMs = 80;

}  // namespace

BEGIN_MESSAGE_MAP(CXComboList, CWnd)
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
ON_WM_KILLFOCUS()
ON_WM_VSCROLL()
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

CXComboList::CXComboList(CWnd* owner) : m_owner(owner) {}

CXComboList::~CXComboList()
{
    // The window must go while the member controls still exist, because OnDestroy uses m_listBox.
    if (GetSafeHwnd() != NULL_HWND)
        DestroyWindow();
}

void CXComboList::Send(UINT message)
{
    // SendMessage returns only after the owner has handled the message, so the owner acts in the
    // middle of the calling method.
    if (m_owner != nullptr && m_owner->GetSafeHwnd() != NULL_HWND)
        m_owner->SendMessage(message, 0, 0);
}

int CXComboList::OnCreate(CREATESTRUCT* create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    RECT empty{0, 0, 0, 0};
    // Both controls start with no size; SetActive places them once the row height is known.
    // LBS_NOINTEGRALHEIGHT makes the box keep exactly the height it is given. Returning -1 makes
    // the creation of the pop-up fail.
    if (!m_listBox.Create(WC_LISTBOX, "", WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT, empty, this, 0) ||
        !m_scrollBar.Create(WC_SCROLLBAR, "", WS_CHILD | WS_VISIBLE | SBS_VERT, empty, this, 0))
        return -1;
    if (CWnd* parent = GetParent(); parent != nullptr && parent->GetFont() != nullptr) {
        m_listBox.SetFont(parent->GetFont());
        m_scrollBar.SetFont(parent->GetFont());
    }
    return 0;
}

void CXComboList::SetActive(int scrollBarWidth)
{
    if (m_listBox.GetSafeHwnd() == NULL_HWND)
        return;
    m_listBox.SetFocus();
    // Later calls only set the focus, so items added after the first activation do not change the
    // bar's range or the layout.
    if (!m_firstActivation)
        return;
    m_firstActivation = FALSE;
    RECT client;
    GetClientRect(&client);
    int itemHeight = std::max(1, m_listBox.GetItemHeight(0));
    // Rounds down to whole rows: a client height of 100 with rows of 16 gives 96, so six rows per
    // page and a window 100 high. The max above keeps the division from meeting a zero or negative
    // row height.
    int height = (client.bottom - client.top) / itemHeight * itemHeight;
    RECT area{client.left + 1, client.top + 1, client.right - scrollBarWidth, client.top + 1 + height};
    int itemsPerPage = height / itemHeight;
    RECT window;
    GetWindowRect(&window);
    MoveWindow(window.left, window.top, window.right - window.left, height + 4);
    m_listBox.MoveWindow(area);
    m_scrollBar.MoveWindow(area.right, area.top, scrollBarWidth, height);
    int count = m_listBox.GetCount();
    // With nothing selected GetCurSel is negative, and the bar starts at 0.
    int selection = std::max(0, m_listBox.GetCurSel());
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = count < 0 ? 1 : count;
    info.nPage = static_cast<UINT>(itemsPerPage);
    info.nPos = selection;
    m_scrollBar.SetScrollInfo(&info);
    // Leaves one row visible above the selection where there is one.
    m_listBox.SetTopIndex(std::max(0, selection - 1));
    SetTimer(kHoverTimer, kHoverMs);
}

void CXComboList::OnTimer(UINT_PTR id)
{
    if (id != kHoverTimer || m_listBox.GetSafeHwnd() == NULL_HWND)
        return;
    // Hover: the item under the pointer becomes the selection.
    POINT point;
    if (!GetCursorPos(&point))
        return;
    // The cursor position comes in screen coordinates, but ItemFromPoint expects those of the list
    // box.
    m_listBox.ScreenToClient(&point);
    int item = m_listBox.ItemFromPoint(point);
    // Selecting only on a change avoids redrawing the same item at each tick.
    if (item >= 0 && item != m_listBox.GetCurSel())
        m_listBox.SetCurSel(item);
}

// Moves only the bar. Callers may pass positions out of range, such as -1 from VK_UP on the first
// item, which becomes 0.
void CXComboList::Scroll(int position)
{
    int minPos = 0;
    int maxPos = 0;
    m_scrollBar.GetScrollRange(&minPos, &maxPos);
    m_scrollBar.SetScrollPos(std::clamp(position, 0, std::max(0, maxPos)));
}

// Every message still goes on to the base class at the end, so the focused list box also handles
// the keys seen here. The position worked out below is for the bar.
BOOL CXComboList::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN) {
        int selection = std::max(0, m_listBox.GetCurSel());
        SCROLLINFO info;
        m_scrollBar.GetScrollInfo(&info, SIF_RANGE | SIF_PAGE | SIF_POS);
        int page = static_cast<int>(info.nPage);
        bool moved = true;
        int position = info.nPos;
        switch (msg->wParam) {
        case VK_RETURN:
            Send(WM_XCOMBOLIST_VK_RETURN);
            moved = false;
            break;
        case VK_ESCAPE:
            Send(WM_XCOMBOLIST_VK_ESCAPE);
            moved = false;
            break;
        case VK_PRIOR:
            // A page step keeps one row in common: with selection 10 and a page of 6, VK_PRIOR
            // gives 5 and VK_NEXT gives 15.
            position = selection - page + 1;
            break;
        case VK_NEXT:
            position = selection + page - 1;
            break;
        case VK_END:
            position = info.nMax;
            break;
        case VK_HOME:
            position = 0;
            break;
        case VK_UP:
            position = selection - 1;
            break;
        case VK_DOWN:
            position = selection + 1;
            break;
        default:
            moved = false;
            if (msg->wParam >= 'A' && msg->wParam <= 'Z') {
                // Looks only below the selection and does not wrap round, so pressing a letter
                // again moves on to the next match until there is none.
                for (int item = selection + 1; item < m_listBox.GetCount(); ++item) {
                    std::string text;
                    m_listBox.GetText(item, text);
                    if (!text.empty() &&
                        std::toupper(static_cast<unsigned char>(text[0])) == static_cast<int>(msg->wParam)) {
                        position = item;
                        moved = true;
                        // The list box does not look for letters itself: the found item is selected here.
                        m_listBox.SetCurSel(item);
                        break;
                    }
                }
            }
            break;
        }
        if (moved) {
            // The owner hears of the key before the bar moves. For arrow and page keys the list
            // box has not handled the key yet either, so its selection is still the old one at
            // this moment.
            Send(WM_XCOMBOLIST_KEYDOWN);
            Scroll(position);
        }
    } else if (msg->message == WM_LBUTTONUP) {
        Send(WM_XCOMBOLIST_LBUTTONUP);
    }
    return CWnd::PreTranslateMessage(msg);
}

void CXComboList::OnLButtonDown(UINT flags, CPoint point)
{
    Send(WM_XCOMBOLIST_LBUTTONUP);
    CWnd::OnLButtonDown(flags, point);
}

void CXComboList::OnKillFocus(CWnd* newWnd)
{
    CWnd::OnKillFocus(newWnd);
    // The count is never reset: the first two losses of focus are ignored, and from the third on
    // each one is reported like the escape key.
    if (++m_focusLosses >= 3)
        Send(WM_XCOMBOLIST_VK_ESCAPE);
}

void CXComboList::OnVScroll(UINT code, UINT pos, CScrollBar*)
{
    SCROLLINFO info;
    m_scrollBar.GetScrollInfo(&info, SIF_RANGE | SIF_PAGE | SIF_POS);
    int position = info.nPos;
    switch (code) {
    case SB_LINEUP:
        position -= 1;
        break;
    case SB_LINEDOWN:
        position += 1;
        break;
    case SB_PAGEUP:
        position -= static_cast<int>(info.nPage);
        break;
    case SB_PAGEDOWN:
        position += static_cast<int>(info.nPage);
        break;
    case SB_TOP:
        position = 0;
        break;
    case SB_BOTTOM:
        position = info.nMax;
        break;
    // While the thumb is dragged, the position comes with the message and not from the bar.
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        position = static_cast<int>(pos);
        break;
    default:
        // Other codes, such as the end of a scroll, leave both the bar and the list box where they
        // are.
        return;
    }
    // Limits the position first; the list box then takes the value read back from the bar, so the
    // two agree.
    Scroll(position);
    // The list box follows the bar (it keeps no scroll messages of its own).
    m_listBox.SetTopIndex(m_scrollBar.GetScrollPos());
}

void CXComboList::OnDestroy()
{
    KillTimer(kHoverTimer);
    if (m_listBox.GetSafeHwnd() != NULL_HWND)
        m_listBox.DestroyWindow();
    CWnd::OnDestroy();
}
