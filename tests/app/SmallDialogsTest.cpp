/*
 * Runs the small dialogs of the application modally and checks what they show and return. RunModal
 * opens a dialog and calls the given function while it is up. That function does the checks and
 * must also end the dialog, by a button or by EndDialog, or the modal loop would go on. Values set
 * on a dialog before RunModal appear in its controls, and its result is read after RunModal
 * returns. ScriptedMessageBoxes stands in for real message boxes where a refusal is expected.
 */
#include "app/AboutDlg.h"
#include "app/CommonMessageBox.h"
#include "app/DebugLevelDlg.h"
#include "app/OpenAppDlg.h"
#include "platform/GdiObjects.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// The position in the array is the level: index 0 is no printouts and index 4 is all. The tests
// click and compare by this index, so the order must stay.
const int kLevelButtons[] = {IDC_LEVEL_NO_PRINTOUTS, IDC_LEVEL_ERRORS_ONLY, IDC_LEVEL_MOST_IMPORTANT, IDC_LEVEL_MEDIUM,
                             IDC_LEVEL_ALL};

// Returns 0 when no button is checked, which is the value the case for level -1 expects.
int CheckedLevelButton(CDialog& dialog)
{
    for (int id : kLevelButtons)
        if (dialog.IsDlgButtonChecked(id) == BST_CHECKED)
            return id;
    return 0;
}

TEST(DebugLevelDlg, PresetsTheLevelAndCapsLevelsAboveFourAtMedium)
{
    struct Case {
        int level;
        int checked;
    };
    // Level 4 checks the "all" button, but 5 and 7 check "medium", the button of level 3, and not
    // the highest one. Level -1 leaves every button unchecked.
    const Case cases[] = {{0, IDC_LEVEL_NO_PRINTOUTS}, {2, IDC_LEVEL_MOST_IMPORTANT}, {4, IDC_LEVEL_ALL},
                          {5, IDC_LEVEL_MEDIUM},       {7, IDC_LEVEL_MEDIUM},         {-1, 0}};
    for (const Case& c : cases) {
        CDebugLevelDlg dialog;
        dialog.SetLevel(c.level, "Caption");
        RunModal(dialog, [&] {
            EXPECT_EQ(dialog.GetWindowText(), "Caption");
            EXPECT_EQ(CheckedLevelButton(dialog), c.checked) << c.level;
            ClickButton(dialog, IDCANCEL);
        });
    }
}

TEST(DebugLevelDlg, EachButtonChoosesItsLevelAndNoChoiceIsRefused)
{
    for (int level = 0; level <= 4; ++level) {
        CDebugLevelDlg dialog;
        // Starting at -1 leaves no button preset, so the level read back can come only from the
        // click.
        dialog.SetLevel(-1, "Printout level");
        INT_PTR result = RunModal(dialog, [&] {
            ClickButton(dialog, kLevelButtons[level]);
            ClickButton(dialog, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dialog.GetLevel(), level);
    }

    // The scripted boxes must exist before OK is pressed without a choice, because that press
    // raises the message box.
    ScriptedMessageBoxes boxes;
    CDebugLevelDlg dialog;
    dialog.SetLevel(-1, "Printout level");
    RunModal(dialog, [&] {
        ClickButton(dialog, IDOK);
        // The refused OK leaves the dialog open, so the Cancel below is what ends the modal loop.
        EXPECT_TRUE(dialog.IsWindowVisible());
        SaveScreenshot(dialog, "printout_level_dialog");
        ClickButton(dialog, IDCANCEL);
    });
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text, "Select printouts level");
    EXPECT_EQ(boxes.Last().request.caption, "Printouts level");
    EXPECT_EQ(boxes.Last().Icon(), static_cast<UINT>(MB_ICONERROR));
}

TEST(CommonMessageBox, ShowsItsCaptionTextAndIconWithOnlyOk)
{
    CCommonMessageBox box;
    box.SetMessage("Unit 10.0.0.5", "The unit's configuration was loaded.\r\nIt restarts now.", IDI_INFORMATION);
    INT_PTR result = RunModal(box, [&] {
        EXPECT_EQ(box.GetWindowText(), "Unit 10.0.0.5");
        std::string text;
        box.GetDlgItemText(IDC_COMMON_MESSAGE_TEXT, text);
        EXPECT_EQ(text, "The unit's configuration was loaded.\r\nIt restarts now.");
        auto* icon = dynamic_cast<CStatic*>(box.GetDlgItem(IDC_COMMON_MESSAGE_ICON));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->GetIcon(), LoadStandardIcon(IDI_INFORMATION));
        EXPECT_TRUE(box.GetDlgItem(IDOK)->IsWindowVisible());
        // The Cancel button exists in the dialog but is hidden, so OK is the only visible choice.
        EXPECT_FALSE(box.GetDlgItem(IDCANCEL)->IsWindowVisible());
        SaveScreenshot(box, "common_message_box");
        ClickButton(box, IDOK);
    });
    EXPECT_EQ(result, IDOK);
}

TEST(AboutDlg, ShowsNameVersionRunningTimeAndBuildTime)
{
    // This adds up to 172800 + 10800 + 240 + 5 = 183845 seconds. Placing the start that far back
    // gives each part of the text its own digit.
    const long long running = 2 * 86400 + 3 * 3600 + 4 * 60 + 5;
    const std::time_t opened = std::time(nullptr);
    CAboutDlg about(opened - running);
    RunModal(about, [&] {
        EXPECT_EQ(about.GetWindowText(), "About VELDRAN Korla CT");
        std::string text;
        about.GetDlgItemText(IDC_ABOUT_TEXT, text);
        EXPECT_EQ(text, "VELDRAN Korla CT\nVersion 4.3.53");
        about.GetDlgItemText(IDC_ABOUT_EXECUTION_TIME, text);
        // The first 24 characters hold days, hours and minutes. The seconds begin at index 25,
        // after a space, and are compared as a range.
        EXPECT_EQ(text.substr(0, 24), "02 day, 03 hour, 04 min,");
        // The clock moves on while the box opens (on a busy machine by more than a second).
        const long long shown = std::strtoll(text.c_str() + 25, nullptr, 10);
        EXPECT_GE(shown, 5);
        // The upper bound grows with the time passed since the test took its clock reading, so a
        // slow machine does not fail it.
        EXPECT_LE(shown, 5 + (std::time(nullptr) - opened)) << text;
        about.GetDlgItemText(IDC_ABOUT_CREATION_TIME, text);
        EXPECT_EQ(text, "Jul 16 2006  11:04:43");
        PumpEvents(20);
        auto* icon = dynamic_cast<CStatic*>(about.GetDlgItem(IDC_ABOUT_ICON));
        ASSERT_NE(icon, nullptr);
        EXPECT_NE(icon->GetBitmap(), nullptr);
        SaveScreenshot(about, "about_box");
        ClickButton(about, IDOK);
    });
}

TEST(AboutDlg, FormatsTheRunningTime)
{
    // 86399 is the last second before a day is full. Days are not cut to two digits, as 120 shows,
    // and a negative time is shown as zero.
    const std::pair<long long, const char*> cases[] = {
        {0, "00 day, 00 hour, 00 min, 00 sec"},
        {59, "00 day, 00 hour, 00 min, 59 sec"},
        {3600 + 60 + 1, "00 day, 01 hour, 01 min, 01 sec"},
        {86399, "00 day, 23 hour, 59 min, 59 sec"},
        {120LL * 86400, "120 day, 00 hour, 00 min, 00 sec"},
        {-5, "00 day, 00 hour, 00 min, 00 sec"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatExecutionTime(seconds), text) << seconds;
}

TEST(OpenAppDlg, ShowsTheSplashPictureInABorderlessWindow)
{
    COpenAppDlg splash;
    RunModal(splash, [&] {
        EXPECT_EQ(splash.GetStyle() & WS_CAPTION, 0u);
        auto* picture = dynamic_cast<CStatic*>(splash.GetDlgItem(IDC_OPEN_APP_PICTURE));
        ASSERT_NE(picture, nullptr);
        // The picture may arrive only after the window is up, so events are pumped before its size
        // is checked.
        EXPECT_TRUE(PumpUntil([&] { return picture->GetBitmap() != nullptr; }));
        ASSERT_NE(picture->GetBitmap(), nullptr);
        EXPECT_EQ(picture->GetBitmap()->GetSize(), CSize(475, 371));
        EXPECT_FALSE(splash.GetDlgItem(IDOK)->IsWindowVisible());
        SaveScreenshot(splash, "splash_window");
        // The splash offers no visible OK button, so the test ends the modal loop directly.
        splash.EndDialog(IDOK);
    });
}

}  // namespace
