/*
 * Checks how a performance reply is accepted and laid out on the three pages of a property sheet.
 * A hand-made message goes to COMCPerformanceMng, which opens the sheet as a modal dialog only if
 * a reply is awaited and the message id fits. Since the modal call blocks, a script queued
 * beforehand reads the pages and closes the sheet. The last test feeds one page directly with
 * damaged bodies.
 */
#include "admin/OMCPerformanceMng.h"
#include "admin/OMCPerformancePages.h"
#include "database/ByteOrder.h"
#include "platform/PropertySheet.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// An 8-byte head and a body of 172 bytes.
constexpr std::size_t kMessageSize = 180;

// The id is a parameter so that a test can also build a reply of another kind.
std::vector<BYTE> PerformanceMessage(BYTE id = 7)
{
    std::vector<BYTE> message(kMessageSize, 0);
    message[0] = 7;
    message[1] = id;
    BYTE* body = message.data() + 8;
    // Each counter holds 1000 plus its own offset, so a text on a page tells where it was read:
    // "1036" comes from body offset 36.
    for (std::size_t offset = 0; offset < 104; offset += 4)
        StoreNet32(body + offset, static_cast<DWORD>(1000 + offset));
    StoreNet32(body + 28, 0);    // no successful login: average "0"
    StoreNet32(body + 32, 777);  // whatever the total time
    StoreNet32(body + 40, 4);    // four reloads ...
    StoreNet32(body + 44, 10);   // ... in 10 ms
    const float usage[] = {97.95f, 99.5f, 99.5f, 12.0f};
    // The usage values are copied as floats in host byte order, unlike the counters, which are
    // stored in network order.
    std::memcpy(body + 104, usage, sizeof usage);
    // Five characters without a terminator; the zeros the message was filled with end the text.
    std::memcpy(body + 120, "4.3.1", 5);
    std::memcpy(body + 140, "Dec 17 2026", 11);
    return message;
}

// What the script saw. It is filled while the sheet is open and checked after the sheet has
// closed, so it must outlive the modal call.
struct Shown {
    int sheets = 0;
    std::string caption;
    std::vector<std::pair<int, std::string>> texts;
};

// The next sheet: its caption and the texts of its pages, read from the page controls, then closed.
void ExpectSheet(Shown& shown)
{
    // Never shown: it only supplies the template id by which the script recognizes the sheet.
    CPropertySheet probe;
    ScriptNextModal(probe.GetTemplateId(), [&shown](CDialog& dialog) {
        auto& sheet = static_cast<CPropertySheet&>(dialog);
        ++shown.sheets;
        shown.caption = sheet.GetWindowText();
        const std::vector<std::vector<int>> ids = {{2107, 2109, 2112, 2111, 2108, 2114, 2115, 2117, 2116, 2118},
                                                   {2119, 2120, 2123, 2122, 2126, 2125, 2129, 2128},
                                                   {2131, 2132, 2103, 2105, 2104, 2106, 2171, 2172}};
        for (int page = 0; page < 3; ++page) {
            // GetActivePage returns just the page in front, so a page has to be activated before
            // its controls are read.
            sheet.SetActivePage(page);
            for (int id : ids[static_cast<std::size_t>(page)])
                shown.texts.emplace_back(id, sheet.GetActivePage()->GetDlgItem(id)->GetWindowText());
            if (page == 2)
                SaveScreenshot(sheet, "omc_performance");
        }
        // Ends the modal loop; without it HandlePerformanceReply would not return to the test.
        sheet.EndDialog(IDOK);
    });
}

// An id that was not recorded gives "<missing>", which cannot be confused with a control whose
// text is empty.
std::string TextOf(const Shown& shown, int id)
{
    for (const auto& text : shown.texts)
        if (text.first == id)
            return text.second;
    return "<missing>";
}

TEST(OMCPerformanceTest, AnAwaitedReplyFillsTheThreePages)
{
    COMCPerformanceMng manager;
    Shown shown;
    ExpectSheet(shown);
    // The flag is static, shared by all managers, and the reply it lets through clears it again.
    COMCPerformanceMng::SetReplyAwaited(true);
    std::vector<BYTE> message = PerformanceMessage();
    manager.HandlePerformanceReply(message.data(), message.size());
    ASSERT_EQ(shown.sheets, 1);
    EXPECT_FALSE(COMCPerformanceMng::IsReplyAwaited());
    EXPECT_EQ(shown.caption, "OMC Performance Management");
    // Most texts are raw counters. 2118 is derived, 10 ms over 4 reloads = 2.50, and 2115 stays
    // "0" because there was no login to divide 777 by.
    const std::pair<int, const char*> expected[] = {
        {2107, "1000"}, {2109, "1004"}, {2112, "1012"}, {2111, "1016"},  {2108, "1024"},
        {2114, "0"},    {2115, "0"},    {2117, "1036"}, {2116, "4"},     {2118, "2.50"},
        {2119, "1048"}, {2128, "1088"}, {2131, "1096"}, {2132, "1100"},  {2103, "98.0"},
        {2105, "98.0"}, {2104, "99.6"}, {2106, "12.1"}, {2171, "4.3.1"}, {2172, "Dec 17 2026"},
    };
    for (const auto& [id, text] : expected)
        EXPECT_EQ(TextOf(shown, id), text) << id;
}

TEST(OMCPerformanceTest, UnawaitedOrForeignRepliesShowNothing)
{
    COMCPerformanceMng manager;
    std::vector<BYTE> message = PerformanceMessage();
    manager.HandlePerformanceReply(message.data(), message.size());
    COMCPerformanceMng::SetReplyAwaited(true);
    std::vector<BYTE> other = PerformanceMessage(8);
    // A foreign id must leave the flag set, so that the awaited reply is still accepted
    // afterwards.
    manager.HandlePerformanceReply(other.data(), other.size());
    EXPECT_TRUE(COMCPerformanceMng::IsReplyAwaited());
    // Reset by hand, since the static flag would otherwise carry over into later tests.
    COMCPerformanceMng::SetReplyAwaited(false);
}

TEST(OMCPerformanceTest, TextsStayWithinAShortBody)
{
    // A date without its terminator at the end of the body, and a body cut before the usage values.
    std::vector<BYTE> message = PerformanceMessage();
    // Fills the date field, 180 - 8 - 140 = 32 bytes, up to the end of the body, so only the body
    // size can stop the text.
    std::memset(message.data() + 8 + 140, 'D', kMessageSize - 8 - 140);
    CSystemUsagePage usage;
    usage.SetPerformanceData(message.data() + 8, kMessageSize - 8);
    EXPECT_EQ(usage.Text(2172), std::string(kMessageSize - 8 - 140, 'D'));
    // The counter at offset 96 needs bytes 96 to 99. A body of 98 cuts through it, so it reads
    // "0", and the version text at 120 lies beyond the end and stays empty.
    usage.SetPerformanceData(message.data() + 8, 98);
    EXPECT_EQ(usage.Text(2131), "0");
    EXPECT_EQ(usage.Text(2171), "");
}

}  // namespace
