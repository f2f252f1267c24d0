/*
 * Exercises the two kinds of validator a configuration page offers. Pending validators return
 * FALSE and store a control id and a message on the page; a later call shows that message or
 * enables that control. Box validators show their message at once and bring their own page to the
 * front. The pending validators run on a page without a window, whereas focus, enabling and boxes
 * need the sheet fixture, which creates two pages with the same controls. Message boxes are
 * scripted, so their captions and texts can be compared, and the dialog mode is process-wide state
 * that a guard puts back after use.
 */
#include "config/ConfigPageHelpers.h"
#include "config/SystemParamsPropPage.h"
#include "platform/ComboBox.h"
#include "platform/DialogTemplate.h"
#include "platform/IPAddressCtrl.h"
#include "platform/PropertySheet.h"
#include "support/DialogDriver.h"
#include "support/ScriptedMessageBoxes.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr UINT IDD_TEST_PAGE_A = 9301;
constexpr UINT IDD_TEST_PAGE_B = 9302;
constexpr int IDC_TEST_NAME = 9310;
constexpr int IDC_TEST_ADDRESS = 9311;
constexpr int IDC_TEST_COMBO = 9312;

// Both pages use the same control ids, so a lookup must go through the right page: first and
// second each have their own IDC_TEST_NAME.
DialogTemplate PageTemplate(UINT id, const char* caption)
{
    return {id,
            caption,
            200,
            90,
            WS_CHILD | WS_CAPTION | DS_CONTROL,
            {
                dlg::EditText(IDC_TEST_NAME, 7, 7, 100, 13),
                dlg::Control(WC_IPADDRESS, IDC_TEST_ADDRESS, "", 7, 27, 100, 13, WS_TABSTOP),
                dlg::ComboBox(IDC_TEST_COMBO, 7, 47, 100, 80),
            }};
}

// Registered at namespace scope, so both templates are known before a test creates a page by its
// id.
const DialogTemplateRegistration pageA{PageTemplate(IDD_TEST_PAGE_A, "First")};
const DialogTemplateRegistration pageB{PageTemplate(IDD_TEST_PAGE_B, "Second")};

// The overrides do nothing and report fixed results, which leaves the inherited validators as the
// only behaviour under test.
class CTestPage : public CSystemParamsPropPage {
public:
    explicit CTestPage(UINT templateId = IDD_TEST_PAGE_A) : CSystemParamsPropPage(templateId, 0) {}
    BOOL Validate() override { return TRUE; }
    BOOL CollectProtectedChanges(std::vector<std::string>&) override { return FALSE; }
    BOOL RestoreProtectedFields() override { return TRUE; }
    void SaveControlsToData() override {}
    void LoadDataToControls() override {}
};

// Restores the configuration-dialog mode a test changed.
class ModeGuard {
public:
    // SetConfigDlgMode hands back the mode it replaces, which is kept for the destructor. The
    // restore therefore also happens when an ASSERT leaves the test early.
    explicit ModeGuard(int mode) : m_previous(SetConfigDlgMode(mode)) {}
    ~ModeGuard() { SetConfigDlgMode(m_previous); }

private:
    int m_previous;
};

struct PendingCase {
    const char* what;
    std::function<BOOL(CTestPage&, std::string&)> check;
    const char* text;  // the text handed in (and back)
    BOOL result;
    int pendingId;          // 0: nothing pending
    const char* pending;    // the pending message
    const char* textAfter;  // the caller's text afterwards
};

// These explanations follow the caller's message when the length or the characters are wrong. A
// text that passes those checks but is no host address gets the bare message.
const char* const kSipTail = "\nSip Proxy address name can contain\n only alphanumeric symbols, '-' and '.'.\n";
const char* const kNameTail = "\nA string can contain\n only alphanumeric symbols, '-' and '.'.\n";

std::string With(const char* message, const char* tail)
{
    return std::string(message) + tail;
}

}  // namespace

TEST(SystemParamsPropPage, PendingValidatorsAcceptAndRefuseWithTheirTexts)
{
    // The strings are named locals because the table keeps only their c_str() pointers, which must
    // stay valid until the loop ends.
    const std::string sipBad = With("Bad proxy", kSipTail);
    const std::string nameBad = With("Bad name", kNameTail);
    const auto sip = [](CTestPage& p, std::string& t) { return p.CheckSipProxyAddress(2001, t, "Bad proxy"); };
    // The limit of 20 is exclusive: 19 characters pass and 20 are refused.
    const auto name20 = [](CTestPage& p, std::string& t) { return p.CheckNameChars(2002, t, 20, "Bad name"); };
    const PendingCase cases[] = {
        {"dotted host address", sip, "10.1.2.3", TRUE, 0, "", "10.1.2.3"},
        {"dotted address that is no host", sip, "0.0.0.0", FALSE, 2001, "Bad proxy", "0.0.0.0"},
        {"network address", sip, "10.1.2.0", FALSE, 2001, "Bad proxy", "10.1.2.0"},
        {"host name: refused with the message", sip, "proxy-1.north", FALSE, 2001, "Bad proxy", "proxy-1.north"},
        {"empty proxy", sip, "", FALSE, 2001, sipBad.c_str(), ""},
        {"24 characters", sip, "123456789012345678901234", FALSE, 2001, sipBad.c_str(), "123456789012345678901234"},
        {"illegal character corrected", sip, "10.0.0.1!", FALSE, 2001, sipBad.c_str(), "10.0.0.1-"},
        {"19-character name", name20, "abcdefghij-123456.9", TRUE, 0, "", "abcdefghij-123456.9"},
        {"20-character name", name20, "abcdefghij-123456.90", FALSE, 2002, nameBad.c_str(), "abcdefghij-123456.90"},
        {"empty name", name20, "", FALSE, 2002, nameBad.c_str(), ""},
        {"blank and slash corrected", name20, "a b/c", FALSE, 2002, nameBad.c_str(), "a-b-c"},
        {"host address", [](CTestPage& p, std::string&) { return p.CheckIpAddress(2003, 0x0A000001, "Bad IP"); }, "",
         TRUE, 0, "", ""},
        {"address ending in 0", [](CTestPage& p, std::string&) { return p.CheckIpAddress(2003, 0x0A000100, "Bad IP"); },
         "", FALSE, 2003, "Bad IP", ""},
        {"non-zero", [](CTestPage& p, std::string&) { return p.CheckNonZero(2004, 1, "Zero!"); }, "", TRUE, 0, "", ""},
        {"zero", [](CTestPage& p, std::string&) { return p.CheckNonZero(2004, 0, "Zero!"); }, "", FALSE, 2004, "Zero!",
         ""},
        {"combo selection", [](CTestPage& p, std::string&) { return p.CheckComboSelection(2005, 0, nullptr); }, "",
         TRUE, 0, "", ""},
        {"no selection, no message",
         [](CTestPage& p, std::string&) { return p.CheckComboSelection(2005, -1, nullptr); }, "", FALSE, 2005,
         "Please make a selection", ""},
        {"no selection, own message",
         [](CTestPage& p, std::string&) { return p.CheckComboSelection(2005, -1, "Pick a mode"); }, "", FALSE, 2005,
         "Pick a mode", ""},
        {"id in table",
         [](CTestPage& p, std::string&) { return p.CheckIdInTable(2006, 18, &EncodingTypeNames, nullptr); }, "", TRUE,
         0, "", ""},
        {"id not in table",
         [](CTestPage& p, std::string&) { return p.CheckIdInTable(2006, 1, &IkeEncryptionAlgorithms, nullptr); }, "",
         FALSE, 2006, "Please make a selection", ""},
        {"range minimum", [](CTestPage& p, std::string&) { return p.CheckUIntRange(2007, 10, 600, 10, "Range"); }, "",
         TRUE, 0, "", ""},
        {"range maximum", [](CTestPage& p, std::string&) { return p.CheckULongRange(2007, 600, 600, 10, "Range"); }, "",
         TRUE, 0, "", ""},
        {"below the range", [](CTestPage& p, std::string&) { return p.CheckUIntRange(2007, 9, 600, 10, "Range"); }, "",
         FALSE, 2007, "Range", ""},
        {"above the range, id cut to 16 bits",
         [](CTestPage& p, std::string&) { return p.CheckULongRange(0x12007, 601, 600, 10, "Range"); }, "", FALSE,
         0x2007, "Range", ""},
        {"empty field read as one above the maximum",
         [](CTestPage& p, std::string&) { return p.CheckUShortRange(2008, 601, 600, 10, "Jitter"); }, "", FALSE, 2008,
         "Jitter", ""},
        {"contiguous mask", [](CTestPage& p, std::string&) { return p.CheckSubnetMask(2009, 0xFFFFFF00, "Mask"); }, "",
         TRUE, 0, "", ""},
        {"mask with a hole", [](CTestPage& p, std::string&) { return p.CheckSubnetMask(2009, 0xFF00FF00, "Mask"); }, "",
         FALSE, 2009, "Mask", ""},
        {"mask not starting with 255",
         [](CTestPage& p, std::string&) { return p.CheckSubnetMask(2009, 0x80000000, "Mask"); }, "", FALSE, 2009,
         "Mask", ""},
    };
    for (const PendingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new page for each case, since a pending error would otherwise carry over into a later
        // case that expects none.
        CTestPage page;
        // A copy, because the validator may change the text it is given.
        std::string text = c.text;
        EXPECT_EQ(c.check(page, text), c.result);
        EXPECT_EQ(page.GetPendingControlId(), c.pendingId);
        EXPECT_EQ(page.GetPendingMessage(), c.pending);
        EXPECT_EQ(text, c.textAfter);
    }
}

// A page holds one pending error. The second failure replaces both the id and the message, so 2004
// with "First" becomes 2005 with the default text.
TEST(SystemParamsPropPage, ALaterFailureOverwritesThePendingError)
{
    CTestPage page;
    page.CheckNonZero(2004, 0, "First");
    page.CheckComboSelection(2005, -1, nullptr);
    EXPECT_EQ(page.GetPendingControlId(), 2005);
    EXPECT_EQ(page.GetPendingMessage(), "Please make a selection");
}

class PropPageInSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        sheet.AddPage(&first);
        sheet.AddPage(&second);
        ASSERT_TRUE(sheet.Create());
        // A property sheet creates a page's window when the page is first shown. Visiting the
        // second page and returning gives both their controls, which the box tests need because
        // they reach into the second page while the first is active.
        ASSERT_TRUE(sheet.SetActivePage(&second));
        ASSERT_TRUE(sheet.SetActivePage(&first));
    }
    // The sheet's window goes before the members are destroyed. The pages are declared after the
    // sheet and so are destroyed before it.
    void TearDown() override { sheet.DestroyWindow(); }

    CPropertySheet sheet{"Unit Configuration"};
    CTestPage first{IDD_TEST_PAGE_A};
    CTestPage second{IDD_TEST_PAGE_B};
};

TEST_F(PropPageInSheet, ShowPendingErrorShowsUnderTheSheetTitleAndFocusesTheField)
{
    ScriptedMessageBoxes boxes;
    // The combo check never touches a combo box here; an index of -1 is simply a quick way to
    // leave an error pending for the name field.
    first.CheckComboSelection(IDC_TEST_NAME, -1, "Pick one");
    first.ShowPendingError("Unit Configuration");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Unit Configuration");
    EXPECT_EQ(boxes.Last().request.text, "Pick one");
    EXPECT_EQ(boxes.Last().Icon(), MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes.Last().Buttons(), static_cast<UINT>(MB_OK));
    // Queued events are processed first, so that the focus change has taken effect when it is
    // read.
    PumpEvents();
    EXPECT_EQ(CWnd::GetFocus(), first.GetDlgItem(IDC_TEST_NAME));
    // Showing the error clears it, which is why the second call below adds no box.
    EXPECT_EQ(first.GetPendingControlId(), 0);
    EXPECT_EQ(first.GetPendingMessage(), "");

    first.ShowPendingError("Unit Configuration");
    EXPECT_EQ(boxes.Count(), 1u) << "shown once";
}

TEST_F(PropPageInSheet, EnablePendingControlEnablesOnlyThePendingField)
{
    CWnd* name = first.GetDlgItem(IDC_TEST_NAME);
    CWnd* address = first.GetDlgItem(IDC_TEST_ADDRESS);
    // Both fields start disabled, so the test can tell the pending field from its neighbour.
    name->EnableWindow(FALSE);
    address->EnableWindow(FALSE);
    first.EnablePendingControl();  // nothing pending: nothing changes
    EXPECT_FALSE(name->IsWindowEnabled());
    first.CheckComboSelection(IDC_TEST_NAME, -1, "Pick one");
    first.EnablePendingControl();
    EXPECT_TRUE(name->IsWindowEnabled());
    EXPECT_FALSE(address->IsWindowEnabled());
    EXPECT_EQ(first.GetPendingControlId(), IDC_TEST_NAME);  // still pending
}

TEST_F(PropPageInSheet, SilentModeKeepsThePendingErrorForALaterCall)
{
    ScriptedMessageBoxes boxes;
    // The error is recorded once, before the mode changes, so the box shown at the end can only
    // come from the kept one.
    first.CheckNonZero(IDC_TEST_NAME, 0, "Zero!");
    {
        // The inner scope ends silent mode before the next guard is made. The guards must be
        // undone in reverse order for the original mode to return.
        ModeGuard silent(CONFIG_DLG_MODE_SILENT);
        first.ShowPendingError("Unit Configuration");
        EXPECT_EQ(boxes.Count(), 0u);
        EXPECT_EQ(first.GetPendingMessage(), "Zero!");
        EXPECT_EQ(first.GetPendingControlId(), IDC_TEST_NAME);
    }
    // Mode 1 is set explicitly, so the result does not depend on the mode that was in force before
    // the test.
    ModeGuard modify(1);
    first.ShowPendingError("Unit Configuration");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text, "Zero!");
}

TEST_F(PropPageInSheet, BoxValidatorsShowTheirTextAtOnceOnTheirOwnPageInEveryMode)
{
    struct BoxCase {
        const char* what;
        std::function<BOOL(CTestPage&)> check;
        BOOL result;
        const char* text;  // null: no box
        // The integer range check takes no control id, so its failing case names no field to
        // focus.
        int focusId;       // 0: the focus is not checked
    };
    // Here the minimum comes before the maximum, the reverse of the pending range checks: (4, 5,
    // 3600) is one below the range. The text limit is inclusive, unlike that of CheckNameChars: 15
    // characters pass and 16 fail. Each address case sets the control itself, so it does not rely
    // on what an earlier case or mode left there.
    const BoxCase cases[] = {
        {"text of 15 characters",
         [](CTestPage& p) {
             return p.CheckTextLengthBox("abcdefghijklmno", "GU FTP Parameters", "User Name", IDC_TEST_NAME,
                                         kFtpTextMaxChars);
         },
         TRUE, nullptr, 0},
        {"text of 16 characters",
         [](CTestPage& p) {
             return p.CheckTextLengthBox("abcdefghijklmnop", "GU FTP Parameters", "User Name", IDC_TEST_NAME,
                                         kFtpTextMaxChars);
         },
         FALSE, "GU FTP Parameters \nIllegal value for User Name - please enter 0-15 characters", IDC_TEST_NAME},
        {"empty text (0 characters, as the box says)",
         [](CTestPage& p) {
             return p.CheckTextLengthBox("", "Primary OMC Parameters", "Password", IDC_TEST_NAME, kFtpTextMaxChars);
         },
         TRUE, nullptr, 0},
        {"value in range", [](CTestPage& p) { return p.CheckIntRangeBox(5, 5, 3600, "GU Timeouts", "Load Activate"); },
         TRUE, nullptr, 0},
        {"value out of range",
         [](CTestPage& p) { return p.CheckIntRangeBox(4, 5, 3600, "GU Timeouts", "Load Activate"); }, FALSE,
         "GU Timeouts \nIllegal value Load Activate -\n the range is 5 - 3600", 0},
        {"blank address",
         [](CTestPage& p) {
             auto* ip = static_cast<CIPAddressCtrl*>(p.GetDlgItem(IDC_TEST_ADDRESS));
             ip->ClearAddress();
             return p.CheckIpNotEmptyBox(*ip, "OMC Settings", "Server IP");
         },
         FALSE, "OMC Settings \nIllegal value for Server IP - don't leave empty fields", IDC_TEST_ADDRESS},
        {"host address",
         [](CTestPage& p) {
             auto* ip = static_cast<CIPAddressCtrl*>(p.GetDlgItem(IDC_TEST_ADDRESS));
             ip->SetAddress(10, 0, 0, 1);
             return p.CheckIpNotEmptyBox(*ip, "OMC Settings", "Server IP");
         },
         TRUE, nullptr, 0},
    };
    for (int mode : {1, CONFIG_DLG_MODE_SILENT}) {
        ModeGuard guard(mode);
        for (const BoxCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in mode " + std::to_string(mode));
            // A new recorder for each case, so the count starts at zero.
            ScriptedMessageBoxes boxes;
            // A failing case leaves the second page active. Going back to the first makes the page
            // switch checked below the work of the current case.
            ASSERT_TRUE(sheet.SetActivePage(&first));
            // The check runs on the page that is not active, so a refusal has to bring that page
            // forward.
            EXPECT_EQ(c.check(second), c.result);
            if (c.text == nullptr) {
                EXPECT_EQ(boxes.Count(), 0u);
                continue;
            }
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().request.caption, "Korla CT Settings");
            EXPECT_EQ(boxes.Last().request.text, c.text);
            EXPECT_EQ(boxes.Last().Icon(), MB_ICONEXCLAMATION);
            EXPECT_EQ(sheet.GetActivePage(), &second) << "the failing page is shown";
            if (c.focusId != 0) {
                PumpEvents();
                CWnd* focus = CWnd::GetFocus();
                CWnd* control = second.GetDlgItem(c.focusId);
                // An address control is made up of edit fields, so the focus may be on one of its
                // children rather than on the control itself.
                EXPECT_TRUE(focus == control || (focus != nullptr && focus->GetParent() == control));
            }
        }
    }
}
