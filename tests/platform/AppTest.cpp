#include "SampleDialog.h"
#include "TestWindow.h"

#include "platform/App.h"
#include "platform/Messages.h"
#include "platform/Prompts.h"
#include "support/DialogDriver.h"

#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("Test Console") {}
    int exitCalls = 0;
    int ExitInstance() override
    {
        ++exitCalls;
        return CWinApp::ExitInstance();
    }
};

// Opens a second modal dialog from its Apply button.
class OuterDlg : public CSampleDlg {
public:
    INT_PTR innerResult = 0;

protected:
    void OnOpenInner()
    {
        CSampleDlg inner;
        innerResult = inner.DoModal();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OuterDlg, CSampleDlg)
ON_BN_CLICKED(IDC_APPLY, OnOpenInner)
END_MESSAGE_MAP()

}  // namespace

TEST(WinApp, MainWindowAndQuitWhenItIsDestroyed)
{
    EXPECT_EQ(AfxGetApp(), nullptr);
    {
        TestApp app;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_STREQ(AfxGetAppName(), "Test Console");
        TestWindow mainWnd;
        app.m_pMainWnd = &mainWnd;
        EXPECT_EQ(AfxGetMainWnd(), &mainWnd);

        // A dialog without a parent belongs to the main window.
        CSampleDlg dlg;
        RunModal(dlg, [&]() {
            EXPECT_EQ(dlg.GetWidget()->parentWidget(), mainWnd.GetWidget());
            dlg.EndDialog(IDOK);
        });

        mainWnd.DestroyWindow();  // asks the application to quit
        EXPECT_EQ(app.Run(), 0);  // so Run returns at once
        EXPECT_EQ(app.exitCalls, 1);
        app.m_pMainWnd = nullptr;
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST(Dialog, ANestedModalDialogBelongsToTheOuterOneAndRunsItsScript)
{
    OuterDlg outer;
    QWidget* innerParent = nullptr;
    ScriptNextModal(IDD_SAMPLE, [&](CDialog& inner) {
        innerParent = inner.GetWidget()->parentWidget();
        TypeText(inner, IDC_NAME, "inner");
        ClickButton(inner, IDOK);
    });
    QWidget* outerWidget = nullptr;
    INT_PTR result = RunModal(outer, [&]() {
        outerWidget = outer.GetWidget();
        ClickButton(outer, IDC_APPLY);
        EXPECT_EQ(outer.innerResult, IDOK);
        EXPECT_TRUE(outer.IsWindowVisible());
        ClickButton(outer, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(innerParent, outerWidget);
}

TEST(Dialog, RunsAgainAfterClosing)
{
    CSampleDlg dlg;
    for (const char* name : {"first", "second"}) {
        SCOPED_TRACE(name);
        INT_PTR result = RunModal(dlg, [&]() {
            EXPECT_EQ(dlg.GetDlgItem(IDC_NAME), &dlg.m_nameEdit);
            TypeText(dlg, IDC_NAME, name);
            ClickButton(dlg, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.m_name, name);
    }
    EXPECT_EQ(dlg.initCalls, 2);
}

namespace {

// Records the termination requests it is handed, and on which thread.
class RequestRecordingApp : public CWinApp {
public:
    int requests = 0;
    bool allOnGuiThread = true;
    void OnTerminationRequest() override
    {
        ++requests;
        allOnGuiThread = allOnGuiThread && IsGuiThread();
    }
};

// Restores what the termination signals did before the test, whatever it asserted.
struct TerminationRequestsScope {
    TerminationRequestsScope() { StartTerminationRequests(); }
    ~TerminationRequestsScope() { StopTerminationRequests(true); }
};

}  // namespace

TEST(TerminationRequests, EachSignalBecomesOneCallOfTheApplicationOnTheGuiThread)
{
    RequestRecordingApp app;
    {
        TerminationRequestsScope scope;
        for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
            ASSERT_EQ(std::raise(signalNumber), 0);
        EXPECT_TRUE(PumpUntil([&] { return app.requests == 3; }));
        // A signal sent to the process from a worker thread.
        std::thread([] { ::kill(::getpid(), SIGTERM); }).join();
        EXPECT_TRUE(PumpUntil([&] { return app.requests == 4; }));
        EXPECT_TRUE(app.allOnGuiThread);

        // Stopped: a request is swallowed (the process goes on) and not handed over by a later start.
        StopTerminationRequests();
        ASSERT_EQ(std::raise(SIGTERM), 0);
        PumpEvents(50);
        StartTerminationRequests();
        PumpEvents(50);
        EXPECT_EQ(app.requests, 4);
    }
    struct sigaction action {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
}

TEST(TerminationRequests, ASignalIgnoredAtTheStartStaysIgnored)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
    RequestRecordingApp app;
    {
        TerminationRequestsScope scope;
        ASSERT_EQ(std::raise(SIGHUP), 0);
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_TRUE(PumpUntil([&] { return app.requests == 1; }));
        PumpEvents(50);
        EXPECT_EQ(app.requests, 1);
    }
    struct sigaction after {};
    sigaction(SIGHUP, &before, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}

// What a window closing on a request must know: whether a dialog, a box or a wait runs above its own loop; and how
// the dialogs and boxes above it end.
TEST(TerminationRequests, AWindowSeesWhatRunsAboveItsLoopAndEndsDialogsAndBoxes)
{
    TestWindow mainWnd;
    const HWND main = mainWnd.GetSafeHwnd();
    auto fromHandler = [&](const std::function<void()>& call) {
        bool done = false;
        EXPECT_TRUE(PostWindowCall(main, [&](CWnd&) {
            call();
            done = true;
        }));
        EXPECT_TRUE(PumpUntil([&] { return done; }));
    };

    BOOL innermost = FALSE;
    fromHandler([&] { innermost = IsInnermostLoopOf(main); });
    EXPECT_TRUE(innermost);
    EXPECT_FALSE(EndInnermostModalAbove(main));

    // A wait inside a handler (messages flowing) runs above the window's loop.
    fromHandler([&] { fromHandler([&] { innermost = IsInnermostLoopOf(main); }); });
    EXPECT_FALSE(innermost);

    // A modal dialog: seen, and its loop ends with IDABORT.
    CSampleDlg dialog(&mainWnd);
    BOOL ended = FALSE;
    ScriptNextModal(IDD_SAMPLE, [&](CDialog&) {
        fromHandler([&] {
            innermost = IsInnermostLoopOf(main);
            ended = EndInnermostModalAbove(main);
        });
    });
    INT_PTR result = dialog.DoModal();
    EXPECT_FALSE(innermost);
    EXPECT_TRUE(ended);
    EXPECT_EQ(result, IDABORT);

    // A real message box: ends as by Escape.
    std::shared_ptr<IMessageBoxService> previous = SetMessageBoxService(DefaultService<IMessageBoxService>::Make());
    int answer = -1;
    innermost = TRUE;
    ended = FALSE;
    EXPECT_TRUE(PostWindowCall(main, [&](CWnd&) {
        // Runs inside the box's loop.
        PostWindowCall(main, [&](CWnd&) {
            innermost = IsInnermostLoopOf(main);
            ended = EndInnermostModalAbove(main);
        });
        answer = MessageBox(main, "Leave?", "Question", MB_OKCANCEL);
    }));
    EXPECT_TRUE(PumpUntil([&] { return answer != -1; }));
    EXPECT_FALSE(innermost);
    EXPECT_TRUE(ended);
    EXPECT_EQ(answer, IDCANCEL);
    SetMessageBoxService(previous);
}
