/*
 * Implements the bar as a frame whose horizontal layout holds one QLabel per pane. The CStatusBar
 * methods look up that widget on each call and address panes by index, so Create comes first, then
 * SetIndicators, then the calls on single panes. Until then they return FALSE, zero or empty
 * values. A pane record holds id, style, width and label, while its text lives only in the label.
 */
#include "platform/StatusBar.h"

#include "platform/detail/Frame.h"
#include "platform/detail/WidgetBase.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <vector>

namespace {

constexpr int kDefaultPaneWidth = 100;

class StatusBarWidget : public QFrame {
public:
    explicit StatusBarWidget(QWidget* parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("korlaStatusBar"));
        m_layout = new QHBoxLayout(this);
        m_layout->setContentsMargins(2, 2, 2, 2);
        m_layout->setSpacing(2);
    }

    struct Pane {
        UINT id = 0;
        UINT style = SBPS_NORMAL;
        int width = kDefaultPaneWidth;
        // A child of the bar: SetPanes deletes it when the panes are replaced, otherwise Qt does
        // so together with the bar.
        QLabel* label = nullptr;
    };

    // Replaces the whole row, so earlier texts and styles are lost and pointers obtained from
    // PaneAt become invalid.
    void SetPanes(const UINT* ids, int count)
    {
        for (Pane& pane : m_panes)
            delete pane.label;
        m_panes.clear();
        for (int i = 0; i < count; ++i) {
            Pane pane;
            pane.id = ids[i];
            pane.style = ids[i] == ID_SEPARATOR ? SBPS_NOBORDERS | SBPS_STRETCH : SBPS_NORMAL;
            pane.label = new QLabel(this);
            pane.label->setTextFormat(Qt::PlainText);
            m_layout->addWidget(pane.label);
            pane.label->show();  // counted by the layout also while the window is still hidden
            m_panes.push_back(pane);
            // Runs after addWidget, because setStretchFactor only finds a label that is already in
            // the layout.
            Apply(m_panes.back());
        }
    }

    Pane* PaneAt(int index)
    {
        if (index < 0 || static_cast<size_t>(index) >= m_panes.size())
            return nullptr;
        return &m_panes[static_cast<size_t>(index)];
    }

    int Count() const { return static_cast<int>(m_panes.size()); }

    // Brings the label in line with the pane record; call it after changing style or width.
    void Apply(Pane& pane)
    {
        bool stretch = (pane.style & SBPS_STRETCH) != 0;
        pane.label->setFrameShape((pane.style & SBPS_NOBORDERS) ? QFrame::NoFrame : QFrame::Panel);
        pane.label->setFrameShadow((pane.style & SBPS_POPOUT) ? QFrame::Raised : QFrame::Sunken);
        pane.label->setEnabled((pane.style & SBPS_DISABLED) == 0);
        // For a stretching pane the width is only a lower bound. The maximum must be lifted
        // explicitly, since a pane that was fixed at 100 before still has 100 as its maximum.
        if (stretch) {
            pane.label->setMinimumWidth(pane.width);
            pane.label->setMaximumWidth(QWIDGETSIZE_MAX);
        } else {
            pane.label->setFixedWidth(pane.width);
        }
        m_layout->setStretchFactor(pane.label, stretch ? 1 : 0);
    }

private:
    QHBoxLayout* m_layout;
    std::vector<Pane> m_panes;
};

// Null before Create, when the window has no widget yet.
StatusBarWidget* BarWidget(const CWnd& wnd)
{
    return dynamic_cast<StatusBarWidget*>(wnd.GetWidget());
}

StatusBarWidget::Pane* PaneOf(const CWnd& wnd, int index)
{
    StatusBarWidget* bar = BarWidget(wnd);
    return bar ? bar->PaneAt(index) : nullptr;
}

}  // namespace

CStatusBar::CStatusBar() = default;
CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    QWidget* parentWidget = parent ? parent->GetWidget() : nullptr;
    // A bar can be created only once, and only under a parent that already has its widget.
    if (GetSafeHwnd() != NULL_HWND || parentWidget == nullptr)
        return FALSE;
    auto* bar = new StatusBarWidget(ClientAreaOf(parentWidget));
    SetWidgetStyle(bar, style);
    SetWidgetControlId(bar, static_cast<int>(id));
    if (!AttachWidget(bar))
        return FALSE;
    // Only a top-level window gives the bar a frame slot; under another parent it stays a plain
    // child of the client area.
    if (parentWidget->isWindow())
        AddFrameBar(parentWidget, bar, (style & CBRS_ALIGN_TOP) ? FrameSlot::Top : FrameSlot::Bottom);
    bar->setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

// The unnamed control style is ignored.
BOOL CStatusBar::CreateEx(CWnd* parent, DWORD, DWORD style, UINT id)
{
    return Create(parent, style, id);
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    StatusBarWidget* bar = BarWidget(*this);
    // A count of 0 is accepted, even with null ids, and removes all panes.
    if (bar == nullptr || count < 0 || (ids == nullptr && count > 0))
        return FALSE;
    // Must exist before the panes change and lives until the return, so it spans the whole change.
    KeepClientSize keep(bar);
    bar->SetPanes(ids, count);
    return TRUE;
}

int CStatusBar::GetCount() const
{
    StatusBarWidget* bar = BarWidget(*this);
    return bar ? bar->Count() : 0;
}

BOOL CStatusBar::SetPaneText(int index, const char* text, BOOL update)
{
    StatusBarWidget::Pane* pane = PaneOf(*this, index);
    if (pane == nullptr)
        return FALSE;
    pane->label->setText(ToQString(text ? text : ""));
    // repaint draws at once instead of at the next event loop pass, so progress texts appear even
    // while the GUI thread is busy.
    if (update)
        pane->label->repaint();
    return TRUE;
}

std::string CStatusBar::GetPaneText(int index) const
{
    StatusBarWidget::Pane* pane = PaneOf(*this, index);
    return pane ? FromQString(pane->label->text()) : std::string();
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    StatusBarWidget::Pane* pane = PaneOf(*this, index);
    if (pane == nullptr)
        return;
    // All three values are overwritten, so a caller that changes just one reads the others with
    // GetPaneInfo first. The text stays.
    pane->id = id;
    pane->style = style;
    pane->width = std::max(0, width);
    KeepClientSize keep(BarWidget(*this));
    BarWidget(*this)->Apply(*pane);
}

int CStatusBar::GetPaneWidthForText(int index, const std::string& text) const
{
    StatusBarWidget::Pane* pane = PaneOf(*this, index);
    if (pane == nullptr)
        return 0;
    QLabel* label = pane->label;
    QMargins margins = label->contentsMargins();
    int textWidth = label->fontMetrics().horizontalAdvance(ToQString(text));
    // One average character is added as slack. For example, a text 60 wide, margins of 1 on each
    // side, no label margin and an average character of 7 give 60 + 1 + 1 + 0 + 7 = 69.
    return textWidth + margins.left() + margins.right() + 2 * label->margin() + label->fontMetrics().averageCharWidth();
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const
{
    // A missing pane gives three zeros, and SBPS_NORMAL is also 0, so a zero style does not prove
    // that the pane exists.
    StatusBarWidget::Pane* pane = PaneOf(*this, index);
    id = pane ? pane->id : 0;
    style = pane ? pane->style : 0;
    width = pane ? pane->width : 0;
}

UINT CStatusBar::GetItemID(int index) const
{
    StatusBarWidget::Pane* pane = PaneOf(*this, index);
    return pane ? pane->id : 0;
}

int CStatusBar::CommandToIndex(UINT id) const
{
    // The lowest index wins when ids repeat, as with several ID_SEPARATOR panes.
    for (int i = 0; i < GetCount(); ++i)
        if (GetItemID(i) == id)
            return i;
    return -1;
}

void CStatusBar::GetItemRect(int index, RECT* rect) const
{
    StatusBarWidget::Pane* pane = PaneOf(*this, index);
    if (rect == nullptr)
        return;
    if (pane == nullptr) {
        *rect = RECT{};
        return;
    }
    // Applies a pending layout first; otherwise the geometry could predate the last SetIndicators
    // or SetPaneInfo.
    BarWidget(*this)->layout()->activate();
    // RECT's right and bottom lie just outside the pane, while QRect::right() is the last pixel
    // inside. With left 2 and width 100 the result is 102, where QRect::right() would give 101.
    QRect geometry = pane->label->geometry();
    *rect =
        RECT{geometry.left(), geometry.top(), geometry.left() + geometry.width(), geometry.top() + geometry.height()};
}
