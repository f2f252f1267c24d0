#include "baselib/illegal_name_chars.h"

#include <gtest/gtest.h>

#include <string>

TEST(IllegalNameChars, EachOtherCharacterBecomesOneDash)
{
    struct Case {
        const char* text;
        const char* expected;
        BOOL replaced;
    };
    // Bytes above 0x7F in octal, so that a following letter or digit is not read into the escape.
    const Case cases[] = {
        {"", "", FALSE},
        {"Unit-1.north", "Unit-1.north", FALSE},
        {"two words", "two-words", TRUE},
        {"gate_2/east#", "gate-2-east-", TRUE},
        {"Z\303\274rich", "Z-rich", TRUE},    // two-byte character
        {"\342\202\2545", "-5", TRUE},        // three-byte character
        {"a\360\237\223\273b", "a-b", TRUE},  // four-byte character
        {"a\200\200b", "a--b", TRUE},         // stray continuation bytes: one dash each
        {"\303A", "-A", TRUE},                // a lead byte without its continuation keeps the next letter
        {"\342\202A", "-A", TRUE},            // cut-short three-byte character
        {"name\303", "name-", TRUE},          // lead byte at the end
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(ReplaceIllegalNameChars(text), c.replaced) << '"' << c.text << '"';
        EXPECT_EQ(text, c.expected) << '"' << c.text << '"';
    }
}
