/*
 * Holds the main window's dialog layout, menu bar, resource context menu and toolbar as data, and
 * looks up a descriptive text for a command id. The four templates are namespace-scope constants
 * with internal linkage, so no other source file can name them, and they take effect through their
 * construction during static initialization. Menus, toolbar and text table are tied together only
 * by the cmd ids, so an id added to one has to be added by hand to the others where it belongs.
 * The text table is built separately, on the first lookup.
 */
#include "app/AdminpnlResources.h"

#include "app/AdminpnlDlg.h"
#include "platform/DialogTemplate.h"
#include "platform/Menu.h"
#include "platform/ToolBar.h"

#include <map>

namespace {

// Control numbers run x, y, width, height in dialog units. The layout keeps a margin of 7: the
// group box ends at 7 + 486 = 493, the button at 433 + 60 = 493, and the button's bottom is 389 +
// 14 = 403 of 410. The area above y 338 has no control in the template. Both combo boxes start
// disabled and accept no input until code enables them; their height of 80 includes the
// dropped-down list. The Close button sends IDOK, not IDCANCEL.
const DialogTemplateRegistration mainDialogTemplate{{
    IDD_ADMINPNL_DIALOG,
    "Korla CT",
    500,
    410,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME,
    {
        dlg::GroupBox("View", IDC_VIEW_GROUP, 7, 338, 486, 44),
        dlg::LText("Objects", IDC_OBJECTS_LABEL, 16, 357, 40, 8),
        dlg::ComboBox(IDC_OBJECTS_COMBO, 58, 354, 100, 80, CBS_DROPDOWNLIST | WS_TABSTOP | WS_DISABLED),
        dlg::LText("Resolution", IDC_RESOLUTION_LABEL, 176, 357, 44, 8),
        dlg::ComboBox(IDC_RESOLUTION_COMBO, 222, 354, 100, 80, CBS_DROPDOWNLIST | WS_TABSTOP | WS_DISABLED),
        dlg::PushButton("&Close", IDOK, 433, 389, 60, 14),
    },
}};

// A single ampersand underlines the next letter as its keyboard mnemonic, and a doubled one prints
// a literal ampersand. "O&&&M" therefore shows as O&M with the M underlined. Items marked
// MF_GRAYED start unavailable and stay so until something enables them at run time.
const MenuTemplateRegistration mainMenu{{
    IDR_MAIN_MENU,
    {
        menu::Popup("&File",
                    {menu::Item("&Open Logger", cmd::OpenLogger), menu::Item("Open &Reports", cmd::OpenReports)}),
        menu::Popup("&GU", {menu::Item("&Reconnect GU", cmd::ReconnectGU),
                            menu::Item("&Radio Activity Statistics", cmd::RadioActivityStat, MF_GRAYED)}),
        menu::Popup("&OMC",
                    {menu::Popup("&OMC", {menu::Item("&Login", cmd::Login), menu::Item("L&ogout", cmd::Logout)}),
                     menu::Item("&Reload data from OMC", cmd::Reload, MF_GRAYED),
                     menu::Item("&Create Technician profile", cmd::CreateTechnicianProfile, MF_GRAYED)}),
        menu::Popup("O&&&M",
                    {menu::Popup("&GU DB", {menu::Item("SW &Load", cmd::SWLoad),
                                            menu::Item("&System Parameters and Audio Key Load", cmd::AudioKeyLoad)}),
                     menu::Separator(), menu::Item("Add Gateway &Unit", cmd::AddGU),
                     menu::Item("&Reset GU", cmd::ResetGU), menu::Item("Remo&ve GU", cmd::RemoveGU),
                     menu::Item("&Connection List", cmd::ConnectionList), menu::Separator(),
                     menu::Item("&Send Profile To GUs", cmd::SendProfile)}),
        menu::Popup("&Korla CT", {menu::Item("&Korla CT Settings", cmd::Settings),
                                  menu::Item("&OMC IP Connection List", cmd::OMCList),
                                  menu::Popup("&Territory Filters Preferences",
                                              {menu::Item("&Set territory filters preferences", cmd::FilterPreferences),
                                               menu::Item("Set to default", cmd::FilterDefaults)})}),
        menu::Popup(
            "&Debug",
            {menu::Popup("&Show", {menu::Item("Gateway &Units", cmd::ShowGUs),
                                   menu::Item("Local Gateway Units", cmd::ShowLocalGUs),
                                   menu::Item("&Resources", cmd::ShowResources), menu::Item("&Groups", cmd::ShowGroups),
                                   menu::Separator(), menu::Item("&PSAPs", cmd::ShowPsaps),
                                   menu::Item("&Counties", cmd::ShowCounties), menu::Item("Re&gions", cmd::ShowRegions),
                                   menu::Item("&Agencies", cmd::ShowAgencies), menu::Separator(),
                                   menu::Item("Profiles &Download Dates", cmd::ShowDownloadDates)})}),
        menu::Popup("&Help", {menu::Item("&About VELDRAN Korla CT", cmd::About), menu::Item("&Index", cmd::HelpIndex)},
                    MF_HELP),
    },
}};

// The items sit inside one popup with an empty caption because Windows tracks a popup, not a menu
// bar; the usable menu is the first submenu. Ids shared with the main menu, such as cmd::RemoveGU,
// raise the same command from either place.
const MenuTemplateRegistration resourceContextMenu{{
    IDR_RESOURCE_CONTEXT_MENU,
    {
        menu::Popup("", {menu::Item("Modify GU Configuration", cmd::ModifyGU), menu::Item("Remo&ve GU", cmd::RemoveGU),
                         menu::Separator(), menu::Item("Audio Monitoring", cmd::AudioMonitoring), menu::Separator(),
                         menu::Item("&Reconnect GU", cmd::ReconnectGU),
                         menu::Item("&Radio Activity Statistics", cmd::RadioActivityStat, MF_GRAYED),
                         menu::Item("&Reset GU", cmd::ResetGU), menu::Item("&Connect Resource", cmd::ConnectResource),
                         menu::Item("&Disconnect Resource", cmd::DisconnectResource)}),
    },
}};

// Separator entries carry a null text, so code walking this list must check before using it as a
// string. The button texts repeat those in the command table word for word, so a change of wording
// has to be made in both.
const ToolBarTemplateRegistration mainToolBar{{
    IDR_MAIN_TOOLBAR,
    32,
    32,
    {
        {cmd::ReconnectGU, "Reconnect GU"},
        {ID_SEPARATOR, nullptr},
        {cmd::Login, "Login to OMC server"},
        {cmd::Logout, "Logout from OMC server"},
        {ID_SEPARATOR, nullptr},
        {cmd::ConnectionList, "View System Connection List"},
        {cmd::SendProfile, "Send Profile To GUs"},
        {ID_SEPARATOR, nullptr},
        {cmd::HelpIndex, "Help Index"},
    },
}};

// The function-local static is built on the first call and then shared, which keeps lookups valid
// even from another file's static initialization.
const std::map<UINT, const char*>& CommandStrings()
{
    // Every command of the main menu has an entry. Commands found only in the context menu, such
    // as cmd::ModifyGU, have none. If an id were listed twice, the map would keep the first text
    // and silently drop the second.
    static const std::map<UINT, const char*> strings = {
        {cmd::OpenLogger, "Open the logger window"},
        {cmd::OpenReports, "Open a report spreadsheet"},
        {cmd::ReconnectGU, "Reconnect GU"},
        {cmd::RadioActivityStat, "Show the radio activity statistics of the selected GU"},
        {cmd::Login, "Login to OMC server"},
        {cmd::Logout, "Logout from OMC server"},
        {cmd::Reload, "Reload data from OMC server"},
        {cmd::CreateTechnicianProfile, "Create the technician profile"},
        {cmd::SWLoad, "Load software releases to GUs"},
        {cmd::AudioKeyLoad, "Load system parameters and audio key to GUs"},
        {cmd::AddGU, "Add a gateway unit"},
        {cmd::ResetGU, "Reset the selected GU"},
        {cmd::RemoveGU, "Remove the selected GU"},
        {cmd::ConnectionList, "View System Connection List"},
        {cmd::SendProfile, "Send Profile To GUs"},
        {cmd::Settings, "Korla CT settings"},
        {cmd::OMCList, "Edit the OMC IP connection list"},
        {cmd::FilterPreferences, "Set the territory filters preferences"},
        {cmd::FilterDefaults, "Set the territory filters to default"},
        {cmd::ShowGUs, "Print the gateway units to the log"},
        {cmd::ShowLocalGUs, "Print the local gateway units to the log"},
        {cmd::ShowResources, "Print the resources to the log"},
        {cmd::ShowGroups, "Print the groups to the log"},
        {cmd::ShowPsaps, "Print the PSAPs to the log"},
        {cmd::ShowCounties, "Print the counties to the log"},
        {cmd::ShowRegions, "Print the regions to the log"},
        {cmd::ShowAgencies, "Print the agencies to the log"},
        {cmd::ShowDownloadDates, "Print the profiles download dates to the log"},
        {cmd::About, "Display program information, version number and copyright"},
        {cmd::HelpIndex, "Help Index"},
    };
    return strings;
}

}  // namespace

// Returns nullptr for an id without a text, so callers must test the result. Otherwise the pointer
// refers to a string literal, which lives as long as the program and must not be freed.
const char* FindCommandString(UINT id)
{
    // Using find leaves the table unchanged for an unknown id; operator[] would insert a null
    // entry and does not compile on a const map.
    auto it = CommandStrings().find(id);
    return it != CommandStrings().end() ? it->second : nullptr;
}
