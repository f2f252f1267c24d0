/*
 * Drives the password dialog through its modal loop and checks the hashing and registry lookup
 * behind it. The dialog tests hand the dialog a hash, a list of changed fields and sometimes a
 * message, then act on its controls from a callback that runs while it is open. What they pass in
 * decides the layout: a null hash leaves a plain confirmation, and an empty list hides the list
 * and the restore button. The last test needs no dialog and works on a temporary registry file,
 * which must be in place before the first hash is read.
 */
#include "config/CheckPswDlg.h"
#include "config/InstallationPasswords.h"
#include "platform/Registry.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A password made up for the tests; the installation's own passwords are never known to the program.
const std::string kTestPassword = "test-pass-7Q";

// The hash is made once and kept in a static, because hashing is salted: a second call to
// HashPassword would give another text, and comparing the stored value with TestHash() would fail.
std::string TestHash()
{
    static const std::string hash = [] {
        std::string made;
        EXPECT_TRUE(CInstallationPasswords::HashPassword(kTestPassword, made));
        return made;
    }();
    return hash;
}

// Turns the control's screen rectangle into the dialog's client coordinates, so results can be
// compared with each other and with GetClientRect wherever the dialog stands on the screen. The id
// must belong to a control of the dialog, as the pointer is used unchecked.
RECT ClientRect(CDialog& dlg, int id)
{
    RECT rect{};
    dlg.GetDlgItem(id)->GetWindowRect(&rect);
    dlg.ScreenToClient(&rect);
    return rect;
}

const std::vector<std::string> kChanges = {"OMC Settings, Primary OMC FTP Parameters, User Name",
                                           "GU Settings, GU FTP Parameters, Password"};

}  // namespace

TEST(CheckPswDlg, AWrongPasswordKeepsTheDialogOpenWithAnEmptyEditUntilTheRightOne)
{
    ScriptedMessageBoxes boxes;
    CCheckPswDlg dlg(TestHash().c_str(), &kChanges, nullptr, nullptr);
    INT_PTR result = RunModal(dlg, [&]() {
        std::string text;
        dlg.GetDlgItemText(IDC_PSW_TEXT, text);
        EXPECT_EQ(text, "Modification of the following fields requires password verification.\nPlease enter a correct "
                        "password or press \"Restore\" to restore the original values in these fields.");
        auto* list = static_cast<CListBox*>(dlg.GetDlgItem(IDC_PSW_FIELDS));
        ASSERT_EQ(list->GetCount(), 2);
        std::string first;
        list->GetText(0, first);
        EXPECT_EQ(first, kChanges[0]);
        SaveScreenshot(dlg, "check_password_dialog");

        // The second wrong entry is the right password in capitals, so this also fixes that case
        // matters. Each round must leave the dialog open, the edit empty and the focus back in it.
        for (const std::string& wrong : {std::string("wrong"), std::string("TEST-PASS-7Q")}) {
            TypeText(dlg, IDC_PSW_EDIT, wrong);
            ClickButton(dlg, IDOK);
            EXPECT_TRUE(dlg.IsWindowVisible()) << wrong;
            std::string left;
            dlg.GetDlgItemText(IDC_PSW_EDIT, left);
            EXPECT_EQ(left, "");
            // Pending events are handled before the focus is read, so a focus change that arrives
            // through the queue counts too.
            PumpEvents();
            EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(IDC_PSW_EDIT));
        }
        TypeText(dlg, IDC_PSW_EDIT, kTestPassword);
        ClickButton(dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // One box for each of the two wrong entries; the right password adds none.
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().request.caption, "Invalid Password");
    EXPECT_EQ(boxes.Last().request.text, "The password is incorrect!");
    EXPECT_EQ(boxes.Last().Icon(), MB_ICONERROR);
}

TEST(CheckPswDlg, RestoreAndCancelEndTheDialogWithTheirResults)
{
    // Each button ends the dialog with its own id, which lets a caller tell restoring the old
    // values from cancelling.
    for (int button : {IDC_PSW_RESTORE, IDCANCEL}) {
        CCheckPswDlg dlg(TestHash().c_str(), &kChanges, nullptr, nullptr);
        EXPECT_EQ(RunModal(dlg, [&]() { ClickButton(dlg, button); }), button);
    }
}

TEST(CheckPswDlg, WithoutFieldsTheListAndRestoreHideAndCancelMovesRight)
{
    // An empty list, not a null pointer, selects this layout; the message then replaces the
    // standard text.
    const std::vector<std::string> none;
    const char* message = "Modification of the User Name or Password fields requires password verification.";
    CCheckPswDlg dlg(TestHash().c_str(), &none, message, nullptr);
    RunModal(dlg, [&]() {
        EXPECT_FALSE(dlg.GetDlgItem(IDC_PSW_FIELDS)->IsWindowVisible());
        EXPECT_FALSE(dlg.GetDlgItem(IDC_PSW_RESTORE)->IsWindowVisible());
        EXPECT_FALSE(dlg.GetDlgItem(IDC_PSW_RESTORE)->IsWindowEnabled());
        const RECT ok = ClientRect(dlg, IDOK);
        const RECT cancel = ClientRect(dlg, IDCANCEL);
        RECT client{};
        dlg.GetClientRect(&client);
        EXPECT_EQ(cancel.top, ok.top);
        EXPECT_EQ(cancel.right - cancel.left, ok.right - ok.left);
        // Cancel's distance from the right edge is tied to OK's distance from the left: with OK
        // starting at 12, Cancel ends 10 before the client area's right edge.
        EXPECT_EQ(client.right - cancel.right, ok.left - 2);
        std::string text;
        dlg.GetDlgItemText(IDC_PSW_TEXT, text);
        EXPECT_EQ(text, message);
        const RECT icon = ClientRect(dlg, IDC_PSW_ICON);
        EXPECT_EQ(ClientRect(dlg, IDC_PSW_TEXT).left, icon.right + 8);
        SaveScreenshot(dlg, "check_password_dialog_message");
        ClickButton(dlg, IDCANCEL);
    });
}

TEST(CheckPswDlg, WithoutAPasswordOnlyAConfirmationIsAsked)
{
    ScriptedMessageBoxes boxes;
    // The null hash is what turns the password check off; OK then ends the dialog at once.
    CCheckPswDlg dlg(nullptr, &kChanges, nullptr, nullptr);
    INT_PTR result = RunModal(dlg, [&]() {
        EXPECT_FALSE(dlg.GetDlgItem(IDC_PSW_EDIT)->IsWindowVisible());
        std::string caption;
        dlg.GetWindowText(caption);
        EXPECT_EQ(caption, "VELDRAN Korla CT Settings");
        const RECT list = ClientRect(dlg, IDC_PSW_FIELDS);
        // The edit is hidden here but still has a rectangle, which serves as the reference for the
        // list: same left edge and height, with its top 8 below the text. A text ending at 60 puts
        // the list at 68.
        const RECT edit = ClientRect(dlg, IDC_PSW_EDIT);
        EXPECT_EQ(list.left, edit.left);
        EXPECT_EQ(list.top, ClientRect(dlg, IDC_PSW_TEXT).bottom + 8);
        EXPECT_EQ(list.bottom - list.top, edit.bottom - edit.top);
        SaveScreenshot(dlg, "check_password_dialog_confirm");
        ClickButton(dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(boxes.Count(), 0u);
}

namespace {

// A registry file of its own for the test's life.
class TempRegistry {
public:
    // The process id in the name keeps test processes running at the same time apart. A leftover
    // file is removed first, and the variable is set before the reload so that the reload can see
    // the new path.
    TempRegistry()
        : m_path(std::filesystem::temp_directory_path() / ("korla-psw-" + std::to_string(::getpid()) + ".ini"))
    {
        std::filesystem::remove(m_path);
        setenv("VELDRAN_REGISTRY", m_path.c_str(), 1);
        RegistryReload();
    }
    ~TempRegistry()
    {
        // The variable goes before the reload, so later tests don't keep using this file. The
        // removal takes an error code because an exception must not leave a destructor.
        unsetenv("VELDRAN_REGISTRY");
        RegistryReload();
        std::error_code error;
        std::filesystem::remove(m_path, error);
    }

private:
    std::filesystem::path m_path;
};

}  // namespace

TEST(InstallationPasswords, TheStoredHashIsCheckedAndAMissingOneAcceptsNothing)
{
    // Starts with no file, so the first lookup meets a missing entry.
    TempRegistry registry;
    LogCapture log;
    using Password = CInstallationPasswords::Password;
    const std::string missing = CInstallationPasswords::GetPasswordHash(Password::AdvancedSettings);
    EXPECT_FALSE(missing.empty()) << "a password is still asked";
    // Neither an empty entry nor a dash matches the text returned for a missing hash, so a missing
    // setting doesn't open the dialog to a blank password.
    EXPECT_FALSE(CInstallationPasswords::VerifyPassword(missing, ""));
    EXPECT_FALSE(CInstallationPasswords::VerifyPassword(missing, "-"));
    EXPECT_TRUE(log.Has("AdvancedSettingsPasswordHash is not set"));

    // Written under the other password's name, so the lookup must pick its entry by the kind asked
    // for and return it unchanged.
    ASSERT_TRUE(RegistryWriteString(CInstallationPasswords::kRegistryKey, "ProtectedChangePasswordHash", TestHash()));
    const std::string stored = CInstallationPasswords::GetPasswordHash(Password::ProtectedChange);
    EXPECT_EQ(stored, TestHash());
    EXPECT_EQ(stored.find(kTestPassword), std::string::npos);
    EXPECT_TRUE(CInstallationPasswords::VerifyPassword(stored, kTestPassword));
    // A trailing space makes a different password; input isn't trimmed before the check.
    EXPECT_FALSE(CInstallationPasswords::VerifyPassword(stored, kTestPassword + " "));

    std::string again;
    ASSERT_TRUE(CInstallationPasswords::HashPassword(kTestPassword, again));
    // Two hashes of one password differ, so a password has to be checked with VerifyPassword and
    // not by comparing hashes.
    EXPECT_NE(again, stored) << "salted";
}
