/*
 * Drives the sample dialog as a user would and checks what its windows, controls and members
 * report. Most tests hand RunModal a script that runs while the dialog is open, types or clicks,
 * and must end the dialog so that RunModal can return its result code. What the script needs later
 * from live controls is copied out first, because their handles are gone after the modal run.
 * Other tests create the dialog without a modal loop, end it during initialisation, or send it
 * timers and posted messages.
 */
#include "SampleDialog.h"

#include "platform/Button.h"
#include "platform/ListBox.h"
#include "platform/Static.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QWidget>
#include <gtest/gtest.h>

TEST(Dialog, TypedValuesComeBackThroughDataExchangeOnOk)
{
    CSampleDlg dlg;
    // The radio member is a zero-based index within its group. It starts at 2, so the later value
    // of 1 can only come from the click on the second button.
    dlg.m_radio = 2;
    INT_PTR result = RunModal(dlg, [&]() {
        EXPECT_EQ(dlg.initCalls, 1);
        EXPECT_EQ(dlg.GetDlgItem(IDC_NAME)->GetWindowText(), "unit-1");  // loaded before showing
        EXPECT_EQ(dlg.GetWindowText(), "Sample Unit Settings");
        EXPECT_TRUE(TypeText(dlg, IDC_NAME, "gw-north"));
        EXPECT_TRUE(TypeText(dlg, IDC_PORT, "6003"));
        EXPECT_TRUE(TypeText(dlg, IDC_LEVEL, "7.25"));
        EXPECT_TRUE(ChooseComboItem(dlg, IDC_MODE, 2));
        // The box starts out checked, so one click clears it and OK must save BST_UNCHECKED.
        EXPECT_TRUE(ClickButton(dlg, IDC_ENABLED));
        EXPECT_TRUE(ClickButton(dlg, IDC_RADIO_B));
        EXPECT_TRUE(ClickButton(dlg, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_name, "gw-north");
    EXPECT_EQ(dlg.m_port, 6003);
    EXPECT_EQ(dlg.m_mode, 2);
    EXPECT_EQ(dlg.m_enabled, BST_UNCHECKED);
    EXPECT_EQ(dlg.m_radio, 1);
    EXPECT_DOUBLE_EQ(dlg.m_level, 7.25);
    EXPECT_EQ(dlg.GetSafeHwnd(), NULL_HWND);
    EXPECT_EQ(dlg.m_nameEdit.GetSafeHwnd(), NULL_HWND);  // members let go of the destroyed controls
}

TEST(Dialog, BadNumbersShowABoxFocusTheControlAndKeepTheDialogOpen)
{
    struct Case {
        int control;
        const char* typed;
        const char* message;
    };
    // The port rows show two stages: 70000 converts but fails the range check, while "12x" and
    // empty text do not convert at all. A decimal comma, as in "1,5", is refused too.
    const Case cases[] = {
        {IDC_PORT, "70000", "Please enter an integer between 1 and 65535."},
        {IDC_PORT, "12x", "Please enter an integer."},
        {IDC_PORT, "", "Please enter an integer."},
        {IDC_LEVEL, "11", "Please enter a number between 0 and 10."},
        {IDC_LEVEL, "1,5", "Please enter a number."},
        {IDC_NAME, "far-too-long-name", "Please enter no more than 10 characters."},  // set by the program
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The recorder is declared before the dialog runs, so the box raised by OK is answered by
        // it and does not wait for a user.
        ScriptedMessageBoxes boxes;
        CSampleDlg dlg;
        INT_PTR result = RunModal(dlg, [&]() {
            if (c.control == IDC_NAME)
                dlg.SetDlgItemText(IDC_NAME, c.typed);  // the user cannot type past the limit
            else
                TypeText(dlg, c.control, c.typed);
            ClickButton(dlg, IDOK);
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().request.text, c.message);
            EXPECT_EQ(boxes.Last().Icon(), MB_ICONEXCLAMATION);
            EXPECT_TRUE(dlg.IsWindowVisible());
            // Focus has to move to the control that failed, so the user can correct it at once.
            EXPECT_EQ(dlg.GetWidget()->focusWidget(), dlg.GetDlgItem(c.control)->GetWidget());
            // Nothing has corrected the text, so saving again must fail as well.
            EXPECT_FALSE(dlg.UpdateData(TRUE));
            // Cancel closes the dialog without validating, which is the way out while a field is
            // still wrong.
            ClickButton(dlg, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL);
    }
}

TEST(Dialog, MaxCharsLimitsWhatTheUserTypes)
{
    CSampleDlg dlg;
    RunModal(dlg, [&]() {
        TypeText(dlg, IDC_NAME, "far-too-long-name");
        // Typing stops at the limit: the first ten characters of the name are "far-too-lo", and OK
        // saves just those.
        EXPECT_EQ(dlg.m_nameEdit.GetWindowText(), "far-too-lo");
        EXPECT_EQ(dlg.m_nameEdit.GetLimitText(), 10u);
        ClickButton(dlg, IDOK);
    });
    EXPECT_EQ(dlg.m_name, "far-too-lo");
}

TEST(Dialog, EnterPressesTheDefaultButtonAndEscapeCancels)
{
    {
        CSampleDlg dlg;
        EXPECT_EQ(RunModal(dlg,
                           [&]() {
                               TypeText(dlg, IDC_NAME, "typed");
                               PressKey(dlg, Qt::Key_Return);
                           }),
                  IDOK);
        EXPECT_EQ(dlg.m_name, "typed");
    }
    {
        CSampleDlg dlg;
        EXPECT_EQ(RunModal(dlg,
                           [&]() {
                               TypeText(dlg, IDC_NAME, "dropped");
                               PressKey(dlg, Qt::Key_Escape);
                           }),
                  IDCANCEL);
        // Escape skips the save, so the member keeps its initial "unit-1" although the edit held
        // "dropped".
        EXPECT_EQ(dlg.m_name, "unit-1");
    }
    {
        CSampleDlg dlg;  // the close box is Cancel
        EXPECT_EQ(RunModal(dlg, [&]() { dlg.GetWidget()->close(); }), IDCANCEL);
    }
    {
        CSampleDlg dlg;  // Enter on a focused push button presses that button
        RunModal(dlg, [&]() {
            FocusControl(dlg, IDC_APPLY);
            PressKey(dlg, Qt::Key_Return);
            EXPECT_EQ(dlg.applyClicks, 1);
            EXPECT_TRUE(dlg.IsWindowVisible());
            // The button press must not have closed the dialog, so the script has to end it.
            dlg.EndDialog(IDABORT);
        });
    }
}

TEST(Dialog, ControlsAreWindowsOfTheirClassAndMembersShareTheirHandle)
{
    CSampleDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
    EXPECT_EQ(dlg.initCalls, 1);
    EXPECT_FALSE(dlg.IsWindowVisible());  // no WS_VISIBLE in the template
    // A control bound to a member is found as that very member object, not as a second wrapper for
    // the same handle.
    EXPECT_EQ(dlg.GetDlgItem(IDC_NAME), &dlg.m_nameEdit);
    EXPECT_EQ(dlg.GetDlgItem(IDC_MODE), &dlg.m_modeCombo);
    EXPECT_EQ(CWnd::FromHandle(dlg.m_address.GetSafeHwnd()), &dlg.m_address);
    EXPECT_NE(dynamic_cast<CButton*>(dlg.GetDlgItem(IDC_ENABLED)), nullptr);
    EXPECT_NE(dynamic_cast<CListBox*>(dlg.GetDlgItem(IDC_ITEMS)), nullptr);
    EXPECT_NE(dynamic_cast<CEdit*>(dlg.GetDlgItem(IDC_PORT)), nullptr);
    // An id that no control has gives null.
    EXPECT_EQ(dlg.GetDlgItem(4242), nullptr);
    EXPECT_EQ(dlg.GetDlgItem(IDC_PORT)->GetDlgCtrlID(), IDC_PORT);
    EXPECT_EQ(dlg.GetDlgItem(IDC_PORT)->GetParent(), &dlg);

    // Controls sit where the template puts them, in dialog units of the dialog's font.
    RECT unitRect{60, 25, 110, 38};
    // Converts the rectangle in place from dialog units to pixels. It repeats the port edit's
    // template position, so it must change if the template does.
    dlg.MapDialogRect(&unitRect);
    RECT portRect;
    dlg.GetDlgItem(IDC_PORT)->GetWindowRect(&portRect);
    // GetWindowRect gives screen coordinates, while the mapped rectangle is relative to the
    // dialog's client area.
    dlg.ScreenToClient(&portRect);
    EXPECT_EQ(portRect.left, unitRect.left);
    EXPECT_EQ(portRect.top, unitRect.top);
    EXPECT_EQ(portRect.right, unitRect.right);

    // Dialog item helpers.
    dlg.SetDlgItemInt(IDC_PORT, static_cast<UINT>(-12));
    // The -12 passes through a UINT and comes back intact because reading is signed by default.
    // With FALSE as the last argument the minus sign makes the translation fail.
    BOOL translated = FALSE;
    EXPECT_EQ(static_cast<int>(dlg.GetDlgItemInt(IDC_PORT, &translated)), -12);
    EXPECT_TRUE(translated);
    dlg.GetDlgItemInt(IDC_PORT, &translated, FALSE);
    EXPECT_FALSE(translated);
    dlg.SetDlgItemText(IDC_PORT, " 80 ");
    EXPECT_EQ(dlg.GetDlgItemInt(IDC_PORT, &translated, FALSE), 80u);
    EXPECT_TRUE(translated);
    // The second character is the letter o. The whole text must be a number, so this is a failure
    // and not an 8.
    dlg.SetDlgItemText(IDC_PORT, "8o");
    dlg.GetDlgItemInt(IDC_PORT, &translated);
    EXPECT_FALSE(translated);

    // Enabling and showing.
    CWnd* apply = dlg.GetDlgItem(IDC_APPLY);
    EXPECT_TRUE(apply->IsWindowEnabled());
    // EnableWindow returns whether the window was disabled before the call: FALSE here, and TRUE
    // when the button is enabled again below.
    EXPECT_FALSE(apply->EnableWindow(FALSE));
    EXPECT_FALSE(apply->IsWindowEnabled());
    EXPECT_FALSE(ClickButton(dlg, IDC_APPLY));
    EXPECT_TRUE(apply->EnableWindow(TRUE));
    // A control counts as visible only while its parent is shown too, so the dialog has to be
    // shown before the button is checked.
    dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(apply->IsWindowVisible());
    apply->ShowWindow(SW_HIDE);
    EXPECT_FALSE(apply->IsWindowVisible());
    EXPECT_EQ(apply->GetStyle() & WS_VISIBLE, 0u);

    // Destroying the dialog sends WM_DESTROY and frees every control's handle.
    HWND nameHandle = dlg.m_nameEdit.GetSafeHwnd();
    EXPECT_TRUE(dlg.DestroyWindow());
    // The handle was copied before the destruction because the member forgets it, as the next
    // check shows.
    EXPECT_FALSE(IsWindow(nameHandle));
    EXPECT_EQ(dlg.m_nameEdit.GetSafeHwnd(), NULL_HWND);
}

TEST(Dialog, EndDialogInOnInitDialogReturnsWithoutShowing)
{
    // Ends the dialog from within its own initialisation, after the base class has set up the
    // controls. RunModal must then return the code given to EndDialog, and its script must never
    // run.
    class QuickDlg : public CSampleDlg {
    public:
        BOOL OnInitDialog() override
        {
            CSampleDlg::OnInitDialog();
            EndDialog(IDRETRY);
            return TRUE;
        }
    };
    QuickDlg dlg;
    bool scriptRan = false;
    EXPECT_EQ(RunModal(dlg, [&]() { scriptRan = true; }), IDRETRY);
    EXPECT_FALSE(scriptRan);
}

namespace {

// Counts timer ticks and posted messages in public fields that a test can poll. Its message map
// sends WM_TIMER and WM_USER + 3 to the two handlers and passes what it does not handle on to
// CSampleDlg.
class TimedDlg : public CSampleDlg {
public:
    int ticks = 0;
    int posted = 0;

protected:
    void OnTimer(UINT_PTR) { ++ticks; }
    LRESULT OnPosted(WPARAM, LPARAM)
    {
        ++posted;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TimedDlg, CSampleDlg)
ON_WM_TIMER()
ON_MESSAGE(WM_USER + 3, OnPosted)
END_MESSAGE_MAP()

}  // namespace

TEST(Dialog, PostedMessagesAndTimersFlowInTheModalLoop)
{
    TimedDlg dlg;
    RunModal(dlg, [&]() {
        // Timer 1 fires every five milliseconds until the dialog goes away.
        dlg.SetTimer(1, 5);
        dlg.PostMessage(WM_USER + 3);
        // PumpUntil keeps messages moving until the condition holds. Two ticks prove that the
        // timer repeats, and a posted count of exactly 1 proves that the message arrived once.
        EXPECT_TRUE(PumpUntil([&]() { return dlg.ticks >= 2 && dlg.posted == 1; }));
        dlg.EndDialog(IDOK);
    });
    EXPECT_GE(dlg.ticks, 2);
}

TEST(Dialog, ScreenshotOfTheSampleDialog)
{
    CSampleDlg dlg;
    std::string path;
    QSize size;
    QRect okButton;
    RunModal(dlg, [&]() {
        dlg.m_modeCombo.SetCurSel(0);
        // The address is packed with its first part in the highest byte: C0, A8, 01, 0A is
        // 192.168.1.10.
        dlg.m_address.SetAddress(0xC0A8010A);
        auto* items = dynamic_cast<CListBox*>(dlg.GetDlgItem(IDC_ITEMS));
        items->AddString("Radio port 2");
        items->AddString("Radio port 1");
        items->SetCurSel(0);
        dlg.SetDlgItemText(IDC_NOTES, "First line\r\nSecond line");
        path = SaveScreenshot(dlg, "sample_dialog");
        // Size and button position are taken while the widgets exist. mapTo turns the button's
        // corner into dialog coordinates, the ones used to find it in the picture.
        size = dlg.GetWidget()->size();
        QWidget* ok = dlg.GetDlgItem(IDOK)->GetWidget();
        okButton = QRect(ok->mapTo(dlg.GetWidget(), QPoint(0, 0)), ok->size());
        ClickButton(dlg, IDCANCEL);
    });
    ASSERT_FALSE(path.empty());
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    // The file shows the dialog: its size, and drawn controls rather than an empty surface.
    EXPECT_EQ(image.size(), size * image.devicePixelRatio());
    // Every second pixel in both directions is enough to tell a drawn dialog from a blank one, at
    // a quarter of the work.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << "an empty or one-colour picture";
    // A point just inside the corner, clear of the controls, serves as the background colour.
    QRgb background = image.pixel(2, 2);
    int differing = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the <=
    // in both loops.
    for (int y = okButton.top(); y <= okButton.bottom(); ++y)
        for (int x = okButton.left(); x <= okButton.right(); ++x)
            differing += image.pixel(x, y) != background ? 1 : 0;
    // At least a twentieth of the button must differ from the background: for 80 by 24 pixels that
    // is more than 96 of 1920.
    EXPECT_GT(differing, okButton.width() * okButton.height() / 20) << "the OK button is not drawn where it is";
}

TEST(Dialog, TopMostKeepsTheWindowShownWhereItWasAndChildrenIgnoreIt)
{
    CSampleDlg dlg;
    INT_PTR result = RunModal(dlg, [&]() {
        RECT before{};
        dlg.GetWindowRect(&before);
        EXPECT_EQ(dlg.GetExStyle() & WS_EX_TOPMOST, 0u);
        // The two flags make the call ignore the zero position and size, so only the stacking
        // changes.
        EXPECT_TRUE(dlg.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
        EXPECT_EQ(dlg.GetExStyle() & WS_EX_TOPMOST, WS_EX_TOPMOST);
        // Qt hides a window when its window flags change, so staying visible here is not a matter
        // of course.
        EXPECT_TRUE(dlg.IsWindowVisible());
        RECT after{};
        dlg.GetWindowRect(&after);
        EXPECT_EQ(after.right - after.left, before.right - before.left);
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
        CWnd* child = dlg.GetDlgItem(IDC_NAME);
        // For a child the call still reports success, but the style must not stick, because
        // topmost applies only to top-level windows.
        EXPECT_TRUE(child->SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
        EXPECT_EQ(child->GetExStyle(), 0u);
        EXPECT_TRUE(child->IsWindowVisible());
        ClickButton(dlg, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}
