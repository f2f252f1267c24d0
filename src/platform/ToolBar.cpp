/*
 * Keeps toolbar tables by resource id and builds rows of Qt buttons from them. LoadToolBar finds a
 * table, rebuilds the row with placeholder icons and then cuts the real images from the bitmap if
 * there is one; SetButtons builds a row from bare ids. Clicks and tool tip requests go as messages
 * to the carrying window, which is looked up at the time of the event. The lookups and button
 * operations read the row held by the bar's widget, so they need a created bar and otherwise
 * return FALSE, -1, 0 or an empty rectangle.
 */
#include "platform/ToolBar.h"

#include "platform/Messages.h"
#include "platform/Notifications.h"
#include "platform/detail/DCInternal.h"
#include "platform/detail/Frame.h"
#include "platform/detail/WidgetBase.h"
#include "platform/detail/WindowHandles.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>
#include <QToolTip>
#include <QVariant>
#include <map>
#include <mutex>

namespace {

std::map<UINT, ToolBarTemplate>& Templates()
{
    // Built on the first call, so registrations made by static objects in other source files find
    // a ready map whatever the order of initialisation.
    static std::map<UINT, ToolBarTemplate> templates;
    return templates;
}

std::mutex& TemplatesMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Until the bitmaps exist, every button shows the same neutral square.
QIcon PlaceholderIcon(const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(QColor(0xB4, 0xBE, 0xC8));
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x6E, 0x78, 0x82));
    // The outline reaches one pixel beyond the given size, hence the - 1: for 16 by 15 it runs
    // from 0 to 15 and from 0 to 14.
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return QIcon(pixmap);
}

// A button's tool tip: the window that carries the bar is asked for the text (WM_NOTIFY TTN_NEEDTEXT, idFrom the
// button's command id); without an answer the tip of the bar's table shows.
class ButtonTipFilter : public QObject {
public:
    ButtonTipFilter(QObject* parent, UINT id) : QObject(parent), m_id(id) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto* button = qobject_cast<QWidget*>(watched);
        QWidget* bar = button != nullptr ? button->parentWidget() : nullptr;
        HWND owner = bar != nullptr ? ParentHandleOfWidget(bar) : NULL_HWND;
        if (owner == NULL_HWND)
            return false;
        NMTTDISPINFO info;
        info.hdr.hwndFrom = HandleOfWidget(bar);
        info.hdr.idFrom = m_id;
        info.hdr.code = TTN_NEEDTEXT;
        // The handler run by SendMessage may destroy the button, and with it this filter, which is
        // its child. After that neither may be touched, and returning true ends the event there.
        QPointer<QWidget> alive(button);
        SendMessage(owner, WM_NOTIFY, static_cast<WPARAM>(m_id), reinterpret_cast<LPARAM>(&info));
        if (!alive)
            return true;
        // The window can answer through the pointer or by filling the buffer; the pointer wins
        // when both are set.
        std::string text = info.lpszText != nullptr ? std::string(info.lpszText) : std::string(info.szText);
        // Returning false lets the button handle the event itself, which shows the tip set from
        // the table.
        if (text.empty())
            return false;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), QString::fromStdString(text), button);
        return true;
    }

private:
    UINT m_id;
};

// The row of buttons. m_items and m_ids have the same length and order, separators included, so
// one index serves both. Entries with ID_SEPARATOR are plain frames and the others are
// QToolButtons; the static casts depend on checking the id first.
class ToolBarWidget : public QFrame {
public:
    ToolBarWidget(QWidget* parent, bool flat) : QFrame(parent), m_flat(flat)
    {
        setObjectName(QStringLiteral("korlaToolBar"));
        setFrameShape(QFrame::NoFrame);
        m_layout = new QHBoxLayout(this);
        m_layout->setContentsMargins(2, 2, 2, 2);
        m_layout->setSpacing(1);
        // The stretch takes the spare width and so keeps the buttons at the left. It has to remain
        // the last layout item.
        m_layout->addStretch(1);
    }

    void SetButtons(const std::vector<ToolBarButtonTemplate>& buttons, const QSize& imageSize)
    {
        // Deleting a widget also removes it from the layout, so just the stretch is left when the
        // new row goes in.
        for (QWidget* item : m_items)
            delete item;
        m_items.clear();
        m_ids.clear();
        for (const ToolBarButtonTemplate& button : buttons) {
            QWidget* item = button.id == ID_SEPARATOR ? MakeSeparator(imageSize) : MakeButton(button, imageSize);
            // The new item goes in right before the stretch: at position 0 in an empty bar, at 3
            // after three items.
            m_layout->insertWidget(m_layout->count() - 1, item);
            item->show();  // counted by the layout also while the window is still hidden
            m_items.push_back(item);
            m_ids.push_back(button.id);
        }
    }

    // Gives the buttons, in order and leaving out separators, the images of a strip of image-sized pictures;
    // white is transparent. Buttons past the strip's end keep their placeholder.
    void SetImages(const QImage& strip, const QSize& imageSize)
    {
        QImage source = strip.convertToFormat(QImage::Format_ARGB32);
        int image = 0;
        for (size_t i = 0; i < m_ids.size(); ++i) {
            if (m_ids[i] == ID_SEPARATOR)
                continue;
            QRect part(image * imageSize.width(), 0, imageSize.width(), imageSize.height());
            // Counts pictures, not row positions: with button, separator, button, the last one
            // takes image 1, which at 16 pixels wide covers x 16 to 31.
            ++image;
            // QRect's right and bottom are the last pixels inside, so a picture that is cut off is
            // refused too. In a strip 40 wide, image 2 would cover 32 to 47 and ends the loop.
            if (part.right() >= source.width() || part.bottom() >= source.height())
                break;
            QImage picture = source.copy(part);
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if ((picture.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu)
                        picture.setPixel(x, y, 0);
            static_cast<QToolButton*>(m_items[i])->setIcon(QIcon(QPixmap::fromImage(picture)));
        }
    }

    QToolButton* Button(int id) const
    {
        // Separators are passed over, so id 0 finds no button, while IndexOf(0) gives the first
        // separator.
        for (size_t i = 0; i < m_ids.size(); ++i)
            if (m_ids[i] != ID_SEPARATOR && static_cast<int>(m_ids[i]) == id)
                return static_cast<QToolButton*>(m_items[i]);
        return nullptr;
    }

    int IndexOf(UINT id) const
    {
        for (size_t i = 0; i < m_ids.size(); ++i)
            if (m_ids[i] == id)
                return static_cast<int>(i);
        return -1;
    }

    UINT IdAt(int index) const
    {
        // An index out of range gives 0, the same value as a separator; compare with Count to tell
        // them apart.
        return index >= 0 && static_cast<size_t>(index) < m_ids.size() ? m_ids[static_cast<size_t>(index)] : 0;
    }

    QWidget* ItemAt(int index) const
    {
        if (index < 0 || static_cast<size_t>(index) >= m_items.size())
            return nullptr;
        return m_items[static_cast<size_t>(index)];
    }

    int Count() const { return static_cast<int>(m_ids.size()); }

private:
    QWidget* MakeSeparator(const QSize& imageSize)
    {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        // Same height as the buttons: for 16 by 15 images a separator is 8 by 21 and a button 23
        // by 21.
        line->setFixedSize(8, imageSize.height() + 6);
        return line;
    }

    QWidget* MakeButton(const ToolBarButtonTemplate& button, const QSize& imageSize)
    {
        auto* tool = new QToolButton(this);
        tool->setAutoRaise(m_flat);
        tool->setIcon(PlaceholderIcon(imageSize));
        tool->setIconSize(imageSize);
        tool->setFixedSize(imageSize.width() + 7, imageSize.height() + 6);
        // A click on the bar leaves the keyboard focus where it was.
        tool->setFocusPolicy(Qt::NoFocus);
        if (button.tip != nullptr)
            tool->setToolTip(QString::fromUtf8(button.tip));
        tool->installEventFilter(new ButtonTipFilter(tool, button.id));
        UINT id = button.id;
        connect(tool, &QToolButton::clicked, this, [this, id]() {
            HWND bar = HandleOfWidget(this);
            HWND owner = ParentHandleOfWidget(this);
            // The command id travels in the low 16 bits of the WPARAM, so it must not exceed
            // 65535.
            if (owner != NULL_HWND)
                SendMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), static_cast<LPARAM>(bar));
        });
        return tool;
    }

    bool m_flat;
    QHBoxLayout* m_layout;
    std::vector<QWidget*> m_items;
    std::vector<UINT> m_ids;
};

ToolBarWidget* BarWidget(const CWnd& wnd)
{
    // Null both before the bar is created and when the window's widget is of another class.
    return dynamic_cast<ToolBarWidget*>(wnd.GetWidget());
}

}  // namespace

void RegisterToolBarTemplate(ToolBarTemplate toolBarTemplate)
{
    std::lock_guard<std::mutex> lock(TemplatesMutex());
    UINT id = toolBarTemplate.id;
    // A table registered under an id already in use replaces the earlier one.
    Templates()[id] = std::move(toolBarTemplate);
}

const ToolBarTemplate* FindToolBarTemplate(UINT id)
{
    std::lock_guard<std::mutex> lock(TemplatesMutex());
    auto it = Templates().find(id);
    // Map entries do not move when others are added, so the pointer stays usable after the lock is
    // released. Registering the same id again overwrites the table it points to.
    return it != Templates().end() ? &it->second : nullptr;
}

CToolBar::CToolBar() : m_ctrl(*this) {}
CToolBar::~CToolBar() = default;

BOOL CToolBar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, RECT, UINT id)
{
    QWidget* parentWidget = parent ? parent->GetWidget() : nullptr;
    // A bar can be created once per object, and the parent must already have its widget.
    if (GetSafeHwnd() != NULL_HWND || parentWidget == nullptr)
        return FALSE;
    auto* bar = new ToolBarWidget(ClientAreaOf(parentWidget), (ctrlStyle & TBSTYLE_FLAT) != 0);
    SetWidgetStyle(bar, style);
    SetWidgetControlId(bar, static_cast<int>(id));
    if (!AttachWidget(bar))
        return FALSE;
    // Frame slots are used just for top-level windows; in a child window the bar gets no slot.
    if (parentWidget->isWindow())
        AddFrameBar(parentWidget, bar, (style & CBRS_ALIGN_BOTTOM) ? FrameSlot::Bottom : FrameSlot::Top);
    bar->setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    // Without TBSTYLE_FLAT the buttons keep their raised borders; CreateEx is flat by default.
    return CreateEx(parent, 0, style, RECT{}, id);
}

BOOL CToolBar::LoadToolBar(UINT resourceId)
{
    const ToolBarTemplate* toolBarTemplate = FindToolBarTemplate(resourceId);
    ToolBarWidget* bar = BarWidget(*this);
    if (toolBarTemplate == nullptr || bar == nullptr)
        return FALSE;
    KeepClientSize keep(bar);
    QSize imageSize(toolBarTemplate->buttonWidth, toolBarTemplate->buttonHeight);
    // The buttons must exist before SetImages, which replaces the icons of the current row.
    bar->SetButtons(toolBarTemplate->buttons, imageSize);
    // The bitmap of the same resource id, when there is one, holds the buttons' images side by side.
    QImage strip = LoadResourceImage(resourceId);
    if (!strip.isNull())
        bar->SetImages(strip, imageSize);
    return TRUE;
}

BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
    ToolBarWidget* bar = BarWidget(*this);
    // A null list is accepted with a count of 0, which empties the bar.
    if (bar == nullptr || (ids == nullptr && count > 0))
        return FALSE;
    std::vector<ToolBarButtonTemplate> buttons;
    for (int i = 0; i < count; ++i)
        buttons.push_back(ToolBarButtonTemplate{ids[i], nullptr});
    KeepClientSize keep(bar);
    // No bitmap is loaded here, so the buttons keep their placeholders, and with no tips in the
    // list the text can come from the carrying window alone.
    bar->SetButtons(buttons, QSize(16, 15));
    return TRUE;
}

int CToolBar::CommandToIndex(UINT id) const
{
    ToolBarWidget* bar = BarWidget(*this);
    return bar ? bar->IndexOf(id) : -1;
}

UINT CToolBar::GetItemID(int index) const
{
    ToolBarWidget* bar = BarWidget(*this);
    return bar ? bar->IdAt(index) : 0;
}

void CToolBar::GetItemRect(int index, RECT* rect) const
{
    ToolBarWidget* bar = BarWidget(*this);
    QWidget* item = bar ? bar->ItemAt(index) : nullptr;
    if (rect == nullptr)
        return;
    if (item == nullptr) {
        *rect = RECT{};
        return;
    }
    // Qt may put off laying out a changed row until its event loop runs; activating the layout now
    // gives the item its current position.
    bar->layout()->activate();
    // RECT's right and bottom lie one past the last pixel, unlike QRect's, so they are computed
    // from the size. A first button 23 wide starts at the margin, 2, and gives right 25.
    QRect geometry = item->geometry();
    *rect =
        RECT{geometry.left(), geometry.top(), geometry.left() + geometry.width(), geometry.top() + geometry.height()};
}

BOOL CToolBarCtrl::EnableButton(int id, BOOL enable)
{
    ToolBarWidget* bar = BarWidget(m_bar);
    QToolButton* button = bar ? bar->Button(id) : nullptr;
    if (button == nullptr)
        return FALSE;
    button->setEnabled(enable != FALSE);
    return TRUE;
}

BOOL CToolBarCtrl::HideButton(int id, BOOL hide)
{
    ToolBarWidget* bar = BarWidget(m_bar);
    QToolButton* button = bar ? bar->Button(id) : nullptr;
    if (button == nullptr)
        return FALSE;
    // A hidden button stays in the row's lists, so indexes and the button count do not shift.
    button->setHidden(hide != FALSE);
    return TRUE;
}

BOOL CToolBarCtrl::IsButtonEnabled(int id) const
{
    ToolBarWidget* bar = BarWidget(m_bar);
    QToolButton* button = bar ? bar->Button(id) : nullptr;
    // Qt also reports a button as disabled while the bar or a window above it is disabled.
    return button != nullptr && button->isEnabled() ? TRUE : FALSE;
}

BOOL CToolBarCtrl::IsButtonHidden(int id) const
{
    ToolBarWidget* bar = BarWidget(m_bar);
    QToolButton* button = bar ? bar->Button(id) : nullptr;
    // isHidden looks at the button's own state, so a button in a bar not yet shown does not count
    // as hidden.
    return button != nullptr && button->isHidden() ? TRUE : FALSE;
}

int CToolBarCtrl::GetButtonCount() const
{
    ToolBarWidget* bar = BarWidget(m_bar);
    // Separators are included in the count.
    return bar ? bar->Count() : 0;
}
