/*
 * Menus live as shared trees of items that CMenu objects point to, so several CMenu objects and a
 * window's bar can show and change the same tree. A registered template is copied into such a tree
 * by LoadMenu; SetMenu hands the tree to the window's bar, which turns it into Qt actions. Changes
 * made through CMenu queue a rebuild of the bars, while a context menu is built afresh when it is
 * tracked. A choice on a bar posts WM_COMMAND from its Qt action; for a context menu
 * TrackPopupMenu checks the chosen id and then posts or returns it.
 */
#include "platform/Menu.h"

#include "platform/Messages.h"
#include "platform/Wnd.h"
#include "platform/detail/Frame.h"
#include "platform/detail/WidgetBase.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <mutex>
#include <utility>

struct MenuItemData {
    UINT id = 0;
    std::string text;
    UINT flags = 0;  // MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_HELP; MF_POPUP when popup is set
    // A non-null pointer is what marks the item as a popup; flags does not hold MF_POPUP, and the
    // item's id stays 0.
    std::shared_ptr<MenuData> popup;
};

struct MenuData {
    std::vector<MenuItemData> items;
};

namespace {

// Bits an item may store. Masking with them drops MF_BYPOSITION and MF_POPUP, which callers pass
// in the same flags word.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_HELP;

// A function-local static is built on first use, so registrations made while other static objects
// are being constructed find the map ready.
std::map<UINT, MenuTemplate>& Templates()
{
    static std::map<UINT, MenuTemplate> templates;
    return templates;
}

std::mutex& TemplatesMutex()
{
    static std::mutex mutex;
    return mutex;
}

PopupMenuChooser g_chooser;

// Copies the texts and flags, so later changes through CMenu leave the template as registered and
// a second LoadMenu starts from its original state.
std::shared_ptr<MenuData> DataFromTemplate(const std::vector<MenuItemTemplate>& items)
{
    auto data = std::make_shared<MenuData>();
    for (const MenuItemTemplate& item : items) {
        MenuItemData entry;
        entry.id = item.id;
        entry.text = item.text ? item.text : "";
        entry.flags = item.flags & kStateBits;
        if (item.flags & MF_POPUP) {
            entry.popup = DataFromTemplate(item.items);
            entry.id = 0;
        }
        data->items.push_back(std::move(entry));
    }
    return data;
}

// The item an id or position names: its menu and index; null when there is none.
std::pair<MenuData*, size_t> FindByCommand(MenuData& data, UINT id)
{
    for (size_t i = 0; i < data.items.size(); ++i) {
        MenuItemData& item = data.items[i];
        // A popup is searched but never matched itself, since it has no command id; popups can be
        // named only by position. The search is depth first, so of two items with the same id the
        // earlier one in that order wins.
        if (item.popup) {
            auto found = FindByCommand(*item.popup, id);
            if (found.first != nullptr)
                return found;
        } else if ((item.flags & MF_SEPARATOR) == 0 && item.id == id) {
            return {&data, i};
        }
    }
    return {nullptr, 0};
}

// The pointer points into the items vector and is good only until an item is added or removed. A
// position counts in the top level alone; a negative one cast to UINT becomes huge (-1 gives
// 0xFFFFFFFF) and so falls out of range.
MenuItemData* FindItem(MenuData* data, UINT item, UINT flags)
{
    if (data == nullptr)
        return nullptr;
    if (flags & MF_BYPOSITION)
        return item < data->items.size() ? &data->items[item] : nullptr;
    auto found = FindByCommand(*data, item);
    return found.first ? &found.first->items[found.second] : nullptr;
}

bool IsEnabled(const MenuItemData& item)
{
    return (item.flags & (MF_GRAYED | MF_DISABLED)) == 0;
}

// Whether the operator can choose the command: an enabled item under enabled popups.
bool IsChoosable(const MenuData& data, UINT id)
{
    for (const MenuItemData& item : data.items) {
        // A disabled popup is skipped with its whole content, so an enabled command below it does
        // not count. The search goes on after it, as the same id may stand elsewhere.
        if (!IsEnabled(item))
            continue;
        if (item.popup ? IsChoosable(*item.popup, id) : (item.flags & MF_SEPARATOR) == 0 && item.id == id)
            return true;
    }
    return false;
}

// Qt's side of a menu: actions carry their command id; a chosen action posts WM_COMMAND to owner.
void FillQtMenu(QWidget* target, const MenuData& data, HWND owner)
{
    // Null when target is the menu bar; separators are then dropped, and the pull-downs made here
    // are the bar's own. Nested calls always get a QMenu.
    auto* menu = qobject_cast<QMenu*>(target);
    for (const MenuItemData& item : data.items) {
        QString text = ToQString(item.text);
        if (item.flags & MF_SEPARATOR) {
            if (menu != nullptr)
                menu->addSeparator();
            continue;
        }
        if (item.popup) {
            auto* sub = new QMenu(text, target);
            sub->setEnabled(IsEnabled(item));
            FillQtMenu(sub, *item.popup, owner);
            // A pull-down of the menu bar closing ends the window's menu loop.
            if (menu == nullptr && owner != NULL_HWND)
                QObject::connect(sub, &QMenu::aboutToHide, sub,
                                 [owner]() { PostMessage(owner, WM_EXITMENULOOP, FALSE, 0); });
            target->addAction(sub->menuAction());
            continue;
        }
        auto* action = new QAction(text, target);
        action->setData(item.id);
        action->setEnabled(IsEnabled(item));
        // A checkable action would toggle itself when chosen, but the tree is the source of the
        // check mark: the program changes it with CheckMenuItem, and the next rebuild shows it.
        action->setCheckable((item.flags & MF_CHECKED) != 0);
        action->setChecked((item.flags & MF_CHECKED) != 0);
        UINT id = item.id;
        // Without an owner nothing is sent: ShowQtPopup reads the chosen id from the action's data
        // instead.
        if (owner != NULL_HWND) {
            QObject::connect(action, &QAction::triggered, action, [owner, id]() {
                PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), CN_COMMAND), 0);
            });
            // The item under the mouse or the keyboard: the owner hears of it (menu help texts).
            UINT state = item.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
            // The state is captured when the action is built; a state change reaches this message
            // through the rebuild that makes a new action.
            QObject::connect(action, &QAction::hovered, action, [owner, id, state]() {
                SendMessage(owner, WM_MENUSELECT,
                            MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(state | MF_HILITE)), 0);
            });
        }
        target->addAction(action);
    }
}

// A window's menu bar: it holds the window's CMenu (GetMenu) and redraws itself after menu changes.
class MenuBarWidget : public QMenuBar {
public:
    MenuBarWidget(QWidget* window, HWND owner) : QMenuBar(window), m_owner(owner)
    {
        setObjectName(QStringLiteral("korlaMenuBar"));
        setNativeMenuBar(false);
        Bars().push_back(this);
    }
    ~MenuBarWidget() override { std::erase(Bars(), this); }

    // The window's menu; null while it has none.
    CMenu* Menu() { return m_menus.empty() || !m_menus.back()->Data() ? nullptr : m_menus.back().get(); }

    // A new menu gets a new object: a pointer the program took from GetMenu keeps naming the old menu.
    void Attach(const std::shared_ptr<MenuData>& data)
    {
        if (Menu() != nullptr && Menu()->Data() == data)
            return;
        auto menu = std::make_unique<CMenu>();
        menu->AttachData(data);
        m_menus.push_back(std::move(menu));
    }

    // Pushes an empty CMenu rather than removing the old one: Menu() then answers null, while
    // pointers given out by GetMenu stay valid as long as the bar lives.
    void Detach() { m_menus.push_back(std::make_unique<CMenu>()); }

    void Rebuild()
    {
        m_refreshQueued = false;
        for (QAction* action : actions()) {
            removeAction(action);
            // Deletion waits for the event loop because a rebuild can start inside an action's own
            // signal, for example when the owner calls DrawMenuBar while handling WM_MENUSELECT.
            action->deleteLater();
        }
        // Direct children are enough: deeper sub-menus are children of these popups and go with
        // them.
        for (QMenu* popup : findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
            popup->deleteLater();
        if (CMenu* menu = Menu())
            FillQtMenu(this, *menu->Data(), m_owner);
    }

    // Joins a burst of changes into one rebuild: graying three items in a row queues one timer. A
    // direct Rebuild in between clears the flag, so the waiting timer finds nothing to do. The
    // timer is tied to this bar and is dropped if the bar goes first.
    void QueueRebuild()
    {
        if (m_refreshQueued)
            return;
        m_refreshQueued = true;
        QTimer::singleShot(0, this, [this]() {
            if (m_refreshQueued)
                Rebuild();
        });
    }

    static std::vector<MenuBarWidget*>& Bars()
    {
        static std::vector<MenuBarWidget*> bars;
        return bars;
    }

private:
    HWND m_owner;
    std::vector<std::unique_ptr<CMenu>> m_menus;  // the window's menus, the current one last
    bool m_refreshQueued = false;
};

// A tree does not know which bars show it, so every bar is queued, whether or not its menu
// changed.
void MenusChanged()
{
    for (MenuBarWidget* bar : MenuBarWidget::Bars())
        bar->QueueRebuild();
}

MenuBarWidget* MenuBarOf(const QWidget* window)
{
    return window ? window->findChild<MenuBarWidget*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

UINT ShowQtPopup(const CMenu& popup, int x, int y)
{
    QMenu menu;
    FillQtMenu(&menu, *popup.Data(), NULL_HWND);
    QAction* chosen = menu.exec(QPoint(x, y));
    // Dismissing the menu gives 0, so an item whose id is 0 cannot be told from no choice.
    return chosen ? chosen->data().toUInt() : 0;
}

}  // namespace

void RegisterMenuTemplate(MenuTemplate menuTemplate)
{
    std::lock_guard<std::mutex> lock(TemplatesMutex());
    UINT id = menuTemplate.id;
    Templates()[id] = std::move(menuTemplate);
}

// The pointer outlives the lock because map nodes do not move and nothing erases them; registering
// the same id again replaces the contents it points to.
const MenuTemplate* FindMenuTemplate(UINT id)
{
    std::lock_guard<std::mutex> lock(TemplatesMutex());
    auto it = Templates().find(id);
    return it != Templates().end() ? &it->second : nullptr;
}

namespace menu {
// MF_POPUP is stripped because DataFromTemplate would otherwise make the item an empty popup and
// drop its id. The text pointer is kept, not copied, so it must live as long as the template;
// string literals do.
MenuItemTemplate Item(const char* text, UINT id, UINT flags)
{
    return MenuItemTemplate{text, id, flags & ~MF_POPUP, {}};
}

MenuItemTemplate Popup(const char* text, std::vector<MenuItemTemplate> items, UINT flags)
{
    return MenuItemTemplate{text, 0, flags | MF_POPUP, std::move(items)};
}

MenuItemTemplate Separator()
{
    return MenuItemTemplate{"", 0, MF_SEPARATOR, {}};
}
}  // namespace menu

CMenu::CMenu() = default;
CMenu::~CMenu() = default;

BOOL CMenu::LoadMenu(UINT id)
{
    const MenuTemplate* menuTemplate = FindMenuTemplate(id);
    if (menuTemplate == nullptr || m_data)
        return FALSE;
    m_data = DataFromTemplate(menuTemplate->items);
    return TRUE;
}

BOOL CMenu::CreateMenu()
{
    if (m_data)
        return FALSE;
    m_data = std::make_shared<MenuData>();
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_data)
        return FALSE;
    Detach();
    return TRUE;
}

// Deletes the cached sub-menu objects, so pointers from GetSubMenu end here. The tree itself lives
// on while a bar or another CMenu shares it.
void CMenu::Detach()
{
    m_data.reset();
    m_subMenus.clear();
}

void CMenu::AttachData(std::shared_ptr<MenuData> data)
{
    // Attaching the same tree again keeps the cached sub-menus, and with them the pointers callers
    // hold.
    if (data != m_data)
        m_subMenus.clear();
    m_data = std::move(data);
}

UINT CMenu::GetMenuItemCount() const
{
    // An empty menu answers 0; an object without a menu answers 0xFFFFFFFF.
    return m_data ? static_cast<UINT>(m_data->items.size()) : MENU_ITEM_NOT_FOUND;
}

UINT CMenu::GetMenuItemID(int position) const
{
    const MenuItemData* item = FindItem(m_data.get(), static_cast<UINT>(position), MF_BYPOSITION);
    if (item == nullptr || item->popup)
        return MENU_ITEM_NOT_FOUND;
    return (item->flags & MF_SEPARATOR) ? 0 : item->id;
}

int CMenu::GetMenuString(UINT item, std::string& text, UINT flags) const
{
    const MenuItemData* found = FindItem(m_data.get(), item, flags);
    text = found ? found->text : std::string();
    return static_cast<int>(text.size());
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const
{
    const MenuItemData* found = FindItem(m_data.get(), item, flags);
    if (found == nullptr)
        return MENU_ITEM_NOT_FOUND;
    // A popup's item count goes above the low byte: a grayed popup of 3 items gives 0x0001 |
    // 0x0010 | 0x0300 = 0x0311. Test MF_POPUP first, since a count of 8 sets the same bit as
    // MF_SEPARATOR.
    if (found->popup)
        return (found->flags & kStateBits) | MF_POPUP | (static_cast<UINT>(found->popup->items.size()) << 8);
    return found->flags & kStateBits;
}

CMenu* CMenu::GetSubMenu(int position) const
{
    const MenuItemData* item = FindItem(m_data.get(), static_cast<UINT>(position), MF_BYPOSITION);
    if (item == nullptr || !item->popup)
        return nullptr;
    // Repeated calls give the same object for the same popup. It shares the popup's tree, so
    // changes through it show in this menu too.
    for (const auto& sub : m_subMenus)
        if (sub->m_data == item->popup)
            return sub.get();
    auto sub = std::make_unique<CMenu>();
    sub->m_data = item->popup;
    m_subMenus.push_back(std::move(sub));
    return m_subMenus.back().get();
}

UINT CMenu::EnableMenuItem(UINT item, UINT flags)
{
    MenuItemData* found = FindItem(m_data.get(), item, flags);
    if (found == nullptr)
        return MENU_ITEM_NOT_FOUND;
    UINT previous = found->flags & (MF_GRAYED | MF_DISABLED);
    // flags both names the item and carries its new state; MF_ENABLED is 0, so it just clears the
    // two bits. With MF_BYPOSITION | MF_GRAYED (0x0401), a checked item goes from 0x0008 to 0x0009
    // and the answer is 0.
    found->flags = (found->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    MenusChanged();
    return previous;
}

UINT CMenu::CheckMenuItem(UINT item, UINT flags)
{
    MenuItemData* found = FindItem(m_data.get(), item, flags);
    if (found == nullptr)
        return MENU_ITEM_NOT_FOUND;
    UINT previous = found->flags & MF_CHECKED;
    found->flags = (found->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    MenusChanged();
    return previous;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const char* text)
{
    if (!m_data || (flags & MF_POPUP))
        return FALSE;  // sub-menus come from menu tables
    MenuItemData item;
    item.flags = flags & kStateBits;
    item.id = (flags & MF_SEPARATOR) ? 0 : static_cast<UINT>(id);
    item.text = text ? text : "";
    m_data->items.push_back(std::move(item));
    MenusChanged();
    return TRUE;
}

BOOL CMenu::RemoveMenu(UINT item, UINT flags)
{
    if (!m_data)
        return FALSE;
    MenuData* owner = m_data.get();
    size_t index = item;
    // By command the item may sit in a sub-menu, so the erase must work on the menu that holds it.
    // When nothing is found owner becomes null, which the next check catches.
    if ((flags & MF_BYPOSITION) == 0)
        std::tie(owner, index) = FindByCommand(*m_data, item);
    if (owner == nullptr || index >= owner->items.size())
        return FALSE;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    MenusChanged();
    return TRUE;
}

BOOL CMenu::DeleteMenu(UINT item, UINT flags)
{
    return RemoveMenu(item, flags);
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT*)
{
    if (!m_data)
        return FALSE;
    // The handle is read before the menu runs its event loop, so owner is not touched after the
    // menu closes.
    HWND ownerHandle = owner ? owner->GetSafeHwnd() : NULL_HWND;
    UINT id = g_chooser ? g_chooser(*this, x, y) : ShowQtPopup(*this, x, y);
    // A chooser may answer any id; one that is missing, disabled or under a disabled popup counts
    // as no choice.
    if (id != 0 && !IsChoosable(*m_data, id))
        id = 0;
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(id);
    if (id != 0 && (flags & TPM_NONOTIFY) == 0 && ownerHandle != NULL_HWND)
        PostMessage(ownerHandle, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), CN_COMMAND), 0);
    return TRUE;
}

// An empty chooser brings back the Qt menu.
PopupMenuChooser SetPopupMenuChooser(PopupMenuChooser chooser)
{
    PopupMenuChooser previous = std::move(g_chooser);
    g_chooser = std::move(chooser);
    return previous;
}

BOOL CWnd::SetMenu(CMenu* menu)
{
    QWidget* window = GetWidget();
    if (window == nullptr || !window->isWindow())
        return FALSE;  // only a top-level window has a menu bar
    MenuBarWidget* bar = MenuBarOf(window);
    if (menu == nullptr || !menu->Data()) {
        if (bar != nullptr && bar->Menu() != nullptr) {
            bar->Detach();
            bar->Rebuild();
            RemoveFrameBar(window, bar);
        }
        return TRUE;
    }
    if (bar == nullptr)
        bar = new MenuBarWidget(window, m_hWnd);
    // Read before Attach, which makes Menu() non-null; the bar must enter the frame only when it
    // was not showing a menu before.
    bool shown = bar->Menu() != nullptr;
    bar->Attach(menu->Data());
    bar->Rebuild();
    if (!shown)
        AddFrameBar(window, bar, FrameSlot::MenuBar);
    return TRUE;
}

// The object belongs to the bar and is not the CMenu given to SetMenu, though both share one tree.
CMenu* CWnd::GetMenu() const
{
    MenuBarWidget* bar = MenuBarOf(GetWidget());
    return bar != nullptr ? bar->Menu() : nullptr;
}

// Rebuilds at once instead of waiting for a queued refresh.
void CWnd::DrawMenuBar()
{
    if (MenuBarWidget* bar = MenuBarOf(GetWidget()))
        bar->Rebuild();
}

void CWnd::RepositionBars(UINT, UINT, UINT)
{
    // The frame's layout keeps the bars around the client area; there is nothing to move by hand.
    if (QWidget* window = GetWidget(); window != nullptr && window->layout() != nullptr)
        window->layout()->activate();
}
