/*
 * Decides from the logged-in user's type which menu commands, dialog controls and toolbar button
 * are available. The permission checks join two file-wide tables: g_permissions tells which rights
 * a type has, g_bindings which ids a right guards. InitPermissionBindings fills the bindings and
 * LoadUserTypePermissions the matrix; with bindings but a still empty matrix, every bound id would
 * be refused. Painting the main menu and toolbar goes by the fixed command of each right instead
 * of the bindings. SetMenuByMode is the entry for that: it runs the loader in mode 0 and greys the
 * rights' commands in modes 1 to 3.
 */
#include "app/Permissions.h"

#include "comm/LoginData.h"
#include "database/RoutingTblIterator.h"
#include "platform/Menu.h"
#include "platform/ToolBar.h"
#include "platform/Wnd.h"

#include <array>
#include <cstring>
#include <initializer_list>

namespace {

// Menu command of each right (0: none).
constexpr std::array<int, USER_RIGHT_COUNT> kRightMenuCommands = {
    42872, 42881, 42885, 42884, 42931, 42932, 42904, 42901, 42905, 42889, 42906, 42895, 42902,
    42907, 42903, 42893, 42911, 42899, 0,     0,     0,     0,     0,     0,     0,     0,
    0,     42939, 42939, 42939, 0,     42918, 32871, 42917, 42916, 42933, 0,     0,
};
// Right 32 is the single right with a toolbar button, and the button has the same id as the
// right's menu command.
constexpr int kReloadRight = 32;
constexpr int kReloadToolbarButton = 32871;

// No id in this array or the three groups below occurs in kRightMenuCommands, so SetMenuByMode can
// set them without undoing what the rights decided.
constexpr UINT kAlwaysGreyedItems[] = {32773, 42878, 42879};
constexpr UINT kDisplayGroup[] = {42888, 42982, 42927, 32779, 32783, 32780, 32781,
                                  32782, 42882, 42880, 42874, 42912, 42970, 43101};
constexpr UINT kOmcGroup[] = {42952, 42947};
constexpr UINT kOperationsGroup[] = {43117, 43118, 42886, 42935, 42963, 42967, 42971, 42900, 42887, 42924,
                                     42937, 42953, 42915, 42968, 42938, 42964, 42974, 42966, 42973, 42975,
                                     42987, 42998, 43104, 43111, 43103, 43100, 42999, 43119};

constexpr UINT kMenuEnabled = MF_BYCOMMAND | MF_ENABLED;
constexpr UINT kMenuGreyed = MF_BYCOMMAND | MF_GRAYED | MF_DISABLED;

UserTypePermissions g_permissions{};
std::array<PermissionBinding, USER_RIGHT_COUNT> g_bindings{};

bool ValidRight(int right)
{
    return right >= 0 && right < USER_RIGHT_COUNT;
}

// The user type is read afresh on each call, so a new login counts from the next check. The right
// is used as an index unchecked: callers pass 0 to 37.
bool Allowed(int right)
{
    return g_permissions.rights[GetPermissionsUserType()][right] != 0;
}

// Replaces the right's earlier binding instead of adding to it. Each list may hold at most two
// ids, the size of the arrays in PermissionBinding.
void Bind(int right, std::initializer_list<int> menus, std::initializer_list<int> controls)
{
    PermissionBinding& binding = g_bindings[static_cast<std::size_t>(right)];
    binding = PermissionBinding{};
    for (int id : menus)
        binding.menuIds[binding.menuCount++] = id;
    for (int id : controls)
        binding.controlIds[binding.controlCount++] = id;
}

// Both ends are included: 12, 14 clears three rights, and 30, 30 clears one.
void Deny(BYTE* row, int first, int last)
{
    for (int right = first; right <= last; ++right)
        row[right] = 0;
}

void SetGroup(CMenu* menu, const UINT* items, std::size_t count, bool enabled)
{
    for (std::size_t i = 0; i < count; ++i)
        menu->EnableMenuItem(items[i], enabled ? kMenuEnabled : kMenuGreyed);
}

}  // namespace

PermissionsManager::~PermissionsManager() = default;

int GetPermissionsUserType()
{
    int type = GetLoggedInUserData().userType;
    return type > USER_TYPE_COUNT - 1 ? FALLBACK_USER_TYPE : type;
}

// An id that the right does not bind is permitted even when the right is denied, and so is any id
// asked about with a right outside 0-37. Example: with right 24 denied, controls 2107 and 2199
// give FALSE, but 2192 gives TRUE.
BOOL IsDlgControlPermitted(int controlId, int right)
{
    if (!ValidRight(right) || Allowed(right))
        return TRUE;
    const PermissionBinding& binding = g_bindings[static_cast<std::size_t>(right)];
    for (int i = 0; i < binding.controlCount && i < 2; ++i)
        if (binding.controlIds[i] == controlId)
            return FALSE;
    return TRUE;
}

void ApplyDlgControlPermission(CWnd* dialog, int controlId, int right)
{
    if (dialog == nullptr)
        return;
    CWnd* control = dialog->GetDlgItem(controlId);
    if (control == nullptr)
        return;
    // One answer drives both enabling and visibility, overriding the state the dialog gave the
    // control before.
    BOOL permitted = IsDlgControlPermitted(controlId, right);
    control->EnableWindow(permitted);
    control->ShowWindow(permitted ? SW_SHOW : SW_HIDE);
}

// Searches the bindings of all denied rights, so one denied right is enough to refuse. The
// bindings can name a second command: 42909 is refused with right 10, although that right's fixed
// command is 42906.
BOOL IsMenuCommandPermitted(UINT commandId)
{
    for (int right = 0; right < USER_RIGHT_COUNT; ++right) {
        if (Allowed(right))
            continue;
        const PermissionBinding& binding = g_bindings[static_cast<std::size_t>(right)];
        for (int i = 0; i < binding.menuCount && i < 2; ++i)
            if (static_cast<UINT>(binding.menuIds[i]) == commandId)
                return FALSE;
    }
    return TRUE;
}

void ApplyMenuCommandPermission(CMenu* menu, UINT commandId)
{
    if (menu == nullptr)
        return;
    menu->EnableMenuItem(commandId, IsMenuCommandPermitted(commandId) ? kMenuEnabled : kMenuGreyed);
}

int GetRightMenuCommand(int right)
{
    return ValidRight(right) ? kRightMenuCommands[static_cast<std::size_t>(right)] : 0;
}

int GetRightToolbarButton(int right)
{
    return right == kReloadRight ? kReloadToolbarButton : 0;
}

UserTypePermissions BuildDefaultUserTypePermissions()
{
    UserTypePermissions table;
    // Works because each right is a single byte: every one becomes 1. The denials below then carve
    // out the exceptions; types 0 and 8 have none and keep all rights.
    std::memset(&table, 1, sizeof table);
    Deny(table.rights[1], 12, 14);
    Deny(table.rights[1], 21, 30);
    Deny(table.rights[2], 9, 14);
    Deny(table.rights[2], 21, 30);
    Deny(table.rights[2], 36, 37);
    for (int type = 3; type <= 5; ++type)
        Deny(table.rights[type], 0, USER_RIGHT_COUNT - 1);
    Deny(table.rights[6], 3, 5);
    Deny(table.rights[6], 12, 14);
    Deny(table.rights[6], 18, 30);
    Deny(table.rights[6], 36, 37);
    Deny(table.rights[7], 3, 5);
    Deny(table.rights[7], 12, 14);
    Deny(table.rights[7], 18, 20);
    Deny(table.rights[7], 30, 30);
    return table;
}

// Clearing first makes a repeated call give the same result. Rights without a Bind line keep empty
// bindings and guard nothing in the checks.
void InitPermissionBindings()
{
    g_bindings.fill(PermissionBinding{});
    Bind(0, {42872}, {});
    Bind(3, {42884}, {42950});
    Bind(4, {42931}, {42949});
    Bind(5, {42932}, {42948});
    Bind(9, {42889}, {});
    Bind(10, {42906, 42909}, {});
    Bind(11, {42895}, {});
    Bind(12, {42902}, {});
    Bind(13, {42907}, {});
    Bind(14, {42903}, {});
    Bind(18, {}, {2185});
    Bind(20, {}, {1009});
    Bind(21, {}, {2192, 2199});
    Bind(22, {}, {2193});
    Bind(23, {}, {1009});
    Bind(24, {}, {2107, 2199});
    Bind(25, {}, {2192});
    Bind(26, {}, {2193});
    Bind(27, {43123}, {});
    Bind(30, {}, {2186, 2187});
    Bind(34, {42916}, {});
    Bind(36, {}, {2107});
    Bind(37, {}, {2046});
}

void LoadUserTypePermissions(CMenu* menu, CToolBarCtrl* toolbar)
{
    CRoutingTblIterator* database = GetRoutingTblIterator();
    UserTypePermissions table{};
    if (database == nullptr || database->ReadUserTypePermsDataToStruct(&table.rights[0][0]) <= 0) {
        // The whole table is replaced, so nothing from a failed read stays in it.
        table = BuildDefaultUserTypePermissions();
        if (database != nullptr)
            database->SaveUserTypePermsDataToFile(&table.rights[0][0]);
    }
    // Must come before the loop, since Allowed reads the global matrix and not the local table.
    g_permissions = table;
    // Rights 27, 28 and 29 share command 42939; the loop goes upwards, so right 29 sets its final
    // state.
    for (int right = 0; right < USER_RIGHT_COUNT; ++right) {
        BOOL permitted = Allowed(right) ? TRUE : FALSE;
        if (toolbar != nullptr && GetRightToolbarButton(right) != 0)
            toolbar->EnableButton(GetRightToolbarButton(right), permitted);
        if (menu != nullptr && GetRightMenuCommand(right) != 0)
            menu->EnableMenuItem(static_cast<UINT>(GetRightMenuCommand(right)), permitted ? kMenuEnabled : kMenuGreyed);
    }
}

// A mode outside 0-3 changes nothing. The groups open step by step: mode 1 greys all three, mode 2
// enables display, mode 3 display and OMC, mode 0 all three.
void SetMenuByMode(int mode, CMenu* menu, CToolBarCtrl* toolbar)
{
    if (mode < 0 || mode > 3)
        return;
    if (mode == 0) {
        LoadUserTypePermissions(menu, toolbar);
    } else {
        for (int right = 0; right < USER_RIGHT_COUNT; ++right) {
            int command = GetRightMenuCommand(right);
            if (menu != nullptr && command != 0)
                menu->EnableMenuItem(static_cast<UINT>(command), kMenuGreyed);
            int button = GetRightToolbarButton(right);
            if (toolbar != nullptr && button != 0 && toolbar->IsButtonEnabled(button))
                toolbar->EnableButton(button, FALSE);
        }
    }
    if (menu == nullptr)
        return;
    for (UINT item : kAlwaysGreyedItems)
        menu->EnableMenuItem(item, kMenuGreyed);
    SetGroup(menu, kDisplayGroup, std::size(kDisplayGroup), mode != 1);
    SetGroup(menu, kOmcGroup, std::size(kOmcGroup), mode == 0 || mode == 3);
    SetGroup(menu, kOperationsGroup, std::size(kOperationsGroup), mode == 0);
}

// Changes the answers of later checks at once but repaints no menu or toolbar.
void SetUserTypePermissions(const UserTypePermissions& permissions)
{
    g_permissions = permissions;
}

// The reference points into the live table, so it shows later changes by InitPermissionBindings or
// ResetPermissions. An invalid right gets a shared empty binding.
const PermissionBinding& GetPermissionBinding(int right)
{
    static const PermissionBinding none{};
    return ValidRight(right) ? g_bindings[static_cast<std::size_t>(right)] : none;
}

// Both tables go together: a zero matrix denies every right, and only the empty bindings make the
// checks permit again.
void ResetPermissions()
{
    g_permissions = UserTypePermissions{};
    g_bindings.fill(PermissionBinding{});
}
