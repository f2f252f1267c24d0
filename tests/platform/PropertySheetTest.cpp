/*
 * Verifies how a CPropertySheet drives its pages: which page calls it makes and in which order
 * when tabs change and on Apply, OK and Cancel, and when page windows are built and destroyed.
 * Recording pages append each call to a log that belongs to the sheet's holder, and a test
 * compares the log after every step. Modal tests do their work in a callback that RunModal runs
 * while the sheet is open; the callback has to close the sheet, and the button that did so is the
 * result. Other tests cover modeless and hidden sheets, creation by class name, and where Return
 * and Escape go.
 */
#include "platform/PropertySheet.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/RuntimeClass.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QTabBar>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr UINT IDD_PAGE_TIMEOUTS = 9101;
constexpr UINT IDD_PAGE_LOGGER = 9102;
constexpr int IDC_TIMEOUT = 9110;
constexpr int IDC_LEVEL = 9111;

// The registrations are objects at namespace scope, so the templates exist before a test builds a
// page with their ids. The caption of a template becomes the text of the page's tab.
const DialogTemplateRegistration timeoutsTemplate{{
    IDD_PAGE_TIMEOUTS,
    "Timeouts",
    200,
    80,
    WS_CHILD | WS_CAPTION | DS_CONTROL,
    {
        dlg::LText("Reply timeout:", IDC_STATIC, 7, 9, 60, 8),
        dlg::EditText(IDC_TIMEOUT, 70, 7, 50, 13),
    },
}};

// Higher than the first template, 100 units against 80. The modeless test relies on this when it
// adds the page to an open sheet and expects the sheet to grow.
const DialogTemplateRegistration loggerTemplate{{
    IDD_PAGE_LOGGER,
    "Logger",
    180,
    100,
    WS_CHILD | WS_CAPTION | DS_CONTROL,
    {
        dlg::LText("Level:", IDC_STATIC, 7, 9, 60, 8),
        dlg::EditText(IDC_LEVEL, 70, 7, 50, 13),
    },
}};

using CallLog = std::vector<std::string>;

// A page that records every call the sheet makes, as "<name>.<call>".
class CRecordingPage : public CPropertyPage {
public:
    // The log and the value are held by reference, so both must be declared before the page and
    // outlive it.
    CRecordingPage(UINT templateId, const char* name, CallLog& log, int& value, int valueId)
        : CPropertyPage(templateId), m_name(name), m_log(log), m_value(value), m_valueId(valueId)
    {
    }

    // While a flag is set, the page records the call and answers FALSE without running the base
    // class. A refused kill-active therefore does not read the controls either.
    bool refuseKill = false;
    bool refuseApply = false;

    BOOL OnInitDialog() override
    {
        Record("init");
        return CPropertyPage::OnInitDialog();
    }
    BOOL OnSetActive() override
    {
        Record("setactive");
        return CPropertyPage::OnSetActive();
    }
    BOOL OnKillActive() override
    {
        Record("killactive");
        return refuseKill ? FALSE : CPropertyPage::OnKillActive();
    }
    BOOL OnApply() override
    {
        Record("apply");
        return refuseApply ? FALSE : CPropertyPage::OnApply();
    }
    void OnReset() override
    {
        Record("reset");
        CPropertyPage::OnReset();
    }
    BOOL OnQueryCancel() override
    {
        Record("querycancel");
        return CPropertyPage::OnQueryCancel();
    }

protected:
    // OnOK and OnCancel just record and leave out the base class, so a log entry is their whole
    // effect.
    void OnOK() override { Record("ok"); }
    void OnCancel() override { Record("cancel"); }
    // Ties the edit control to the caller's variable in both directions. The base OnKillActive
    // uses it to validate and store what was typed.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, m_valueId, m_value); }

private:
    void Record(const char* call) { m_log.push_back(m_name + "." + call); }

    std::string m_name;
    CallLog& m_log;
    int& m_value;
    int m_valueId;
};

// The order of the members matters: the log and the values come before the pages that refer to
// them, and the pages are destroyed before the sheet.
struct TwoPageSheet {
    CallLog log;
    int timeout = 7;
    int level = 3;
    CPropertySheet sheet{"Settings"};
    CRecordingPage timeouts{IDD_PAGE_TIMEOUTS, "T", log, timeout, IDC_TIMEOUT};
    CRecordingPage logger{IDD_PAGE_LOGGER, "L", log, level, IDC_LEVEL};

    TwoPageSheet()
    {
        sheet.AddPage(&timeouts);
        sheet.AddPage(&logger);
    }

    // Empties the log as it returns it, so that each comparison sees just the calls since the one
    // before.
    CallLog Take()
    {
        CallLog taken = log;
        log.clear();
        return taken;
    }
};

QTabBar* Tabs(CPropertySheet& sheet)
{
    // The tab bar is a child of the sheet's widget, so the sheet must have its window before this
    // is called.
    return sheet.GetWidget()->findChild<QTabBar*>();
}

// Chooses a tab as the operator would.
void ChooseTab(CPropertySheet& sheet, int index)
{
    // Qt signals a change of tab only when the index differs, so choosing the current tab does
    // nothing.
    Tabs(sheet)->setCurrentIndex(index);
}

// A page without a window counts as not shown, which lets tests ask about pages that were never
// built.
bool IsShown(CWnd& wnd)
{
    return wnd.GetWidget() != nullptr && wnd.GetWidget()->isVisible();
}

}  // namespace

TEST(PropertySheet, PagesAreCalledInThePlatformOrderForPageChangesApplyAndCancel)
{
    TwoPageSheet s;
    INT_PTR result = RunModal(s.sheet, [&]() {
        EXPECT_EQ(s.Take(), (CallLog{"T.init", "T.setactive"}));
        EXPECT_EQ(s.logger.GetSafeHwnd(), NULL_HWND) << "the second page is built when first shown";
        EXPECT_FALSE(s.timeouts.GetWidget()->isWindow()) << "a page is drawn inside the sheet";
        EXPECT_EQ(s.sheet.GetWindowText(), "Settings");
        EXPECT_EQ(Tabs(s.sheet)->tabText(1).toStdString(), "Logger");

        struct Step {
            const char* what;
            std::function<void()> act;
            CallLog expected;
            int activeAfter;
        };
        // The steps build on each other: each one starts with the page and the flags that the one
        // before it left. Moving or adding a step changes the calls expected after it.
        const Step steps[] = {
            {"to the second tab", [&]() { ChooseTab(s.sheet, 1); }, {"T.killactive", "L.init", "L.setactive"}, 1},
            {"back to the first", [&]() { ChooseTab(s.sheet, 0); }, {"L.killactive", "T.setactive"}, 0},
            {"refused kill-active",
             [&]() {
                 // The tab bar has already moved to 1 when the page refuses, so the sheet must set
                 // it back to 0, as the check on currentIndex demands.
                 s.timeouts.refuseKill = true;
                 ChooseTab(s.sheet, 1);
             },
             {"T.killactive"},
             0},
            {"by the program",
             [&]() {
                 s.timeouts.refuseKill = false;
                 // The second page was built by the first step, so its log shows no second
                 // "L.init".
                 EXPECT_TRUE(s.sheet.SetActivePage(&s.logger));
             },
             {"T.killactive", "L.setactive"},
             1},
            {"apply",
             [&]() {
                 // Apply first leaves the active page so that its fields are stored, then calls
                 // apply and ok on each page in page order, and at last activates the same page
                 // again.
                 s.logger.SetModified(TRUE);
                 EXPECT_TRUE(ClickButton(s.sheet, ID_APPLY_NOW));
             },
             {"L.killactive", "T.apply", "T.ok", "L.apply", "L.ok", "L.setactive"},
             1},
            {"refused apply",
             [&]() {
                 // The first page refuses, so the sheet stops there: the second page gets no
                 // apply, no page gets ok, and none is activated again.
                 s.timeouts.SetModified(TRUE);
                 s.timeouts.refuseApply = true;
                 EXPECT_TRUE(ClickButton(s.sheet, ID_APPLY_NOW));
             },
             {"L.killactive", "T.apply"},
             1},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.act();
            EXPECT_EQ(s.Take(), step.expected);
            EXPECT_EQ(s.sheet.GetActiveIndex(), step.activeAfter);
            EXPECT_EQ(s.sheet.GetActivePage(), s.sheet.GetPage(step.activeAfter));
            EXPECT_EQ(Tabs(s.sheet)->currentIndex(), step.activeAfter);
            EXPECT_TRUE(IsShown(*s.sheet.GetPage(step.activeAfter)));
            // With two pages, 1 - activeAfter is the index of the other one, which must be hidden.
            EXPECT_FALSE(IsShown(*s.sheet.GetPage(1 - step.activeAfter)));
        }
        EXPECT_TRUE(s.sheet.GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled()) << "a failed apply leaves the change";
        EXPECT_TRUE(ClickButton(s.sheet, IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    // Just the active page is asked whether the sheet may be cancelled, but both pages are reset,
    // in page order.
    EXPECT_EQ(s.Take(), (CallLog{"L.querycancel", "T.reset", "T.cancel", "L.reset", "L.cancel"}));
    EXPECT_EQ(s.timeouts.GetSafeHwnd(), NULL_HWND);
    EXPECT_EQ(s.logger.GetSafeHwnd(), NULL_HWND);
}

TEST(PropertySheet, ApplyIsEnabledWhileAPageIsModifiedAndClearedByASuccessfulApply)
{
    TwoPageSheet s;
    RunModal(s.sheet, [&]() {
        // The pointer stays in use through the whole callback, while the button changes between
        // enabled and disabled.
        CWnd* apply = s.sheet.GetDlgItem(ID_APPLY_NOW);
        ASSERT_NE(apply, nullptr);
        EXPECT_TRUE(apply->IsWindowVisible());
        EXPECT_FALSE(apply->IsWindowEnabled());
        EXPECT_FALSE(s.sheet.GetDlgItem(IDHELP)->IsWindowVisible()) << "no help without PSH_HASHELP";

        s.logger.SetModified(TRUE);  // no window yet: ignored
        EXPECT_FALSE(apply->IsWindowEnabled());
        s.timeouts.SetModified(TRUE);
        EXPECT_TRUE(apply->IsWindowEnabled());
        ChooseTab(s.sheet, 1);
        s.logger.SetModified(TRUE);
        // Each page has its own modified state, and Apply stays enabled until the last modified
        // page is cleared.
        s.timeouts.SetModified(FALSE);
        EXPECT_TRUE(apply->IsWindowEnabled()) << "the second page is still modified";
        s.logger.SetModified(FALSE);
        EXPECT_FALSE(apply->IsWindowEnabled());

        s.logger.SetModified(TRUE);
        EXPECT_TRUE(ClickButton(s.sheet, ID_APPLY_NOW));
        EXPECT_FALSE(apply->IsWindowEnabled());
        EXPECT_TRUE(ClickButton(s.sheet, IDCANCEL));
    });
}

TEST(PropertySheet, OkAppliesOnlyPagesThatWereShownAndKeepsTheSheetOpenWhenAPageRefuses)
{
    TwoPageSheet s;
    s.sheet.SetActivePage(1);  // before the window: the page to start with
    INT_PTR result = RunModal(s.sheet, [&]() {
        EXPECT_EQ(s.Take(), (CallLog{"L.init", "L.setactive"}));
        EXPECT_TRUE(TypeText(s.logger, IDC_LEVEL, "4"));
        s.logger.refuseKill = true;
        // A page that refuses to be left stops OK before any apply, and the sheet stays open for
        // another try.
        EXPECT_TRUE(ClickButton(s.sheet, IDOK));
        EXPECT_EQ(s.Take(), (CallLog{"L.killactive"}));
        EXPECT_TRUE(s.sheet.IsWindowVisible());
        s.logger.refuseKill = false;
        EXPECT_TRUE(ClickButton(s.sheet, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    // The first page was never shown and has no window, so it appears nowhere in the log and its
    // value stays 7.
    EXPECT_EQ(s.Take(), (CallLog{"L.killactive", "L.apply", "L.ok"}));
    EXPECT_EQ(s.level, 4) << "kill-active exchanged the page's controls";
    EXPECT_EQ(s.timeout, 7);
}

TEST(PropertySheet, DefaultKillActiveRefusesAPageWhoseFieldsDoNotValidate)
{
    TwoPageSheet s;
    // Takes the message that failed validation brings up; without a script an unexpected box would
    // fail the test.
    ScriptedMessageBoxes boxes;
    RunModal(s.sheet, [&]() {
        // The bound variable is an int, so "soon" cannot be converted: one box appears, the tab
        // goes back to 0 and the second page is not built.
        EXPECT_TRUE(TypeText(s.timeouts, IDC_TIMEOUT, "soon"));
        ChooseTab(s.sheet, 1);
        EXPECT_EQ(s.sheet.GetActiveIndex(), 0);
        EXPECT_EQ(Tabs(s.sheet)->currentIndex(), 0);
        EXPECT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(s.logger.GetSafeHwnd(), NULL_HWND);
        EXPECT_TRUE(TypeText(s.timeouts, IDC_TIMEOUT, "20"));
        ChooseTab(s.sheet, 1);
        EXPECT_EQ(s.sheet.GetActiveIndex(), 1);
        EXPECT_TRUE(ClickButton(s.sheet, IDCANCEL));
    });
    // The value was stored when the first page was left, so the later Cancel does not bring back
    // the 7.
    EXPECT_EQ(s.timeout, 20);
}

TEST(PropertySheet, ModelessSheetWithoutApplyAndPagesAddedAndRemovedWhileOpen)
{
    CallLog log;
    int timeout = 5;
    int level = 1;
    CPropertySheet sheet("Monitoring");
    CRecordingPage timeouts(IDD_PAGE_TIMEOUTS, "T", log, timeout, IDC_TIMEOUT);
    CRecordingPage logger(IDD_PAGE_LOGGER, "L", log, level, IDC_LEVEL);
    // Set before Create. The Apply button still exists with this flag, but it is hidden.
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.AddPage(&timeouts);
    ASSERT_TRUE(sheet.Create());
    EXPECT_TRUE(sheet.IsWindowVisible());
    EXPECT_FALSE(sheet.GetDlgItem(ID_APPLY_NOW)->IsWindowVisible());
    EXPECT_EQ(Tabs(sheet)->count(), 1);

    sheet.AddPage(&logger);
    EXPECT_EQ(Tabs(sheet)->count(), 2);
    // Adding the page made just a tab; its window is built by this first activation.
    EXPECT_TRUE(sheet.SetActivePage(1));
    EXPECT_NE(logger.GetSafeHwnd(), NULL_HWND);
    {
        // The taller page added to the shown sheet fits: the sheet grew, the buttons moved below it.
        RECT pageRect;
        RECT okRect;
        RECT client;
        logger.GetWindowRect(&pageRect);
        sheet.GetDlgItem(IDOK)->GetWindowRect(&okRect);
        sheet.ScreenToClient(&pageRect);
        sheet.ScreenToClient(&okRect);
        sheet.GetClientRect(&client);
        // The size of the second template in dialog units, which MapDialogRect turns into pixels
        // for the comparison.
        RECT needed{0, 0, 180, 100};
        logger.MapDialogRect(&needed);
        EXPECT_GE(pageRect.bottom - pageRect.top, needed.bottom);
        EXPECT_LT(pageRect.bottom, okRect.top);
        EXPECT_LE(okRect.bottom, client.bottom);
    }
    // The removed page is the active one: its window is destroyed and the remaining page becomes
    // active and visible.
    sheet.RemovePage(&logger);
    EXPECT_EQ(logger.GetSafeHwnd(), NULL_HWND);
    EXPECT_EQ(sheet.GetPageCount(), 1);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_TRUE(IsShown(timeouts));

    // The OK and Cancel buttons right-aligned, as Apply is not there.
    RECT okRect;
    RECT cancelRect;
    RECT client;
    sheet.GetDlgItem(IDOK)->GetWindowRect(&okRect);
    sheet.GetDlgItem(IDCANCEL)->GetWindowRect(&cancelRect);
    sheet.ScreenToClient(&okRect);
    sheet.ScreenToClient(&cancelRect);
    sheet.GetClientRect(&client);
    // The last visible button keeps 7 pixels to the right edge, and the two buttons are 6 pixels
    // apart.
    EXPECT_EQ(cancelRect.right, client.right - 7);
    EXPECT_EQ(okRect.right + 6, cancelRect.left);

    log.clear();
    // Sent to the windows inside the sheet, not to the sheet, so the page's OnOK runs alone,
    // without kill-active or apply, and the sheet stays open.
    sheet.SendMessageToDescendants(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(log, (CallLog{"T.ok"})) << "the page's own IDOK handler runs";
    EXPECT_TRUE(sheet.DestroyWindow());
    EXPECT_EQ(timeouts.GetSafeHwnd(), NULL_HWND);
}

TEST(PropertySheet, HiddenSheetWithoutParentBuildsItsPagesForValidation)
{
    TwoPageSheet s;
    // With no parent to belong to, the sheet must still get a window. WS_VISIBLE is missing, so it
    // stays hidden.
    ASSERT_TRUE(s.sheet.Create(nullptr, WS_CHILD | WS_DISABLED));  // a child style without a parent
    EXPECT_FALSE(s.sheet.IsWindowVisible());
    EXPECT_FALSE(s.sheet.IsWindowEnabled());
    // Changing pages works in the hidden sheet too, and this is what builds the second page. Going
    // back to 0 adds no second "T.init".
    EXPECT_TRUE(s.sheet.SetActivePage(1));
    EXPECT_TRUE(s.sheet.SetActivePage(0));
    EXPECT_NE(s.logger.GetSafeHwnd(), NULL_HWND);
    EXPECT_EQ(s.Take(), (CallLog{"T.init", "T.setactive", "T.killactive", "L.init", "L.setactive", "L.killactive",
                                 "T.setactive"}));
    EXPECT_TRUE(s.sheet.DestroyWindow());
}

TEST(PropertySheet, ScreenshotShowsTabsPageAndButtons)
{
    TwoPageSheet s;
    // The flag goes in before the window is built, so that the Help button is visible when the
    // sheet opens.
    s.sheet.m_psh.dwFlags |= PSH_HASHELP;
    RunModal(s.sheet, [&]() {
        s.timeouts.SetModified(TRUE);
        std::string path = SaveScreenshot(s.sheet, "property_sheet");
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
        EXPECT_TRUE(s.sheet.GetDlgItem(IDHELP)->IsWindowVisible());
        EXPECT_TRUE(ClickButton(s.sheet, IDCANCEL));
    });
}

namespace {

// Creation by name passes no arguments, so the class needs a default constructor that picks the
// template itself.
class CNamedPage : public CPropertyPage {
public:
    CNamedPage() : CPropertyPage(IDD_PAGE_LOGGER) {}
};
IMPLEMENT_DYNCREATE(CNamedPage, CPropertyPage)

class CNamedSheet : public CPropertySheet {};
IMPLEMENT_DYNCREATE(CNamedSheet, CPropertySheet)

}  // namespace

TEST(PropertySheet, PagesAndSheetsAreCreatedByClassName)
{
    std::unique_ptr<CPropertyPage> page = CreateObjectByName<CPropertyPage>("CNamedPage");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetTemplateId(), IDD_PAGE_LOGGER);
    EXPECT_EQ(page->GetCaption(), "Logger");
    EXPECT_NE(CreateObjectByName<CPropertySheet>("CNamedSheet"), nullptr);
    // The class exists, but it does not derive from the requested type, so the result is null, the
    // same as for an unknown name.
    EXPECT_EQ(CreateObjectByName<CPropertyPage>("CNamedSheet"), nullptr) << "a sheet is no page";
    EXPECT_EQ(CreateObjectByName("CNoSuchPage"), nullptr);
}

TEST(PropertySheet, EnterAndEscapeInAPageReachTheSheet)
{
    struct Case {
        int key;
        INT_PTR result;
        CallLog calls;
    };
    const Case cases[] = {
        {Qt::Key_Escape, IDCANCEL, {"T.querycancel", "T.reset", "T.cancel"}},
        {Qt::Key_Return, IDOK, {"T.killactive", "T.apply", "T.ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A new sheet for each key, as the key closes it and the log has to start empty.
        TwoPageSheet s;
        INT_PTR result = RunModal(s.sheet, [&]() {
            // Drops the init and setactive calls made at opening, so that the comparison after the
            // sheet has closed holds just what the key caused.
            s.Take();
            EXPECT_TRUE(FocusControl(s.timeouts, IDC_TIMEOUT));
            PressKey(s.sheet, c.key);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(s.Take(), c.calls);
    }
}

namespace {

// A sheet that builds every page at its start, the last first, and adds a push button of its own below its
// button row, as sheets with an extra button do.
class CSheetWithExtraButton : public CPropertySheet {
public:
    // Must differ from the ids of the sheet's own buttons, because OnCommand recognises the extra
    // button by it.
    static constexpr int kExtraId = 9120;
    CallLog log;
    int timeout = 7;
    int level = 3;
    CRecordingPage timeouts{IDD_PAGE_TIMEOUTS, "T", log, timeout, IDC_TIMEOUT};
    CRecordingPage logger{IDD_PAGE_LOGGER, "L", log, level, IDC_LEVEL};
    int extraClicks = 0;

    CSheetWithExtraButton() : CPropertySheet("Extra")
    {
        m_psh.dwFlags |= PSH_NOAPPLYNOW;
        AddPage(&timeouts);
        AddPage(&logger);
    }

protected:
    BOOL OnInitDialog() override
    {
        // The base class runs first, as the OK button it creates is needed below to place the
        // extra one.
        BOOL result = CPropertySheet::OnInitDialog();
        // Runs from the last page down to 0, so that every page is built and the first one is
        // active at the end.
        for (int index = GetPageCount() - 1; index >= 0; --index)
            SetActivePage(index);
        RECT ok{};
        GetDlgItem(IDOK)->GetWindowRect(&ok);
        ScreenToClient(&ok);
        m_extra.Create(WC_BUTTON, "Extra >>", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                       RECT{ok.left, ok.bottom + 4, ok.right, ok.bottom + 4 + (ok.bottom - ok.top)}, this, kExtraId);
        return result;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // The low word of wParam is the control's id. Other commands must go on to the base class,
        // or OK and Cancel would stop working.
        if (LOWORD(wParam) == kExtraId) {
            ++extraClicks;
            return TRUE;
        }
        return CPropertySheet::OnCommand(wParam, lParam);
    }

private:
    CWnd m_extra;
};

}  // namespace

// Return in a page's edit presses the sheet's default button (OK), also when the sheet opened without the focus
// being moved by a test and a button of the sheet's own came last; a button with the focus takes Return itself.
TEST(PropertySheet, ReturnInAPageControlPressesTheSheetsDefaultButton)
{
    struct Case {
        const char* what;
        int focusId;   // 0: the focus where the sheet put it
        bool onSheet;  // the control is one of the sheet's, else the first page's
        INT_PTR result;
        int extraClicks;
    };
    const Case cases[] = {
        {"as opened", 0, false, IDOK, 0},
        {"in the first page's edit", IDC_TIMEOUT, false, IDOK, 0},
        {"on the sheet's own button", CSheetWithExtraButton::kExtraId, true, IDCANCEL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSheetWithExtraButton sheet;
        int clicks = 0;
        INT_PTR result = RunModal(sheet, [&]() {
            // The low 16 bits hold the id of the default button; the high word carries a flag and
            // is masked off.
            EXPECT_EQ(sheet.GetDefID() & 0xFFFF, static_cast<DWORD>(IDOK));
            if (c.focusId != 0) {
                // The sheet and the page are different types, so one side is cast to their common
                // base to give the conditional a single type.
                EXPECT_TRUE(FocusControl(c.onSheet ? static_cast<CWnd&>(sheet) : sheet.timeouts, c.focusId));
            } else {
                EXPECT_EQ(sheet.GetWidget()->focusWidget(), sheet.timeouts.GetDlgItem(IDC_TIMEOUT)->GetWidget())
                    << "the sheet opens with the focus in its page";
            }
            PressKey(sheet, Qt::Key_Return);
            clicks = sheet.extraClicks;
            // When Return pressed OK the sheet is already closed. In the case of the extra button
            // it is still open and Cancel has to end it, which is why that case expects IDCANCEL
            // with one click.
            if (sheet.IsWindowVisible()) {
                EXPECT_TRUE(ClickButton(sheet, IDCANCEL));
            }
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(clicks, c.extraClicks);
    }
}
