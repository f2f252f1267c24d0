// The system-parameters sheet and its talk-path page driven offscreen: what the page shows for a record, what it
// saves, validation, Cancel and view-only, the Advanced toggles and the password asked for protected changes.
#include "config/SystemParamsDlg.h"
#include "comm/IniParser.h"
#include "config/CheckPswDlg.h"
#include "config/ConfigPageHelpers.h"
#include "config/InstallationPasswords.h"
#include "config/SessionParamDlg.h"
#include "platform/ComboBox.h"
#include "platform/Registry.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A record with the four talk paths given as (encoding, frame) pairs; everything else zero.
sSystemParamsRecord Record(std::initializer_list<std::pair<int, int>> paths)
{
    // Zeroing the whole record gives the fields that no test sets a known value, which the
    // byte-by-byte comparisons need.
    sSystemParamsRecord record{};
    // Each pointer addresses an encoding byte, and index 1 reaches the byte after it, so the frame
    // duration must directly follow its encoding in the record. A first pair of {8, 20} sets
    // d2dEncoding to 8 and d2dFrameDuration to 20. The order is dispatcher, radio, conference,
    // PSTN, and there is room for four pairs.
    BYTE* pairs[] = {&record.d2dEncoding, &record.radioEncoding, &record.confEncoding, &record.pstnEncoding};
    int i = 0;
    for (auto [encoding, frame] : paths) {
        pairs[i][0] = static_cast<BYTE>(encoding);
        pairs[i][1] = static_cast<BYTE>(frame);
        ++i;
    }
    return record;
}

// Comparing the whole record also catches a write to a field that the test doesn't mention. The
// explicit size keeps the zero bytes in the string.
std::string Bytes(const sSystemParamsRecord& record)
{
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Gives the zero-based item, or -1 when nothing is selected, which is how a value without an entry
// in the list shows.
int Selected(CWnd& page, int id)
{
    return static_cast<CComboBox*>(page.GetDlgItem(id))->GetCurSel();
}

// Needs the control to be both visible and enabled, so a false result doesn't tell which of the
// two is missing.
bool Shown(CWnd& page, int id)
{
    CWnd* control = page.GetDlgItem(id);
    return control->IsWindowVisible() && control->IsWindowEnabled();
}

// Runs the sheet over the record; the script drives it once it is shown.
INT_PTR RunSheet(sSystemParamsRecord& record, BOOL viewOnly, const std::function<void(CSystemParamsDlg&)>& script,
                 BOOL guMode = FALSE, const DBConfigUpdate* unit = nullptr)
{
    // The sheet works on the caller's record, so what OK saves can be read there after the return.
    // The result is the id the sheet was closed with, and the script is expected to close it as
    // its last step.
    CSystemParamsDlg sheet("System Parameters", &record, guMode, unit, viewOnly, nullptr, 0);
    return RunModal(sheet, [&] { script(sheet); });
}

}  // namespace

// The page has one u-law/A-law choice for all its talk paths and must derive it from the record.
// Conference is left out, G.729 paths don't count, and a mixture sets neither button.
TEST(SessionParamDlg, TheG711ChoiceFollowsTheDispatcherRadioAndPstnTalkPaths)
{
    struct Case {
        const char* name;
        sSystemParamsRecord record;
        UINT ulaw, alaw;
    };
    // Encoding 0 is u-law, 8 is A-law and 18 is G.729. In the last case the dispatcher and PSTN
    // are 0, the radio's 18 is passed over and the conference's 8 is ignored, which leaves u-law.
    const Case cases[] = {
        {"A-law, G.729, A-law", Record({{8, 20}, {18, 20}, {0, 20}, {8, 20}}), BST_UNCHECKED, BST_CHECKED},
        {"u-law and A-law mixed", Record({{0, 20}, {8, 20}, {0, 20}, {0, 20}}), BST_UNCHECKED, BST_UNCHECKED},
        {"u-law, G.729, u-law; conference A-law", Record({{0, 10}, {18, 30}, {8, 40}, {0, 20}}), BST_CHECKED,
         BST_UNCHECKED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sSystemParamsRecord record = c.record;
        RunSheet(record, FALSE, [&](CSystemParamsDlg& sheet) {
            CSessionParamDlg& page = sheet.TalkPathPage();
            EXPECT_EQ(page.IsDlgButtonChecked(IDC_SP_ULAW), c.ulaw);
            EXPECT_EQ(page.IsDlgButtonChecked(IDC_SP_ALAW), c.alaw);
            // The encoding list doesn't tell the two G.711 laws apart: 0 and 8 both select item 0,
            // and 18 selects item 1.
            EXPECT_EQ(Selected(page, IDC_SP_RADIO_ENCODING), record.radioEncoding == 18 ? 1 : 0);
            // Durations of 10, 20, 30 and 40 sit at items 0 to 3, so 20 gives 20 / 10 - 1 = 1.
            EXPECT_EQ(Selected(page, IDC_SP_D2D_FRAME), record.d2dFrameDuration / 10 - 1);
            EXPECT_FALSE(Shown(page, IDC_SP_ULAW)) << "hidden until Advanced";
            ClickButton(sheet, IDCANCEL);
        });
    }
}

TEST(SessionParamDlg, OkSavesTheChoicesAndCancelLeavesTheRecord)
{
    // Neither radio button set: a G.711 talk path is saved as A-law.
    sSystemParamsRecord record = Record({{0, 20}, {8, 20}, {0, 30}, {0, 40}});
    // A field this page doesn't edit, set to a non-zero value to show that OK leaves it alone.
    record.ikeEncryption = 0x5A;
    sSystemParamsRecord before = record;
    INT_PTR result = RunSheet(record, FALSE, [&](CSystemParamsDlg& sheet) {
        CSessionParamDlg& page = sheet.TalkPathPage();
        // Item 1 is G.729, so the PSTN encoding goes from 0 to 18 while its frame duration of 40
        // stays.
        EXPECT_TRUE(ChooseComboItem(page, IDC_SP_PSTN_ENCODING, 1));
        ClickButton(sheet, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // The dispatcher (0) and radio (8) disagree, so no law is chosen and the G.711 paths become 8.
    // That changes the dispatcher and conference from 0, while the radio already had 8.
    sSystemParamsRecord expected = Record({{8, 20}, {8, 20}, {8, 30}, {18, 40}});
    expected.ikeEncryption = 0x5A;
    EXPECT_EQ(Bytes(record), Bytes(expected));

    // Changing selections and the G.711 choice, then Cancel, changes nothing.
    record = before;
    result = RunSheet(record, FALSE, [&](CSystemParamsDlg& sheet) {
        CSessionParamDlg& page = sheet.TalkPathPage();
        ChooseComboItem(page, IDC_SP_D2D_ENCODING, 1);
        ClickButton(page, IDC_SP_ADVANCED);
        ClickButton(page, IDC_SP_ULAW);
        ChooseComboItem(page, IDC_SP_RADIO_FRAME, 3);
        ClickButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Bytes(record), Bytes(before));
}

TEST(SessionParamDlg, AFrameDurationOutsideTheTableFailsOnItsComboBox)
{
    ScriptedMessageBoxes boxes;
    // The conference frame of 15 lies between the entries for 10 and 20, so its combo box has
    // nothing to select.
    sSystemParamsRecord record = Record({{0, 20}, {0, 20}, {0, 15}, {0, 20}});
    const sSystemParamsRecord before = record;
    RunSheet(record, FALSE, [&](CSystemParamsDlg& sheet) {
        CSessionParamDlg& page = sheet.TalkPathPage();
        // The failed check shows its message and refuses to close, so the script needs the Cancel
        // below to end the sheet.
        ClickButton(sheet, IDOK);
        EXPECT_TRUE(sheet.IsWindowVisible()) << "the sheet stays open";
        EXPECT_EQ(Selected(page, IDC_SP_CONF_FRAME), -1);
        // The failing check records the control's id, and showing the message resets it to 0.
        EXPECT_EQ(page.GetPendingControlId(), 0) << "shown and cleared";
        ClickButton(sheet, IDCANCEL);
    });
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text, "Please make a selection");
    EXPECT_EQ(boxes.Last().request.caption, "System Parameters");
    EXPECT_EQ(Bytes(record), Bytes(before));

    // Without a window the check runs on the record's pairs.
    CSystemParamsDlg hidden("System Parameters", &record, FALSE, nullptr, FALSE, nullptr, 0);
    EXPECT_FALSE(hidden.ValidatePages());
    // With no window to show the message in, the id stays set, so a caller can learn which control
    // failed.
    EXPECT_EQ(hidden.TalkPathPage().GetPendingControlId(), IDC_SP_CONF_FRAME);
}

TEST(SessionParamDlg, AdvancedShowsTheG711ChoiceOnlyWhileAG711TalkPathIsChosen)
{
    sSystemParamsRecord record = Record({{18, 20}, {18, 20}, {18, 20}, {18, 20}});
    // Without the settings table's OMC_SYSTEM_PARAMS_ADVANCED the button stays disabled.
    RunSheet(record, FALSE, [&](CSystemParamsDlg& sheet) {
        EXPECT_FALSE(sheet.TalkPathPage().GetDlgItem(IDC_SP_ADVANCED)->IsWindowEnabled());
        ClickButton(sheet, IDCANCEL);
    });
    // Has to be installed before the sheet opens, since the first run shows that without a table
    // the button is disabled.
    IniParser settings;  // OMC_SYSTEM_PARAMS_ADVANCED is on by default
    SetIniParser(&settings);
    RunSheet(record, FALSE, [&](CSystemParamsDlg& sheet) {
        CSessionParamDlg& page = sheet.TalkPathPage();
        EXPECT_FALSE(page.GetDlgItem(IDC_SP_D2D_FRAME)->IsWindowEnabled());
        ClickButton(page, IDC_SP_ADVANCED);
        EXPECT_EQ(page.GetDlgItem(IDC_SP_ADVANCED)->GetWindowText(), "Advanced<<");
        EXPECT_TRUE(page.GetDlgItem(IDC_SP_D2D_FRAME)->IsWindowEnabled());
        EXPECT_FALSE(Shown(page, IDC_SP_ULAW)) << "every talk path is G.729";
        // One path changed to G.711 is enough, and the choice appears at once, without another
        // press of Advanced.
        ChooseComboItem(page, IDC_SP_RADIO_ENCODING, 0);
        EXPECT_TRUE(Shown(page, IDC_SP_ULAW));
        EXPECT_TRUE(Shown(page, IDC_SP_ALAW));
        SaveScreenshot(sheet, "system_parameters_talk_path_advanced");
        ClickButton(page, IDC_SP_ADVANCED);
        EXPECT_EQ(page.GetDlgItem(IDC_SP_ADVANCED)->GetWindowText(), "Advanced>>");
        // The radio is still on G.711 here, so it is the closed Advanced part that hides the
        // choice.
        EXPECT_FALSE(Shown(page, IDC_SP_ULAW));
        ClickButton(sheet, IDCANCEL);
    });
    // The table is a local variable, so the global pointer must be cleared before it goes out of
    // scope.
    SetIniParser(nullptr);
}

TEST(SystemParamsDlg, ViewOnlyClosesAtOnceWithNothingToChange)
{
    // In an editable sheet a frame duration outside the list keeps OK from closing. View-only must
    // close in spite of it and leave the 99 in the record.
    sSystemParamsRecord record = Record({{18, 20}, {18, 20}, {18, 20}, {18, 99}});  // PSTN frame invalid
    const sSystemParamsRecord before = record;
    INT_PTR result = RunSheet(record, TRUE, [&](CSystemParamsDlg& sheet) {
        CSessionParamDlg& page = sheet.TalkPathPage();
        for (int id : {IDC_SP_D2D_ENCODING, IDC_SP_RADIO_FRAME, IDC_SP_PSTN_ENCODING, IDC_SP_ULAW})
            EXPECT_FALSE(page.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_FALSE(page.GetDlgItem(IDC_SP_ADVANCED)->IsWindowEnabled()) << "all G.729";
        ClickButton(sheet, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Bytes(record), Bytes(before));
}

// The button is created when the sheet is opened for a unit, but stays hidden and disabled.
// Without a unit it doesn't exist, and GetDlgItem returns null.
TEST(SystemParamsDlg, InGuModeLoadDataFromOmcExistsButIsNeverOffered)
{
    sSystemParamsRecord record = Record({{0, 20}, {0, 20}, {0, 20}, {0, 20}});
    DBConfigUpdate unit{};
    RunSheet(
        record, FALSE,
        [&](CSystemParamsDlg& sheet) {
            CWnd* button = sheet.GetDlgItem(IDC_SPS_LOAD_FROM_OMC);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->GetWindowText(), "Load Data from OMC");
            EXPECT_FALSE(button->IsWindowVisible());
            EXPECT_FALSE(button->IsWindowEnabled());
            ClickButton(sheet, IDCANCEL);
        },
        TRUE, &unit);
    RunSheet(record, FALSE, [&](CSystemParamsDlg& sheet) {
        EXPECT_EQ(sheet.GetDlgItem(IDC_SPS_LOAD_FROM_OMC), nullptr);
        // Sends the close command straight to the sheet, which ends this run without a button
        // click.
        sheet.SendMessage(WM_COMMAND, IDC_SPS_CLOSE, 0);
    });
}

TEST(SystemParamsDlg, AdvancedAddsTheSipTimerPageWhoseTimersReachTheRecordOnOk)
{
    sSystemParamsRecord record = Record({{0, 20}, {0, 20}, {0, 20}, {0, 20}});
    // Just the first and last timers may differ after OK. The G.711 paths are all u-law on
    // purpose: a mixture would set neither button, and OK would rewrite their encodings to 8.
    sSystemParamsRecord expected = record;
    expected.sipTimers[0] = 1234;
    expected.sipTimers[SIP_TIMERS_NUM - 1] = 98765;
    const INT_PTR result = RunSheet(record, FALSE, [&](CSystemParamsDlg& sheet) {
        EXPECT_EQ(sheet.GetPageCount(), 1) << "only the talk-path page";
        // The toggle has no button: the command alone adds and removes the page.
        sheet.SendMessage(WM_COMMAND, IDC_SPS_ADVANCED, 0);
        EXPECT_TRUE(sheet.IsAdvancedShown());
        // An ASSERT, because the steps below use the second page. It leaves the script, not the
        // whole test.
        ASSERT_EQ(sheet.GetPageCount(), 2);
        sheet.SendMessage(WM_COMMAND, IDC_SPS_ADVANCED, 0);
        EXPECT_FALSE(sheet.IsAdvancedShown());
        EXPECT_EQ(sheet.GetPageCount(), 1);
        // Third toggle: shown, hidden, shown again. This also proves that the page can be added
        // back after it was removed.
        sheet.SendMessage(WM_COMMAND, IDC_SPS_ADVANCED, 0);
        sheet.SetActivePage(&sheet.SipTimerPage());
        TypeText(sheet.SipTimerPage(), kSipTimerFields[0].controlId, "1234");
        // Field i of kSipTimerFields belongs to sipTimers[i], and testing both ends of the table
        // shows up a shift by one.
        TypeText(sheet.SipTimerPage(), kSipTimerFields[SIP_TIMERS_NUM - 1].controlId, "98765");
        SaveScreenshot(sheet, "system_parameters_sheet_advanced");
        ClickButton(sheet, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Bytes(record), Bytes(expected));
}

namespace {

// A registry file of its own, holding the hash of a password made up for this run.
class InstallationWithPassword {
public:
    // The process id in the file name keeps test runs at the same time apart. A leftover file is
    // removed first, and the variable is set before the reload, because the reload is what makes
    // the registry use the new path.
    InstallationWithPassword()
        : m_path(std::filesystem::temp_directory_path() / ("korla-sps-" + std::to_string(::getpid()) + ".ini"))
    {
        std::filesystem::remove(m_path);
        setenv("VELDRAN_REGISTRY", m_path.c_str(), 1);
        RegistryReload();
        std::random_device random;
        // Gives 10000 to 99999, so the password has five digits whatever the random value is.
        password = std::to_string(10000 + random() % 90000);
        std::string hash;
        EXPECT_TRUE(CInstallationPasswords::HashPassword(password, hash));
        // The registry gets just the hash; the plain password stays in this object for the script
        // to type.
        EXPECT_TRUE(RegistryWriteString(CInstallationPasswords::kRegistryKey, "ProtectedChangePasswordHash", hash));
    }
    ~InstallationWithPassword()
    {
        // Undoes the constructor's steps: with the variable gone, the reload takes the registry
        // off this file, which can then be deleted. The overload with an error code doesn't throw
        // on a failed removal, as a destructor must not.
        unsetenv("VELDRAN_REGISTRY");
        RegistryReload();
        std::error_code error;
        std::filesystem::remove(m_path, error);
    }
    std::string password;

private:
    std::filesystem::path m_path;
};

}  // namespace

TEST(SystemParamsDlg, ProtectedChangesAskTheInstallationsPasswordOncePerRun)
{
    // Declared before the sheet so that the hash is in the registry when the password is checked,
    // and stays there until the sheet has closed.
    InstallationWithPassword installation;
    ScriptedMessageBoxes boxes;
    const std::vector<std::string> changes = {"VELDRAN Sites Parameters, Main Site, OMC IP"};
    sSystemParamsRecord record = Record({{0, 20}, {0, 20}, {0, 20}, {0, 20}});
    RunSheet(record, FALSE, [&](CSystemParamsDlg& sheet) {
        // Refused, then cancelled: not confirmed.
        ScriptNextModal(IDD_CHECK_PASSWORD, [&](CDialog& dialog) {
            auto* list = static_cast<CListBox*>(dialog.GetDlgItem(IDC_PSW_FIELDS));
            EXPECT_EQ(list->GetCount(), 1);
            // Appending a digit makes a text that can't equal the password, whichever one was
            // drawn. The refusal keeps the dialog open, so Cancel has to end it.
            TypeText(dialog, IDC_PSW_EDIT, installation.password + "0");
            ClickButton(dialog, IDOK);
            EXPECT_TRUE(dialog.IsWindowVisible());
            ClickButton(dialog, IDCANCEL);
        });
        // ScriptNextModal just prepares the script; the password dialog opens inside this call,
        // and its result is passed on.
        EXPECT_EQ(sheet.ConfirmProtectedChanges(changes), IDCANCEL);
        EXPECT_FALSE(sheet.IsPasswordConfirmed());
        // The installation's password confirms the changes for the rest of the run.
        ScriptNextModal(IDD_CHECK_PASSWORD, [&](CDialog& dialog) {
            TypeText(dialog, IDC_PSW_EDIT, installation.password);
            ClickButton(dialog, IDOK);
        });
        EXPECT_EQ(sheet.ConfirmProtectedChanges(changes), IDOK);
        EXPECT_TRUE(sheet.IsPasswordConfirmed());
        // The talk-path page reports no protected changes: OK asks nothing.
        ClickButton(sheet, IDOK);
    });
    // The one message comes from the wrong password. Neither the cancel, the right password nor
    // the final OK adds another.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text, "The password is incorrect!");
}
