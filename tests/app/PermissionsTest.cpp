/*
 * Checks how a user type's rights decide which dialog controls and menu commands stay usable.
 * Bindings tie controls and commands to rights, a matrix says which user types hold each right,
 * and the logged-in type picks the row. Both tables and the login are shared state, so the fixture
 * clears them around the tests. Direct queries are compared with the effect on a real dialog and
 * menu, and menu modes are tested separately.
 */
#include "app/Permissions.h"
#include "comm/LoginData.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/Menu.h"
#include "support/DialogDriver.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kPermissionsTestDialog = 60901;
// Constructing this namespace-scope object registers the template before the tests run, so a
// CDialog can be opened by its id. The button ids are the ones the tests query.
const DialogTemplateRegistration permissionsDialog{{
    kPermissionsTestDialog,
    "Protected controls",
    160,
    60,
    WS_POPUP | WS_CAPTION,
    {
        dlg::PushButton("Add user", 42950, 7, 7, 60, 14),
        dlg::PushButton("Other", 1009, 7, 27, 60, 14),
    },
}};

class Permissions : public ::testing::Test {
protected:
    void SetUp() override { ResetPermissions(); }
    void TearDown() override
    {
        // The login outlives a test just as the permissions do; left in place, its user type would
        // carry over into the next one.
        ResetPermissions();
        ResetLoginData();
    }
    static void LogInAs(int userType)
    {
        LoginData data{};
        // The cast has no range check, which lets a test log in with a type such as 200.
        data.userType = static_cast<UserType>(userType);
        SetLoggedInUserData(data);
    }
    // A menu holding every command the permissions name.
    static void FillMenu(CMenu& menu)
    {
        menu.CreateMenu();
        // Rights whose command is 0 have no menu item and are skipped.
        for (int right = 0; right < USER_RIGHT_COUNT; ++right)
            if (GetRightMenuCommand(right) != 0)
                menu.AppendMenu(MF_STRING, static_cast<UINT_PTR>(GetRightMenuCommand(right)), "item");
        for (UINT id : {42909u, 43123u, 32773u, 42888u, 43101u, 42952u, 42947u, 43117u, 43119u})
            menu.AppendMenu(MF_STRING, id, "item");
    }
    // Greyed and disabled, as the permissions set them.
    static bool Greyed(CMenu& menu, UINT id)
    {
        // Both bits must be set; an item with only one of them does not count as greyed.
        return (menu.GetMenuState(id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == (MF_GRAYED | MF_DISABLED);
    }
};

TEST_F(Permissions, NothingLoadedPermitsEverything)
{
    LogInAs(3);  // a dispatcher, who would be denied every right once loaded
    for (int right = 0; right < USER_RIGHT_COUNT; ++right) {
        const PermissionBinding& binding = GetPermissionBinding(right);
        EXPECT_EQ(binding.menuCount + binding.controlCount, 0);
        for (int id : {42950, 42949, 1009, 2107, 2046})
            EXPECT_TRUE(IsDlgControlPermitted(id, right));
    }
    for (UINT id : {42872u, 42884u, 42916u, 43123u})
        EXPECT_TRUE(IsMenuCommandPermitted(id));

    CDialog dialog(kPermissionsTestDialog);
    RunModal(dialog, [&] {
        CWnd* button = dialog.GetDlgItem(42950);
        // Starts disabled and hidden, so the checks pass only if the call itself enables and shows
        // the button.
        button->EnableWindow(FALSE);
        button->ShowWindow(SW_HIDE);
        ApplyDlgControlPermission(&dialog, 42950, 3);
        EXPECT_TRUE(button->IsWindowEnabled());
        EXPECT_TRUE(button->IsWindowVisible());
        dialog.EndDialog(IDOK);
    });
}

TEST_F(Permissions, UserTypesAboveEightCountAsTheFirstTechnicianLevel)
{
    // Pairs of logged-in type and counted type: 8 stays 8, while 9 and 200 both become 6.
    const std::pair<int, int> cases[] = {{0, 0}, {5, 5}, {8, 8}, {9, 6}, {200, 6}};
    for (const auto& [logged, counted] : cases) {
        LogInAs(logged);
        EXPECT_EQ(GetPermissionsUserType(), counted) << logged;
    }
}

TEST_F(Permissions, TheDefaultMatrixDeniesTheListedRights)
{
    const UserTypePermissions table = BuildDefaultUserTypePermissions();
    auto allowed = [&](int type) {
        std::string row;
        // The character's position is the right's number, so a failing row shows which right
        // differs.
        for (int right = 0; right < USER_RIGHT_COUNT; ++right)
            row += table.rights[type][right] ? '1' : '0';
        return row;
    };
    const std::string all(USER_RIGHT_COUNT, '1');
    const std::string none(USER_RIGHT_COUNT, '0');
    //                     rights 0         1         2         3
    //                            01234567890123456789012345678901234567
    EXPECT_EQ(allowed(0), all);
    EXPECT_EQ(allowed(1), std::string("11111111111100011111100000000001111111"));
    EXPECT_EQ(allowed(2), std::string("11111111100000011111100000000001111100"));
    EXPECT_EQ(allowed(3), none);
    EXPECT_EQ(allowed(4), none);
    EXPECT_EQ(allowed(5), none);
    // Type 6 lacks rights 3-5, 12-14, 18-30 and 36-37; the next test relies on 3, 20 and 27 being
    // among them.
    EXPECT_EQ(allowed(6), std::string("11100011111100011100000000000001111100"));
    EXPECT_EQ(allowed(7), std::string("11100011111100011100011111111101111111"));
    EXPECT_EQ(allowed(8), all);
}

TEST_F(Permissions, ADeniedRightDisablesItsBoundControlsAndMenuCommands)
{
    InitPermissionBindings();
    SetUserTypePermissions(BuildDefaultUserTypePermissions());
    LogInAs(6);  // technician level 1: no user management (3-5), no right 20
    EXPECT_FALSE(IsDlgControlPermitted(42950, 3));
    EXPECT_TRUE(IsDlgControlPermitted(1009, 3));  // not bound to right 3
    // The same button passed under right 3: the answer depends on the pair of control and right,
    // not on the control alone.
    EXPECT_FALSE(IsDlgControlPermitted(1009, 20));
    EXPECT_TRUE(IsDlgControlPermitted(42950, 0));  // right 0 is allowed
    EXPECT_FALSE(IsMenuCommandPermitted(42884));
    EXPECT_FALSE(IsMenuCommandPermitted(43123));  // right 27
    EXPECT_TRUE(IsMenuCommandPermitted(42872));
    EXPECT_TRUE(IsMenuCommandPermitted(42939));  // denied right 27 guards 43123, not its table command

    CDialog dialog(kPermissionsTestDialog);
    RunModal(dialog, [&] {
        ApplyDlgControlPermission(&dialog, 42950, 3);
        EXPECT_FALSE(dialog.GetDlgItem(42950)->IsWindowEnabled());
        EXPECT_FALSE(dialog.GetDlgItem(42950)->IsWindowVisible());
        dialog.EndDialog(IDOK);
    });

    CMenu menu;
    FillMenu(menu);
    ApplyMenuCommandPermission(&menu, 42884);
    ApplyMenuCommandPermission(&menu, 42872);
    EXPECT_TRUE(Greyed(menu, 42884));
    EXPECT_FALSE(Greyed(menu, 42872));
}

TEST_F(Permissions, MenuModesGreyTheirGroups)
{
    // With no permissions loaded, any greying below comes from the mode alone.
    LogInAs(0);
    struct Case {
        int mode;
        bool display;
        bool omc;
        bool operations;
        bool rightCommands;
    };
    // True means the group stays enabled: mode 2 keeps only display, and mode 3 adds omc.
    const Case cases[] = {
        {0, true, true, true, true},
        {1, false, false, false, false},
        {2, true, false, false, false},
        {3, true, true, false, false},
    };
    for (const Case& c : cases) {
        // A fresh menu for each mode keeps one mode's greying out of the next case.
        CMenu menu;
        FillMenu(menu);
        SetMenuByMode(c.mode, &menu, nullptr);
        // Greyed in all four modes, even 0, so it has no column in the table.
        EXPECT_TRUE(Greyed(menu, 32773)) << c.mode;
        EXPECT_EQ(!Greyed(menu, 42888), c.display) << c.mode;
        EXPECT_EQ(!Greyed(menu, 43101), c.display) << c.mode;
        EXPECT_EQ(!Greyed(menu, 42952), c.omc) << c.mode;
        EXPECT_EQ(!Greyed(menu, 43119), c.operations) << c.mode;
        EXPECT_EQ(!Greyed(menu, 42872), c.rightCommands) << c.mode;
    }
}

}  // namespace
