/*
 * Checks two helpers of the report dialog without opening it: the number of unit records a message
 * really holds, and the text of a date.
 */
#include "admin/AlarmRecord.h"
#include "admin/ReportDlg.h"
#include "database/ByteOrder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ReportRecordsTest, UnitRecordCountIsClampedToTheMessage)
{
    struct Case {
        const char* name;
        int records;      // records the message carries
        int count;        // count written at offset 21
        std::size_t cut;  // bytes cut from the end
        int expected;
    };
    const Case cases[] = {
        {"count as carried", 2, 2, 0, 2},
        {"count beyond the records", 1, 100, 0, 1},
        {"a record cut short is not read", 2, 2, 1, 1},
        {"count 0", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> message(UNIT_REPORT_HEADER_SIZE +
                                  UNIT_REPORT_RECORD_SIZE * static_cast<std::size_t>(c.records));
        message[0] = 11;
        message[1] = 21;
        StoreNet16(&message[21], static_cast<WORD>(c.count));
        // The written count stays as it was while the last record loses a byte: of two records one
        // is still whole, so the result is 1.
        message.resize(message.size() - c.cut);
        EXPECT_EQ(CReportDlg::ReportRecordCount(message.data(), message.size()), c.expected);
    }
    // Twenty bytes end just before the count at offset 21, so the answer must be 0.
    std::vector<BYTE> header(20, 0);
    EXPECT_EQ(CReportDlg::ReportRecordCount(header.data(), header.size()), 0);
}

TEST(ReportRecordsTest, DatesZeroAndOneHaveNoData)
{
    // Both 0 and 1 mean "no date"; other values go through the common time text.
    EXPECT_EQ(CReportDlg::DateText(0), "N/A");
    EXPECT_EQ(CReportDlg::DateText(1), "N/A");
    EXPECT_EQ(CReportDlg::DateText(1700000000), CTimeText(1700000000));
}

}  // namespace
