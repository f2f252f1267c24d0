/*
 * Checks the program's log from the formatted line down to the files on disk, including what
 * remains after the process is killed. A line can go to two places, the logger window, replaced
 * here by RelayCapture, and the current log file, each with a threshold of its own. Files change
 * when a size limit is reached and old ones are deleted by the time in their names. Behind each
 * open file stands a twin that holds lines the file may not have yet; the next start merges it.
 * The log core is global state, so tests that loop over cases reset it each time.
 */
#include "LogTestSupport.h"

#include "baselib/log_core.h"
#include "baselib/log_file_map.h"
#include "baselib/log_file_names.h"
#include "platform/App.h"
#include "platform/Format.h"
#include "platform/Sync.h"
#include "platform/Wnd.h"
#include "support/PlainWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <future>
#include <regex>
#include <set>
#include <thread>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Matches the 25 characters in front of each file line, the two closing blanks included.
const std::string kStamp = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3}  )";

// Opens the first log file in dir and returns its path.
fs::path StartLogging(const fs::path& dir)
{
    // The folder has to be set first, because InitLogFiles opens the first file in it.
    set_log_dir(dir.string());
    InitLogFiles();
    return get_log_file_name();
}

// Joins all files of the folder, for tests where it does not matter which file received a line.
std::string AllLogText(const fs::path& dir)
{
    std::string text;
    for (const fs::path& file : FilesIn(dir))
        text += ReadLogText(file);
    return text;
}

}  // namespace

TEST_F(LogCoreTest, TimestampHasFourDigitYearMillisecondsAndTwoBlanks)
{
    char stamp[TIMESTAMP_BUFFER_SIZE];
    format_timestamp(stamp, sizeof stamp);
    EXPECT_TRUE(std::regex_match(stamp, std::regex(kStamp))) << stamp;

    // A smaller buffer gets the stamp cut as snprintf cuts it: the first size - 1 characters and the NUL.
    const std::string shape = "9999/99/99 99:99:99.999  ";
    // The whole stamp needs 26 bytes with its terminator. Size 25 loses the last blank, 24 both
    // blanks, and 1 leaves only the terminator.
    for (std::size_t size : {1u, 2u, 5u, 11u, 24u, 25u, 26u}) {
        char cut[TIMESTAMP_BUFFER_SIZE];
        // Filled with a visible character, so that a missing terminator shows as text that is too
        // long.
        std::memset(cut, 'x', sizeof cut);
        format_timestamp(cut, size);
        std::string text = cut;
        // The loop below indexes shape by the length of text, so the length has to be right before
        // it starts.
        ASSERT_EQ(text.size(), std::min(size - 1, shape.size())) << size;
        for (std::size_t i = 0; i < text.size(); ++i)
            EXPECT_TRUE(shape[i] == '9' ? std::isdigit(static_cast<unsigned char>(text[i])) != 0 : text[i] == shape[i])
                << size << ": " << text;
    }
}

TEST_F(LogCoreTest, FileLinesCarryTheWritingTimeAndEndWithCrLf)
{
    TempDir dir;
    fs::path file = StartLogging(dir.Path());

    log_message(2, "plain %d", 1);
    set_print_with_date(1);
    log_message(2, "dated %s", "two");
    // log_error puts a CR LF at the end of its text and the file adds the one that ends each line,
    // so an error is followed by an empty line in the file.
    log_error("failed %d", 3);
    set_print_with_date(0);
    log_error("failed %d", 4);

    std::string text = ReadLogText(file);
    // With the date switched on, a second stamp stands between the separator and the line's own
    // two blanks.
    std::regex expected("^" + kStamp + "    plain 1\r\n" +  // stamp, separator, the line's own two blanks
                        kStamp + "  " + kStamp + "  dated two\r\n" + kStamp + "  " + kStamp +
                        "  ERROR: failed 3\r\n\r\n" + kStamp + "    ERROR: failed 4\r\n\r\n$");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

// Texts from peers and files may hold line breaks and other control characters: inside a line they are escaped, so
// no text forges a line of its own; the CR LF that ends a line stays.
TEST_F(LogCoreTest, ControlCharactersInsideALineAreEscaped)
{
    TempDir dir;
    fs::path file = StartLogging(dir.Path());

    // If the break went out as it is, the rest of this text would look like a separate error line
    // with its own stamp.
    log_message(2, "name %s", "unit\r\n2026/01/01 00:00:00.000    ERROR: forged");
    // Tab and line break have short escapes; 0x01 and 0x7F are written as a backslash, an x and
    // two hex digits.
    const char peerText[] = {'a', '\t', 'b', 0x01, 'c', 0x7F, '\n', '\0'};
    log_error("peer sent %s", peerText);
    log_message(2, "%s", std::string(70000, '\n').c_str());  // escaping never runs past the line

    const std::string text = ReadLogText(file);
    // One line break for the first message, two for the error line and one for the last message;
    // the 70000 inside the text add none.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text.substr(0, 400);
    const std::string forged = R"(    name unit\\r\\n2026/01/01 00:00:00\.000    ERROR: forged)";
    const std::string peer = R"(    ERROR: peer sent a\\tb\\x01c\\x7F\\n)";
    std::regex expected("^" + kStamp + forged + "\r\n" + kStamp + peer + "\r\n\r\n" + kStamp + "    ");
    // Only the start is compared with the pattern. The very long third line is covered by the
    // count above and the check of its end below.
    EXPECT_TRUE(std::regex_search(text, expected, std::regex_constants::match_continuous)) << text.substr(0, 400);
    // The shortened line ends in a whole escape, so the cut did not separate the backslash from
    // its letter.
    EXPECT_EQ(text.substr(text.size() - 4), "\\n\r\n");
}

TEST_F(LogCoreTest, RelayedLinesStartWithTwoBlanksAndCountTheTerminator)
{
    log_message(3, "relayed %s", "text");
    ASSERT_EQ(RelayCapture::Taken().size(), 1u);
    EXPECT_EQ(RelayCapture::Taken()[0], "  relayed text");
    // The length handed to the window includes the terminating NUL: 14 characters give 15.
    EXPECT_EQ(RelayCapture::LastLength(), static_cast<int>(std::string("  relayed text").size()) + 1);

    RelayCapture::Clear();
    log_error("bad %d", 5);
    ASSERT_EQ(RelayCapture::Taken().size(), 1u);
    // The window gets the error text with its own CR LF, but without the stamp that the file line
    // has.
    EXPECT_EQ(RelayCapture::Taken()[0], "  ERROR: bad 5\r\n");
}

TEST_F(LogCoreTest, ThresholdsDecideWhereALineGoes)
{
    struct Case {
        SHORT windowLevel;
        SHORT fileLevel;
        bool errorLine;
        int level;
        bool relayed;
        bool written;
    };
    // A line goes to a place when its level is not above that place's threshold, and an error line
    // behaves like level 1. So with the window at 1 and the file at 1, an error reaches both and a
    // level 2 message neither.
    const Case cases[] = {
        {3, 4, false, 4, false, true},  // start values: level 4 only to the file
        {3, 4, false, 3, true, true},
        {0, 4, true, 1, false, true},  // window threshold 0 relays nothing, errors
                                       // included
        {3, 0, true, 1, true, false},  // file threshold 0 writes nothing, errors included
        {3, 0, false, 2, true, false},
        {1, 1, true, 1, true, true},
        {1, 1, false, 2, false, false},
        {-1, -1, false, 0, false, false},  // signed comparison
    };
    for (const Case& c : cases) {
        // Each case begins from the start values. The relay is installed after the reset, so that
        // the window side is in place when the probe is logged.
        ResetLogCore();
        RelayCapture::Install();
        TempDir dir;
        fs::path file = StartLogging(dir.Path());
        set_window_debug_level(c.windowLevel);
        set_file_debug_level(c.fileLevel);
        if (c.errorLine)
            log_error("probe");
        else
            log_message(c.level, "probe");
        SCOPED_TRACE(::testing::Message() << "window " << c.windowLevel << " file " << c.fileLevel << " level "
                                          << c.level << (c.errorLine ? " error" : ""));
        EXPECT_EQ(RelayCapture::Contains("probe"), c.relayed);
        EXPECT_EQ(ReadLogText(file).find("probe") != std::string::npos, c.written);
    }
}

// A line is formatted only when something takes it: the shown logger window or an open log file (none is open
// before the program opens its first). Lines logged while files switch are all kept (the test of many threads).
TEST_F(LogCoreTest, ALineIsWantedOnlyWhenSomethingTakesIt)
{
    enum class Window { None, Hidden, Shown };
    struct Case {
        const char* what;
        Window window;
        bool fileOpen;
        int level;
        bool wanted;
    };
    // These rely on the start values, 3 for the window and 4 for the file. Level 3 therefore goes
    // to a shown window, level 4 only to an open file, and level 5 nowhere.
    const Case cases[] = {
        {"no logger window, no file", Window::None, false, 1, false},
        {"a hidden logger window", Window::Hidden, false, 1, false},
        {"the shown window takes its levels", Window::Shown, false, 3, true},
        {"but not those past them", Window::Shown, false, 4, false},
        {"an open file takes level 4", Window::None, true, 4, true},
        {"nothing takes a level past both", Window::Shown, true, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetLogCore();
        if (c.window == Window::None)
            SetLoggerWindowRelay(nullptr, nullptr);
        else if (c.window == Window::Hidden)
            SetLoggerWindowRelay([] { return false; }, [](const char*, int) {});
        else
            RelayCapture::Install();
        TempDir dir;
        if (c.fileOpen)
            StartLogging(dir.Path());
        EXPECT_EQ(log_level_wanted(c.level), c.wanted);
        ResetLogCore();
    }
}

TEST_F(LogCoreTest, OverlongTextsAreShortenedAndErrorLinesKeepTheirEnd)
{
    TempDir dir;
    fs::path file = StartLogging(dir.Path());
    std::string longText(3000, 'e');
    log_error("%s", longText.c_str());
    std::string hugeText(70000, 'm');
    log_message(2, "%s", hugeText.c_str());

    std::vector<std::string> relayed = RelayCapture::Taken();
    ASSERT_EQ(relayed.size(), 2u);
    // An error line is shortened to 511 characters and a NUL, but its closing CR LF is kept; a
    // plain cut of the 3000 letters would lose it.
    EXPECT_EQ(relayed[0].size(), 511u);
    EXPECT_EQ(relayed[0].substr(relayed[0].size() - 2), "\r\n");
    // Messages have far more room than errors: 59999 characters remain of the 70000.
    EXPECT_EQ(relayed[1].size(), 59999u);

    std::string text = ReadLogText(file);
    std::size_t errorEnd = text.find("\r\n\r\n");
    ASSERT_NE(errorEnd, std::string::npos);
    // In the file the first empty line begins after 25 characters of stamp, 2 of separator and 509
    // of text, at 536. A value far above that would mean the error line was not shortened in the
    // file.
    EXPECT_LT(errorEnd, 600u);
}

TEST_F(LogCoreTest, MessageBoxIsLoggedAndShownSystemModal)
{
    TempDir dir;
    fs::path file = StartLogging(dir.Path());
    m_boxes->SetAnswer(IDYES);

    // The text is formatted exactly once. The percent sign and the %s that come out of it must
    // reach the box and the log unchanged, without being taken for a format again.
    int answer = show_message_box(nullptr, "Caption", MB_ICONEXCLAMATION | MB_YESNO, "Loaded %d%% of %s", 100, "%s");

    EXPECT_EQ(answer, IDYES);
    auto boxes = m_boxes->Requests();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Loaded 100% of %s");
    EXPECT_EQ(boxes[0].caption, "Caption");
    // The function adds the system modal flag to whatever the caller passes.
    EXPECT_EQ(boxes[0].type, MB_ICONEXCLAMATION | MB_YESNO | MB_SYSTEMMODAL);
    EXPECT_EQ(boxes[0].owner, NULL_HWND);
    EXPECT_NE(ReadLogText(file).find("  MB: Caption, Loaded 100% of %s\r\n"), std::string::npos);
}

TEST_F(LogCoreTest, MessageBoxBelongsToItsOwnerOrElseTheMainWindow)
{
    // The main window is found through the application object, which has none during the first
    // call.
    CWinApp app("Test");
    CWnd mainWindow;
    AttachPlainWidget(mainWindow);
    CWnd owner;
    AttachPlainWidget(owner);
    // Has no widget attached, so it cannot own a box and the main window takes its place.
    CWnd windowless;

    show_message_box(nullptr, "No owner", MB_OK, "text");
    app.m_pMainWnd = &mainWindow;
    show_message_box(nullptr, "No owner", MB_OK, "text");
    show_message_box(&windowless, "Owner without a window", MB_OK, "text");
    show_message_box(&owner, "Owner", MB_OK, "text");
    // mainWindow is declared after app and so destroyed before it; the application must not be
    // left with a pointer to it.
    app.m_pMainWnd = nullptr;

    auto boxes = m_boxes->Requests();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].owner, NULL_HWND);
    EXPECT_EQ(boxes[1].owner, mainWindow.GetSafeHwnd());
    EXPECT_EQ(boxes[2].owner, mainWindow.GetSafeHwnd());
    EXPECT_EQ(boxes[3].owner, owner.GetSafeHwnd());
    // Without this the owner checks above could pass with one and the same handle.
    EXPECT_NE(owner.GetSafeHwnd(), mainWindow.GetSafeHwnd());
}

TEST_F(LogCoreTest, UnwritableFolderShowsOneBoxAndKeepsRelaying)
{
    TempDir dir;
    // The folder is not created on demand, so opening the first file fails.
    set_log_dir((dir.Path() / "missing").string());
    InitLogFiles();
    for (int i = 0; i < 5; ++i)
        log_message(2, "line %d", i);

    auto boxes = m_boxes->Requests();
    // Five further lines find no open file, yet the user sees a single box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Log file problems");
    EXPECT_EQ(boxes[0].text, "Failed to open Log File");
    EXPECT_EQ(boxes[0].type, MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
    EXPECT_TRUE(RelayCapture::Contains("line 4"));
    // The slot stays empty after the failure, while the window went on receiving lines up to the
    // last.
    EXPECT_EQ(get_log_file_slot().file, nullptr);
}

TEST_F(LogCoreTest, LogFileIsNamedAfterTheTimeItWasOpened)
{
    TempDir dir;
    fs::path file = StartLogging(dir.Path());
    EXPECT_EQ(file.parent_path(), dir.Path());
    // Hour, minute and second come first, then month, day and year. The folder was empty, so the
    // name has no number at its end.
    std::regex name(R"(\d{2}-\d{2}-\d{2}_(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)_\d{2}_\d{4}\.txt)");
    EXPECT_TRUE(std::regex_match(file.filename().string(), name)) << file;
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(LogCoreTest, FolderFileNameAndByteCountAccessors)
{
    TempDir dir;
    set_log_dir(dir.Path().string());
    EXPECT_EQ(get_log_dir(), dir.Path().string());
    // A name set by hand lasts only until a file is opened, which replaces it with a name made
    // from the time.
    set_log_file_name("before-the-first-file.txt");
    EXPECT_EQ(get_log_file_name(), "before-the-first-file.txt");

    const fs::path first = StartLogging(dir.Path());
    EXPECT_NE(first.string(), "before-the-first-file.txt");
    const int before = get_log_bytes_written();
    log_message(2, "a line that counts");
    EXPECT_GT(get_log_bytes_written(), before);
    // A count that reaches the limit switches to a new file at the next line, which starts the count again.
    set_log_bytes_written(get_max_log_file_size());
    EXPECT_EQ(get_log_bytes_written(), get_max_log_file_size());
    log_message(2, "the line after the limit");
    EXPECT_NE(get_log_file_name(), first.string());
    EXPECT_LT(get_log_bytes_written(), get_max_log_file_size());
}

TEST(LogFileNames, NameUsesEnglishMonthsAndParsesBack)
{
    struct Case {
        WORD month;
        const char* name;
    };
    const Case cases[] = {{1, "07-05-09_Jan_03_2024.txt"},
                          {3, "07-05-09_Mar_03_2024.txt"},
                          {5, "07-05-09_May_03_2024.txt"},
                          {12, "07-05-09_Dec_03_2024.txt"}};
    for (const Case& c : cases) {
        SYSTEMTIME time;
        time.wYear = 2024;
        time.wMonth = c.month;
        time.wDay = 3;
        time.wHour = 7;
        time.wMinute = 5;
        time.wSecond = 9;
        EXPECT_EQ(LogFileName(time, 1), c.name);
        LogFileTime parsed;
        ASSERT_TRUE(ParseLogFileName(c.name, &parsed)) << c.name;
        // The last field is the number within the same second; a name without a number stands for
        // 1.
        EXPECT_EQ(parsed, (LogFileTime{2024, c.month, 3, 7, 5, 9, 1}));
        // The time part is 20 characters long, so _2 is expected right before the extension.
        EXPECT_EQ(LogFileName(time, 2), std::string(c.name).insert(20, "_2"));
    }
}

TEST(LogFileNames, OnlyLogFileNamesAreRecognised)
{
    // Recognition is strict: English months, two digits for each part of the time, the exact
    // extension. A final _1 is refused because the first file of a second is written without a
    // number, which leaves one spelling for each file.
    const std::pair<const char*, bool> cases[] = {
        {"23-59-59_Feb_29_2024.txt", true},
        {"23-59-59_Feb_29_2024_17.txt", true},
        {"23-59-59_Feb_29_2024_1.txt", false},
        {"23-59-59_Mrz_29_2024.txt", false},
        {"23-59-59_Feb_29_2024.log", false},
        {"23-59-59_Feb_29_2024.txt.bak", false},
        {"notes.txt", false},
        {"3-59-59_Feb_29_2024.txt", false},
        {"23-59-59_Feb_29_2024_.txt", false},
        {"", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(ParseLogFileName(name, nullptr), expected) << name;
}

TEST_F(LogCoreTest, SwitchesFileBeforeTheLineThatFindsTheLimitReached)
{
    TempDir dir;
    set_max_log_file_size(51200);
    fs::path first = StartLogging(dir.Path());
    std::string payload(1000, 'p');
    int lines = 0;
    // The bound of 200 lines ends the loop if the file never changes; the assertion after it then
    // fails.
    while (get_log_file_name() == first.string() && lines < 200)
        log_message(2, "n%03d %s", lines++, payload.c_str());
    ASSERT_NE(get_log_file_name(), first.string());

    std::string firstText = ReadWholeFile(first);
    std::vector<std::string> firstLines = SplitCrLf(firstText);
    // SplitCrLf takes the line ends off, so 2 bytes are added back.
    std::size_t lastLineBytes = firstLines.back().size() + 2;
    EXPECT_GE(firstText.size(), 51200u);
    // Together the two checks fix the moment of the change. A line takes 1036 bytes here, so 49
    // lines make 50764 and 50 make 51800. The fiftieth is still written to the first file, and the
    // next one finds the limit reached and opens another.
    EXPECT_LT(firstText.size() - lastLineBytes, 51200u);
    // The line that found the limit reached opened the new file.
    std::string second = ReadLogText(get_log_file_name());
    EXPECT_NE(second.find(Format("n%03d ", lines - 1)), std::string::npos);
    EXPECT_EQ(firstText.find(Format("n%03d ", lines - 1)), std::string::npos);
}

TEST_F(LogCoreTest, FilesOpenedInOneSecondNeverTruncateEachOther)
{
    TempDir dir;
    set_max_log_file_size(1);  // every line after the first opens a new file
    // High enough that none of the files is deleted while the test counts them.
    set_max_log_files_num(50);
    StartLogging(dir.Path());
    for (int i = 0; i < 10; ++i)
        log_message(2, "keep%02d", i);

    std::vector<fs::path> files = FilesIn(dir.Path());
    // The first line goes to the file opened at the start, and each of the other nine opens one.
    // They fall into the same second or so, which means that most names need a number to stay
    // apart.
    EXPECT_EQ(files.size(), 10u);
    std::string text = AllLogText(dir.Path());
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(text.find(Format("keep%02d", i)), std::string::npos) << i;
}

TEST_F(LogCoreTest, ExistingFileWithTheNewNameIsNotTouched)
{
    TempDir dir;
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Occupy the names of this second and the next, so that the new file cannot take either plain name.
    std::vector<fs::path> occupied;
    // Two seconds are covered because the clock may move on between reading the time and opening
    // the file.
    for (int offset = 0; offset < 2; ++offset) {
        SYSTEMTIME time = now;
        time.wSecond = static_cast<WORD>((now.wSecond + offset) % 60);
        occupied.push_back(dir.Path() / LogFileName(time, 1));
        WriteWholeFile(occupied.back(), "older content\r\n");
    }
    fs::path file = StartLogging(dir.Path());
    log_message(2, "new content");

    // The new file had to find a free name instead of opening one of the occupied ones.
    EXPECT_EQ(std::count(occupied.begin(), occupied.end(), file), 0);
    for (const fs::path& path : occupied)
        EXPECT_EQ(ReadWholeFile(path), "older content\r\n");
    EXPECT_NE(ReadLogText(file).find("new content"), std::string::npos);
}

TEST_F(LogCoreTest, StartUpDeletesTheOldestLogFilesByTheTimeInTheirNames)
{
    TempDir dir;
    // Seven old log files; their modification times run the other way round, so only the names give the age.
    const char* names[] = {"10-00-00_Jan_05_2021.txt", "09-00-00_Mar_01_2020.txt",   "23-00-00_Dec_31_2020.txt",
                           "08-00-00_Feb_01_2020.txt", "08-00-00_Feb_01_2020_2.txt", "12-00-00_Jul_04_2022.txt",
                           "00-00-01_Jan_01_2023.txt"};
    auto time = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const char* name : names) {
        WriteWholeFile(dir.Path() / name, "old\r\n");
        fs::last_write_time(dir.Path() / name, time);
        time -= std::chrono::hours(1);
    }
    WriteWholeFile(dir.Path() / "notes.txt", "not a log file\r\n");

    // Opening the new file makes eight log files, and only the newest five stay, so the three
    // oldest go. notes.txt does not count, since its name is not that of a log file.
    fs::path file = StartLogging(dir.Path());

    std::vector<fs::path> expected = {dir.Path() / "00-00-01_Jan_01_2023.txt",
                                      dir.Path() / "10-00-00_Jan_05_2021.txt",
                                      dir.Path() / "12-00-00_Jul_04_2022.txt",
                                      dir.Path() / "23-00-00_Dec_31_2020.txt",
                                      dir.Path() / "notes.txt",
                                      file};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(dir.Path()), expected);
    // The deletions are recorded in the new file, so it must be open by the time they are logged.
    std::string text = ReadLogText(file);
    for (const char* gone : {"08-00-00_Feb_01_2020.txt", "08-00-00_Feb_01_2020_2.txt", "09-00-00_Mar_01_2020.txt"}) {
        std::string line =
            "FindLogFilesAndDelete, file " + (dir.Path() / gone).string() + " was removed from Log Directory";
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }

    // Each further switch keeps five log files.
    set_max_log_file_size(1);
    // With a limit of one byte every line finds the limit reached, which gives four more changes
    // of file, each with its own deletion.
    for (int i = 0; i < 4; ++i)
        log_message(2, "switch %d", i);
    std::size_t logFiles = 0;
    for (const fs::path& path : FilesIn(dir.Path()))
        logFiles += ParseLogFileName(path.filename().string(), nullptr) ? 1 : 0;
    EXPECT_EQ(logFiles, 5u);
    EXPECT_TRUE(fs::exists(dir.Path() / "notes.txt"));
}

TEST_F(LogCoreTest, ManyThreadsLoggingWhileFilesSwitchTearNoLine)
{
    TempDir dir;
    // About 3200 lines of some 83 bytes make roughly thirty files, so changes happen often while
    // all threads are writing.
    set_max_log_file_size(8192);
    // Deleting old files would look like lost lines in the final count.
    set_max_log_files_num(1000);
    SetLoggerWindowRelay(nullptr, nullptr);
    StartLogging(dir.Path());

    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int n = 0; n < kLines; ++n) {
                // Eight lines of each thread are errors. Their two line ends show whether another
                // thread can get between the parts of one line.
                if (n % 50 == 0)
                    log_error("thread %d line %d failed", t, n);
                else
                    log_message(2, "thread %d line %d payload-abcdefghijklmnopqrstuvwxyz", t, n);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // All lines have to be in the files before they are read back.
    EXPECT_EQ(CloseLogFileSlot(), 0);

    EXPECT_GT(FilesIn(dir.Path()).size(), 5u);
    std::regex message("^" + kStamp + "    thread (\\d+) line (\\d+) payload-abcdefghijklmnopqrstuvwxyz$");
    std::regex error("^" + kStamp + "    ERROR: thread (\\d+) line (\\d+) failed$");
    std::set<std::pair<int, int>> seen;
    for (const fs::path& file : FilesIn(dir.Path())) {
        std::vector<std::string> lines = SplitCrLf(ReadLogText(file));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::smatch match;
            bool isError = std::regex_match(lines[i], match, error);
            // The error pattern is tried first, and the second match runs only if that failed, so
            // match holds the numbers of whichever pattern fitted.
            ASSERT_TRUE(isError || std::regex_match(lines[i], match, message)) << file << ": " << lines[i];
            seen.emplace(std::stoi(match[1]), std::stoi(match[2]));
            if (isError) {
                // The empty line after an error must follow directly. The line of another thread
                // in its place would mean that the error was not written in one piece.
                ASSERT_LT(i + 1, lines.size());
                EXPECT_EQ(lines[++i], "");
            }
        }
    }
    // Every pair of thread and line number turned up, so no line was lost at a change of file.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

TEST_F(LogCoreTest, ClosingTheLogFileWhileThreadsLogIsSafe)
{
    TempDir dir;
    fs::path file = StartLogging(dir.Path());
    SetLoggerWindowRelay(nullptr, nullptr);

    std::atomic<bool> stop{false};
    std::atomic<int> logged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &stop, &logged] {
            for (int n = 0; !stop.load(); ++n) {
                log_message(2, "thread %d line %d", t, n);
                ++logged;
            }
        });
    }
    // Some lines are in the file before it is closed, however slowly the threads start on a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for lines from the threads but gives up after ten seconds, so a failure cannot hang
    // the test.
    while (logged.load() < 8 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int closed = CloseFileSlot(get_log_file_slot());  // as the shutdown does, while the threads go on
    // Gives the threads time to log into the slot after it was closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(closed, 0);
    EXPECT_EQ(get_log_file_slot().file, nullptr);
    std::string text = ReadWholeFile(file);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");  // the last line written before the close is whole
    // Lines logged after the close are not written anywhere: they must not open a new file.
    EXPECT_EQ(FilesIn(dir.Path()).size(), 1u);
}

namespace {

// Answers a box only after another thread (standing for the GUI thread) has logged a line.
class BoxThatWaitsForALoggingThread : public IMessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override
    {
        captions.push_back(request.caption);
        // The thread is detached and may still run after the wait has timed out, so it shares
        // ownership of the promise instead of using a local one.
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> logged = done->get_future();
        std::thread([done] {
            log_message(2, "logged while the box is up");
            done->set_value();
        }).detach();
        // If the log lock were held during the box, the other thread could never finish its line.
        // The time limit turns that deadlock into a false result.
        otherThreadLogged = logged.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        return IDOK;
    }
    std::vector<std::string> captions;
    bool otherThreadLogged = false;
};

}  // namespace

TEST_F(LogCoreTest, BoxOfAFailedSwitchIsShownWithoutHoldingTheLogLock)
{
    TempDir dir;
    fs::path logs = dir.Path() / "Logs";
    fs::create_directory(logs);
    StartLogging(logs);
    // The file that is already open goes on working without its folder, so the trouble appears
    // only when the next one is opened.
    fs::remove_all(logs);  // the next file cannot be opened
    auto box = std::make_shared<BoxThatWaitsForALoggingThread>();
    SetMessageBoxService(box);
    set_max_log_file_size(1);

    // This line still goes to the first file. It reaches the limit of one byte, and the second
    // line then tries to change files and fails.
    log_message(2, "first");
    log_message(2, "second");

    // The line that the other thread logs while the box is up must not bring up a second box.
    ASSERT_EQ(box->captions, std::vector<std::string>{"Log file problems"});
    EXPECT_TRUE(box->otherThreadLogged);
    SetMessageBoxService(m_boxes);
}

// Every line that log_message returned from is kept when the program is killed or aborts right after it: the file
// holds whole lines only, and the lines of the last moment that only the file's twin had are put into the file by
// the next start. The child logs a sustained burst, so that the last lines are left to the writer thread.
TEST_F(LogCoreTest, LoggedLinesSurviveTheProgramBeingKilled)
{
#if defined(__SANITIZE_THREAD__)
    // The child's writer thread is a thread started after a fork of a process with threads, which ThreadSanitizer
    // does not allow; the other builds run this test.
    GTEST_SKIP() << "starts a thread in a forked child";
#endif
    TempDir dir;
    SetLoggerWindowRelay(nullptr, nullptr);
    // SIGKILL gives the process no chance to run any code of its own, and SIGABRT ends it from
    // within; the lines must survive both.
    for (int signal : {SIGKILL, SIGABRT}) {
        const fs::path folder = dir.Path() / std::to_string(signal);
        fs::create_directories(folder);
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Keeps the deliberate crash from leaving a core file.
            rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            // 256 MiB is meant to hold the whole burst in one file, as the check for a single file
            // below expects.
            set_max_log_file_size(256 << 20);
            StartLogging(folder);
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            int n = 0;
            // n is raised for each call and read only after the last one has returned, so the
            // number sent through the pipe covers every finished line.
            while (std::chrono::steady_clock::now() < end)
                log_message(2, "line %07d of the child", n++);
            ::write(pipeFds[1], &n, sizeof n);
            if (signal == SIGABRT)
                std::abort();
            ::kill(::getpid(), SIGKILL);
        }
        ::close(pipeFds[1]);
        int logged = 0;
        // The parent has closed its own write end, so if the child dies early this read returns 0
        // and the assertion fails instead of waiting for ever.
        ASSERT_EQ(::read(pipeFds[0], &logged, sizeof logged), static_cast<ssize_t>(sizeof logged));
        ::close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);

        const std::vector<fs::path> files = FilesIn(folder);
        ASSERT_EQ(files.size(), 1u) << signal;
        // A kill in the middle of a write may leave the last line cut; the file is text all the same.
        const std::string left = ReadWholeFile(files[0]);
        // The twin is padded with zero bytes behind its text; none of them may show in the log
        // file itself.
        EXPECT_EQ(left.find('\0'), std::string::npos) << signal;

        // From here the parent plays the next start of the program: opening the log in the same
        // folder merges the twin that the child left.
        ResetLogCore();
        StartLogging(folder);
        ASSERT_EQ(CloseLogFileSlot(), 0);
        EXPECT_FALSE(fs::exists(LogFileMap::TwinPath(files[0].string()))) << signal;
        const std::string text = ReadWholeFile(files[0]);
        // Recovery only adds to the end; what the file already held stays as it was.
        EXPECT_EQ(text.compare(0, left.size(), left), 0) << signal;
        const std::vector<std::string> lines = SplitCrLf(text);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(logged)) << signal;
        // Matching each line of a long burst would be slow, so at most seven are sampled: 70000
        // lines give a step of 10001. The count above and the last line below cover the rest.
        for (int n = 0; n < logged; n += logged / 7 + 1)
            EXPECT_TRUE(std::regex_match(lines[static_cast<std::size_t>(n)],
                                         std::regex("^" + kStamp + Format("    line %07d of the child", n) + "$")))
                << lines[static_cast<std::size_t>(n)];
        EXPECT_TRUE(std::regex_match(
            lines.back(), std::regex("^" + kStamp + Format("    line %07d of the child", logged - 1) + "$")));
    }
}

// While the program writes, the log file is a text file: it holds every line written so far and nothing else; the
// log folder holds log files only.
TEST_F(LogCoreTest, TheOpenLogFileHoldsExactlyTheLinesWrittenSoFar)
{
    TempDir dir;
    set_max_log_file_size(51200);
    const fs::path first = StartLogging(dir.Path());
    log_message(2, "first line");
    const std::string open = ReadWholeFile(first);
    EXPECT_TRUE(std::regex_match(open, std::regex("^" + kStamp + "    first line\r\n$"))) << open;
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<fs::path>{first});

    // A line longer than the room left behind the limit still goes in whole.
    set_max_log_file_size(1 << 20);
    const std::string longText(59000, 'x');
    for (int n = 0; n < 3; ++n)
        log_message(2, "%s", longText.c_str());
    const std::string grown = ReadWholeFile(first);
    EXPECT_EQ(SplitCrLf(grown).size(), 4u);
    EXPECT_EQ(grown.find('\0'), std::string::npos);

    // Lowering the limit below the present size makes the next line open a new file and close this
    // one.
    set_max_log_file_size(1);
    log_message(2, "switches");
    ASSERT_NE(get_log_file_name(), first.string());
    const std::string closed = ReadWholeFile(first);
    // Closing neither trims nor adds anything, so the open file was already complete.
    EXPECT_EQ(closed, grown);
    EXPECT_FALSE(fs::exists(LogFileMap::TwinPath(first.string())));
    const fs::path second = get_log_file_name();
    EXPECT_TRUE(std::regex_match(ReadWholeFile(second), std::regex("^" + kStamp + "    switches\r\n$")));
    EXPECT_EQ(CloseFileSlot(get_log_file_slot()), 0);
    EXPECT_TRUE(std::regex_match(ReadWholeFile(second), std::regex("^" + kStamp + "    switches\r\n$")));
}

namespace {

// A log file through many pieces and growth of its twin far past its first room, while the twin's pages are made
// ready ahead on another thread and a sustained burst is left to the writer thread: a reader of the file finds whole
// lines only, in order, and the closed file holds exactly the lines, its twin gone.
TEST(LogFileMapTest, TheFileHoldsWholeLinesThroughGrowthAndBurstsAndTheClosedFileAllOfThem)
{
    TempDir dir;
    const fs::path path = dir.Path() / "mapped.txt";
    // O_EXCL makes the open fail if the file exists, so the comparison with expected starts from
    // an empty file. The descriptor stays with the test, which closes it after the map.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    LogFileMap map;
    // The first room is 10000 bytes, while the 20000 lines or more, at about 62 bytes each, need
    // over a million. The twin therefore has to grow during the test.
    ASSERT_TRUE(map.Open(fd, path.string(), 10000));
    ASSERT_TRUE(fs::exists(LogFileMap::TwinPath(path.string())));
    std::string expected;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    // Goes on until both conditions are met, at least 20000 lines and at least 400 ms, so that a
    // fast machine keeps up the burst as well.
    for (int n = 0; n < 20000 || std::chrono::steady_clock::now() < end; ++n) {
        // The filling runs from 0 to 96 letters, so line ends fall at ever changing offsets.
        const std::string line =
            Format("line %06d %s\r\n", n, std::string(static_cast<std::size_t>(n % 97), 'x').c_str());
        const char* pieces[] = {line.data()};
        const std::size_t lengths[] = {line.size()};
        ASSERT_TRUE(map.Append(pieces, lengths, 1)) << n;
        expected += line;
        if (n % 2500 == 0) {
            const std::string whole = ReadWholeFile(path);
            // The file may lag behind the lines that were appended, but it can never hold more.
            // Whatever it holds must be the beginning of expected and end with a whole line.
            ASSERT_LE(whole.size(), expected.size()) << n;
            EXPECT_EQ(expected.compare(0, whole.size(), whole), 0) << n;
            if (!whole.empty()) {
                EXPECT_EQ(whole.substr(whole.size() - 2), "\r\n") << n;
            }
        }
    }
    // Closing brings the file up to date with the lines still waiting, so the full comparison is
    // valid only after it.
    EXPECT_EQ(map.Close(), 0);
    EXPECT_EQ(ReadWholeFile(path), expected);
    EXPECT_FALSE(fs::exists(LogFileMap::TwinPath(path.string())));
    ::close(fd);
}

// The next start puts into a log file the whole lines that its twin holds beyond it, and deletes the twin; a twin that
// a running program holds is left alone.
TEST(LogFileMapTest, RecoveryTakesTheLinesOfALeftTwinAndLeavesAHeldOne)
{
    TempDir dir;
    const fs::path held = dir.Path() / "held.txt";
    const int fd = ::open(held.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    LogFileMap map;
    // The open map plays the running program that still holds its twin.
    ASSERT_TRUE(map.Open(fd, held.string(), 4096));
    const std::string heldLine = "held line\r\n";
    const char* pieces[] = {heldLine.data()};
    const std::size_t lengths[] = {heldLine.size()};
    ASSERT_TRUE(map.Append(pieces, lengths, 1));

    const fs::path left = dir.Path() / "left.txt";
    WriteWholeFile(left, "one\r\n");
    // The file has only the first line. From the twin it should gain the second, while the cut
    // "thr" and the zero bytes behind it are dropped because no line end follows.
    WriteWholeFile(LogFileMap::TwinPath(left.string()), std::string("one\r\ntwo\r\nthr") + std::string(300, '\0'));
    const fs::path lost = dir.Path() / "lost.txt";
    // Here the log file itself does not exist, so recovery has to create it from the twin.
    WriteWholeFile(LogFileMap::TwinPath(lost.string()), std::string("only in the twin\r\n") + std::string(10, '\0'));

    // Counts the twins that were merged, left and lost; the held one is skipped.
    EXPECT_EQ(LogFileMap::RecoverTwins(dir.Path().string()), 2);
    EXPECT_EQ(ReadWholeFile(left), "one\r\ntwo\r\n");
    EXPECT_EQ(ReadWholeFile(lost), "only in the twin\r\n");
    EXPECT_FALSE(fs::exists(LogFileMap::TwinPath(left.string())));
    EXPECT_FALSE(fs::exists(LogFileMap::TwinPath(lost.string())));
    EXPECT_TRUE(fs::exists(LogFileMap::TwinPath(held.string())));
    EXPECT_EQ(ReadWholeFile(held), heldLine);

    // The map must still close normally after the recovery has passed over its folder.
    EXPECT_EQ(map.Close(), 0);
    ::close(fd);
    EXPECT_EQ(ReadWholeFile(held), heldLine);
}

}  // namespace
