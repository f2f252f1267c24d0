#include "controls/ChangePasswordDlg.h"
#include "controls/DateTimeDlg.h"
#include "controls/MainWindowBusy.h"
#include "controls/ProgressBarDlg.h"
#include "platform/Cursor.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

struct PasswordCase {
    const char* typed;
    const char* confirmed;
    const char* caption;  // null: the dialog closes with OK
    const char* text;
};

const char* const kPasswordInvalid = "Invalid Password\nPassword can contain only alphanumeric symbols, '-' and '.'.\n";

}  // namespace

TEST(ChangePasswordDlg, RefusesEmptyMismatchedAndInvalidPasswords)
{
    const PasswordCase cases[] = {
        {"", "", "Missing details!", "Please fill new password"},
        {"", "Secret1", "Missing details!", "Please fill new password"},
        {"Secret1", "Secret2", "Change Password!",
         "The passwords you typed do not match. Type the new password in both text boxes"},
        {"Secret1", "", "Change Password!",
         "The passwords you typed do not match. Type the new password in both text boxes"},
        {"pass word", "pass word", "Invalid data!", kPasswordInvalid},
        {"pass#1", "pass#1", "Invalid data!", kPasswordInvalid},
    };
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\" / \"" + c.confirmed + "\"");
        ScriptedMessageBoxes boxes;
        CChangePasswordDlg dlg;
        INT_PTR result = RunModal(dlg, [&]() {
            ASSERT_TRUE(PumpUntil([&]() { return CWnd::GetFocus() != nullptr; }, 2000)) << "the dialog is active";
            TypeText(dlg, IDC_NEW_PASSWORD, c.typed);
            TypeText(dlg, IDC_CONFIRM_PASSWORD, c.confirmed);
            dlg.GetDlgItem(IDC_CONFIRM_PASSWORD)->SetFocus();
            ClickButton(dlg, IDOK);
            EXPECT_TRUE(dlg.IsWindowVisible()) << "the dialog stays open";
            EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(IDC_NEW_PASSWORD));
            std::string kept;
            dlg.GetDlgItemText(IDC_NEW_PASSWORD, kept);
            EXPECT_EQ(kept, c.typed) << "the field is not corrected";
            ClickButton(dlg, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().request.caption, c.caption);
        EXPECT_EQ(boxes.Last().request.text, c.text);
        EXPECT_EQ(boxes.Last().Icon(), MB_ICONEXCLAMATION);
    }
}

TEST(ChangePasswordDlg, AcceptsAValidPasswordOfAtMostFifteenCharacters)
{
    ScriptedMessageBoxes boxes;
    CChangePasswordDlg dlg;
    INT_PTR result = RunModal(dlg, [&]() {
        SaveScreenshot(dlg, "change_password_dialog");
        TypeText(dlg, IDC_NEW_PASSWORD, "Gate-7.north-key-2024");  // 21 characters typed
        TypeText(dlg, IDC_CONFIRM_PASSWORD, "Gate-7.north-key-2024");
        std::string shown;
        dlg.GetDlgItemText(IDC_NEW_PASSWORD, shown);
        EXPECT_EQ(shown, "Gate-7.north-ke");
        ClickButton(dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_newPassword, "Gate-7.north-ke");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(DateTimeDlg, OpensOnTheCurrentDateAndTimeAndReturnsThePickedOnes)
{
    CDateTimeDlg plain;
    std::time_t before = std::time(nullptr);
    INT_PTR result = RunModal(plain, [&]() {
        std::string caption = plain.GetWindowText();
        EXPECT_EQ(caption, "Date and Time");
        CTime shownTime;
        CTime shownDate;
        auto* datePicker = dynamic_cast<CDateTimeCtrl*>(plain.GetDlgItem(IDC_DATE_PICKER));
        ASSERT_NE(datePicker, nullptr);
        EXPECT_EQ(plain.m_timePicker.GetTime(shownTime), GDT_VALID);
        EXPECT_EQ(datePicker->GetTime(shownDate), GDT_VALID);
        EXPECT_LE(std::llabs(static_cast<long long>(shownTime.GetTime() - before)), 5);
        EXPECT_LE(std::llabs(static_cast<long long>(shownDate.GetTime() - before)), 5);
        CTime selected;
        EXPECT_TRUE(plain.m_monthCalendar.GetCurSel(selected));
        EXPECT_EQ(selected.GetDay(), CTime(before).GetDay());
        EXPECT_FALSE(plain.m_monthCalendar.IsWindowVisible()) << "the calendar is hidden";
        EXPECT_FALSE(plain.m_monthCalendar.IsWindowEnabled());
        SaveScreenshot(plain, "date_time_dialog");

        datePicker->SetTime(CTime(2027, 3, 14, 0, 0, 0));
        plain.m_timePicker.SetTime(CTime(2026, 12, 17, 6, 30, 15));
        ClickButton(plain, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(plain.m_date.GetYear(), 2027);
    EXPECT_EQ(plain.m_date.GetMonth(), 3);
    EXPECT_EQ(plain.m_date.GetDay(), 14);
    EXPECT_EQ(plain.m_time.GetHour(), 6);
    EXPECT_EQ(plain.m_time.GetMinute(), 30);
    EXPECT_EQ(plain.m_time.GetSecond(), 15);

    CDateTimeDlg titled;
    EXPECT_EQ(titled.m_time.GetTime(), 0);
    EXPECT_EQ(titled.m_date.GetTime(), 0);
    titled.m_caption = "Scheduled Load Start";
    result = RunModal(titled, [&]() {
        EXPECT_EQ(titled.GetWindowText(), "Scheduled Load Start");
        ClickButton(titled, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST(ProgressBarDlg, ShowsItsTextAndBarAndClosesWhenStopped)
{
    CProgressBarDlg unopened;
    unopened.StopAndClose();  // no window: nothing happens

    SetMainWindowBusy(0);
    CProgressBarDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_PROGRESS_BAR));
    dlg.CenterWindow();
    dlg.ShowWindow(SW_SHOW);
    EXPECT_EQ(dlg.GetWindowText(), "Change OMC Server Mode");
    EXPECT_EQ(dlg.m_text.GetWindowText(), "Getting Main and Secondary OMC servers modes...");
    dlg.Start(20000);
    EXPECT_EQ(dlg.m_progress.GetPos(), 2200);
    dlg.m_progress.SetPos(8800);  // as it stands after some seconds
    PumpEvents();
    SaveScreenshot(dlg, "progress_bar_dialog");

    dlg.StopAndClose();
    EXPECT_FALSE(dlg.IsWindowVisible()) << "the dialog is ended";
    EXPECT_TRUE(PumpUntil([&]() { return dlg.m_progress.GetPos() == 22000; }, 5000)) << "the bar fills";
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    dlg.DestroyWindow();
}
