/*
 * Builds a tabbed dialog on an empty template and drives its pages through page changes, Apply, OK
 * and Cancel. A page's position in m_pages is also its tab index, and m_active names the shown
 * page, or -1 for none. A tab click runs through OnTabChosen and OnTabSelChanged to SetActivePage,
 * which asks the old page before ShowPage creates, fills and shows the new one. Tab changes made
 * by the code block the tab bar's signals, so they do not come back as clicks. m_pageRect must
 * stay in step with the frame and the page windows, since pages created later are placed by it.
 */
#include "platform/PropertySheet.h"

#include "platform/DialogTemplate.h"
#include "platform/Messages.h"
#include "platform/detail/DialogUnits.h"
#include "platform/detail/Frame.h"
#include "platform/detail/WidgetBase.h"
#include "platform/detail/WindowHandles.h"

#include <QFrame>
#include <QSignalBlocker>
#include <QTabBar>
#include <QWidget>
#include <algorithm>

namespace {

// A sheet has no template of its own: it is built on this empty one and sized by its pages.
constexpr UINT kSheetTemplateId = 0x7FFF5001;
const DialogTemplateRegistration g_sheetTemplate{
    {kSheetTemplateId, "", 100, 60, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, {}}};

constexpr DWORD kDefaultSheetStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
constexpr int kMargin = 7;     // pixels around the tabs and the button row
constexpr int kButtonGap = 6;  // pixels between buttons
const char* const kTabsName = "korlaSheetTabs";
const char* const kPageFrameName = "korlaSheetPageFrame";

struct SheetButton {
    int id;
    const char* text;
    DWORD style;
};
// In the order they stand, left to right.
const SheetButton kSheetButtons[] = {
    {IDOK, "OK", BS_DEFPUSHBUTTON},
    {IDCANCEL, "Cancel", BS_PUSHBUTTON},
    {ID_APPLY_NOW, "&Apply", BS_PUSHBUTTON},
    {IDHELP, "Help", BS_PUSHBUTTON},
};

// Looked up by name on each call, so the result is null while the sheet has no window. HasTabs
// uses this to tell whether the sheet is built. The search stays with direct children so that a
// tab bar inside a page is not mistaken for the sheet's own.
QTabBar* TabsOf(const CWnd& sheet)
{
    QWidget* widget = sheet.GetWidget();
    return widget ? ClientAreaOf(widget)->findChild<QTabBar*>(QLatin1String(kTabsName), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// Appends a window before the windows inside it. Without deep, the walk stops at the first window
// it meets on each branch.
void CollectDescendants(QWidget* widget, bool deep, std::vector<HWND>& handles)
{
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        if (childWidget == nullptr)
            continue;
        HWND hwnd = HandleOfWidget(childWidget);
        if (hwnd != NULL_HWND)
            handles.push_back(hwnd);
        if (deep || hwnd == NULL_HWND)  // widgets that are no windows (the client area) are looked through
            CollectDescendants(childWidget, deep, handles);
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CPropertySheet, CDialog)
ON_COMMAND(ID_APPLY_NOW, OnApplyNow)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet() : CDialog(kSheetTemplateId, nullptr) {}

CPropertySheet::CPropertySheet(const char* caption, CWnd* parent, UINT selectPage)
    : CDialog(kSheetTemplateId, parent), m_caption(caption ? caption : ""), m_startPage(selectPage)
{
}

CPropertySheet::~CPropertySheet()
{
    // The window goes while this is still a complete CPropertySheet, before the members its
    // handlers use are destroyed.
    if (GetSafeHwnd() != NULL_HWND)
        DestroyWindowNow(HandlerDepth() == 0);
    // The caller's pages may outlive the sheet; with a null m_sheet their destructors no longer
    // call into it.
    for (CPropertyPage* page : m_pages)
        page->m_sheet = nullptr;
}

INT_PTR CPropertySheet::DoModal()
{
    // An earlier Create may have left another style in m_style; -1 brings back the default one.
    m_templateId = kSheetTemplateId;
    m_style = static_cast<DWORD>(-1);
    return CDialog::DoModal();
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD)
{
    m_style = style;
    // A null parent keeps the one given to the constructor.
    if (parent != nullptr)
        m_pParentWnd = parent;
    if (!CDialog::Create(kSheetTemplateId, m_pParentWnd))
        return FALSE;
    // The test for -1 must come first: that value has all bits set, WS_DISABLED among them.
    if (style != static_cast<DWORD>(-1) && (style & WS_DISABLED))
        EnableWindow(FALSE);
    return TRUE;
}

DWORD CPropertySheet::WindowStyle(const DialogTemplate&) const
{
    DWORD style = m_style == static_cast<DWORD>(-1) ? kDefaultSheetStyle : m_style;
    // A parent object whose window does not exist yet counts as no parent.
    if ((style & WS_CHILD) && (m_pParentWnd == nullptr || m_pParentWnd->GetWidget() == nullptr))
        style = (style & ~WS_CHILD) | WS_POPUP;
    return style;
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    // Refusing a page already held keeps indexes unique, which GetPageIndex and the tab order
    // depend on.
    if (page == nullptr || GetPageIndex(page) >= 0)
        return;
    m_pages.push_back(page);
    page->m_sheet = this;
    if (QTabBar* tabs = TabsOf(*this)) {
        // A tab bar makes the first tab added to it current and signals that, which would look
        // like a click.
        QSignalBlocker blocker(tabs);
        tabs->addTab(ToQString(page->GetCaption()));
        SelectTab(m_active);
        GrowForPage(page);
    }
}

// Enlarges the page area by what the new page lacks in each direction and never shrinks it. With
// an area of 200 by 100, a page of 240 by 90 gives dx 40 and dy 0.
void CPropertySheet::GrowForPage(const CPropertyPage* page)
{
    const DialogTemplate* pageTemplate = FindDialogTemplate(page->GetTemplateId());
    QWidget* widget = GetWidget();
    if (pageTemplate == nullptr || widget == nullptr)
        return;
    QSize size =
        DialogUnitsToPixels(DialogBaseUnitsOf(widget->font()), 0, 0, pageTemplate->cx, pageTemplate->cy).size();
    int dx = std::max(0, size.width() - (m_pageRect.right - m_pageRect.left));
    int dy = std::max(0, size.height() - (m_pageRect.bottom - m_pageRect.top));
    if (dx == 0 && dy == 0)
        return;
    m_pageRect.right += dx;
    m_pageRect.bottom += dy;
    QWidget* area = ClientAreaOf(widget);
    if (auto* frame = area->findChild<QFrame*>(QLatin1String(kPageFrameName), Qt::FindDirectChildrenOnly))
        frame->resize(frame->width() + dx, frame->height() + dy);
    if (QTabBar* tabs = TabsOf(*this))
        tabs->resize(tabs->width() + dx, tabs->height());
    // The client area grows by the same amounts, which keeps the margins and the button row's
    // distance from the pages.
    RECT client;
    GetClientRect(&client);
    SetClientSize(widget, QSize(client.right - client.left + dx, client.bottom - client.top + dy));
    for (CPropertyPage* held : m_pages)
        if (QWidget* pageWidget = held->GetWidget())
            pageWidget->setGeometry(m_pageRect.left, m_pageRect.top, m_pageRect.right - m_pageRect.left,
                                    m_pageRect.bottom - m_pageRect.top);
    // Everything below the page area moves down with it: the button row and controls the sheet's owner placed there.
    for (QObject* child : area->children()) {
        // The page area has already grown here, so bottom - dy is its old lower edge. If it went
        // from 110 to 130, a control at y 115 moves to 135. Page windows are left out because they
        // have just been placed.
        auto* control = qobject_cast<QWidget*>(child);
        if (control != nullptr && control->objectName() != QLatin1String(kTabsName) &&
            control->objectName() != QLatin1String(kPageFrameName) && control->y() >= m_pageRect.bottom - dy &&
            HandleOfWidget(control) != NULL_HWND &&
            dynamic_cast<CPropertyPage*>(CWnd::FromHandle(HandleOfWidget(control))) == nullptr)
            control->move(control->x(), control->y() + dy);
    }
    // The loop above moved the buttons down; this moves them sideways to the new right edge.
    PlaceButtons();
}

void CPropertySheet::RemovePage(CPropertyPage* page)
{
    int index = GetPageIndex(page);
    if (index >= 0)
        RemovePage(index);
}

void CPropertySheet::RemovePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return;
    CPropertyPage* page = m_pages[static_cast<size_t>(index)];
    // The page leaves the list and loses its sheet pointer before its window is destroyed, so a
    // SetModified call made during the destruction is ignored.
    m_pages.erase(m_pages.begin() + index);
    page->m_sheet = nullptr;
    page->m_changed = false;
    if (page->GetSafeHwnd() != NULL_HWND)
        page->DestroyWindow();
    QTabBar* tabs = TabsOf(*this);
    if (tabs == nullptr)
        return;
    {
        // Removing the current tab makes Qt choose another one and signal it; the choice is made
        // below instead.
        QSignalBlocker blocker(tabs);
        tabs->removeTab(index);
    }
    // The removed page is not asked through OnKillActive. With m_active at -1, ShowPage finds no
    // previous page to hide. Removing the active page 2 of three shows page 1; removing page 0
    // while page 2 is active only turns m_active into 1.
    if (index == m_active) {
        m_active = -1;
        if (!m_pages.empty())
            ShowPage(std::min(index, GetPageCount() - 1));
    } else if (index < m_active) {
        --m_active;
        SelectTab(m_active);
    }
    UpdateApplyButton();
}

int CPropertySheet::GetPageCount() const
{
    return static_cast<int>(m_pages.size());
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const
{
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it != m_pages.end() ? static_cast<int>(it - m_pages.begin()) : -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(GetActiveIndex());
}

int CPropertySheet::GetActiveIndex() const
{
    // Before the sheet is built, the page chosen to start with stands for the active one. It is
    // not checked against the page count, so GetActivePage may give null.
    return HasTabs() ? m_active : static_cast<int>(m_startPage);
}

BOOL CPropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return FALSE;
    // Without tabs the choice is merely stored, and no page handler runs.
    if (!HasTabs()) {
        m_startPage = static_cast<UINT>(index);
        return TRUE;
    }
    if (index == m_active)
        return TRUE;
    // A page that never got a window has nothing to validate and is not asked.
    CPropertyPage* old = GetPage(m_active);
    if (old != nullptr && old->GetSafeHwnd() != NULL_HWND && !old->OnKillActive())
        return FALSE;
    ShowPage(index);
    return TRUE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page)
{
    // A page that is not in the sheet has index -1, which gives FALSE.
    return SetActivePage(GetPageIndex(page));
}

void CPropertySheet::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep)
{
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return;
    // The handles are gathered first, because handling the message may create or destroy widgets
    // in the tree being walked.
    std::vector<HWND> handles;
    CollectDescendants(widget, deep != FALSE, handles);
    for (HWND hwnd : handles)
        ::SendMessage(hwnd, message, wParam, lParam);  // a window gone meanwhile drops the message
}

void CPropertySheet::PageChanged(CPropertyPage* page, bool changed)
{
    // Only pages held by the sheet count, as the Apply button follows the marks of the pages in
    // m_pages.
    if (GetPageIndex(page) < 0)
        return;
    page->m_changed = changed;
    UpdateApplyButton();
}

BOOL CPropertySheet::OnInitDialog()
{
    // No data exchange here: a derived sheet exchanges the controls it adds itself, once they exist.
    BuildSheet();
    SetWindowText(m_caption);
    // A start page beyond the end becomes the last one: 5 with three pages gives 2. The test for
    // an empty list comes first because a count of 0 minus 1 would become a huge UINT.
    if (!m_pages.empty())
        ShowPage(static_cast<int>(std::min<UINT>(m_startPage, static_cast<UINT>(GetPageCount() - 1))));
    return FALSE;  // the page has put the focus on its first control
}

void CPropertySheet::OnOK()
{
    // When a page refuses, the sheet stays open.
    if (ApplyPages())
        EndDialog(IDOK);
}

void CPropertySheet::OnCancel()
{
    CPropertyPage* active = GetActivePage();
    if (active != nullptr && active->GetSafeHwnd() != NULL_HWND && !active->OnQueryCancel())
        return;
    // OnReset may add or remove pages, so the loop runs over a copy. GetPageIndex merely compares
    // pointers, which lets a page that has gone meanwhile be skipped without being touched.
    std::vector<CPropertyPage*> pages = m_pages;
    for (CPropertyPage* page : pages)
        if (GetPageIndex(page) >= 0 && page->GetSafeHwnd() != NULL_HWND)
            page->OnReset();
    EndDialog(IDCANCEL);
}

void CPropertySheet::OnApplyNow()
{
    if (!ApplyPages())
        return;
    // OnKillActive left the page, so it is activated again. By default this refills its controls
    // from the members and shows values that OnApply changed.
    if (CPropertyPage* active = GetActivePage(); active != nullptr && active->GetSafeHwnd() != NULL_HWND)
        active->OnSetActive();
}

bool CPropertySheet::ApplyPages()
{
    // By default this moves the active page's controls into its members, so it must come before
    // OnApply uses them. Other pages did the same when they were left.
    CPropertyPage* active = GetActivePage();
    if (active != nullptr && active->GetSafeHwnd() != NULL_HWND && !active->OnKillActive())
        return false;
    std::vector<CPropertyPage*> pages = m_pages;  // a handler may add or remove pages
    // A refusal stops here: pages earlier in the order have already been applied, but all change
    // marks stay and Apply remains enabled.
    for (CPropertyPage* page : pages)
        if (GetPageIndex(page) >= 0 && page->GetSafeHwnd() != NULL_HWND && !page->OnApply())
            return false;
    for (CPropertyPage* page : m_pages)
        page->m_changed = false;
    UpdateApplyButton();
    return true;
}

bool CPropertySheet::HasTabs() const
{
    return TabsOf(*this) != nullptr;
}

void CPropertySheet::BuildSheet()
{
    QWidget* widget = GetWidget();
    QWidget* area = ClientAreaOf(widget);
    // The same sheet object can be opened more than once, so what the last window left behind is
    // cleared.
    m_active = -1;
    m_buttons.clear();

    DialogBaseUnits units = DialogBaseUnitsOf(widget->font());
    // The area takes the largest width and the largest height separately: pages of 200 by 100 and
    // 150 by 140 give 200 by 140.
    QSize pageSize(0, 0);
    for (CPropertyPage* page : m_pages)
        if (const DialogTemplate* pageTemplate = FindDialogTemplate(page->GetTemplateId()))
            pageSize = pageSize.expandedTo(DialogUnitsToPixels(units, 0, 0, pageTemplate->cx, pageTemplate->cy).size());

    auto* tabs = new QTabBar(area);
    tabs->setObjectName(QLatin1String(kTabsName));
    tabs->setExpanding(false);
    tabs->setDrawBase(false);
    for (CPropertyPage* page : m_pages)
        tabs->addTab(ToQString(page->GetCaption()));
    int tabHeight = tabs->sizeHint().height();
    // The page area is at least as wide as the row of tabs, so that every tab shows whole.
    pageSize.setWidth(std::max(pageSize.width(), tabs->sizeHint().width() - 2));

    auto* frame = new QFrame(area);
    frame->setObjectName(QLatin1String(kPageFrameName));
    frame->setFrameShape(QFrame::StyledPanel);
    // The frame is two pixels larger than the page area each way, leaving one pixel for its border
    // on each side. With tabs 24 high the frame starts at (7, 31) and the pages at (8, 32).
    frame->setGeometry(kMargin, kMargin + tabHeight, pageSize.width() + 2, pageSize.height() + 2);
    m_pageRect = RECT{kMargin + 1, kMargin + tabHeight + 1, kMargin + 1 + pageSize.width(),
                      kMargin + tabHeight + 1 + pageSize.height()};

    QSize button = DialogUnitsToPixels(units, 0, 0, 50, 14).size();
    // Room is kept for four buttons even when some are hidden. Buttons 75 wide need 4 * 75 + 3 * 6
    // = 318, so with a page 200 wide the client width is 318 + 14 = 332.
    int buttonsWidth = 4 * button.width() + 3 * kButtonGap;
    int width = std::max(pageSize.width() + 2, buttonsWidth) + 2 * kMargin;
    int rowTop = m_pageRect.bottom + 1 + kMargin;
    tabs->setGeometry(kMargin, kMargin, width - 2 * kMargin, tabHeight);
    SetClientSize(widget, QSize(width, rowTop + button.height() + kMargin));

    for (const SheetButton& sheetButton : kSheetButtons) {
        auto control = std::make_unique<CWnd>();
        // The left edge is provisional, as PlaceButtons sets it. The top stays, because
        // PlaceButtons keeps the row it finds.
        RECT rect{0, rowTop, button.width(), rowTop + button.height()};
        control->Create(WC_BUTTON, sheetButton.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | sheetButton.style, rect, this,
                        static_cast<UINT>(sheetButton.id));
        m_buttons.push_back(std::move(control));
    }
    PlaceButtons();
    UpdateApplyButton();

    HWND self = GetSafeHwnd();
    // Connected after the tabs are added, so filling the bar does not select a page. The lambda
    // holds the window handle and looks the sheet up for each signal, so it does not rely on a
    // stored object pointer.
    QObject::connect(tabs, &QTabBar::currentChanged, tabs, [self](int index) {
        if (auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandle(self)))
            sheet->OnTabChosen(index);
    });
}

// Visible buttons take the right-most places, in their order; hidden ones keep the place they would have.
void CPropertySheet::PlaceButtons()
{
    // These flags go by position and must match the order of kSheetButtons, in which m_buttons was
    // filled.
    bool shown[] = {true, true, (m_psh.dwFlags & PSH_NOAPPLYNOW) == 0, (m_psh.dwFlags & PSH_HASHELP) != 0};
    RECT client;
    GetClientRect(&client);
    int visibleCount = static_cast<int>(std::count(std::begin(shown), std::end(shown), true));
    // With Help hidden three buttons show, so OK, Cancel and Apply take places 1, 2 and 3 of 0 to
    // 3.
    int slot = 4 - visibleCount;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        CWnd* button = m_buttons[i].get();
        RECT rect;
        button->GetWindowRect(&rect);
        ScreenToClient(&rect);
        int width = rect.right - rect.left;
        int place = shown[i] ? slot++ : static_cast<int>(i);
        // Counted from the right edge. For a client width of 332 and buttons 75 wide, place 3
        // starts at 332 - 7 - 75 = 250 and place 1 at 332 - 7 - 225 - 12 = 88.
        int left = client.right - kMargin - (4 - place) * width - (3 - place) * kButtonGap;
        button->MoveWindow(left, rect.top, width, rect.bottom - rect.top);
        button->ShowWindow(shown[i] ? SW_SHOW : SW_HIDE);
    }
}

void CPropertySheet::UpdateApplyButton()
{
    bool changed =
        std::any_of(m_pages.begin(), m_pages.end(), [](const CPropertyPage* page) { return page->m_changed; });
    // There is no button before the sheet is built; BuildSheet calls this again once there is.
    if (CWnd* apply = GetDlgItem(ID_APPLY_NOW))
        apply->EnableWindow(changed ? TRUE : FALSE);
}

// Does not ask the old page; callers that need its consent go through SetActivePage.
void CPropertySheet::ShowPage(int index)
{
    CPropertyPage* page = GetPage(index);
    if (page == nullptr)
        return;
    if (page->GetSafeHwnd() == NULL_HWND) {
        // If the window cannot be created, the old page stays shown and m_active is unchanged.
        if (!page->CreatePage(this))
            return;
        QWidget* pageWidget = page->GetWidget();
        // Kept hidden until OnSetActive has run, so the operator does not see it half filled.
        pageWidget->hide();
        pageWidget->setGeometry(m_pageRect.left, m_pageRect.top, m_pageRect.right - m_pageRect.left,
                                m_pageRect.bottom - m_pageRect.top);
    }
    int previous = m_active;
    // Set before OnSetActive, so a handler that asks for the active page gets this one.
    m_active = index;
    SelectTab(index);
    page->OnSetActive();
    // Must be read before the old page is hidden, since hiding a widget that has the focus makes
    // Qt move the focus elsewhere.
    const bool focusToPage = FocusIsInAPageOrNowhere();
    if (CPropertyPage* old = GetPage(previous); old != nullptr && old != page && old->GetWidget() != nullptr)
        old->GetWidget()->hide();
    // The widget is fetched again because OnSetActive may have closed the page's window.
    if (QWidget* pageWidget = page->GetWidget())
        pageWidget->show();
    // The focus goes with the page (so Return in it presses the default button); one on the sheet's own
    // controls (its tabs and buttons) stays.
    if (focusToPage && page->GetSafeHwnd() != NULL_HWND)
        page->FocusFirstTabStop();
}

bool CPropertySheet::FocusIsInAPageOrNowhere() const
{
    QWidget* widget = GetWidget();
    // This is the widget that holds the focus inside the sheet, or will get it once the sheet is
    // active, so the answer also holds while another window is in front.
    QWidget* focused = widget != nullptr ? widget->focusWidget() : nullptr;
    if (focused == nullptr)
        return true;
    return std::any_of(m_pages.begin(), m_pages.end(), [focused](const CPropertyPage* page) {
        QWidget* pageWidget = page->GetWidget();
        return pageWidget != nullptr && (pageWidget == focused || pageWidget->isAncestorOf(focused));
    });
}

void CPropertySheet::MovePagesDown(int dy)
{
    QWidget* widget = GetWidget();
    if (widget == nullptr || dy == 0)
        return;
    QWidget* area = ClientAreaOf(widget);
    if (QTabBar* tabs = TabsOf(*this))
        tabs->move(tabs->x(), tabs->y() + dy);
    if (auto* frame = area->findChild<QFrame*>(QLatin1String(kPageFrameName), Qt::FindDirectChildrenOnly))
        frame->move(frame->x(), frame->y() + dy);
    // The stored area moves too, so pages whose windows are created later land in the new place.
    m_pageRect.top += dy;
    m_pageRect.bottom += dy;
    for (CPropertyPage* page : m_pages)
        if (QWidget* pageWidget = page->GetWidget())
            pageWidget->move(pageWidget->x(), m_pageRect.top);
}

void CPropertySheet::SelectTab(int index)
{
    QTabBar* tabs = TabsOf(*this);
    // This also covers an m_active of -1, when there is no tab to mark.
    if (tabs == nullptr || index < 0 || index >= tabs->count())
        return;
    QSignalBlocker blocker(tabs);
    tabs->setCurrentIndex(index);
}

void CPropertySheet::OnTabChosen(int index)
{
    // A signal for the page already shown needs no change, so a derived sheet's OnTabSelChanged is
    // not bothered with it.
    if (index != m_active)
        OnTabSelChanged(index);
}

void CPropertySheet::OnTabSelChanged(int index)
{
    ShowPageOfTab(index);
}

void CPropertySheet::ShowPageOfTab(int index)
{
    // The tab bar has already switched to the picked tab by now. SelectTab puts the mark back
    // without a signal, so the refusal does not start another page change.
    if (!SetActivePage(index))
        SelectTab(m_active);
}
