#include "SampleDialog.h"
#include "TestWindow.h"

#include "platform/Prompts.h"
#include "support/DialogDriver.h"
#include "support/ScriptedMessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Clicks the button as the window system would deliver it: through the window, so modal blocking applies.
void ClickThroughWindow(CWnd& window, int id)
{
    QWidget* button = window.GetDlgItem(id)->GetWidget();
    QWidget* top = button->window();
    QWindow* handle = top->windowHandle();
    ASSERT_NE(handle, nullptr);
    QPoint inWindow = button->mapTo(top, button->rect().center());
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, inWindow);
    QCoreApplication::processEvents();
}

// Two modeless dialogs without owners, one of them the owner of the modal dialogs of the test.
struct TwoWindows {
    CSampleDlg owner;
    CSampleDlg other;
    TwoWindows()
    {
        owner.Create(IDD_SAMPLE);
        other.Create(IDD_SAMPLE);
        owner.ShowWindow(SW_SHOW);
        other.ShowWindow(SW_SHOW);
        owner.MoveWindow(0, 0, 400, 300);
        other.MoveWindow(450, 0, 400, 300);
    }
};

}  // namespace

TEST(Modality, AModelessWindowTakesInputWhileADialogOfAnotherOwnerIsModal)
{
    TwoWindows windows;
    ClickThroughWindow(windows.owner, IDC_APPLY);
    EXPECT_EQ(windows.owner.applyClicks, 1);  // the click reaches a window that nothing blocks

    CSampleDlg modal(&windows.owner);
    INT_PTR result = RunModal(modal, [&]() {
        ClickThroughWindow(windows.other, IDC_APPLY);
        ClickThroughWindow(windows.owner, IDC_APPLY);
        ClickThroughWindow(modal, IDC_APPLY);
        modal.EndDialog(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(windows.other.applyClicks, 1) << "a window outside the owner chain stays usable";
    EXPECT_EQ(windows.owner.applyClicks, 1) << "the owner is blocked while its dialog is modal";
    EXPECT_EQ(modal.applyClicks, 1);
}

TEST(Modality, AMessageBoxIsModalToItsOwnerOnly)
{
    TwoWindows windows;
    auto previous = SetMessageBoxService(nullptr);  // the real boxes
    bool sawBox = false;
    QTimer::singleShot(0, [&]() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        sawBox = true;
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->parentWidget(), windows.owner.GetWidget());
        ClickThroughWindow(windows.other, IDC_APPLY);
        ClickThroughWindow(windows.owner, IDC_APPLY);
        box->button(QMessageBox::No)->click();
    });
    int answer = MessageBox(windows.owner.GetSafeHwnd(), "Apply to every unit?", "Apply", MB_YESNO);
    SetMessageBoxService(previous);
    EXPECT_TRUE(sawBox);
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(windows.other.applyClicks, 1);
    EXPECT_EQ(windows.owner.applyClicks, 0);
}

TEST(Modality, DoModalEndsWithAbortWhenItsWindowOrOwnerIsDestroyed)
{
    struct Case {
        const char* name;
        bool destroyOwner;
        bool fromHandler;  // from a message handler of the owner (the widget goes after it) or from outside
    };
    const Case cases[] = {
        {"owner destroyed", true, false},
        {"owner destroyed by its own handler", true, true},
        {"dialog destroyed", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow owner;
        owner.GetWidget()->show();
        owner.onUser = [&](WPARAM, LPARAM) {
            owner.DestroyWindow();
            return LRESULT{0};
        };
        CSampleDlg dlg(&owner);
        INT_PTR result = RunModal(dlg, [&]() {
            if (!c.destroyOwner)
                dlg.DestroyWindow();
            else if (c.fromHandler)
                owner.SendMessage(WM_TEST);
            else
                owner.DestroyWindow();
        });
        EXPECT_EQ(result, IDABORT);
        EXPECT_EQ(dlg.GetSafeHwnd(), NULL_HWND);
        EXPECT_EQ(owner.GetSafeHwnd(), c.destroyOwner ? NULL_HWND : owner.GetSafeHwnd());
        PumpEvents();
    }
}

TEST(Modality, AnEndedDialogKeepsItsResultWhenItsOwnerGoesAfterwards)
{
    TestWindow owner;
    CSampleDlg dlg(&owner);
    INT_PTR result = RunModal(dlg, [&]() {
        dlg.EndDialog(IDOK);
        owner.DestroyWindow();
    });
    EXPECT_EQ(result, IDOK);
}
