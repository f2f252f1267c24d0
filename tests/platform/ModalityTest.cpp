#include "SampleDialog.h"
#include "TestWindow.h"

#include "platform/App.h"
#include "platform/Prompts.h"
#include "support/DialogDriver.h"
#include "support/ScriptedMessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>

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

// A sample dialog that keeps itself above the other windows from its start, as the program's always-on-top
// dialogs and sheets do.
class KeptOnTopDlg : public CSampleDlg {
public:
    KeptOnTopDlg(CWnd* parent, bool onTop) : CSampleDlg(parent), m_onTop(onTop) {}
    BOOL OnInitDialog() override
    {
        BOOL focus = CSampleDlg::OnInitDialog();
        if (m_onTop)
            SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return focus;
    }

private:
    bool m_onTop;
};

// What a real box was shown over, seen while it was open.
struct SeenBox {
    bool shown = false;
    QWidget* over = nullptr;
    bool visible = false;
    bool onTop = false;
    bool active = false;  // the innermost modal window while it was open
    std::string text;
};

// Answers the next real box with Cancel once it is shown, after noting what it was shown over.
class BoxAnswerer {
public:
    explicit BoxAnswerer(SeenBox& seen)
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this, &seen]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            m_poll.stop();
            seen.shown = true;
            seen.over = box->parentWidget();
            seen.visible = box->isVisible();
            seen.onTop = (box->windowFlags() & Qt::WindowStaysOnTopHint) != 0;
            seen.active = QApplication::activeModalWidget() == box;
            seen.text = box->text().toStdString();
            box->button(QMessageBox::Cancel)->click();
        });
        m_poll.start();
    }

private:
    QTimer m_poll;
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

// Every real box opens above the window the operator is in: the owner asked for while it can be used, else the
// innermost modal window; kept on top over a window that is. A dialog opened over a blocked window goes there too.
TEST(Modality, ABoxOpensAboveTheWindowTheOperatorIsIn)
{
    enum class Asker { MainWindow, NoOwner, OuterDialog, InnerControl, OtherWindow, WorkerForMainWindow };
    enum class Over { MainWindow, Outer, Inner, OtherWindow };
    struct Case {
        const char* name;
        int modalLevels;  // 0: no modal dialog; 1: one over the main window; 2: a second one over the main window
        bool outerOnTop;  // the first modal dialog keeps itself above the other windows
        Asker asker;
        Over expected;
        bool expectOnTop;
    };
    const Case cases[] = {
        {"the main window while a dialog kept on top is modal", 1, true, Asker::MainWindow, Over::Outer, true},
        {"no owner while a dialog is modal", 1, false, Asker::NoOwner, Over::Outer, false},
        {"no owner and nothing modal", 0, false, Asker::NoOwner, Over::MainWindow, false},
        {"nested dialogs: the outer one", 2, true, Asker::OuterDialog, Over::Inner, true},
        {"nested dialogs: a control of the inner one", 2, false, Asker::InnerControl, Over::Inner, false},
        {"a window the modal dialog does not block", 1, false, Asker::OtherWindow, Over::OtherWindow, false},
        {"a worker's box for the main window", 1, true, Asker::WorkerForMainWindow, Over::Outer, true},
    };
    CSampleDlg other;  // a window of its own, owned by nothing (made before there is a main window)
    other.Create(IDD_SAMPLE);
    other.ShowWindow(SW_SHOW);
    CWinApp app("Boxes");
    TestWindow mainWnd;
    mainWnd.GetWidget()->show();
    app.m_pMainWnd = &mainWnd;
    auto previous = SetMessageBoxService(nullptr);  // the real boxes

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeenBox seen;
        int answer = 0;
        QWidget* expected = nullptr;
        auto ask = [&](CDialog* outer, CDialog* inner) {
            BoxAnswerer answerer(seen);
            const std::map<Over, QWidget*> windows = {{Over::MainWindow, mainWnd.GetWidget()},
                                                      {Over::Outer, outer ? outer->GetWidget() : nullptr},
                                                      {Over::Inner, inner ? inner->GetWidget() : nullptr},
                                                      {Over::OtherWindow, other.GetWidget()}};
            expected = windows.at(c.expected);
            HWND owner = NULL_HWND;
            switch (c.asker) {
            case Asker::MainWindow:
            case Asker::WorkerForMainWindow:
                owner = mainWnd.GetSafeHwnd();
                break;
            case Asker::OuterDialog:
                owner = outer->GetSafeHwnd();
                break;
            case Asker::InnerControl:
                owner = inner->GetDlgItem(IDC_NAME)->GetSafeHwnd();
                break;
            case Asker::OtherWindow:
                owner = other.GetSafeHwnd();
                break;
            case Asker::NoOwner:
                break;
            }
            if (c.asker != Asker::WorkerForMainWindow) {
                answer = MessageBox(owner, "Apply to every unit?", "Apply", MB_OKCANCEL);
                return;
            }
            std::atomic<bool> answered{false};
            std::thread worker([&]() {
                answer = MessageBox(owner, "Apply to every unit?", "Apply", MB_OKCANCEL);
                answered = true;
            });
            PumpUntil([&]() { return answered.load(); });
            worker.join();
        };
        if (c.modalLevels == 0) {
            ask(nullptr, nullptr);
        } else {
            KeptOnTopDlg outer(&mainWnd, c.outerOnTop);
            RunModal(outer, [&]() {
                if (c.modalLevels == 1) {
                    ask(&outer, nullptr);
                } else {
                    CSampleDlg inner(&mainWnd);  // asked for over the main window, which the outer dialog blocks
                    RunModal(inner, [&]() {
                        EXPECT_EQ(inner.GetParent(), &outer);
                        EXPECT_EQ(inner.GetExStyle() & WS_EX_TOPMOST, c.outerOnTop ? WS_EX_TOPMOST : 0u);
                        ask(&outer, &inner);
                        inner.EndDialog(IDOK);
                    });
                }
                outer.EndDialog(IDOK);
            });
        }
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.over, expected);
        EXPECT_TRUE(seen.visible);
        EXPECT_TRUE(seen.active);
        EXPECT_EQ(seen.onTop, c.expectOnTop);
        EXPECT_EQ(seen.text, "Apply to every unit?");
        EXPECT_EQ(answer, IDCANCEL);
    }
    SetMessageBoxService(previous);
    app.m_pMainWnd = nullptr;
}
