// The settings sheet through the real program: the installation written by the set-up script, the main window's
// settings command opens the sheet, the operator changes every value it offers (the FTP values behind the
// installation's Advanced password), and OK reaches the main window, which applies the values to the settings table
// and the running logger and unit links and saves them in the user's changeable settings file. The file is checked
// line by line, byte for byte, and read back by a settings table of its own.
#include "MainWindowFixture.h"

#include "baselib/log_core.h"
#include "comm/DeviceTCPClient.h"
#include "comm/IniParser.h"
#include "comm/OmcGroups.h"
#include "config/CheckPswDlg.h"
#include "config/InifileDlg.h"
#include "controls/ChangePasswordDlg.h"
#include "platform/DataProtection.h"
#include "platform/Registry.h"
#include "support/Screenshot.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace mainwindowtest {
namespace {

// ScriptNextModal needs the template id before the sheet opens, so an unopened sheet is built just
// to ask for it.
UINT SheetTemplateId()
{
    CInifileDlg probe;
    return probe.GetTemplateId();
}

// Reads in binary so that line ends reach the comparison unchanged. A file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Splits at LF and drops it. "a\nb" and "a\nb\n" both give two lines, so a final newline has to be
// checked separately; a CR would stay in its line and fail the comparison.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Sets one password through the change-password dialog. The script is registered first because the
// click opens the dialog and returns after it has closed.
void SetPassword(CWnd& page, int buttonId, const std::string& password)
{
    ScriptNextModal(IDD_CHANGE_PASSWORD, [password](CDialog& dialog) {
        TypeText(dialog, IDC_NEW_PASSWORD, password);
        TypeText(dialog, IDC_CONFIRM_PASSWORD, password);
        ClickButton(dialog, IDOK);
        EXPECT_FALSE(dialog.IsWindowVisible()) << password;
        // A refused password leaves the dialog open; Cancel ends it, so the test fails instead of
        // hanging.
        if (dialog.IsWindowVisible())
            ClickButton(dialog, IDCANCEL);
    });
    ClickButton(page, buttonId);
}

// Runs the tests against a fresh installation under the fixture's root. The timeouts and log
// settings belong to the whole process, so they are saved in SetUp and put back in TearDown.
class InifileRoadTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The getter returns a pointer, so the value is copied out here, in milliseconds. The
        // saving comes before RunSetUp and before a window can change anything.
        m_savedReplyTimeout = *GetGUTcpReceiveTimeout();
        m_savedLoadActivate = GetGULoadActivateTimeout();
        m_savedWindowLevel = get_window_debug_level();
        m_savedFileLevel = get_file_debug_level();
        m_savedSize = get_max_log_file_size();
        m_savedCount = get_max_log_files_num();
        RunSetUp();
    }

    void TearDown() override
    {
        // The fixture goes first, so that nothing it does can overwrite the values restored below.
        MainWindowFixture::TearDown();
        SetGUTcpReceiveTimeout(m_savedReplyTimeout);
        SetGULoadActivateTimeout(m_savedLoadActivate);
        set_window_debug_level(m_savedWindowLevel);
        set_file_debug_level(m_savedFileLevel);
        set_max_log_file_size(m_savedSize);
        set_max_log_files_num(m_savedCount);
        // Without this and the reload, later tests in the process would go on using the registry
        // under this test's folder.
        unsetenv("VELDRAN_REGISTRY");
        RegistryReload();
    }

    // The set-up script with a home of its own, as on a machine where korla-ct never ran.
    void RunSetUp()
    {
        const std::filesystem::path home = root / "home";
        std::filesystem::create_directories(home);
        // With the XDG variables removed, the script falls back on HOME, which is why the registry
        // is looked for under .config there. Standard output is dropped; errors still show.
        std::string command = "env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u VELDRAN_REGISTRY HOME='" + home.string() +
                              "' '" KORLA_SETUP_SCRIPT "' >/dev/null";
        // A fatal failure during SetUp makes GoogleTest skip the test body, so no test runs on a
        // half-made installation.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::filesystem::path registry = home / ".config" / "korla-ct" / "registry.ini";
        // The reload makes the process read the new path in place of what it had loaded before.
        setenv("VELDRAN_REGISTRY", registry.c_str(), 1);
        RegistryReload();
    }

    std::filesystem::path ChangeableFile() const
    {
        return profileDir / ALL_USER_PROFILE_FOLDER / CHANGEABLE_INI_FILE_NAME;
    }

private:
    int m_savedReplyTimeout = 0;
    int m_savedLoadActivate = 0;
    SHORT m_savedWindowLevel = 0;
    SHORT m_savedFileLevel = 0;
    int m_savedSize = 0;
    int m_savedCount = 0;
};

}  // namespace

TEST_F(InifileRoadTest, EveryValueOfTheSettingsSheetIsAppliedAndSavedToTheChangeableFile)
{
    // The all-users folder as an earlier login left it.
    std::filesystem::create_directories(ChangeableFile().parent_path());
    MakeWindow();
    OpenWindow();
    const UINT sheetTemplate = SheetTemplateId();

    bool shown = false;
    // The whole script runs inside the Command call below, which is why it may capture the locals
    // by reference.
    ScriptNextModal(sheetTemplate, [&](CDialog& dialog) {
        shown = true;
        // Casting to a reference throws if another kind of dialog took this template, instead of
        // going on with a wrong type.
        auto& sheet = dynamic_cast<CInifileDlg&>(dialog);
        EXPECT_EQ(sheet.GetWindowText(), "VELDRAN Korla CT Settings");
        CInifileTimeouts& timeouts = sheet.TimeoutsPage();
        // The two timeouts checked below are typed in seconds and held in milliseconds: 25 becomes
        // 25000, and the 11 of the reply timeout becomes 11000.
        TypeText(timeouts, IDC_INIFILE_LOAD_ACTIVATE, "25");
        TypeText(timeouts, IDC_INIFILE_SW_LOAD, "4000");
        TypeText(timeouts, IDC_INIFILE_GU_REPLY, "11");
        sheet.SetActivePage(&sheet.LoggerPage());
        CInifileLogParams& logger = sheet.LoggerPage();
        ChooseComboItem(logger, IDC_INIFILE_WINDOW_LEVEL, 1);
        ChooseComboItem(logger, IDC_INIFILE_FILE_LEVEL, 2);
        // Typed in kilobytes and stored in bytes: 2048 * 1024 = 2097152, the number expected in
        // the file.
        TypeText(logger, IDC_INIFILE_LOG_FILE_SIZE, "2048");
        TypeText(logger, IDC_INIFILE_LOG_FILES_AMOUNT, "7");

        // The installation's Advanced password as the set-up wrote it.
        ScriptNextModal(IDD_CHECK_PASSWORD, [](CDialog& check) {
            TypeText(check, IDC_PSW_EDIT, "Lyra4186");
            ClickButton(check, IDOK);
            // If the password is refused, closing the box lets the click return, and the assertion
            // after it reports the failure.
            if (check.IsWindowVisible())
                ClickButton(check, IDCANCEL);
        });
        ClickButton(sheet, IDC_INIFILE_ADVANCED);
        ASSERT_TRUE(sheet.IsAdvancedShown());
        CInifilePrimaryOMC& omc = sheet.OmcPage();
        TypeText(omc, IDC_INIFILE_PRIMARY_USER, "omcone");
        TypeText(omc, IDC_INIFILE_SECONDARY_USER, "omctwo");
        SetPassword(omc, IDC_INIFILE_SET_PRIMARY_PASSWORD, "Primary.Pw-01");
        SetPassword(omc, IDC_INIFILE_SET_SECONDARY_PASSWORD, "SecondPw-02");
        sheet.SetActivePage(&sheet.GuPage());
        CInifileGUFTPParams& gu = sheet.GuPage();
        TypeText(gu, IDC_INIFILE_GU_USER, "unituser");
        SetPassword(gu, IDC_INIFILE_SET_GU_PASSWORD, "UnitPw-15-chars");

        // The same template serves a second time, now to confirm the FTP changes on OK. It is
        // scripted after the first use has finished, so the two cannot be mixed up.
        ScriptNextModal(IDD_CHECK_PASSWORD, [](CDialog& confirm) {
            // Three user names and three passwords were changed, which makes six fields.
            EXPECT_EQ(static_cast<CListBox*>(confirm.GetDlgItem(IDC_PSW_FIELDS))->GetCount(), 6);
            ClickButton(confirm, IDOK);
        });
        ClickButton(sheet, IDOK);
    });
    Command(cmd::Settings);
    ASSERT_TRUE(shown);

    // The running parts took the values.
    EXPECT_EQ(*GetGUTcpReceiveTimeout(), 11000);
    EXPECT_EQ(GetGULoadActivateTimeout(), 25000);
    EXPECT_EQ(get_window_debug_level(), 1);
    EXPECT_EQ(get_file_debug_level(), 2);
    EXPECT_EQ(get_max_log_file_size(), 2048 * 1024);
    EXPECT_EQ(get_max_log_files_num(), 7);
    EXPECT_STREQ(GetOMCFtpSite().userName, "omcone");
    EXPECT_STREQ(GetOMCFtpSite().password, "Primary.Pw-01");
    EXPECT_STREQ(GetGUFtpSite().userName, "unituser");
    EXPECT_STREQ(GetGUFtpSite().password, "UnitPw-15-chars");

    // The file: owner-only, every line as written, the passwords protected for this user only.
    struct stat info {};
    ASSERT_EQ(::stat(ChangeableFile().c_str(), &info), 0);
    // The mask keeps the permission bits and leaves out the file type; 0600 is read and write for
    // the owner.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string content = ReadFile(ChangeableFile());
    // Lines cannot tell whether the last line ended in a newline, so that is checked here.
    EXPECT_NE(content.back(), '\n');
    const std::vector<std::string> lines = Lines(content);
    // An entry with an empty second part is a complete line. Otherwise the first part is the start
    // of the line and the second is the password expected after unprotecting the rest. The order
    // is part of the check.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"LOGGER_FILE_DEBUG_LEVEL=2", ""},
        {"LOGGER_WINDOW_DEBUG_LEVEL=1", ""},
        {"GU_GENERAL_LOAD_ACTIVATE_TIMEOUT=25", ""},
        {"GU_TCP_RECEIVE_TIMEOUT=11", ""},
        {"GU_SW_LOAD_TIMEOUT=4000", ""},
        {"MAX_LOG_FILE_SIZE=2097152", ""},
        {"MAX_FILES_NUM_IN_SYSTEM=7", ""},
        {"GU_FTP_USERNAME=unituser", ""},
        {"GU_FTP_PASSWORD=protected:", "UnitPw-15-chars"},
        {"PRIMARY_OMC_FTP_USERNAME=omcone", ""},
        {"PRIMARY_OMC_FTP_PASSWORD=protected:", "Primary.Pw-01"},
        {"SECONDARY_OMC_FTP_USERNAME=omctwo", ""},
        {"SECONDARY_OMC_FTP_PASSWORD=protected:", "SecondPw-02"},
    };
    // Fatal on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(lines.size(), expected.size()) << content;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [start, secret] = expected[i];
        if (secret.empty()) {
            EXPECT_EQ(lines[i], start);
            continue;
        }
        // The prefix must match before it is cut off; otherwise the text passed to UnprotectData
        // would mean nothing.
        ASSERT_EQ(lines[i].rfind(start, 0), 0u) << lines[i];
        std::string unprotected;
        EXPECT_TRUE(UnprotectData(lines[i].substr(start.size()), unprotected));
        EXPECT_EQ(unprotected, secret);
    }

    // Read back by a table of its own, the file gives the record the sheet sent.
    IniParser reader;
    ChangeableSettings readBack{};
    // The parser delivers its record through the sender, with the address in wParam. It is copied
    // during the call, so the test does not depend on how long the parser keeps it.
    reader.SetMainWindowSender([&](UINT, WPARAM wParam, LPARAM) {
        std::memcpy(&readBack, reinterpret_cast<const void*>(wParam), sizeof readBack);
        return LRESULT{1};
    });
    ASSERT_EQ(reader.ParseChangeableIniFile(ChangeableFile().string()), 0);
    const ChangeableSettings inTable = GetIniParser()->MakeChangeableSettings();
    // Compares raw bytes, including those behind the end of each string, so both records must fill
    // their unused bytes alike.
    EXPECT_EQ(std::memcmp(&readBack, &inTable, sizeof readBack), 0);
    EXPECT_EQ(readBack.maxLogFileSize, 2097152);
    EXPECT_STREQ(readBack.primaryOmcFtpPassword, "Primary.Pw-01");

    // Ctrl+double-click opens the sheet again, on the saved values; Cancel changes nothing.
    shown = false;
    // The flag is still true from the first opening, so it was cleared to prove that this script
    // runs too.
    ScriptNextModal(sheetTemplate, [&](CDialog& dialog) {
        shown = true;
        auto& sheet = dynamic_cast<CInifileDlg&>(dialog);
        std::string text;
        sheet.TimeoutsPage().GetDlgItemText(IDC_INIFILE_GU_REPLY, text);
        EXPECT_EQ(text, "11");
        sheet.TimeoutsPage().GetDlgItemText(IDC_INIFILE_LOAD_ACTIVATE, text);
        EXPECT_EQ(text, "25");
        SaveScreenshot(sheet, "settings_sheet_from_main_window");
        // A real edit gives Cancel something to discard; the file and the timeout are compared
        // with their old values afterwards.
        TypeText(sheet.TimeoutsPage(), IDC_INIFILE_GU_REPLY, "30");
        ClickButton(sheet, IDCANCEL);
    });
    // Sent and not posted, so the sheet has opened and closed by the time this returns.
    window->SendMessage(WM_LBUTTONDBLCLK, MK_CONTROL, 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(ReadFile(ChangeableFile()), content);
    EXPECT_EQ(*GetGUTcpReceiveTimeout(), 11000);
}

// Puts a folder with something in it at the file's own path, so neither a rename nor the removal
// of an empty folder can make room for the file. Just a timeout is edited, so no password box is
// scripted.
TEST_F(InifileRoadTest, ASaveThatFailsIsReportedAndTheSettingsStayInForce)
{
    MakeWindow();
    OpenWindow();
    // A folder where the file belongs: the new file cannot take its place.
    std::filesystem::create_directories(ChangeableFile() / "blocked");

    ScriptNextModal(SheetTemplateId(), [&](CDialog& dialog) {
        auto& sheet = dynamic_cast<CInifileDlg&>(dialog);
        TypeText(sheet.TimeoutsPage(), IDC_INIFILE_GU_REPLY, "13");
        ClickButton(sheet, IDOK);
    });
    // Boxes from opening the window are dropped, so the count below belongs to the settings
    // command.
    boxes->Clear();
    Command(cmd::Settings);

    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().request.text,
              "The changeable settings could not be saved to\n" + ChangeableFile().string());
    EXPECT_EQ(boxes->Last().request.caption, "Profile Error");
    // The value is in force although it was not saved: 13 seconds, held as 13000.
    EXPECT_EQ(*GetGUTcpReceiveTimeout(), 13000);
    // The failed save has left what stood in its way untouched.
    EXPECT_TRUE(std::filesystem::is_directory(ChangeableFile() / "blocked"));
}

TEST_F(InifileRoadTest, SettingsSavedBeforeTheFirstLoginMakeTheAllUsersFolder)
{
    MakeWindow();
    OpenWindow();
    // Removed after the window has opened, so the save itself has to make the folder again.
    std::filesystem::remove_all(ChangeableFile().parent_path());

    ScriptNextModal(SheetTemplateId(), [&](CDialog& dialog) {
        auto& sheet = dynamic_cast<CInifileDlg&>(dialog);
        TypeText(sheet.TimeoutsPage(), IDC_INIFILE_GU_REPLY, "14");
        ClickButton(sheet, IDOK);
    });
    boxes->Clear();
    Command(cmd::Settings);

    EXPECT_EQ(boxes->Count(), 0u) << boxes->Last().request.text;
    ASSERT_TRUE(std::filesystem::exists(ChangeableFile()));
    IniParser reread;
    // Zero means the file was parsed. This reader has no sender, so the result code is all that is
    // looked at.
    ASSERT_EQ(reread.ParseChangeableIniFile(ChangeableFile().string()), 0);
    EXPECT_EQ(*GetGUTcpReceiveTimeout(), 14000);
}

}  // namespace mainwindowtest
