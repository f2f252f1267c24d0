// The settings sheet driven offscreen over a settings table of its own: what the pages show, the record sent to the
// main window on OK (byte for byte), range and length boxes, the Advanced password and the confirmation of changed
// FTP fields.
#include "config/InifileDlg.h"
#include "baselib/log_core.h"
#include "comm/DeviceTCPClient.h"
#include "comm/IniParser.h"
#include "comm/OmcMainWindow.h"
#include "config/CheckPswDlg.h"
#include "config/InstallationPasswords.h"
#include "controls/ChangePasswordDlg.h"
#include "platform/ComboBox.h"
#include "platform/Registry.h"
#include "support/DialogDriver.h"
#include "support/PlainWindow.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Only the hash of this text is written to the registry file; the scripts type the text itself
// into the password check.
constexpr const char* kAdvancedPassword = "Adv-pass7";

// Hashing is slow on purpose: one hash for the whole run.
const std::string& AdvancedPasswordHash()
{
    // The lambda runs on the first call only, so a hashing failure is reported in the first test
    // that sets up and not in each one.
    static const std::string hash = [] {
        std::string text;
        EXPECT_TRUE(CInstallationPasswords::HashPassword(kAdvancedPassword, text));
        return text;
    }();
    return hash;
}

// Plays the main window for the sheet: it keeps each settings record sent to it, so a test can
// tell that nothing was sent from an empty vector, and passes other messages to the base class.
class RecordingMainWindow : public CWnd {
public:
    // Gives the object its window on construction, so that SetUp has a handle to register as the
    // main window.
    RecordingMainWindow() { AttachPlainWidget(*this); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_CHANGEABLE_SETTINGS)
            return CWnd::WindowProc(message, wParam, lParam);
        // wParam carries the address of the sender's record. It is copied here because the pointer
        // need not stay valid once the message has been handled.
        records.push_back(*reinterpret_cast<const ChangeableSettings*>(wParam));
        lParams.push_back(lParam);
        return 1;
    }

    std::vector<ChangeableSettings> records;
    std::vector<LPARAM> lParams;
};

// Takes the whole record as raw memory, so a comparison also covers the reserved area and the
// bytes behind each text's terminator.
std::string Bytes(const ChangeableSettings& record)
{
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// The 196-byte record written from its layout: seven 32-bit numbers (host order), 72 zero bytes, six 16-byte texts.
std::string RecordBytes(std::initializer_list<std::int32_t> numbers, std::initializer_list<const char*> texts)
{
    // The sizes add up as 28 + 72 + 96 = 196. The numbers are window level, file level,
    // load-activate time-out, reply time-out, software-load time-out, log file size in bytes and
    // number of log files. The texts are the GU user, the two OMC users, then the GU, primary and
    // secondary OMC passwords.
    std::string bytes;
    for (std::int32_t number : numbers)
        bytes.append(reinterpret_cast<const char*>(&number), 4);
    bytes.append(72, '\0');
    for (const char* text : texts) {
        std::string field = text;
        // Pads a short text with zeros up to the field width. A text of 15 characters keeps one
        // zero at the end; a longer one than 16 would be cut.
        field.resize(16, '\0');
        bytes += field;
    }
    return bytes;
}

std::string Text(CWnd& page, int id)
{
    std::string text;
    page.GetDlgItemText(id, text);
    return text;
}

// Gives the zero-based index of the selected item. The id must name a combo box of the page,
// because the pointer is cast and used directly.
int Selected(CWnd& page, int id)
{
    return static_cast<CComboBox*>(page.GetDlgItem(id))->GetCurSel();
}

class InifileDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes running side by side from sharing one
        // registry file.
        m_registry = std::filesystem::temp_directory_path() / ("korla-inifile-" + std::to_string(::getpid()) + ".ini");
        std::filesystem::remove(m_registry);
        // The variable has to be set before RegistryReload, and both before the write below, so
        // that the hash goes into the temporary file and not into the user's own settings.
        setenv("VELDRAN_REGISTRY", m_registry.c_str(), 1);
        RegistryReload();
        ASSERT_TRUE(RegistryWriteString(CInstallationPasswords::kRegistryKey, "AdvancedSettingsPasswordHash",
                                        AdvancedPasswordHash()));

        // These installation values are the passwords the tests expect in the FTP fields of a sent
        // record when nobody has changed them.
        m_parser.SetInstallationValue(IniVar::PRIMARY_OMC_FTP_PASSWORD, "omcpass1");
        m_parser.SetInstallationValue(IniVar::SECONDARY_OMC_FTP_PASSWORD, "omcpass2");
        m_parser.SetInstallationValue(IniVar::GU_FTP_PASSWORD, "unitpass9");
        // The parser and the main window are fixture members published through global setters, so
        // TearDown has to withdraw them before the members are destroyed.
        SetIniParser(&m_parser);
        SetOmcMainWindow(m_mainWindow.GetSafeHwnd());

        // The logger settings and the reply time-out belong to the process, so their values are
        // saved before being overwritten and other tests see them unchanged.
        m_savedWindowLevel = get_window_debug_level();
        m_savedFileLevel = get_file_debug_level();
        m_savedSize = get_max_log_file_size();
        m_savedCount = get_max_log_files_num();
        m_savedReplyTimeout = *GetGUTcpReceiveTimeout();
        // These values agree with the settings table, so an untouched sheet has nothing to send:
        // levels 3 and 4, 1048576 bytes (1024 KB), 5 files and 7000 ms (7 s).
        set_window_debug_level(3);
        set_file_debug_level(4);
        set_max_log_file_size(1048576);
        set_max_log_files_num(5);
        SetGUTcpReceiveTimeout(7000);
    }

    void TearDown() override
    {
        set_window_debug_level(m_savedWindowLevel);
        set_file_debug_level(m_savedFileLevel);
        set_max_log_file_size(m_savedSize);
        set_max_log_files_num(m_savedCount);
        SetGUTcpReceiveTimeout(m_savedReplyTimeout);
        SetOmcMainWindow(NULL_HWND);
        SetIniParser(nullptr);
        unsetenv("VELDRAN_REGISTRY");
        RegistryReload();
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not fail the test.
        std::error_code ignored;
        std::filesystem::remove(m_registry, ignored);
    }

    INT_PTR RunSheet(const std::function<void(CInifileDlg&)>& script)
    {
        // The sheet lives only for this call, so its pages and controls may be used inside the
        // script but not after it returns.
        CInifileDlg sheet;
        return RunModal(sheet, [&] { script(sheet); });
    }

    // Opens the Advanced pages, answering the password check with the password.
    static void OpenAdvanced(CInifileDlg& sheet, const char* password)
    {
        // Scripted before the click, because the click runs the modal password check and comes
        // back only when that dialog has closed.
        ScriptNextModal(IDD_CHECK_PASSWORD, [password](CDialog& dialog) {
            TypeText(dialog, IDC_PSW_EDIT, password);
            ClickButton(dialog, IDOK);
            // A refused password leaves the dialog up. Cancel then closes it, so that the click
            // which opened it can return.
            if (dialog.IsWindowVisible())
                ClickButton(dialog, IDCANCEL);
        });
        ClickButton(sheet, IDC_INIFILE_ADVANCED);
    }

    // Answers the next confirmation of changed FTP fields with button, recording the fields it lists.
    static void AnswerConfirmation(int button, std::vector<std::string>* listed)
    {
        // Only sets up the answer; the confirmation appears when the caller next clicks OK. The
        // vector must live until then, and items are appended to it, so a test that confirms more
        // than once clears it in between.
        ScriptNextModal(IDD_CHECK_PASSWORD, [button, listed](CDialog& dialog) {
            EXPECT_FALSE(dialog.GetDlgItem(IDC_PSW_EDIT)->IsWindowVisible()) << "a confirmation asks no password";
            auto* list = static_cast<CListBox*>(dialog.GetDlgItem(IDC_PSW_FIELDS));
            for (int i = 0; i < list->GetCount(); ++i) {
                std::string item;
                list->GetText(i, item);
                listed->push_back(item);
            }
            ClickButton(dialog, button);
        });
    }

    IniParser m_parser;
    RecordingMainWindow m_mainWindow;
    ScriptedMessageBoxes m_boxes;

private:
    std::filesystem::path m_registry;
    // The process-wide values found by SetUp, kept until TearDown puts them back.
    SHORT m_savedWindowLevel = 0;
    SHORT m_savedFileLevel = 0;
    int m_savedSize = 0;
    int m_savedCount = 0;
    int m_savedReplyTimeout = 0;
};

}  // namespace

TEST_F(InifileDlgTest, PagesShowTheSettingsInForceAndOkWithoutChangesSendsNothing)
{
    // The reply time-out in force differs from the table's: the page shows the one in force.
    SetGUTcpReceiveTimeout(9000);
    const INT_PTR result = RunSheet([&](CInifileDlg& sheet) {
        EXPECT_EQ(sheet.GetWindowText(), "VELDRAN Korla CT Settings");
        ASSERT_EQ(sheet.GetPageCount(), 2);
        EXPECT_EQ(sheet.GetActivePage(), &sheet.TimeoutsPage());
        EXPECT_EQ(sheet.GetDlgItem(IDC_INIFILE_ADVANCED)->GetWindowText(), "Advanced >>");
        EXPECT_FALSE(sheet.GetDlgItem(ID_APPLY_NOW)->IsWindowVisible());

        CInifileTimeouts& timeouts = sheet.TimeoutsPage();
        EXPECT_EQ(Text(timeouts, IDC_INIFILE_LOAD_ACTIVATE), "20");
        EXPECT_EQ(Text(timeouts, IDC_INIFILE_SW_LOAD), "3600");
        // The edit shows seconds: 9000 ms in force gives 9, where the value set in SetUp would
        // give 7.
        EXPECT_EQ(Text(timeouts, IDC_INIFILE_GU_REPLY), "9");
        SaveScreenshot(sheet, "settings_sheet_timeouts");

        sheet.SetActivePage(&sheet.LoggerPage());
        CInifileLogParams& logger = sheet.LoggerPage();
        EXPECT_EQ(Selected(logger, IDC_INIFILE_WINDOW_LEVEL), 3);
        EXPECT_EQ(Selected(logger, IDC_INIFILE_FILE_LEVEL), 4);
        auto* levels = static_cast<CComboBox*>(logger.GetDlgItem(IDC_INIFILE_WINDOW_LEVEL));
        ASSERT_EQ(levels->GetCount(), 5);
        EXPECT_EQ(levels->GetLBText(2), "Most Important Printouts");
        // The log file size is held in bytes and shown in kilobytes: 1048576 / 1024 = 1024.
        EXPECT_EQ(Text(logger, IDC_INIFILE_LOG_FILE_SIZE), "1024");
        EXPECT_EQ(Text(logger, IDC_INIFILE_LOG_FILES_AMOUNT), "5");
        // Disk space is the file size times the number of files, in megabytes: 1024 KB x 5 / 1024
        // = 5.000.
        EXPECT_EQ(Text(logger, IDC_INIFILE_DISK_SPACE), "5.000");
        SaveScreenshot(sheet, "settings_sheet_logger");
        EXPECT_EQ(GetOpenSettingsSheet(), &sheet);
        ClickButton(sheet, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // The reply time-out in force differs from the table's here, and still nothing is sent: that
    // difference alone does not count as a change. Logger levels behave differently, as a later
    // test shows.
    EXPECT_TRUE(m_mainWindow.records.empty());
    EXPECT_EQ(GetOpenSettingsSheet(), nullptr);
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(InifileDlgTest, EditedTimeoutsAndLoggerValuesAreSentAsOneRecordWithTheTablesFtpValues)
{
    RunSheet([&](CInifileDlg& sheet) {
        CInifileTimeouts& timeouts = sheet.TimeoutsPage();
        TypeText(timeouts, IDC_INIFILE_LOAD_ACTIVATE, "30");
        TypeText(timeouts, IDC_INIFILE_SW_LOAD, "7200");
        TypeText(timeouts, IDC_INIFILE_GU_REPLY, "12");
        sheet.SetActivePage(&sheet.LoggerPage());
        CInifileLogParams& logger = sheet.LoggerPage();
        ChooseComboItem(logger, IDC_INIFILE_WINDOW_LEVEL, 1);
        ChooseComboItem(logger, IDC_INIFILE_FILE_LEVEL, 2);
        TypeText(logger, IDC_INIFILE_LOG_FILES_AMOUNT, "3");
        // The figure follows the typing at once, without OK: 3 files of 1024 KB make 3.000.
        EXPECT_EQ(Text(logger, IDC_INIFILE_DISK_SPACE), "3.000");
        TypeText(logger, IDC_INIFILE_LOG_FILE_SIZE, "2000");
        // 3 files of 2000 KB are 6000 KB, and 6000 / 1024 = 5.859 to three decimals.
        EXPECT_EQ(Text(logger, IDC_INIFILE_DISK_SPACE), "5.859");
        ClickButton(sheet, IDOK);
    });
    ASSERT_EQ(m_mainWindow.records.size(), 1u);
    EXPECT_EQ(m_mainWindow.lParams[0], 1);
    // The size typed in kilobytes is sent in bytes. The FTP pages were never opened, so their six
    // texts come from the settings table.
    EXPECT_EQ(Bytes(m_mainWindow.records[0]),
              RecordBytes({1, 2, 30, 12, 7200, 2000 * 1024, 3},
                          {"vxworks", "ktrn", "ktrn", "unitpass9", "omcpass1", "omcpass2"}));
}

TEST_F(InifileDlgTest, AValueOutOfItsRangeKeepsTheSheetOpenOnItsPageUntilItFits)
{
    struct Case {
        bool loggerPage;
        int controlId;
        const char* bad;
        const char* box;
        const char* good;
        // A pointer to member lets one loop check a different field of the sent record in each
        // case.
        std::int32_t ChangeableSettings::*field;
        std::int32_t sent;
    };
    // Each bad value lies one step outside its range, and each good value is a limit itself: 4 is
    // refused and 5 accepted, 61 refused and 60 accepted. Both ends of the range therefore belong
    // to it.
    const Case cases[] = {
        {false, IDC_INIFILE_LOAD_ACTIVATE, "4",
         "Timeouts \nIllegal value GU General Load Activate Timeout -\n the range is 5 - 3600", "5",
         &ChangeableSettings::guLoadActivateTimeoutSec, 5},
        {false, IDC_INIFILE_GU_REPLY, "61", "Timeouts \nIllegal value GU TCP Receive Timeout -\n the range is 5 - 60",
         "60", &ChangeableSettings::guTcpReceiveTimeoutSec, 60},
        {false, IDC_INIFILE_SW_LOAD, "86401", "Timeouts \nIllegal value GU SW Load Timeout -\n the range is 30 - 86400",
         "30", &ChangeableSettings::guSwLoadTimeoutSec, 30},
        {true, IDC_INIFILE_LOG_FILE_SIZE, "49",
         "Logger Parameters \nIllegal value Log File Size -\n the range is 50 - 10240", "50",
         &ChangeableSettings::maxLogFileSize, 50 * 1024},
        {true, IDC_INIFILE_LOG_FILES_AMOUNT, "1",
         "Logger Parameters \nIllegal value Log Files Amount -\n the range is 2 - 20", "20",
         &ChangeableSettings::maxLogFilesNum, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // The fixture is shared by all cases in the loop, so boxes and records of the previous
        // case must go before the counts of one can hold.
        m_boxes.Clear();
        m_mainWindow.records.clear();
        RunSheet([&](CInifileDlg& sheet) {
            // The two pages have different types. Casting one to the common base gives the
            // conditional expression a single type to bind to.
            CSystemParamsPropPage& page =
                c.loggerPage ? static_cast<CSystemParamsPropPage&>(sheet.LoggerPage()) : sheet.TimeoutsPage();
            // The failing page is shown from the other page.
            sheet.SetActivePage(c.loggerPage ? 1 : 0);
            TypeText(page, c.controlId, c.bad);
            // Page 0 is Timeouts and page 1 is Logger. Leaving the page with the bad value in it
            // raises no box of its own, since only one is counted after OK.
            sheet.SetActivePage(c.loggerPage ? 0 : 1);
            ClickButton(sheet, IDOK);
            EXPECT_TRUE(sheet.IsWindowVisible());
            EXPECT_EQ(sheet.GetActivePage(), &page);
            ASSERT_EQ(m_boxes.Count(), 1u);
            EXPECT_EQ(m_boxes.Last().request.text, c.box);
            EXPECT_EQ(m_boxes.Last().request.caption, "Korla CT Settings");
            // The correction goes into the sheet that stayed open, so the second OK ends the same
            // run and sends exactly one record.
            TypeText(page, c.controlId, c.good);
            ClickButton(sheet, IDOK);
        });
        ASSERT_EQ(m_mainWindow.records.size(), 1u);
        EXPECT_EQ(m_mainWindow.records[0].*c.field, c.sent);
    }
}

TEST_F(InifileDlgTest, AnEmptiedEditKeepsTheSheetOpenAndShowsTheDiskSpaceOfWhatIsTyped)
{
    RunSheet([&](CInifileDlg& sheet) {
        sheet.SetActivePage(&sheet.LoggerPage());
        CInifileLogParams& logger = sheet.LoggerPage();
        TypeText(logger, IDC_INIFILE_LOG_FILE_SIZE, "");
        // An empty size counts as 0 here, and 5 files of 0 KB make 0.000.
        EXPECT_EQ(Text(logger, IDC_INIFILE_DISK_SPACE), "0.000");
        EXPECT_EQ(m_boxes.Count(), 0u) << "no box while typing";
        // The empty text is rejected only now, and with the message for a missing number, not the
        // one for a range.
        ClickButton(sheet, IDOK);
        EXPECT_TRUE(sheet.IsWindowVisible());
        ASSERT_EQ(m_boxes.Count(), 1u);
        EXPECT_EQ(m_boxes.Last().request.text, "Please enter an integer.");
        ClickButton(sheet, IDCANCEL);
    });
    EXPECT_TRUE(m_mainWindow.records.empty());
}

TEST_F(InifileDlgTest, LoggerLevelsChangedWhileRunningAreSentWithoutAnEdit)
{
    // Changed after SetUp and before the sheet opens, so the level in force is 1 while the
    // settings table still has 3.
    set_window_debug_level(1);
    RunSheet([&](CInifileDlg& sheet) {
        EXPECT_TRUE(sheet.LoggerPage().IsModified());
        EXPECT_FALSE(sheet.TimeoutsPage().IsModified());
        ClickButton(sheet, IDOK);
    });
    ASSERT_EQ(m_mainWindow.records.size(), 1u);
    EXPECT_EQ(m_mainWindow.records[0].loggerWindowLevel, 1);
    // The record carries all settings, so the file level that did not change travels with it as 4.
    EXPECT_EQ(m_mainWindow.records[0].loggerFileLevel, 4);
}

TEST_F(InifileDlgTest, TheFtpPagesOpenOnlyWithTheAdvancedPasswordAskedOncePerRun)
{
    // Counts the check dialogs that really appeared. The Advanced button is clicked four times,
    // yet the total must be 2.
    int passwordChecks = 0;
    RunSheet([&](CInifileDlg& sheet) {
        // A wrong password is refused by the check; Cancel then leaves the FTP pages closed.
        ScriptNextModal(IDD_CHECK_PASSWORD, [&](CDialog& dialog) {
            ++passwordChecks;
            // rfind with position 0 can match only at the start, so this tests that the text
            // begins with the sentence and leaves the rest open.
            EXPECT_EQ(dialog.GetDlgItem(IDC_PSW_TEXT)
                          ->GetWindowText()
                          .rfind("Modification of the User Name or Password fields requires password verification.", 0),
                      0u);
            TypeText(dialog, IDC_PSW_EDIT, "Lyra4186");
            ClickButton(dialog, IDOK);
            EXPECT_TRUE(dialog.IsWindowVisible());
            ClickButton(dialog, IDCANCEL);
        });
        ClickButton(sheet, IDC_INIFILE_ADVANCED);
        EXPECT_EQ(sheet.GetPageCount(), 2);
        EXPECT_FALSE(sheet.IsAdvancedShown());
        // After the refusal the OMC page has no window yet, so its controls must not be read at
        // this point.
        EXPECT_EQ(sheet.OmcPage().GetSafeHwnd(), NULL_HWND);
        EXPECT_EQ(sheet.GetDlgItem(IDC_INIFILE_ADVANCED)->GetWindowText(), "Advanced >>");

        ScriptNextModal(IDD_CHECK_PASSWORD, [&](CDialog& dialog) {
            ++passwordChecks;
            TypeText(dialog, IDC_PSW_EDIT, kAdvancedPassword);
            ClickButton(dialog, IDOK);
        });
        // A refused attempt does not count as verified, so this second click asks again.
        ClickButton(sheet, IDC_INIFILE_ADVANCED);
        ASSERT_EQ(sheet.GetPageCount(), 4);
        EXPECT_EQ(sheet.GetActivePage(), &sheet.OmcPage());
        EXPECT_EQ(sheet.GetDlgItem(IDC_INIFILE_ADVANCED)->GetWindowText(), "Advanced <<");
        CInifilePrimaryOMC& omc = sheet.OmcPage();
        EXPECT_EQ(Text(omc, IDC_INIFILE_PRIMARY_USER), "ktrn");
        EXPECT_EQ(Text(omc, IDC_INIFILE_SECONDARY_PASSWORD), "omcpass2");
        // The password edit is disabled; a password is changed through the page's Set Password
        // button, as later tests do.
        EXPECT_FALSE(omc.GetDlgItem(IDC_INIFILE_PRIMARY_PASSWORD)->IsWindowEnabled());
        SaveScreenshot(sheet, "settings_sheet_omc");
        sheet.SetActivePage(&sheet.GuPage());
        CInifileGUFTPParams& gu = sheet.GuPage();
        EXPECT_EQ(Text(gu, IDC_INIFILE_GU_USER), "vxworks");
        EXPECT_FALSE(gu.GetDlgItem(IDC_INIFILE_GU_ADDRESS)->IsWindowVisible());
        EXPECT_FALSE(gu.GetDlgItem(IDC_INIFILE_GU_SPARE_EDIT)->IsWindowVisible());
        SaveScreenshot(sheet, "settings_sheet_gu");

        // Closing and opening them again asks nothing (a check dialog here would fail the test).
        ClickButton(sheet, IDC_INIFILE_ADVANCED);
        EXPECT_EQ(sheet.GetPageCount(), 2);
        ClickButton(sheet, IDC_INIFILE_ADVANCED);
        EXPECT_EQ(sheet.GetPageCount(), 4);
        // The verification outlives closing the pages, which is why the last two clicks needed no
        // scripted dialog.
        EXPECT_TRUE(sheet.IsPasswordVerified());
        ClickButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(passwordChecks, 2);
    // The single box belongs to the wrong password; the accepted one raises none.
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().request.text, "The password is incorrect!");
    EXPECT_TRUE(m_mainWindow.records.empty());
}

TEST_F(InifileDlgTest, ChangedFtpFieldsAreConfirmedFirstAndRestorePutsTheTablesValuesBack)
{
    std::vector<std::string> listed;
    RunSheet([&](CInifileDlg& sheet) {
        OpenAdvanced(sheet, kAdvancedPassword);
        sheet.SetActivePage(&sheet.GuPage());
        CInifileGUFTPParams& gu = sheet.GuPage();

        // Restore: the table's name is back and the sheet stays open.
        TypeText(gu, IDC_INIFILE_GU_USER, "operator");
        AnswerConfirmation(IDC_PSW_RESTORE, &listed);
        ClickButton(sheet, IDOK);
        EXPECT_EQ(listed, std::vector<std::string>{"GU Settings, GU FTP Parameters, User Name"});
        EXPECT_TRUE(sheet.IsWindowVisible());
        EXPECT_EQ(Text(gu, IDC_INIFILE_GU_USER), "vxworks");
        // After Restore the field equals the table again, so the page no longer counts as changed.
        EXPECT_FALSE(gu.IsModified());

        // Cancel keeps the sheet open with the change.
        listed.clear();
        // Another name than before, so that the text found after Cancel cannot be left over from
        // the first round.
        TypeText(gu, IDC_INIFILE_GU_USER, "operator2");
        AnswerConfirmation(IDCANCEL, &listed);
        ClickButton(sheet, IDOK);
        EXPECT_TRUE(sheet.IsWindowVisible());
        EXPECT_EQ(Text(gu, IDC_INIFILE_GU_USER), "operator2");
        // Neither Restore nor Cancel has sent anything up to here.
        EXPECT_TRUE(m_mainWindow.records.empty());

        // Confirmed: sent.
        listed.clear();
        // The name typed before Cancel is still in the edit, so OK alone brings up the same
        // confirmation again.
        AnswerConfirmation(IDOK, &listed);
        ClickButton(sheet, IDOK);
    });
    EXPECT_EQ(listed, std::vector<std::string>{"GU Settings, GU FTP Parameters, User Name"});
    ASSERT_EQ(m_mainWindow.records.size(), 1u);
    // Only the first text differs from the table. The reply time-out is sent in seconds, 7 for the
    // 7000 ms set in SetUp.
    EXPECT_EQ(Bytes(m_mainWindow.records[0]),
              RecordBytes({3, 4, 20, 7, 3600, 1048576, 5},
                          {"operator2", "ktrn", "ktrn", "unitpass9", "omcpass1", "omcpass2"}));
}

TEST_F(InifileDlgTest, SetPasswordAndDefaultChangeTheFtpFields)
{
    // Moves the GU user name and password away from their defaults; otherwise the Default button
    // would have nothing to change. The lambda edits a copy of the current record, so the other
    // settings stay as they are.
    ASSERT_TRUE(m_parser.ApplyChangeableSettings([&] {
        ChangeableSettings record = m_parser.MakeChangeableSettings();
        std::strcpy(record.guFtpUserName, "someone");
        std::strcpy(record.guFtpPassword, "older-pw");
        return record;
    }()));
    std::vector<std::string> listed;
    RunSheet([&](CInifileDlg& sheet) {
        OpenAdvanced(sheet, kAdvancedPassword);
        ScriptNextModal(IDD_CHANGE_PASSWORD, [](CDialog& dialog) {
            // Fifteen characters, the longest text that still leaves room for a terminator in a
            // 16-byte field.
            TypeText(dialog, IDC_NEW_PASSWORD, "Newpass-15chars");
            TypeText(dialog, IDC_CONFIRM_PASSWORD, "Newpass-15chars");
            ClickButton(dialog, IDOK);
        });
        ClickButton(sheet.OmcPage(), IDC_INIFILE_SET_SECONDARY_PASSWORD);
        EXPECT_EQ(sheet.OmcPage().GetFieldText(IDC_INIFILE_SECONDARY_PASSWORD), "Newpass-15chars");

        // The GU page's Default: the built-in user name and the installation's password.
        sheet.SetActivePage(&sheet.GuPage());
        // Works on the GU page only, so the secondary OMC password set just before remains a
        // pending change and is confirmed together with these fields.
        ClickButton(sheet.GuPage(), IDC_INIFILE_DEFAULT);
        EXPECT_EQ(Text(sheet.GuPage(), IDC_INIFILE_GU_USER), "vxworks");
        AnswerConfirmation(IDOK, &listed);
        ClickButton(sheet, IDOK);
    });
    const std::vector<std::string> expected = {"OMC Settings, Secondary OMC FTP Parameters, Password",
                                               "GU Settings, GU FTP Parameters, User Name",
                                               "GU Settings, GU FTP Parameters, Password"};
    // The confirmation lists the OMC page before the GU page, and within the GU page the user name
    // before the password.
    EXPECT_EQ(listed, expected);
    ASSERT_EQ(m_mainWindow.records.size(), 1u);
    // The primary OMC password was not touched and goes out with its table value.
    EXPECT_EQ(Bytes(m_mainWindow.records[0]),
              RecordBytes({3, 4, 20, 7, 3600, 1048576, 5},
                          {"vxworks", "ktrn", "ktrn", "unitpass9", "omcpass1", "Newpass-15chars"}));
}

TEST_F(InifileDlgTest, FtpUserNamesAreLowerCaseOfAtMost15Characters)
{
    RunSheet([&](CInifileDlg& sheet) {
        OpenAdvanced(sheet, kAdvancedPassword);
        CInifilePrimaryOMC& omc = sheet.OmcPage();
        // The 21 typed characters are put in lower case and cut after the fifteenth, which ends
        // the name at "logi".
        TypeText(omc, IDC_INIFILE_SECONDARY_USER, "Backup-OMC-Login-Name");
        EXPECT_EQ(Text(omc, IDC_INIFILE_SECONDARY_USER), "backup-omc-logi");
        ClickButton(sheet, IDCANCEL);
    });
    EXPECT_TRUE(m_mainWindow.records.empty());
}

// Setting only the primary OMC's FTP password, with the secondary's never set, is saved: an empty field is 0
// characters, which the fields take.
TEST_F(InifileDlgTest, APasswordIsSavedWhileAnotherFtpFieldIsLeftEmpty)
{
    ASSERT_TRUE(m_parser.ApplyChangeableSettings([&] {
        ChangeableSettings record = m_parser.MakeChangeableSettings();
        // Clearing the first byte makes the stored password empty. The comparison at the end
        // expects all 16 bytes of that field to be zero in the sent record.
        record.secondaryOmcFtpPassword[0] = '\0';
        return record;
    }()));
    std::vector<std::string> listed;
    RunSheet([&](CInifileDlg& sheet) {
        OpenAdvanced(sheet, kAdvancedPassword);
        ScriptNextModal(IDD_CHANGE_PASSWORD, [](CDialog& dialog) {
            TypeText(dialog, IDC_NEW_PASSWORD, "first-omc-pw");
            TypeText(dialog, IDC_CONFIRM_PASSWORD, "first-omc-pw");
            ClickButton(dialog, IDOK);
        });
        ClickButton(sheet.OmcPage(), IDC_INIFILE_SET_PRIMARY_PASSWORD);
        AnswerConfirmation(IDOK, &listed);
        ClickButton(sheet, IDOK);
        // No box appears: neither the empty field nor the new password is refused for its length.
        EXPECT_EQ(m_boxes.Count(), 0u);
    });
    EXPECT_EQ(listed, std::vector<std::string>{"OMC Settings, Primary OMC FTP Parameters, Password"});
    ASSERT_EQ(m_mainWindow.records.size(), 1u);
    EXPECT_EQ(
        Bytes(m_mainWindow.records[0]),
        RecordBytes({3, 4, 20, 7, 3600, 1048576, 5}, {"vxworks", "ktrn", "ktrn", "unitpass9", "first-omc-pw", ""}));
}

TEST_F(InifileDlgTest, ReturnAfterOpeningEndsTheSheetAsOkWithoutAskingForThePassword)
{
    constexpr int kKeyReturn = 0x01000004;  // the toolkit's code of the Return key
    // Return takes OK and not the Advanced button. No password dialog is scripted here, because
    // none is expected.
    const INT_PTR result = RunSheet([&](CInifileDlg& sheet) { PressKey(sheet, kKeyReturn); });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_boxes.Count(), 0u);
}
