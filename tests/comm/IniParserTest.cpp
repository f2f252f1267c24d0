/*
 * Runs IniParser against real files in a temporary folder and checks the values it ends up with,
 * its log lines, its error text and the record it sends to the main window. The read-only settings
 * go from a written file through ParseIniFile to the getters. The changeable settings go in a
 * circle: a record is applied, written to a second file, parsed back and sent on as a record. The
 * fixture gives each test its folder and environment, and its log observer hears every parser,
 * local ones included, so tests that loop over cases empty m_log before each parse. Time-outs are
 * seconds in files and records but milliseconds in the getters.
 */
#include "comm/IniParser.h"
#include "baselib/install_folders.h"
#include "baselib/log_core.h"
#include "database/RoutingTblIterator.h"
#include "platform/App.h"
#include "platform/Sync.h"
#include "platform/Wnd.h"
#include "support/PlainWindow.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using LogLine = std::pair<int, std::string>;

// Binary mode keeps carriage returns and a missing last line end visible to the tests. A file that
// cannot be opened gives an empty string, the same as an empty file, so a caller that needs
// content has to check for it.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole file. The folder must already exist, because an ofstream creates none, and
// the stream is closed on return, so a parser called next reads the complete content.
void WriteFile(const fs::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// The piece after the last line feed always counts as a line. So "a\nb" gives two lines, "a\nb\n"
// gives three with an empty last one, and an empty text gives one empty line. The count of a
// written file therefore also shows whether it ends in a line feed.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
        lines.push_back(text.substr(begin, end - begin));
    lines.push_back(text.substr(begin));
    return lines;
}

// Each test gets an all-users profile folder of its own, its own key folder and a record of what was logged.
class IniParserTest : public ::testing::Test {
protected:
    // Everything a parser could read or write is moved below m_root before the test body runs: the
    // profile folder is created first because WriteFile needs it, and the registry variable is
    // saved before it is replaced.
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the name has to be a writable
        // string that ends in them; afterwards pattern holds the path of the new folder.
        std::string pattern = (fs::temp_directory_path() / "korla-ini-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_profile = m_root / ALL_USER_PROFILE_FOLDER;
        fs::create_directories(m_profile);
        // Copied into a string at once, since the pointer from getenv may stop being valid when
        // setenv changes the variable. The optional stays empty when the variable was not set at
        // all.
        if (const char* registry = std::getenv("VELDRAN_REGISTRY"))
            m_savedRegistry = registry;
        // The tests later find the key file user.key in this same folder, so a key made in one
        // test is never seen by another.
        setenv("VELDRAN_REGISTRY", (m_root / "registry.ini").c_str(), 1);
        // The lambda holds the fixture's address, so it must not stay installed after the test;
        // TearDown takes it out.
        SetIniLogObserver([this](int level, const std::string& text) { m_log.emplace_back(level, text); });
        // With the folder given here, m_parser looks for the settings file in m_profile. Local
        // parsers have to make this call themselves if they are to read the same file.
        m_parser.SetAllUserProfileDir(m_profile);
        RecordSentMessages(m_parser);
    }

    // Stands in for the main window: keeps a copy of every record sent to it.
    void RecordSentMessages(IniParser& parser)
    {
        // WPARAM carries the address of the record as an integer. The record is copied during the
        // call, so the test can still look at it after the parser's own one is gone.
        parser.SetMainWindowSender([this](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            m_sent.push_back({message, *reinterpret_cast<const ChangeableSettings*>(wParam), lParam});
            return 1;
        });
    }

    // Undoes SetUp. The observer goes first because it points into this fixture, and the
    // environment variable is either given its old value or removed, so that "unset" does not turn
    // into "empty".
    void TearDown() override
    {
        SetIniLogObserver(nullptr);
        if (m_savedRegistry)
            setenv("VELDRAN_REGISTRY", m_savedRegistry->c_str(), 1);
        else
            unsetenv("VELDRAN_REGISTRY");
        fs::remove_all(m_root);
    }

    // Each call replaces the file, so entries of an earlier call are no longer on disk, while
    // m_parser itself is the same object throughout the test.
    void ParseSettings(const std::string& content)
    {
        WriteFile(m_profile / INI_FILE_NAME, content);
        m_parser.ParseIniFile();
    }

    fs::path ChangeablePath() const { return m_profile / CHANGEABLE_INI_FILE_NAME; }

    // What one message carried, with the record held by value rather than as the pointer that was
    // sent.
    struct Sent {
        UINT message;
        ChangeableSettings record;
        LPARAM lParam;
    };

    fs::path m_root;
    fs::path m_profile;
    // Empty means the variable did not exist before the test.
    std::optional<std::string> m_savedRegistry;
    // Level and text in order of arrival. In these tests level 1 goes with malformed lines,
    // refused values and failures, and level 3 with a fall back to a default after a value out of
    // range.
    std::vector<LogLine> m_log;
    std::vector<Sent> m_sent;
    // Declared last and so destroyed first, while the m_sent list that its sender writes to still
    // exists.
    IniParser m_parser;
};

// A valid record whose numbers all lie inside their ranges and differ from the defaults and from
// each other, so that a swapped or skipped field shows. Times are in seconds. The unit password
// holds a blank and an equals sign on purpose: a plain value in a file is cut at either of them,
// so only a protected password can bring it back whole.
ChangeableSettings SampleRecord()
{
    ChangeableSettings record;
    // Clears the reserved bytes as well, since later tests compare records byte by byte.
    std::memset(&record, 0, sizeof record);
    record.loggerWindowLevel = 1;
    record.loggerFileLevel = 2;
    record.guLoadActivateTimeoutSec = 25;
    record.guTcpReceiveTimeoutSec = 11;
    record.guSwLoadTimeoutSec = 900;
    record.maxLogFileSize = 524288;
    record.maxLogFilesNum = 7;
    std::strcpy(record.guFtpUserName, "unitlogin");
    std::strcpy(record.primaryOmcFtpUserName, "omcprimary");
    std::strcpy(record.secondaryOmcFtpUserName, "omcsecondary");
    std::strcpy(record.guFtpPassword, "Unit pw=9");
    std::strcpy(record.primaryOmcFtpPassword, "PrimaryPw01");
    std::strcpy(record.secondaryOmcFtpPassword, "SecondaryPw02");
    return record;
}

// A main window that keeps a copy of every settings record it is sent.
class RecordingMainWindow : public CWnd {
public:
    RecordingMainWindow() { AttachPlainWidget(*this); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Other messages must still reach CWnd, as this object is a full window and not only a
        // recorder.
        if (message != WM_CHANGEABLE_SETTINGS)
            return CWnd::WindowProc(message, wParam, lParam);
        // Copied while the message is handled, because the address in wParam belongs to the
        // sender.
        records.push_back(*reinterpret_cast<const ChangeableSettings*>(wParam));
        lParams.push_back(lParam);
        return 1;
    }

    std::vector<ChangeableSettings> records;
    std::vector<LPARAM> lParams;
};

}  // namespace

// Works in three steps: the built-in table is compared with the rows below, then every number
// entry is read at both ends of its range, then one step outside each end.
TEST_F(IniParserTest, TableHoldsEveryEntryWithItsDefaultAndRange)
{
    struct Row {
        IniVar entry;
        const char* name;
        int type;
        const char* unit;
        // In milliseconds for entries whose unit is "sec", while their minimum and maximum stay in
        // seconds: GU_GENERAL_LOAD_ACTIVATE_TIMEOUT has the default 20000 and the range 5 to 3600,
        // so 20 s lies inside it.
        double defaultValue;  // numbers and BOOLs
        const char* defaultText;
        double minimum;
        double maximum;
    };
    const Row rows[] = {
        {IniVar::GU_GENERAL_LOAD_ACTIVATE_TIMEOUT, "GU_GENERAL_LOAD_ACTIVATE_TIMEOUT", 0, "sec", 20000, "", 5, 3600},
        {IniVar::GU_CONFIG_ADVANCED, "GU_CONFIG_ADVANCED", 2, "", TRUE, "", 0, 0},
        {IniVar::GU_SW_LOAD_TIMEOUT, "GU_SW_LOAD_TIMEOUT", 0, "sec", 3600000, "", 30, 86400},
        {IniVar::GU_TCP_INIT_CONNECTION_TIMEOUT, "GU_TCP_INIT_CONNECTION_TIMEOUT", 0, "sec", 6000, "", 6, 60},
        {IniVar::GU_TCP_RECEIVE_TIMEOUT, "GU_TCP_RECEIVE_TIMEOUT", 0, "sec", 7000, "", 5, 60},
        {IniVar::LOGGER_FILE_DEBUG_LEVEL, "LOGGER_FILE_DEBUG_LEVEL", 0, "none", 4, "", 0, 4},
        {IniVar::LOGGER_WINDOW_DEBUG_LEVEL, "LOGGER_WINDOW_DEBUG_LEVEL", 0, "none", 3, "", 0, 4},
        {IniVar::MAP_VIEW_LEFT_UPPER_LATTITUDE, "MAP_VIEW_LEFT_UPPER_LATTITUDE", 1, "none", 31.1, "", -90, 90},
        {IniVar::MAP_VIEW_LEFT_UPPER_LONGITUDE, "MAP_VIEW_LEFT_UPPER_LONGITUDE", 1, "none", -87.7, "", -180, 180},
        {IniVar::MAP_VIEW_RIGHT_LOWER_LATTITUDE, "MAP_VIEW_RIGHT_LOWER_LATTITUDE", 1, "none", 23.0, "", -90, 90},
        {IniVar::MAP_VIEW_RIGHT_LOWER_LONGITUDE, "MAP_VIEW_RIGHT_LOWER_LONGITUDE", 1, "none", -79.5, "", -180, 180},
        {IniVar::MAXIMUM_RESOURCES_NUMBER_ON_MAP, "MAXIMUM_RESOURCES_NUMBER_ON_MAP", 0, "none", 1000, "", 80, 5000},
        {IniVar::OMC_INIT_CONNECTION_TIMEOUT, "OMC_INIT_CONNECTION_TIMEOUT", 0, "sec", 60000, "", 60, 1920},
        {IniVar::OMC_SYSTEM_PARAMS_ADVANCED, "OMC_SYSTEM_PARAMS_ADVANCED", 2, "", TRUE, "", 0, 0},
        {IniVar::PRIMARY_OMC_FTP_PASSWORD, "PRIMARY_OMC_FTP_PASSWORD", 3, "", 0, "", 0, 0},
        {IniVar::PRIMARY_OMC_FTP_USERNAME, "PRIMARY_OMC_FTP_USERNAME", 3, "", 0, "ktrn", 0, 0},
        {IniVar::SECONDARY_OMC_FTP_PASSWORD, "SECONDARY_OMC_FTP_PASSWORD", 3, "", 0, "", 0, 0},
        {IniVar::SECONDARY_OMC_FTP_USERNAME, "SECONDARY_OMC_FTP_USERNAME", 3, "", 0, "ktrn", 0, 0},
        {IniVar::GU_FTP_PASSWORD, "GU_FTP_PASSWORD", 3, "", 0, "", 0, 0},
        {IniVar::GU_FTP_USERNAME, "GU_FTP_USERNAME", 3, "", 0, "vxworks", 0, 0},
        {IniVar::STATE_NAME, "STATE_NAME", 3, "", 0, "Marvona", 0, 0},
        {IniVar::MAX_LOG_FILE_SIZE, "MAX_LOG_FILE_SIZE", 0, "none", 1048576, "", 51200, 10485760},
        {IniVar::MAX_FILES_NUM_IN_SYSTEM, "MAX_FILES_NUM_IN_SYSTEM", 0, "none", 5, "", 2, 20},
    };
    // Together with the index check in the loop, this shows that the rows cover each entry exactly
    // once and in enum order. A new entry needs its row at the matching place.
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(INI_VAR_COUNT));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(static_cast<std::size_t>(row.entry), i);
        IniVariable var = m_parser.GetVariable(row.entry);
        EXPECT_EQ(var.name, row.name);
        EXPECT_EQ(var.typeTag, row.type);
        EXPECT_EQ(var.unit, row.unit);
        EXPECT_FALSE(var.mustBeIpAddress);
        switch (row.type) {
        case INI_TYPE_INT:
            // The current value is left out for INT entries, since it may differ from the default
            // from the start: GU_TCP_INIT_CONNECTION_TIMEOUT has the default 6000 but begins at
            // 37000.
            EXPECT_EQ(var.defaultValue.intValue, static_cast<int>(row.defaultValue));
            EXPECT_EQ(var.minimum.intValue, static_cast<int>(row.minimum));
            EXPECT_EQ(var.maximum.intValue, static_cast<int>(row.maximum));
            break;
        case INI_TYPE_DOUBLE:
            EXPECT_DOUBLE_EQ(var.defaultValue.doubleValue, row.defaultValue);
            EXPECT_DOUBLE_EQ(var.value.doubleValue, row.defaultValue);
            EXPECT_DOUBLE_EQ(var.minimum.doubleValue, row.minimum);
            EXPECT_DOUBLE_EQ(var.maximum.doubleValue, row.maximum);
            break;
        case INI_TYPE_BOOL:
            EXPECT_EQ(var.defaultValue.boolValue, static_cast<BOOL>(row.defaultValue));
            EXPECT_EQ(var.value.boolValue, static_cast<BOOL>(row.defaultValue));
            break;
        default:
            // No password is built in: the installation gives their defaults.
            EXPECT_STREQ(var.defaultValue.text, row.defaultText);
            EXPECT_STREQ(var.value.text, row.defaultText);
            break;
        }
    }
    // The ranges at work: every number entry read from a file at its minimum and at its maximum is taken; one
    // step outside either end falls back to the default with the log line naming the entry and its default.
    auto usedDefault = [&](const std::string& name) {
        // Returns the first fall-back line for the entry, or an empty string when its value was
        // taken. The angle brackets make the match cover the whole name.
        for (const LogLine& line : m_log)
            if (line.second.find("for init parameter <" + name + ">") != std::string::npos)
                return line.second;
        return std::string();
    };
    // The log prints doubles with six decimals, so the expected texts are spelled out.
    const std::pair<IniVar, const char*> doubleDefaultTexts[] = {
        {IniVar::MAP_VIEW_LEFT_UPPER_LATTITUDE, "31.100000"},
        {IniVar::MAP_VIEW_LEFT_UPPER_LONGITUDE, "-87.700000"},
        {IniVar::MAP_VIEW_RIGHT_LOWER_LATTITUDE, "23.000000"},
        {IniVar::MAP_VIEW_RIGHT_LOWER_LONGITUDE, "-79.500000"},
    };
    // Takes the value in the unit of the file, that is in seconds for time-outs.
    auto settingLine = [](const Row& row, double value) {
        std::ostringstream line;
        line << row.name << "=";
        // Whole numbers go through an integer, because a stream writes a double of this size with
        // its usual six digits as 1.04858e+07 instead of 10485760.
        if (row.type == INI_TYPE_INT)
            line << static_cast<long long>(value);
        else
            line << std::setprecision(12) << value;
        line << "\n";
        return line.str();
    };
    // One file holds all minimums and the other all maximums. Only the log is checked for them,
    // since some values change after reading, such as the derived connect time-outs.
    std::string atMinimum;
    std::string atMaximum;
    for (const Row& row : rows) {
        if (row.type != INI_TYPE_INT && row.type != INI_TYPE_DOUBLE)
            continue;
        atMinimum += settingLine(row, row.minimum);
        atMaximum += settingLine(row, row.maximum);
    }
    for (const std::string& content : {atMinimum, atMaximum}) {
        // A new parser for each file, so that no value or error text is carried over from the one
        // before.
        IniParser parser;
        parser.SetAllUserProfileDir(m_profile);
        m_log.clear();
        WriteFile(m_profile / INI_FILE_NAME, content);
        parser.ParseIniFile();
        for (const Row& row : rows)
            EXPECT_EQ(usedDefault(row.name), "") << "limit refused: " << row.name;
    }
    for (const Row& row : rows) {
        if (row.type != INI_TYPE_INT && row.type != INI_TYPE_DOUBLE)
            continue;
        // The message names the stored default, so for a time-out it is in milliseconds: 4 s for
        // GU_TCP_RECEIVE_TIMEOUT gives a line with <7000>.
        std::string expected;
        if (row.type == INI_TYPE_INT) {
            expected = "Used default int value <" + std::to_string(static_cast<int>(row.defaultValue)) +
                       "> for init parameter <" + row.name + ">";
        } else {
            // A double entry that is absent from doubleDefaultTexts would leave expected empty, so
            // a new double row needs its text there too.
            for (const auto& [entry, text] : doubleDefaultTexts)
                if (entry == row.entry)
                    expected =
                        std::string("Used default double value <") + text + "> for init parameter <" + row.name + ">";
        }
        // One whole step beyond each end, for example -1 and 5 for a debug level of 0 to 4, or -91
        // and 91 for a latitude. Each value gets a file of its own, so the log line can only come
        // from that entry.
        const double outside[] = {row.minimum - 1, row.maximum + 1};
        for (double value : outside) {
            SCOPED_TRACE(std::string(row.name) + " = " + std::to_string(value));
            IniParser parser;
            parser.SetAllUserProfileDir(m_profile);
            m_log.clear();
            WriteFile(m_profile / INI_FILE_NAME, settingLine(row, value));
            parser.ParseIniFile();
            EXPECT_EQ(usedDefault(row.name), expected);
        }
    }
    // Values start at the defaults, except the unit connect time-out, derived from the receive time-out (7 s + 30).
    EXPECT_EQ(m_parser.GetInt(IniVar::GU_TCP_RECEIVE_TIMEOUT), 7000);
    EXPECT_EQ(m_parser.GetInt(IniVar::GU_TCP_INIT_CONNECTION_TIMEOUT), 37000);
    // No file has been parsed by m_parser here, so this is the plain 60 s. Parsing a settings file
    // adds 120 s to it, as the case with 90 giving 210000 in the next test shows.
    EXPECT_EQ(m_parser.GetInt(IniVar::OMC_INIT_CONNECTION_TIMEOUT), 60000);
    EXPECT_TRUE(m_parser.GetIniErrorText().empty());
}

// Each case parses a file with a single line and looks at one entry, which need not be the entry
// on that line: several cases set the receive time-out and check the connect time-out derived from
// it.
TEST_F(IniParserTest, OneLineSettingsFiles)
{
    struct Case {
        std::string content;
        IniVar entry;
        // In the parser's own unit, so 10 in the file is 10000 here. Not used for text entries,
        // where it is 0.
        double number;     // expected value of a number or BOOL entry
        // Texts hold at most 15 characters, so a user name of 19 letters is expected back as its
        // first 15.
        const char* text;  // expected value of a text entry
        // Compared as a whole with level and order, so an empty list demands that nothing was
        // logged.
        std::vector<LogLine> log;
        // Filled for malformed lines only. A value outside its range is logged at level 3 but
        // leaves the error text empty.
        std::string errorText;
    };
    // The unit connect time-out is the receive time-out plus 30 s, whatever its own line says: 10
    // gives 40000, and a line with 50 still gives 37000 from the default 7 s. A receive time-out
    // of 30 reaches the maximum of 60 s exactly; 31 would make 61 s, so the default of 6000 is
    // used, without a log line. The OMC time-out gains 120 s even after a fall back: 1921 is
    // refused, and 60 + 120 gives 180000.
    const Case cases[] = {
        {"GU_TCP_RECEIVE_TIMEOUT=10\n", IniVar::GU_TCP_RECEIVE_TIMEOUT, 10000, "", {}, ""},
        {"GU_TCP_RECEIVE_TIMEOUT=10\n", IniVar::GU_TCP_INIT_CONNECTION_TIMEOUT, 40000, "", {}, ""},
        {"GU_TCP_RECEIVE_TIMEOUT=30\n", IniVar::GU_TCP_INIT_CONNECTION_TIMEOUT, 60000, "", {}, ""},
        {"GU_TCP_RECEIVE_TIMEOUT=31\n", IniVar::GU_TCP_RECEIVE_TIMEOUT, 31000, "", {}, ""},
        {"GU_TCP_RECEIVE_TIMEOUT=31\n", IniVar::GU_TCP_INIT_CONNECTION_TIMEOUT, 6000, "", {}, ""},
        {"GU_TCP_RECEIVE_TIMEOUT=4\n",
         IniVar::GU_TCP_RECEIVE_TIMEOUT,
         7000,
         "",
         {{3, "Used default int value <7000> for init parameter <GU_TCP_RECEIVE_TIMEOUT>"}},
         ""},
        {"GU_TCP_INIT_CONNECTION_TIMEOUT=50\n", IniVar::GU_TCP_INIT_CONNECTION_TIMEOUT, 37000, "", {}, ""},
        {"OMC_INIT_CONNECTION_TIMEOUT=90\n", IniVar::OMC_INIT_CONNECTION_TIMEOUT, 210000, "", {}, ""},
        {"OMC_INIT_CONNECTION_TIMEOUT=1921\n",
         IniVar::OMC_INIT_CONNECTION_TIMEOUT,
         180000,
         "",
         {{3, "Used default int value <60000> for init parameter <OMC_INIT_CONNECTION_TIMEOUT>"}},
         ""},
        {"MAX_LOG_FILE_SIZE=51200\n", IniVar::MAX_LOG_FILE_SIZE, 51200, "", {}, ""},
        {"MAX_LOG_FILE_SIZE=51199\n",
         IniVar::MAX_LOG_FILE_SIZE,
         1048576,
         "",
         {{3, "Used default int value <1048576> for init parameter <MAX_LOG_FILE_SIZE>"}},
         ""},
        {"MAXIMUM_RESOURCES_NUMBER_ON_MAP=99999999999\n",
         IniVar::MAXIMUM_RESOURCES_NUMBER_ON_MAP,
         1000,
         "",
         {{3, "Used default int value <1000> for init parameter <MAXIMUM_RESOURCES_NUMBER_ON_MAP>"}},
         ""},
        {"GU_GENERAL_LOAD_ACTIVATE_TIMEOUT=12abc\n", IniVar::GU_GENERAL_LOAD_ACTIVATE_TIMEOUT, 12000, "", {}, ""},
        {"GU_GENERAL_LOAD_ACTIVATE_TIMEOUT=abc\n",
         IniVar::GU_GENERAL_LOAD_ACTIVATE_TIMEOUT,
         20000,
         "",
         {{3, "Used default int value <20000> for init parameter <GU_GENERAL_LOAD_ACTIVATE_TIMEOUT>"}},
         ""},
        {"LOGGER_FILE_DEBUG_LEVEL = 0\n", IniVar::LOGGER_FILE_DEBUG_LEVEL, 0, "", {}, ""},
        {"MAP_VIEW_LEFT_UPPER_LATTITUDE=90.0\n", IniVar::MAP_VIEW_LEFT_UPPER_LATTITUDE, 90.0, "", {}, ""},
        {"MAP_VIEW_LEFT_UPPER_LATTITUDE=90.5\n",
         IniVar::MAP_VIEW_LEFT_UPPER_LATTITUDE,
         31.1,
         "",
         {{3, "Used default double value <31.100000> for init parameter <MAP_VIEW_LEFT_UPPER_LATTITUDE>"}},
         ""},
        {"MAP_VIEW_RIGHT_LOWER_LONGITUDE=nan\n",
         IniVar::MAP_VIEW_RIGHT_LOWER_LONGITUDE,
         -79.5,
         "",
         {{3, "Used default double value <-79.500000> for init parameter <MAP_VIEW_RIGHT_LOWER_LONGITUDE>"}},
         ""},
        {"GU_CONFIG_ADVANCED=FALSE\n", IniVar::GU_CONFIG_ADVANCED, FALSE, "", {}, ""},
        {"GU_CONFIG_ADVANCED=true\n",
         IniVar::GU_CONFIG_ADVANCED,
         TRUE,
         "",
         {{3, "Used default BOOL value <TRUE> for init parameter <GU_CONFIG_ADVANCED>"}},
         ""},
        {"GU_FTP_USERNAME=abcdefghijklmnopqrs\n", IniVar::GU_FTP_USERNAME, 0, "abcdefghijklmno", {}, ""},
        {"STATE_NAME=New Marvona\n", IniVar::STATE_NAME, 0, "New", {}, ""},
        {"STATE_NAME=Ost=rava\n", IniVar::STATE_NAME, 0, "Ost", {}, ""},
        {"STATE_NAME=Ostrava\r\n", IniVar::STATE_NAME, 0, "Ostrava", {}, ""},
        // Malformed lines are reported and change nothing.
        {"\n",
         IniVar::STATE_NAME,
         0,
         "Marvona",
         {{1, "IniParser::ParseOneLine, Invalid line <> in KTRNACPIniFile, invalid parameter"}},
         "IniParser::ParseOneLine, Invalid line <> in KTRNACPIniFile, invalid parameter"},
        {"# STATE_NAME=Ostrava\n",
         IniVar::STATE_NAME,
         0,
         "Marvona",
         {{1, "IniParser::ParseOneLine, Invalid variable name - <#> in KTRNACPIniFile, invalid parameter value"}},
         "IniParser::ParseOneLine, Invalid variable name - <#> in KTRNACPIniFile, invalid parameter value"},
        {"state_name=Ostrava\n",
         IniVar::STATE_NAME,
         0,
         "Marvona",
         {{1, "IniParser::ParseOneLine, Invalid variable name - <state_name> in KTRNACPIniFile, invalid parameter "
              "value"}},
         "IniParser::ParseOneLine, Invalid variable name - <state_name> in KTRNACPIniFile, invalid parameter value"},
        {"LOGGER_FILE_DEBUG_LEVEL=\n",
         IniVar::LOGGER_FILE_DEBUG_LEVEL,
         4,
         "",
         {{1, "IniParser::ParseOneLine, Invalid line <LOGGER_FILE_DEBUG_LEVEL> in KTRNACPIniFile, invalid "
              "parameter value"}},
         "IniParser::ParseOneLine, Invalid line <LOGGER_FILE_DEBUG_LEVEL> in KTRNACPIniFile, invalid parameter "
         "value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 60));
        IniParser parser;
        parser.SetAllUserProfileDir(m_profile);
        // Drops the lines of the previous case, because the observer belongs to the fixture and
        // not to the parser.
        m_log.clear();
        WriteFile(m_profile / INI_FILE_NAME, c.content);
        parser.ParseIniFile();

        IniVariable var = parser.GetVariable(c.entry);
        // BOOL entries take the last branch and are read through intValue, so the number column
        // holds TRUE or FALSE for them.
        if (var.typeTag == INI_TYPE_DOUBLE)
            EXPECT_DOUBLE_EQ(var.value.doubleValue, c.number);
        else if (var.typeTag == INI_TYPE_TEXT)
            EXPECT_STREQ(var.value.text, c.text);
        else
            EXPECT_EQ(var.value.intValue, static_cast<int>(c.number));
        EXPECT_EQ(m_log, c.log);
        EXPECT_EQ(parser.GetIniErrorText(), c.errorText);
    }
}

// The same file is parsed with LF and with CRLF line ends and must give the same values both
// times, so no carriage return may stay attached to a text or a number.
TEST_F(IniParserTest, FullSettingsFileGivesEveryValueWithoutAnyReport)
{
    const std::string content = ReadFile(fs::path(KORLA_FIXTURES_DIR) / "ini" / INI_FILE_NAME);
    std::string crlf;
    // Puts a carriage return before every line feed, which gives proper CRLF only if the fixture
    // file itself has bare line feeds.
    for (char ch : content)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);

    for (const std::string& text : {content, crlf}) {
        IniParser parser;
        parser.SetAllUserProfileDir(m_profile);
        m_log.clear();
        WriteFile(m_profile / INI_FILE_NAME, text);
        parser.ParseIniFile();

        EXPECT_TRUE(m_log.empty());
        EXPECT_EQ(parser.GetIniErrorText(), "");
        EXPECT_EQ(parser.GetInt(IniVar::GU_GENERAL_LOAD_ACTIVATE_TIMEOUT), 30000);
        EXPECT_EQ(parser.GetBool(IniVar::GU_CONFIG_ADVANCED), FALSE);
        EXPECT_EQ(parser.GetInt(IniVar::GU_SW_LOAD_TIMEOUT), 1800000);
        EXPECT_EQ(parser.GetInt(IniVar::GU_TCP_RECEIVE_TIMEOUT), 12000);
        // Derived from the receive time-out on the line above: 12 s + 30 s = 42 s.
        EXPECT_EQ(parser.GetInt(IniVar::GU_TCP_INIT_CONNECTION_TIMEOUT), 42000);
        EXPECT_EQ(parser.GetInt(IniVar::LOGGER_FILE_DEBUG_LEVEL), 2);
        EXPECT_EQ(parser.GetInt(IniVar::LOGGER_WINDOW_DEBUG_LEVEL), 1);
        EXPECT_DOUBLE_EQ(parser.GetDouble(IniVar::MAP_VIEW_LEFT_UPPER_LATTITUDE), 45.5);
        EXPECT_DOUBLE_EQ(parser.GetDouble(IniVar::MAP_VIEW_LEFT_UPPER_LONGITUDE), -120.25);
        EXPECT_DOUBLE_EQ(parser.GetDouble(IniVar::MAP_VIEW_RIGHT_LOWER_LATTITUDE), -33.75);
        EXPECT_DOUBLE_EQ(parser.GetDouble(IniVar::MAP_VIEW_RIGHT_LOWER_LONGITUDE), 151.5);
        EXPECT_EQ(parser.GetInt(IniVar::MAXIMUM_RESOURCES_NUMBER_ON_MAP), 80);
        // The 120 s are added after the range check: 1920 is the largest value the file may hold,
        // and the sum is allowed to go beyond it.
        EXPECT_EQ(parser.GetInt(IniVar::OMC_INIT_CONNECTION_TIMEOUT), 1920000 + 120000);
        EXPECT_EQ(parser.GetBool(IniVar::OMC_SYSTEM_PARAMS_ADVANCED), FALSE);
        EXPECT_EQ(parser.GetText(IniVar::PRIMARY_OMC_FTP_PASSWORD), "Primary0001");
        EXPECT_EQ(parser.GetText(IniVar::PRIMARY_OMC_FTP_USERNAME), "omcone");
        EXPECT_EQ(parser.GetText(IniVar::SECONDARY_OMC_FTP_PASSWORD), "Second0002");
        EXPECT_EQ(parser.GetText(IniVar::SECONDARY_OMC_FTP_USERNAME), "omctwo");
        EXPECT_EQ(parser.GetText(IniVar::GU_FTP_PASSWORD), "unitpass3");
        EXPECT_EQ(parser.GetText(IniVar::GU_FTP_USERNAME), "unituser");
        EXPECT_EQ(parser.GetStateName(), "Ostrava");
        // This value and the next are the upper ends of their ranges, as 80 above is the lower end
        // for the map resources, so the limits count as valid here too.
        EXPECT_EQ(parser.GetInt(IniVar::MAX_LOG_FILE_SIZE), 10485760);
        EXPECT_EQ(parser.GetInt(IniVar::MAX_FILES_NUM_IN_SYSTEM), 20);
    }
}

// Parses a good file first and then parses again with the file gone, so the defaults seen
// afterwards come from a reset and not from a fresh parser.
TEST_F(IniParserTest, MissingSettingsFileResetsEveryValueToItsDefault)
{
    ParseSettings("GU_TCP_RECEIVE_TIMEOUT=20\nSTATE_NAME=Ostrava\nGU_FTP_PASSWORD=before\n");
    // 20 s + 30 s. Without this check the test could pass with a first parse that had read
    // nothing.
    ASSERT_EQ(m_parser.GetInt(IniVar::GU_TCP_INIT_CONNECTION_TIMEOUT), 50000);

    fs::remove(m_profile / INI_FILE_NAME);
    m_parser.ParseIniFile();

    EXPECT_EQ(m_parser.GetIniErrorText(), "{" + (m_profile / INI_FILE_NAME).string() + "} is not a valid file name");
    EXPECT_EQ(m_parser.GetInt(IniVar::GU_TCP_RECEIVE_TIMEOUT), 7000);
    EXPECT_EQ(m_parser.GetStateName(), "Marvona");
    // Empty because this parser was given no installation password.
    EXPECT_EQ(m_parser.GetText(IniVar::GU_FTP_PASSWORD), "");
    // No derivation runs: both connect time-outs keep their plain defaults.
    EXPECT_EQ(m_parser.GetInt(IniVar::GU_TCP_INIT_CONNECTION_TIMEOUT), 6000);
    EXPECT_EQ(m_parser.GetInt(IniVar::OMC_INIT_CONNECTION_TIMEOUT), 60000);

    IniParser noFolder;
    noFolder.ParseIniFile();
    // Only the fixed part of the message is checked, since this parser was given no folder and the
    // path in the braces is not the point.
    EXPECT_NE(noFolder.GetIniErrorText().find("is not a valid file name"), std::string::npos);
}

// Here no parser gets a folder through SetAllUserProfileDir, so the path has to be found during
// ParseIniFile, once with a profile folder available and once without.
TEST_F(IniParserTest, SettingsFileSlotComesFromTheSystemDatabaseAtTheFirstParse)
{
    // Created before the first parse so that a message box is recorded and can be counted.
    ScriptedMessageBoxes boxes;
    WriteFile(m_profile / INI_FILE_NAME, "STATE_NAME=Ostrava\nGU_TCP_RECEIVE_TIMEOUT=10\n");
    CRoutingTblIterator database;

    // The profile folder from the registry, then <ProfileDir>/AllUserProfile/KTRNConfigMakerIniFile.ini.
    SetProfileFolderReader([this] { return m_root.string(); });
    // The reader returns m_root, and the all-users folder below it is m_profile, so the path found
    // this way must be that of the file written above.
    IniParser parser;
    parser.ParseIniFile();
    EXPECT_EQ(parser.GetIniFilePath(), m_profile / INI_FILE_NAME);
    EXPECT_EQ(parser.GetIniErrorText(), "");
    EXPECT_EQ(parser.GetStateName(), "Ostrava");
    EXPECT_EQ(parser.GetInt(IniVar::GU_TCP_INIT_CONNECTION_TIMEOUT), 40000);
    EXPECT_EQ(boxes.Count(), 0u);

    // No profile folder: the database shows its box and there is no file to read.
    SetProfileFolderReader([] { return std::string(); });
    IniParser noProfile;
    noProfile.ParseIniFile();
    // Takes the reader out again, so it does not stay in force for later tests.
    SetProfileFolderReader(nullptr);
    // The braces are empty because no path could be built.
    EXPECT_EQ(noProfile.GetIniErrorText(), "{} is not a valid file name");
    EXPECT_EQ(noProfile.GetStateName(), "Marvona");
    // Must stop the test when it fails, since Last needs a recorded box.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text, "GetIniFile:\nCan't read profile path from registry");
}

// Follows the rule that an installation value replaces the default at once, and the current value
// only as long as no file has set it.
TEST_F(IniParserTest, InstallationGivesThePasswordDefaults)
{
    // A user name is not an entry the installation may set: the call returns false and the value
    // stays as it was.
    EXPECT_FALSE(m_parser.SetInstallationValue(IniVar::GU_FTP_USERNAME, "someone"));
    EXPECT_EQ(m_parser.GetText(IniVar::GU_FTP_USERNAME), "vxworks");

    // No file has been read yet, so the default and the current value change together.
    ASSERT_TRUE(m_parser.SetInstallationValue(IniVar::GU_FTP_PASSWORD, "installed1"));
    EXPECT_STREQ(m_parser.GetVariable(IniVar::GU_FTP_PASSWORD).defaultValue.text, "installed1");
    EXPECT_EQ(m_parser.GetText(IniVar::GU_FTP_PASSWORD), "installed1");

    // A value read from a file stays when the installation value arrives later; the default still changes.
    ParseSettings("PRIMARY_OMC_FTP_PASSWORD=fromfile\n");
    // The text of 26 characters is cut to 15, giving "installed2-and-", just like a value read
    // from a file.
    ASSERT_TRUE(m_parser.SetInstallationValue(IniVar::PRIMARY_OMC_FTP_PASSWORD, "installed2-and-far-too-long"));
    EXPECT_EQ(m_parser.GetText(IniVar::PRIMARY_OMC_FTP_PASSWORD), "fromfile");
    EXPECT_STREQ(m_parser.GetVariable(IniVar::PRIMARY_OMC_FTP_PASSWORD).defaultValue.text, "installed2-and-");

    // Drops the value from the file, and what appears is the installation value rather than the
    // empty built-in default.
    m_parser.ResetToDefaults();
    EXPECT_EQ(m_parser.GetText(IniVar::PRIMARY_OMC_FTP_PASSWORD), "installed2-and-");
    EXPECT_EQ(m_parser.GetText(IniVar::GU_FTP_PASSWORD), "installed1");
}

// Checks the file as text, without parsing it back: order of lines, seconds instead of
// milliseconds, shape of the passwords, and access rights.
TEST_F(IniParserTest, ChangeableFileIsWrittenInItsOrderWithPasswordsProtected)
{
    m_parser.ApplyChangeableSettings(SampleRecord());
    ASSERT_EQ(m_parser.WriteChangeableIniFile(ChangeablePath().string()), 0);

    const std::string content = ReadFile(ChangeablePath());
    // Has to end the test when the file is empty, because back() on an empty string is undefined.
    ASSERT_FALSE(content.empty());
    EXPECT_NE(content.back(), '\n') << "the last line has no line end";
    const std::vector<std::string> lines = SplitLines(content);
    // Seven numbers, three user names and three passwords. A line feed at the end would make it
    // 14.
    ASSERT_EQ(lines.size(), 13u);

    // The file level comes before the window level here, the reverse of the record. An item that
    // ends in "=" marks a password line, for which only the start of the line and the form of the
    // value can be given.
    const char* expected[] = {
        "LOGGER_FILE_DEBUG_LEVEL=2",           "LOGGER_WINDOW_DEBUG_LEVEL=1", "GU_GENERAL_LOAD_ACTIVATE_TIMEOUT=25",
        "GU_TCP_RECEIVE_TIMEOUT=11",           "GU_SW_LOAD_TIMEOUT=900",      "MAX_LOG_FILE_SIZE=524288",
        "MAX_FILES_NUM_IN_SYSTEM=7",           "GU_FTP_USERNAME=unitlogin",   "GU_FTP_PASSWORD=",
        "PRIMARY_OMC_FTP_USERNAME=omcprimary", "PRIMARY_OMC_FTP_PASSWORD=",   "SECONDARY_OMC_FTP_USERNAME=omcsecondary",
        "SECONDARY_OMC_FTP_PASSWORD=",
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string prefix = expected[i];
        if (prefix.back() != '=') {
            EXPECT_EQ(lines[i], prefix);
            continue;
        }
        // A protected password: one token after the key, no blanks or equals signs, not the clear text.
        ASSERT_EQ(lines[i].compare(0, prefix.size(), prefix), 0) << lines[i];
        const std::string value = lines[i].substr(prefix.size());
        EXPECT_EQ(value.rfind("protected:", 0), 0u) << value;
        // A blank or an equals sign would cut the value when the file is read back, as it does for
        // plain texts.
        EXPECT_EQ(value.find_first_of("= \t\r"), std::string::npos) << value;
    }
    for (const char* secret : {"Unit pw=9", "PrimaryPw01", "SecondaryPw02"})
        EXPECT_EQ(content.find(secret), std::string::npos) << secret;

    struct stat st {};
    ASSERT_EQ(stat(ChangeablePath().c_str(), &st), 0);
    // The mask removes the file type bits; what remains must be read and write for the owner and
    // nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The changeable file is the only entry expected: this test writes no settings file, and the
    // key file lies one level up in m_root.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_profile), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST_F(IniParserTest, ChangeableFileRoundTripsAndReachesTheMainWindowAsTheRecord)
{
    m_parser.ApplyChangeableSettings(SampleRecord());
    ASSERT_EQ(m_parser.WriteChangeableIniFile(ChangeablePath().string()), 0);

    // A second parser, so the values below can only come from the file and not from the memory of
    // the one that wrote it.
    IniParser reader;
    RecordSentMessages(reader);
    ASSERT_EQ(reader.ParseChangeableIniFile(ChangeablePath().string()), 0);
    EXPECT_EQ(reader.GetIniErrorText(), "");
    EXPECT_EQ(reader.GetText(IniVar::GU_FTP_PASSWORD), "Unit pw=9");
    EXPECT_EQ(reader.GetText(IniVar::PRIMARY_OMC_FTP_PASSWORD), "PrimaryPw01");
    EXPECT_EQ(reader.GetText(IniVar::SECONDARY_OMC_FTP_PASSWORD), "SecondaryPw02");
    EXPECT_EQ(reader.GetInt(IniVar::GU_TCP_RECEIVE_TIMEOUT), 11000);

    ASSERT_EQ(m_sent.size(), 1u);
    // Compared with a literal, so a change to the message number makes the test fail.
    EXPECT_EQ(m_sent[0].message, 0x489u);
    EXPECT_EQ(m_sent[0].lParam, 0);

    // The record's bytes, field by field at their offsets.
    unsigned char expected[196] = {};
    const std::int32_t ints[] = {1, 2, 25, 11, 900, 524288, 7};
    std::memcpy(expected, ints, sizeof ints);
    const char* texts[] = {"unitlogin", "omcprimary", "omcsecondary", "Unit pw=9", "PrimaryPw01", "SecondaryPw02"};
    for (std::size_t i = 0; i < 6; ++i)
        std::memcpy(expected + 100 + 16 * i, texts[i], std::strlen(texts[i]));
    EXPECT_EQ(std::memcmp(&m_sent[0].record, expected, sizeof expected), 0);
}

// Covers the way taken when no sender was set on the parser: the record goes to the main window of
// the application object.
TEST_F(IniParserTest, ChangeableRecordGoesToTheApplicationsMainWindowWithoutASenderOfItsOwn)
{
    WriteFile(ChangeablePath(), "GU_TCP_RECEIVE_TIMEOUT=9\nGU_FTP_USERNAME=olduser");
    CWinApp app("Test");
    RecordingMainWindow mainWindow;
    IniParser parser;

    EXPECT_EQ(parser.ParseChangeableIniFile(ChangeablePath().string()), 0);  // no main window yet: nothing to do
    app.m_pMainWnd = &mainWindow;
    EXPECT_EQ(parser.ParseChangeableIniFile(ChangeablePath().string()), 0);
    // The window is destroyed before app, as locals go in reverse order, so the pointer is cleared
    // while both still exist.
    app.m_pMainWnd = nullptr;

    // Two parses but one record: the first parse had no window to send to.
    ASSERT_EQ(mainWindow.records.size(), 1u);
    EXPECT_EQ(mainWindow.lParams[0], 0);
    EXPECT_EQ(mainWindow.records[0].guTcpReceiveTimeoutSec, 9);
    EXPECT_STREQ(mainWindow.records[0].guFtpUserName, "olduser");
    // The file does not mention the window level, so the record carries the default of 3. The
    // receiver gets a complete record even from a partial file.
    EXPECT_EQ(mainWindow.records[0].loggerWindowLevel, 3);
}

// A password without the "protected:" prefix is taken as clear text, with no log line and no error
// text.
TEST_F(IniParserTest, OldChangeableFileWithPlainPasswordsIsAccepted)
{
    ASSERT_EQ(
        m_parser.ParseChangeableIniFile((fs::path(KORLA_FIXTURES_DIR) / "ini" / "PlainChangeableIniFile.ini").string()),
        0);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(m_parser.GetIniErrorText(), "");
    ASSERT_EQ(m_sent.size(), 1u);
    const ChangeableSettings& record = m_sent[0].record;
    EXPECT_EQ(record.loggerWindowLevel, 2);
    EXPECT_EQ(record.loggerFileLevel, 3);
    EXPECT_EQ(record.guLoadActivateTimeoutSec, 40);
    EXPECT_EQ(record.guTcpReceiveTimeoutSec, 9);
    EXPECT_EQ(record.guSwLoadTimeoutSec, 7200);
    EXPECT_EQ(record.maxLogFileSize, 2097152);
    EXPECT_EQ(record.maxLogFilesNum, 8);
    EXPECT_STREQ(record.guFtpUserName, "olduser");
    EXPECT_STREQ(record.guFtpPassword, "oldplain1");
    EXPECT_STREQ(record.primaryOmcFtpPassword, "OldPlain22");
    EXPECT_STREQ(record.secondaryOmcFtpPassword, "OldPlain333");
    // The reserved bytes are sent as zeros and not as whatever was in memory.
    for (BYTE b : record.reserved)
        EXPECT_EQ(b, 0);

    // Written back, the same values come out protected.
    ASSERT_EQ(m_parser.WriteChangeableIniFile(ChangeablePath().string()), 0);
    EXPECT_EQ(ReadFile(ChangeablePath()).find("oldplain1"), std::string::npos);
}

// Covers three failures: a file that is not there, a folder that is not there, and passwords whose
// key is gone. The first two return -1, while the last still counts as a successful parse.
TEST_F(IniParserTest, ChangeableFileFailures)
{
    EXPECT_EQ(m_parser.ParseChangeableIniFile((m_profile / "absent.ini").string()), -1);
    EXPECT_EQ(m_parser.GetIniErrorText(), "Current User does not have personal INI file");
    EXPECT_TRUE(m_sent.empty());

    EXPECT_EQ(m_parser.WriteChangeableIniFile((m_root / "no-such-folder" / CHANGEABLE_INI_FILE_NAME).string()), -1);
    // The whole log is compared, so this also shows that the absent file above was reported in the
    // error text only.
    EXPECT_EQ(m_log, (std::vector<LogLine>{{1, "Fail Create Changeable Ini File"}}));

    // A value protected under another user's key (here: a key that is gone) falls back to the default.
    m_parser.SetInstallationValue(IniVar::GU_FTP_PASSWORD, "installed");
    m_parser.ApplyChangeableSettings(SampleRecord());
    ASSERT_EQ(m_parser.WriteChangeableIniFile(ChangeablePath().string()), 0);
    // Done after the write, so the file on disk holds passwords that nothing can turn back into
    // text any more.
    fs::remove(m_root / "user.key");
    m_log.clear();
    IniParser other;
    // Installation values belong to one parser, so this one needs its own before it can fall back
    // to it.
    other.SetInstallationValue(IniVar::GU_FTP_PASSWORD, "installed");
    ASSERT_EQ(other.ParseChangeableIniFile(ChangeablePath().string()), 0);
    EXPECT_EQ(other.GetText(IniVar::GU_FTP_PASSWORD), "installed");
    EXPECT_EQ(other.GetText(IniVar::GU_FTP_USERNAME), "unitlogin");
    // One line for each of the three passwords, in the order of the file. User names and numbers
    // are stored plainly and are read as usual.
    ASSERT_EQ(m_log.size(), 3u);
    EXPECT_EQ(m_log[0], LogLine(1, "IniParser::InitVar, could not unprotect the value of <GU_FTP_PASSWORD>, default "
                                   "used"));
    // The error text keeps only the latest failure, which is that of the last password in the
    // file; the log is the place that has all three.
    EXPECT_EQ(other.GetIniErrorText(),
              "IniParser::InitVar, could not unprotect the value of <SECONDARY_OMC_FTP_PASSWORD>, default used");
}

// Checks the step from record to entries on its own, with no file involved: seconds become
// milliseconds, and texts are cut to fit.
TEST_F(IniParserTest, AppliedRecordSetsTheChangeableEntries)
{
    ChangeableSettings record = SampleRecord();
    // Fills all 16 bytes of the field, so a plain string read would run on into the next one. The
    // parser is expected to stop at 15 characters and drop the "!".
    std::memcpy(record.guFtpUserName, "sixteen-letters!", 16);  // no terminator in the field
    m_parser.ApplyChangeableSettings(record);

    EXPECT_EQ(m_parser.GetInt(IniVar::LOGGER_WINDOW_DEBUG_LEVEL), 1);
    EXPECT_EQ(m_parser.GetInt(IniVar::LOGGER_FILE_DEBUG_LEVEL), 2);
    EXPECT_EQ(m_parser.GetInt(IniVar::GU_GENERAL_LOAD_ACTIVATE_TIMEOUT), 25000);
    EXPECT_EQ(m_parser.GetInt(IniVar::GU_TCP_RECEIVE_TIMEOUT), 11000);
    EXPECT_EQ(m_parser.GetInt(IniVar::GU_SW_LOAD_TIMEOUT), 900000);
    EXPECT_EQ(m_parser.GetInt(IniVar::MAX_LOG_FILE_SIZE), 524288);
    EXPECT_EQ(m_parser.GetInt(IniVar::MAX_FILES_NUM_IN_SYSTEM), 7);
    EXPECT_EQ(m_parser.GetText(IniVar::GU_FTP_USERNAME), "sixteen-letters");
    EXPECT_EQ(m_parser.GetText(IniVar::SECONDARY_OMC_FTP_PASSWORD), "SecondaryPw02");

    // The way back ends the text with a terminator and turns 900000 ms into 900 s again.
    ChangeableSettings back = m_parser.MakeChangeableSettings();
    EXPECT_STREQ(back.guFtpUserName, "sixteen-letters");
    EXPECT_EQ(back.guSwLoadTimeoutSec, 900);

    m_parser.SetStateName("Ostrava");
    EXPECT_EQ(m_parser.GetStateName(), "Ostrava");
}

// What the changeable file cannot hold is refused, so that a saved value always reads back the same: user names that
// would read back cut or as the default, and numbers outside their range (a time-out in seconds that would overflow
// when turned into milliseconds among them).
TEST_F(IniParserTest, AppliedValuesTheChangeableFileCannotHoldAreRefused)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything; each
        // spoils one field of the record it is given.
        void (*change)(ChangeableSettings&);
        // The entry that must keep its earlier value and be named in the log.
        IniVar entry;
    };
    // The overflow case is the smallest number of seconds that does not fit: 2147484 * 1000 is
    // 2147484000, just above the int limit of 2147483647. The others miss their ranges: 61 for a
    // maximum of 60, level 9 for a maximum of 4, and 1 file for a minimum of 2. Among the names,
    // "unit login" would read back as "unit".
    const Case cases[] = {
        {"empty user name", [](ChangeableSettings& r) { r.guFtpUserName[0] = '\0'; }, IniVar::GU_FTP_USERNAME},
        {"blank", [](ChangeableSettings& r) { std::strcpy(r.guFtpUserName, "unit login"); }, IniVar::GU_FTP_USERNAME},
        {"'='", [](ChangeableSettings& r) { std::strcpy(r.primaryOmcFtpUserName, "a=b"); },
         IniVar::PRIMARY_OMC_FTP_USERNAME},
        {"line break", [](ChangeableSettings& r) { std::strcpy(r.secondaryOmcFtpUserName, "omc\r\nGU_FTP"); },
         IniVar::SECONDARY_OMC_FTP_USERNAME},
        {"overflowing seconds", [](ChangeableSettings& r) { r.guSwLoadTimeoutSec = 2147484; },
         IniVar::GU_SW_LOAD_TIMEOUT},
        {"negative seconds", [](ChangeableSettings& r) { r.guLoadActivateTimeoutSec = -5; },
         IniVar::GU_GENERAL_LOAD_ACTIVATE_TIMEOUT},
        {"seconds above the range", [](ChangeableSettings& r) { r.guTcpReceiveTimeoutSec = 61; },
         IniVar::GU_TCP_RECEIVE_TIMEOUT},
        {"level", [](ChangeableSettings& r) { r.loggerWindowLevel = 9; }, IniVar::LOGGER_WINDOW_DEBUG_LEVEL},
        {"file count", [](ChangeableSettings& r) { r.maxLogFilesNum = 1; }, IniVar::MAX_FILES_NUM_IN_SYSTEM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IniParser parser;
        // Starts from values that differ from the defaults, so the check below can tell "kept the
        // old value" from "fell back to the default".
        ASSERT_TRUE(parser.ApplyChangeableSettings(SampleRecord()));
        const IniVariable before = parser.GetVariable(c.entry);
        ChangeableSettings record = SampleRecord();
        c.change(record);
        m_log.clear();
        // False means that at least one field was refused, not that the record as a whole was
        // dropped.
        EXPECT_FALSE(parser.ApplyChangeableSettings(record));
        const IniVariable after = parser.GetVariable(c.entry);
        if (before.typeTag == INI_TYPE_INT)
            EXPECT_EQ(after.value.intValue, before.value.intValue);
        else
            EXPECT_STREQ(after.value.text, before.value.text);
        ASSERT_EQ(m_log.size(), 1u);
        EXPECT_EQ(m_log[0].first, 1);
        EXPECT_NE(m_log[0].second.find(before.name), std::string::npos) << m_log[0].second;

        // Everything else of the record was taken, and what is saved reads back the same.
        ASSERT_EQ(parser.WriteChangeableIniFile(ChangeablePath().string()), 0);
        IniParser reader;
        ASSERT_EQ(reader.ParseChangeableIniFile(ChangeablePath().string()), 0);
        const ChangeableSettings saved = parser.MakeChangeableSettings();
        const ChangeableSettings read = reader.MakeChangeableSettings();
        // Compares every byte, so the reserved area must come out the same from both parsers too.
        EXPECT_EQ(std::memcmp(&saved, &read, sizeof saved), 0);
    }
}

// A key file open to other users is not used, and the error says so.
TEST_F(IniParserTest, AKeyFileOpenToOthersIsNamedInTheError)
{
    m_parser.ApplyChangeableSettings(SampleRecord());
    // This first write has to succeed because it leaves the key file whose mode is changed next,
    // and the content that must survive.
    ASSERT_EQ(m_parser.WriteChangeableIniFile(ChangeablePath().string()), 0);
    const std::string before = ReadFile(ChangeablePath());
    ASSERT_EQ(chmod((m_root / "user.key").c_str(), 0644), 0);
    m_log.clear();
    EXPECT_EQ(m_parser.WriteChangeableIniFile(ChangeablePath().string()), -1);
    // The failed write must leave the existing file exactly as it was, neither emptied nor half
    // written.
    EXPECT_EQ(ReadFile(ChangeablePath()), before);
    // Guards the access to the second line, which is the one that gives the reason.
    ASSERT_GE(m_log.size(), 2u);
    EXPECT_EQ(m_log[1].first, 1);
    EXPECT_NE(m_log[1].second.find("IniParser: passwords cannot be protected or read: the key file "),
              std::string::npos)
        << m_log[1].second;
    EXPECT_NE(m_log[1].second.find("may be read or changed by other users (mode 0644)"), std::string::npos);
}

// Puts known passwords into good, cut, misspelled and malformed lines, provokes a failure on
// reading and on writing, and then searches all text the parser gave out: the observed lines, the
// error texts and the log file.
TEST_F(IniParserTest, NoPasswordReachesTheLogOrTheErrorText)
{
    const std::vector<std::string> secrets = {"Secret1", "Hidden22", "Covert333", "TooLongSecret-456789"};
    std::vector<std::string> errorTexts;
    // Copies the error text at this moment, because a later parse replaces it.
    auto remember = [&](const IniParser& parser) { errorTexts.push_back(parser.GetIniErrorText()); };
    // The real log file is read back too, at the most detailed level.
    ResetLogCore();
    // The folder must exist and the directory and level must be set before InitLogFiles runs, so
    // that the log goes into the test's folder with the full detail.
    fs::create_directories(m_root / "Logs");
    set_log_dir((m_root / "Logs").string());
    set_file_debug_level(4);
    InitLogFiles();

    // Besides plain values, the lines include one with trailing words, one with no equals sign,
    // one with an unknown name, one with a protected value that cannot be read, and a number below
    // its minimum of 5. Together they go through several different log messages.
    ParseSettings("GU_FTP_PASSWORD=Secret1 trailing words\n"
                  "PRIMARY_OMC_FTP_PASSWORD=Hidden22\n"
                  "SECONDARY_OMC_FTP_PASSWORD=TooLongSecret-456789\n"
                  "GU_FTP_PASSWORD\n"
                  "GU_FTP_PASSWRD=Covert333\n"
                  "PRIMARY_OMC_FTP_PASSWORD=protected:not-a-protected-value\n"
                  "GU_TCP_RECEIVE_TIMEOUT=1\n");
    remember(m_parser);
    EXPECT_EQ(m_parser.GetText(IniVar::SECONDARY_OMC_FTP_PASSWORD), "TooLongSecret-4");

    ASSERT_EQ(m_parser.WriteChangeableIniFile(ChangeablePath().string()), 0);
    ASSERT_EQ(m_parser.ParseChangeableIniFile(ChangeablePath().string()), 0);
    remember(m_parser);
    ASSERT_EQ(m_parser.WriteChangeableIniFile((m_root / "missing" / "file.ini").string()), -1);

    // With nothing logged, the searches below would pass without proving anything; the check for
    // "ERROR: " does the same for the log file.
    ASSERT_FALSE(m_log.empty());
    // Read before ResetLogCore, while the log core still has this test's file set.
    const std::string logFile = ReadFile(get_log_file_name());
    ResetLogCore();
    EXPECT_NE(logFile.find("ERROR: "), std::string::npos);
    for (const std::string& secret : secrets) {
        EXPECT_EQ(logFile.find(secret), std::string::npos) << secret;
        for (const LogLine& line : m_log)
            EXPECT_EQ(line.second.find(secret), std::string::npos) << line.second;
        for (const std::string& text : errorTexts)
            EXPECT_EQ(text.find(secret), std::string::npos) << text;
    }
}

TEST_F(IniParserTest, RegisteredParserIsReachedFromAnyThread)
{
    // The receive tasks and wait threads read the settings through the accessor, not only the GUI thread.
    auto readOnWorker = []() {
        // -2 would mean that the worker never stored a result, which keeps it apart from -1 for
        // "no parser registered".
        std::atomic<int> value{-2};
        HANDLE worker = CreateThread([&]() -> DWORD {
            IniParser* parser = GetIniParser();
            value = parser != nullptr ? parser->GetInt(IniVar::GU_TCP_RECEIVE_TIMEOUT) : -1;
            return 0;
        });
        // The worker writes to a local variable by reference, so the function has to wait for it
        // before it returns.
        EXPECT_EQ(WaitForSingleObject(worker, 5000), WAIT_OBJECT_0);
        return value.load();
    };
    // Expects a clean start, which holds as long as every test that registers a parser also
    // removes it.
    EXPECT_EQ(GetIniParser(), nullptr);
    EXPECT_EQ(readOnWorker(), -1);
    ParseSettings("GU_TCP_RECEIVE_TIMEOUT=12\n");
    SetIniParser(&m_parser);
    EXPECT_EQ(GetIniParser(), &m_parser);
    EXPECT_EQ(readOnWorker(), 12000);
    // The registration is a bare pointer to a member of the fixture, so it must be cleared before
    // the test ends and m_parser is destroyed.
    SetIniParser(nullptr);
    EXPECT_EQ(GetIniParser(), nullptr);
    EXPECT_EQ(readOnWorker(), -1);
}
