// The main window's menu as this edition has it: the popups, their items, commands and separators in order, and
// nothing of the other editions' menus (users, groups, messenger, system reports).
#include "MainWindowFixture.h"

#include "platform/Menu.h"

namespace mainwindowtest {
namespace {

// One line per item: the popups' texts joined by " > ", then the item's text and command, or "-" for a separator.
void Outline(const CMenu& menu, const std::string& path, std::vector<std::string>& lines)
{
    // Positions count separators and popups as well as commands, so walking them by position gives
    // the order on the screen. The recursion is depth first: a popup's own lines stand where the
    // popup stands.
    for (UINT position = 0; position < menu.GetMenuItemCount(); ++position) {
        std::string text;
        menu.GetMenuString(position, text, MF_BYPOSITION);
        const UINT id = menu.GetMenuItemID(static_cast<int>(position));
        // GetMenuItemID gives 0xFFFFFFFF, which is -1 as a UINT, for an item that opens a popup,
        // and 0 for a separator. A popup adds no line of its own, so an empty one would leave no
        // trace in the outline.
        if (id == 0xFFFFFFFF) {
            const CMenu* popup = menu.GetSubMenu(static_cast<int>(position));
            // A failed ASSERT returns from this call of Outline only. The callers go on with the
            // next item, but the failure is recorded and the test still fails.
            ASSERT_NE(popup, nullptr) << text;
            // For the popup "&OMC" inside "&OMC" the path becomes "&OMC > &OMC", and its first
            // item gives "&OMC > &OMC | &Login 32846".
            Outline(*popup, path.empty() ? text : path + " > " + text, lines);
        } else if (id == 0) {
            lines.push_back(path + " | -");
        } else {
            lines.push_back(path + " | " + text + " " + std::to_string(id));
        }
    }
}

using MainMenuTest = MainWindowFixture;

TEST_F(MainMenuTest, MenuHasThisEditionsItemsOnly)
{
    MakeWindow();
    OpenWindow();
    ASSERT_NE(window->GetMenu(), nullptr);
    std::vector<std::string> lines;
    Outline(*window->GetMenu(), "", lines);
    // The whole vector is compared, so an added, dropped, moved or renumbered item fails the test.
    // Texts keep their mnemonic marks: in "O&&&M" the first two ampersands show as one and the
    // third underlines the M.
    const std::vector<std::string> expected = {
        "&File | &Open Logger 32774",
        "&File | Open &Reports 42993",
        "&GU | &Reconnect GU 42936",
        "&GU | &Radio Activity Statistics 42990",
        "&OMC > &OMC | &Login 32846",
        "&OMC > &OMC | L&ogout 32847",
        "&OMC | &Reload data from OMC 32871",
        "&OMC | &Create Technician profile 42933",
        "O&&&M > &GU DB | SW &Load 42953",
        "O&&&M > &GU DB | &System Parameters and Audio Key Load 42939",
        "O&&&M | -",
        "O&&&M | Add Gateway &Unit 42872",
        "O&&&M | &Reset GU 42994",
        "O&&&M | Remo&ve GU 42995",
        "O&&&M | &Connection List 42963",
        "O&&&M | -",
        "O&&&M | &Send Profile To GUs 43002",
        "&Korla CT | &Korla CT Settings 43113",
        "&Korla CT | &OMC IP Connection List 43115",
        "&Korla CT > &Territory Filters Preferences | &Set territory filters preferences 43117",
        "&Korla CT > &Territory Filters Preferences | Set to default 43118",
        "&Debug > &Show | Gateway &Units 42927",
        "&Debug > &Show | Local Gateway Units 43001",
        "&Debug > &Show | &Resources 32779",
        "&Debug > &Show | &Groups 32783",
        "&Debug > &Show | -",
        "&Debug > &Show | &PSAPs 32780",
        "&Debug > &Show | &Counties 32781",
        "&Debug > &Show | Re&gions 32782",
        "&Debug > &Show | &Agencies 42882",
        "&Debug > &Show | -",
        "&Debug > &Show | Profiles &Download Dates 42970",
        "&Help | &About VELDRAN Korla CT 42914",
        "&Help | &Index 57670",
    };
    EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace mainwindowtest
