/*
 * Checks how a server's plain-text report becomes display lines, for report number 0 (logged-in
 * users) and 1 (SIP servers). The input is a version line, a second line that holds the time, and
 * then tab-separated entries. The tests compare the result by line position, so a change to
 * titles, rules or padding shows up here.
 */
#include "admin/SystemReportsText.h"

#include <gtest/gtest.h>

namespace {

const std::string kUsersTitle = "\r\nACP/SSC Users Logged In Report\r\n";

TEST(SystemReportsText, UsersReportVersion1)
{
    // Types in a five-field entry count from one: 1 prints the name of type 0, and 9 prints that
    // of type 8, Technician3.
    std::vector<std::string> lines = FormatSystemReport(
        0, "1\r\nMon Jan  5 10:00:00 2026\r\n10.0.0.5\tACP\talice\t1\t0\n10.0.0.6\tACP\tbob\t9\t0\r\n");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], kUsersTitle + std::string(52, '_'));
    EXPECT_EQ(lines[1], "Mon Jan  5 10:00:00 2026");
    EXPECT_EQ(lines[2], std::string(87, '_'));
    EXPECT_EQ(
        lines[3],
        "Client IP       \tSource    \tUser Name       \tUser Type                \tLogin Time                    ");
    EXPECT_NE(lines[5].find("Statewide Administrator"), std::string::npos);
    EXPECT_NE(lines[6].find("Technician3"), std::string::npos);
    EXPECT_NE(lines[6].find(ReportTimeText(0)), std::string::npos);
    EXPECT_EQ(lines[7], std::string(87, '_'));
}

TEST(SystemReportsText, EntryWithFourFieldsKeepsRawType)
{
    // Version 2 is accepted as well. Without a fifth field the type stays the raw 4, and the time
    // column is filled with 30 blanks so that the row keeps its width.
    std::vector<std::string> lines = FormatSystemReport(0, "2\n-1\n10.0.0.5\tACP\talice\t4\n");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[5],
              "10.0.0.5        \tACP       \talice           \t4                        \t" + std::string(30, ' '));
}

TEST(SystemReportsText, WrongVersionAndEmptyText)
{
    std::vector<std::string> lines = FormatSystemReport(0, "3\nwhatever\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], kUsersTitle);
    EXPECT_EQ(lines[1], std::string(70, '_'));
    EXPECT_EQ(lines[2], "Wrong Command Format. Got version 3 from OMC Server. Only version 1 is supported.");
    EXPECT_EQ(lines[3], std::string(70, '_'));
    // Empty text gives no lines at all, while a version with nothing after it still gives one.
    EXPECT_TRUE(FormatSystemReport(0, "").empty());
    EXPECT_EQ(FormatSystemReport(1, "1").size(), 1u);
}

TEST(SystemReportsText, SipServersReportAndOverlongField)
{
    std::vector<std::string> lines =
        FormatSystemReport(1, "1\nnow\nproxy1\t10.1.1.1\tOK\t0\n" + std::string(100, 'n') + "\t1.2.3.4\tDown\t0\n");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "\r\nSIP Servers Statuses\r\n" + std::string(35, '_'));
    EXPECT_EQ(lines[3],
              "Name                  \tSIP Proxy IP        \tStatus              \tLast Test Time                ");
    EXPECT_EQ(lines[5].rfind("proxy1", 0), 0u);
    // A field is read to 63 characters at most.
    EXPECT_EQ(lines[6].rfind(std::string(63, 'n') + "\t", 0), 0u);
}

}  // namespace
