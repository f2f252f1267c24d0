// Menus: tables registered under their resource id (as dialog templates are), loaded into CMenu objects,
// attached to a window as its menu bar (CWnd::SetMenu) or tracked as a context menu. Choosing an item
// posts WM_COMMAND (item id, 0) to the owner window.
//
//   static const MenuTemplateRegistration reg{{
//       132,
//       {
//           menu::Popup("&File", {menu::Item("&Save", 32700), menu::Separator(), menu::Item("&Close", 32715)}),
//           menu::Popup("&View", {menu::Item("Print with &date", 32697, MF_CHECKED)}),
//       }}};
#pragma once

#include "platform/WinTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWnd;

// Menu messages to the window whose menu bar it is: WM_MENUSELECT (item id, MF_* state with MF_HILITE; 0) when
// an item is highlighted, WM_EXITMENULOOP (FALSE, 0) when a pull-down of the bar closes.
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_EXITMENULOOP = 0x0212;

// Item flags and the ways items are named.
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_HELP = 0x4000;  // right-aligned on a menu bar

// TrackPopupMenu flags.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

// GetMenuState's answer for an item that does not exist.
constexpr UINT MENU_ITEM_NOT_FOUND = 0xFFFFFFFF;

struct MenuItemTemplate {
    const char* text = "";
    UINT id = 0;
    UINT flags = 0;                       // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_HELP
    std::vector<MenuItemTemplate> items;  // a popup's items
};

struct MenuTemplate {
    UINT id = 0;
    std::vector<MenuItemTemplate> items;
};

// A later registration of the same id replaces the earlier one.
void RegisterMenuTemplate(MenuTemplate menuTemplate);
const MenuTemplate* FindMenuTemplate(UINT id);

class MenuTemplateRegistration {
public:
    explicit MenuTemplateRegistration(MenuTemplate menuTemplate) { RegisterMenuTemplate(std::move(menuTemplate)); }
};

namespace menu {
MenuItemTemplate Item(const char* text, UINT id, UINT flags = 0);
MenuItemTemplate Popup(const char* text, std::vector<MenuItemTemplate> items, UINT flags = 0);
MenuItemTemplate Separator();
}  // namespace menu

struct MenuData;

class CMenu {
public:
    CMenu();
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // FALSE when the id names no menu table or this object holds a menu already.
    BOOL LoadMenu(UINT id);
    BOOL CreateMenu();
    // Lets go of the menu; a window it is attached to keeps it.
    BOOL DestroyMenu();
    void Detach();
    BOOL IsLoaded() const { return m_data != nullptr ? TRUE : FALSE; }

    // Items are named by command id (searched through the sub-menus too) or, with MF_BYPOSITION, by position.
    UINT GetMenuItemCount() const;
    UINT GetMenuItemID(int position) const;  // 0xFFFFFFFF for a popup, 0 for a separator
    int GetMenuString(UINT item, std::string& text, UINT flags) const;
    UINT GetMenuState(UINT item, UINT flags) const;  // MF_* state bits; MENU_ITEM_NOT_FOUND when missing
    CMenu* GetSubMenu(int position) const;           // valid while this object holds its menu
    // Answer the item's previous state (MF_ENABLED/MF_GRAYED/MF_DISABLED, MF_CHECKED/MF_UNCHECKED) or
    // MENU_ITEM_NOT_FOUND.
    UINT EnableMenuItem(UINT item, UINT flags);
    UINT CheckMenuItem(UINT item, UINT flags);
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr);
    BOOL RemoveMenu(UINT item, UINT flags);
    BOOL DeleteMenu(UINT item, UINT flags);

    // Shows the menu at the screen point until an item is chosen or the menu is dismissed. The chosen
    // item's WM_COMMAND is posted to owner; with TPM_RETURNCMD the id is returned instead (0: none chosen).
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);

    // Platform: the shared menu behind this object.
    const std::shared_ptr<MenuData>& Data() const { return m_data; }
    void AttachData(std::shared_ptr<MenuData> data);

private:
    std::shared_ptr<MenuData> m_data;
    mutable std::vector<std::unique_ptr<CMenu>> m_subMenus;
};

// The chooser of context menus: shows popup at the screen point and answers the chosen item's id, 0 when
// none. The program shows a real menu; tests install a scripted chooser. Returns the chooser it replaces.
using PopupMenuChooser = std::function<UINT(const CMenu& popup, int x, int y)>;
PopupMenuChooser SetPopupMenuChooser(PopupMenuChooser chooser);
