/*
 * Drives the logger window through its menu commands, key presses and scripted dialogs, and
 * compares the text it keeps with the text its edit control shows. Most tests use a logger window
 * without an owner; the relay test goes through the main window, where log calls reach the logger
 * by way of the message loop. The print-out levels and the date flag belong to the whole process,
 * so a guard object restores them after the tests that change them.
 */
#include "app/LoggerDlg.h"
#include "AppTestSupport.h"
#include "MainWindowFixture.h"
#include "app/DebugLevelDlg.h"
#include "baselib/log_core.h"
#include "platform/Menu.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

namespace {

// Keeps the log core's thresholds and date flag as the test found them.
class LogLevelsGuard {
public:
    // Takes the values when constructed, so it must exist before a test changes one.
    LogLevelsGuard() : m_window(get_window_debug_level()), m_file(get_file_debug_level()), m_date(get_print_with_date())
    {
    }
    ~LogLevelsGuard()
    {
        set_window_debug_level(m_window);
        set_file_debug_level(m_file);
        set_print_with_date(m_date);
    }

private:
    SHORT m_window;
    SHORT m_file;
    int m_date;
};

// A shown logger window of its own.
class LoggerWindow : public ::testing::Test {
protected:
    // If the window cannot be created, the fatal failure keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(logger.Create());
        logger.ShowWindow(SW_SHOW);
    }
    void TearDown() override { logger.DestroyWindow(); }

    // Sends the command as a menu choice would. SendMessage returns after the handler, so results
    // can be checked at once.
    void Command(UINT id) { logger.SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
    // Reads the edit control itself, whereas GetText gives the text the logger keeps.
    std::string Shown() const
    {
        std::string text;
        logger.GetDlgItemText(IDC_LOGGER_TEXT, text);
        return text;
    }

    // Declared before the logger, so it is destroyed after it and the old values come back last.
    LogLevelsGuard levels;
    // FALSE asks for the sizable style; the fixed-size test below passes TRUE.
    CLoggerDlg logger{nullptr, FALSE};
};

TEST_F(LoggerWindow, OpensWithItsMenuTitleAndAnEmptyText)
{
    EXPECT_EQ(logger.GetWindowText(), " Logger");
    CMenu* menu = logger.GetMenu();
    ASSERT_NE(menu, nullptr);
    const std::pair<UINT, const char*> items[] = {
        {ID_LOGGER_SAVE, "&Save"},
        {ID_LOGGER_CLEAR_SCREEN, "C&lear screen"},
        {ID_LOGGER_CLOSE, "&Close"},
        {ID_LOGGER_WINDOW_PRINTOUT_LEVEL, "Logger &Window Printout level"},
        {ID_LOGGER_FILE_PRINTOUT_LEVEL, "&Log File Printout Level"},
        {ID_LOGGER_PRINT_WITH_DATE, "Print with &date"},
    };
    for (const auto& [id, text] : items) {
        std::string shown;
        // Looked up by command id, so the texts are checked but not their places in the menu.
        menu->GetMenuString(id, shown, MF_BYCOMMAND);
        EXPECT_EQ(shown, text) << id;
    }
    EXPECT_TRUE(Shown().empty());
    EXPECT_NE(logger.GetStyle() & WS_THICKFRAME, 0u);
}

TEST(LoggerWindowStyle, AFixedSizeWindowHasNoMaximizeBoxAndNoSizingBorder)
{
    CLoggerDlg logger(nullptr, TRUE);
    ASSERT_TRUE(logger.Create());
    // Both style bits must be clear for the masked value to be zero.
    EXPECT_EQ(logger.GetStyle() & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
    logger.DestroyWindow();
}

// The limit is tested before a line is appended. With 4 * 50,000 = 200,000 characters kept, the
// next line first cuts the text to its last 100,000. With 199,999 there is no cut, although the
// new line takes the text to 200,009.
TEST_F(LoggerWindow, KeepsTheLastHalfWhenTheTextReachesItsLimit)
{
    // Four lines of 50,000 characters with their CR LF make the kept text exactly the limit.
    const std::string quarter(CLoggerDlg::kTrimAtChars / 4 - 2, 'a');
    struct Case {
        int fullLines;
        std::string last;  // the line that completes the text before the new one
        bool trimmed;
    };
    const Case cases[] = {
        {3, std::string(CLoggerDlg::kTrimAtChars / 4 - 2, 'b'), true},   // exactly 200,000
        {3, std::string(CLoggerDlg::kTrimAtChars / 4 - 3, 'b'), false},  // 199,999
    };
    for (const Case& c : cases) {
        // Empties the kept text, so that one case does not count towards the next one's limit.
        Command(ID_LOGGER_CLEAR_SCREEN);
        for (int i = 0; i < c.fullLines; ++i)
            logger.AddLine(quarter.c_str());
        logger.AddLine(c.last.c_str());
        std::size_t before = logger.GetText().size();
        logger.AddLine("new line");
        if (c.trimmed) {
            // The kept 100,000, the 8 characters of "new line" and its CR LF: 100,010.
            EXPECT_EQ(logger.GetText().size(), CLoggerDlg::kTrimChars + 8 + 2);
            EXPECT_EQ(logger.GetText().substr(0, 3), "aaa");  // the third line now comes first
        } else {
            // Nothing was dropped, so the text grew by just the 10 characters of the new line.
            EXPECT_EQ(logger.GetText().size(), before + 10);
        }
        EXPECT_EQ(logger.GetText().substr(logger.GetText().size() - 10), "new line\r\n");
        EXPECT_TRUE(Shown() == logger.GetText());  // not printed: 100,000 characters and more
    }
}

TEST_F(LoggerWindow, ClearScreenEmptiesTheWindowAndEnterDoesNotCloseIt)
{
    logger.AddLine("first");
    logger.AddLine("second");
    EXPECT_EQ(Shown(), "first\r\nsecond\r\n");
    // Enter in a dialog normally presses the default button, which would close the window.
    PressKey(logger, kKeyReturn);
    PumpEvents();
    EXPECT_TRUE(logger.IsWindowVisible());
    Command(ID_LOGGER_CLEAR_SCREEN);
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(logger.GetText().empty());
    Command(ID_LOGGER_CLOSE);
    // Close hides the window; TearDown destroys it later.
    EXPECT_FALSE(logger.IsWindowVisible());
}

TEST_F(LoggerWindow, PrintWithDateTogglesTheMenuCheckAndTheLogCore)
{
    // Starts from a known flag, since each command reverses the current state.
    set_print_with_date(0);
    CMenu* menu = logger.GetMenu();
    ASSERT_NE(menu, nullptr);
    Command(ID_LOGGER_PRINT_WITH_DATE);
    EXPECT_NE(menu->GetMenuState(ID_LOGGER_PRINT_WITH_DATE, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(get_print_with_date(), 1);
    Command(ID_LOGGER_PRINT_WITH_DATE);
    EXPECT_EQ(menu->GetMenuState(ID_LOGGER_PRINT_WITH_DATE, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(get_print_with_date(), 0);
}

TEST_F(LoggerWindow, PrintoutLevelCommandsPresetAndStoreTheirThreshold)
{
    // Pairs a command with the setter and getter of its threshold, so one loop body covers both
    // levels.
    struct Case {
        UINT command;
        const char* caption;
        void (*set)(SHORT);
        SHORT (*get)();
    };
    const Case cases[] = {
        {ID_LOGGER_WINDOW_PRINTOUT_LEVEL, "Logger Window Printout level", &set_window_debug_level,
         &get_window_debug_level},
        {ID_LOGGER_FILE_PRINTOUT_LEVEL, "Log File Printout level", &set_file_debug_level, &get_file_debug_level},
    };
    for (const Case& c : cases) {
        // Level 1 is the "errors only" choice, which the dialog must show as already chosen when
        // it opens.
        c.set(1);
        bool ran = false;
        ScriptNextModal(IDD_DEBUG_LEVEL, [&](CDialog& dialog) {
            ran = true;
            EXPECT_EQ(dialog.GetWindowText(), c.caption);
            EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_LEVEL_ERRORS_ONLY), BST_CHECKED);
            EXPECT_TRUE(ClickButton(dialog, IDC_LEVEL_ALL));
            EXPECT_TRUE(ClickButton(dialog, IDOK));
        });
        Command(c.command);
        EXPECT_TRUE(ran);
        // The "all" choice stands for level 4.
        EXPECT_EQ(c.get(), 4) << c.caption;

        // Cancel keeps the threshold.
        ScriptNextModal(IDD_DEBUG_LEVEL, [](CDialog& dialog) {
            ClickButton(dialog, IDC_LEVEL_NO_PRINTOUTS);
            ClickButton(dialog, IDCANCEL);
        });
        // Another choice was made before Cancel, so a threshold still at 4 shows that it was
        // discarded.
        Command(c.command);
        EXPECT_EQ(c.get(), 4) << c.caption;
    }
}

TEST_F(LoggerWindow, SavesTheTextAndNamesAFileWithoutALogOrTextExtensionDotLog)
{
    TempInstallation installation;
    auto files = std::make_shared<ScriptedFileDialogs>();
    // The scripted service answers the save dialog in place of a real one; the previous service is
    // put back at the end.
    auto previous = SetFileDialogService(files);
    logger.AddLine("one");
    logger.AddLine("two");
    const std::string folder = installation.Root().string();
    struct Case {
        std::string chosen;
        std::string written;
    };
    // A name with neither extension gets ".log" added. One that has ".log" or ".txt" in the
    // middle, such as "a.log.old", is kept as chosen.
    const Case cases[] = {
        {folder + "/plain", folder + "/plain.log"},
        {folder + "/kept.txt", folder + "/kept.txt"},
        {folder + "/a.log.old", folder + "/a.log.old"},
        {folder + "/notes.txt.bak", folder + "/notes.txt.bak"},
    };
    for (const Case& c : cases) {
        // Each save uses up one answer, so the list is filled again before the command.
        files->answers = {c.chosen};
        Command(ID_LOGGER_SAVE);
        EXPECT_EQ(TempInstallation::ReadFile(c.written), "one\r\ntwo\r\n") << c.chosen;
    }
    ASSERT_FALSE(files->requests.empty());
    EXPECT_FALSE(files->requests.back().open);
    EXPECT_EQ(files->requests.back().filter, "Log Files (*.log;*.txt)|*.log; *.txt|All Files (*.*)|*.*||");
    EXPECT_EQ(files->requests.back().flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT),
              static_cast<DWORD>(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));

    ScriptedMessageBoxes boxes;
    // The folder does not exist, so the file cannot be created and the error box must appear.
    files->answers = {folder + "/missing-folder/x.log"};
    Command(ID_LOGGER_SAVE);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text, "Can't create log file");
    EXPECT_EQ(boxes.Last().request.caption, "Error");
    EXPECT_EQ(boxes.Last().Icon(), static_cast<UINT>(MB_ICONERROR));

    files->answers.clear();  // cancelled: nothing written, no box
    Command(ID_LOGGER_SAVE);
    // Still the one box from the failed save.
    EXPECT_EQ(boxes.Count(), 1u);
    SetFileDialogService(previous);
}

TEST_F(LoggerWindow, LaysTheEditOutFiveAndFortyFivePixelsInsideTheWindow)
{
    logger.SetWindowPosAndLayout(nullptr, 40, 30, 700, 500, SWP_NOZORDER);
    PumpEvents();
    CRect window;
    logger.GetWindowRect(&window);
    CWnd* edit = logger.GetDlgItem(IDC_LOGGER_TEXT);
    ASSERT_NE(edit, nullptr);
    CRect editRect;
    // Both rectangles are in screen coordinates, so the differences below are measured from the
    // window's outer edge.
    edit->GetWindowRect(&editRect);
    EXPECT_EQ(editRect.left - window.left, 5);
    EXPECT_EQ(window.right - editRect.right, 5);
    EXPECT_EQ(window.bottom - editRect.bottom, 5);
    // An upper bound and not an exact value, unlike the other three sides.
    EXPECT_LE(editRect.top - window.top, 45);
    // Fills the edit for the screenshot; the layout has already been checked.
    for (int i = 0; i < 40; ++i)
        logger.AddLine("Korla CT Application is running");
    SaveScreenshot(logger, "logger_window");
}

// The main window relays each log line to its logger window when the line is at or under the window threshold.
class LoggerWindowRelay : public mainwindowtest::MainWindowFixture {};

TEST_F(LoggerWindowRelay, ShowsTheLinesAtItsThreshold)
{
    LogLevelsGuard levels;
    MakeWindow();
    OpenWindow();
    Command(cmd::OpenLogger);
    CLoggerDlg* logger = window->GetLoggerDlg();
    ASSERT_NE(logger, nullptr);
    // A hidden logger takes no lines, so the rest depends on its being visible.
    ASSERT_TRUE(logger->IsWindowVisible());
    // At threshold 2, levels 1 and 2 are shown and levels 3 and 4 are held back.
    set_window_debug_level(2);
    for (int level = 1; level <= 4; ++level)
        log_message(level, "line at level %d", level);
    log_error("an error line");
    // The error line is logged last. Once it has arrived, the lines before it have had their turn,
    // so the missing levels 3 and 4 were filtered and are not merely late.
    EXPECT_TRUE(PumpUntil([&] { return logger->GetText().find("an error line") != std::string::npos; }));
    const std::string& text = logger->GetText();
    EXPECT_NE(text.find("  line at level 1\r\n"), std::string::npos);
    EXPECT_NE(text.find("  line at level 2\r\n"), std::string::npos);
    EXPECT_EQ(text.find("line at level 3"), std::string::npos);
    EXPECT_EQ(text.find("line at level 4"), std::string::npos);
    EXPECT_NE(text.find("ERROR: an error line"), std::string::npos);

    // A hidden logger window takes no lines.
    logger->SendMessage(WM_COMMAND, MAKEWPARAM(ID_LOGGER_CLOSE, 0), 0);
    log_message(1, "while hidden");
    // There is no event to wait for when a line must not appear, so messages are pumped for a
    // limited time.
    PumpEvents(50);
    EXPECT_EQ(logger->GetText().find("while hidden"), std::string::npos);

    // The shutdown takes the logger window down.
    ASSERT_TRUE(window->ShutDown());
    // The main window no longer has a logger, so the pointer taken earlier must not be used after
    // this.
    EXPECT_EQ(window->GetLoggerDlg(), nullptr);
}

}  // namespace
