/*
 * Checks the OMC error table, the lookup that formats its texts, and the talk-path error hook. The
 * lookup uses the magnitude of a code as table index but prints the code with its original sign.
 * Tests that look at log output use the fixture, which resets the log core and clears the relay
 * capture first; the plain tests stay within the table, where a lookup logs nothing.
 */
#include "LogTestSupport.h"

#include "baselib/omc_errors.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using OmcErrorLogTest = LogCoreTest;

TEST(OmcErrors, TextsKeepTheirSpellingAndSpacing)
{
    const std::pair<int, const char*> cases[] = {
        {0, "No errors"},
        {1, "Error"},
        {2, "Error"},
        {11, "The  connection to the OMC Server lost"},
        {36, "Talkpath between two radios cannot be created, because they have different \"Session parameters\" "
             "(encoding type and/or frame length)."},
        {53, "GU will not download SW Version. Directory with this version already exists, and option \"by force\" "
             "was not chosen."},
        {61, "Cannot add Regional Site. Site already exists."},
        {62, "Cannot add Regional Site. Site already exists."},
        {94, "Invalid Conference Name. "},
        {100, "Maximum number of the Vinta Configuration Tools reached ."},
        {108, "Maximum number of SW versions that can be stored  in OMC DB was reached."},
        {114, "Selected Radio does not support Programmable Buttons Protocol"},
    };
    for (const auto& [index, text] : cases)
        EXPECT_STREQ(OMCErrorTexts[index], text) << index;
    // The 16 spare characters leave room for the appended code, such as " (-114)", and the
    // terminator in a 200-byte buffer. The null check must come first, since building a string
    // from a null pointer is undefined.
    for (int i = 0; i < OMC_ERRORS_NUM; ++i) {
        ASSERT_NE(OMCErrorTexts[i], nullptr) << i;
        EXPECT_LT(std::string(OMCErrorTexts[i]).size() + 16, 200u) << i;
    }
}

TEST_F(OmcErrorLogTest, OmcErrorStringNamesTheCodeAsReceived)
{
    // Code -33 reads entry 33 and appends "(-33)". The last valid index is 114, so 115 is refused
    // with either sign.
    const std::pair<int, const char*> cases[] = {
        {0, "No errors (0)"},
        {-1, "Error (-1)"},
        {1, "Error (1)"},
        {-33, "The given password does not match the username. (-33)"},
        {-114, "Selected Radio does not support Programmable Buttons Protocol (-114)"},
        {-115, "Unknown error -115, I have only 115 errors!"},
        {115, "Unknown error 115, I have only 115 errors!"},
        {INT_MIN, "Unknown error -2147483648, I have only 115 errors!"},
    };
    for (const auto& [code, text] : cases) {
        char buffer[200];
        int length = GetOMCErrorString(code, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, text) << code;
        EXPECT_EQ(length, static_cast<int>(std::string(text).size())) << code;
    }
}

TEST_F(OmcErrorLogTest, OmcErrorOutsideTheTableLogsTheRangeCheck)
{
    // Only the logging matters here, so the returned values are dropped. Code -3 is in range and
    // must add no third line.
    GetOMCErrorString(-115);
    GetOMCErrorString(INT_MIN);
    GetOMCErrorString(-3);
    std::vector<std::string> lines = RelayCapture::Taken();
    ASSERT_EQ(lines.size(), 2u);
    // Code -115 is reported as index 115, whereas INT_MIN stays negative because its magnitude
    // does not fit an int.
    EXPECT_EQ(lines[0], "  ERROR: Index 115 is not in range =[0, 115)\r\n");
    EXPECT_EQ(lines[1], "  ERROR: Index -2147483648 is not in range =[0, 115)\r\n");
}

TEST(OmcErrors, SmallBufferIsNeverOverrun)
{
    // The array is larger than the size passed, so the bytes from index 8 on act as guards. Size 8
    // holds seven characters and the terminator, and the result is 7, the stored length rather
    // than that of the full text.
    char buffer[12];
    std::memset(buffer, 'x', sizeof buffer);
    int length = GetOMCErrorString(-36, buffer, 8);
    EXPECT_EQ(length, 7);
    EXPECT_STREQ(buffer, "Talkpat");
    EXPECT_EQ(buffer[8], 'x');
}

TEST_F(OmcErrorLogTest, TalkPathErrorHookGivesEveryCodeBackAndDoesNothingElse)
{
    // Codes inside and outside the error table (outside it, looking the text up would log a range error).
    const int codes[] = {0, -1, -48, 48, -114, -115, 115, 1000, INT_MIN, INT_MAX};
    set_window_debug_level(4);
    // The flag is passed as both first and last argument, so the two are always equal here.
    for (int connect = 0; connect <= 1; ++connect) {
        for (int code : codes) {
            SCOPED_TRACE(code);
            EXPECT_EQ(TalkPathErrorHook(connect, 0x0100, 0x0200, code, connect), code);
        }
    }
    EXPECT_TRUE(RelayCapture::Taken().empty()) << "the hook logs nothing (and a box would fail the test)";
}
