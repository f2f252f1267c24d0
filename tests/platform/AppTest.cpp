#include "SampleDialog.h"
#include "TestWindow.h"

#include "platform/App.h"
#include "support/DialogDriver.h"

#include <QWidget>
#include <gtest/gtest.h>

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
