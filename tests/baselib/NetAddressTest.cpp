/*
 * Table-driven checks of the IPv4 helpers: host validity, mask and prefix conversion,
 * network-address suggestion, dotted text and the window title. The first four tests pass
 * addresses and masks in host order. The text and title helpers work in network order, so their
 * tests go through htonl. The tests share no state and can run in any order.
 */
#include "baselib/net_address.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

TEST(NetAddress, ValidHostIpNeedsAtLeastThreeBytesAndANonZeroLastByte)
{
    // The two conditions are pinned apart: 0x00FFFFFE has a non-zero last byte but lies one below
    // the lowest accepted value, while 0x0A000000 is large enough and fails on its last byte
    // alone.
    const std::pair<DWORD, BOOL> cases[] = {
        {0x00FFFFFE, FALSE}, {0x00FFFFFF, TRUE}, {0x0A000000, FALSE}, {0x0A000001, TRUE},
        {0x00000000, FALSE}, {0xFFFFFFFF, TRUE}, {0xC0A80100, FALSE}, {0xC0A80105, TRUE},
    };
    for (const auto& [ip, expected] : cases)
        EXPECT_EQ(IsValidHostIp(ip), expected) << std::hex << ip;
}

TEST(NetAddress, MaskToPrefixLength)
{
    // 255 is the answer for a mask without a usable prefix, which covers masks with gaps and also
    // the zero mask.
    const std::pair<DWORD, int> cases[] = {
        {0xFFFFFF00, 24},  {0xFFFFFFFF, 32},  {0x80000000, 1},   {0xFFFF0000, 16},  {0xFFFFFFFE, 31},
        {0x00000000, 255}, {0xFFFF00FF, 255}, {0x7FFFFFFF, 255}, {0x000000FF, 255},
    };
    for (const auto& [mask, expected] : cases)
        EXPECT_EQ(NetMaskToPrefixLength(mask), expected) << std::hex << mask;
}

TEST(NetAddress, PrefixLengthToMask)
{
    // Lengths outside 0 to 32 fall back to the /24 mask; 127 and -128 are the limits of the signed
    // char argument.
    const std::pair<int, DWORD> cases[] = {
        {0, 0x00000000},  {1, 0x80000000},  {8, 0xFF000000},  {24, 0xFFFFFF00},  {31, 0xFFFFFFFE},
        {32, 0xFFFFFFFF}, {33, 0xFFFFFF00}, {-1, 0xFFFFFF00}, {127, 0xFFFFFF00}, {-128, 0xFFFFFF00},
    };
    for (const auto& [length, expected] : cases)
        EXPECT_EQ(PrefixLengthToNetMask(static_cast<signed char>(length)), expected) << length;
    // The round trip starts at 1 because length 0 gives mask 0, which converts back to 255.
    for (int n = 1; n <= 32; ++n)
        EXPECT_EQ(NetMaskToPrefixLength(PrefixLengthToNetMask(static_cast<signed char>(n))), n);
}

TEST(NetAddress, AddressWithHostBitsGetsASuggestion)
{
    // Marker values show that a valid address leaves both outputs untouched.
    DWORD suggestion = 0x12345678;
    std::string question = "unchanged";
    EXPECT_TRUE(ValidateNetworkAddress(0xC0A80100, 0xFFFFFF00, &suggestion, &question));
    EXPECT_EQ(suggestion, 0x12345678u);
    EXPECT_EQ(question, "unchanged");

    EXPECT_FALSE(ValidateNetworkAddress(0xC0A80105, 0xFFFFFF00, &suggestion, &question));
    EXPECT_EQ(suggestion, 0xC0A80100u);
    EXPECT_EQ(question,
              "Network IP Address is invalid\n\nBased on the Net Mask you have defined,\n"
              "VELDRAN ACP suggests the IP Address: 192.168.1.0\n\nDo You want to accept the suggested IP Address? ");

    EXPECT_FALSE(ValidateNetworkAddress(0x0A0B0C0D, 0xFFF00000, &suggestion, &question));
    EXPECT_EQ(suggestion, 0x0A000000u);
    EXPECT_NE(question.find("IP Address: 10.0.0.0\n"), std::string::npos);
}

TEST(NetAddress, DottedTextBothWays)
{
    const std::pair<DWORD, const char*> cases[] = {
        {0xC0A80105, "192.168.1.5"}, {0xFFFFFFFF, "255.255.255.255"}, {0x00000000, "0.0.0.0"},
        {0x7F000001, "127.0.0.1"},   {0x0A00FF01, "10.0.255.1"},
    };
    for (const auto& [ipHost, text] : cases) {
        EXPECT_EQ(UnitIpText(htonl(ipHost)), text);
        EXPECT_EQ(UnitIpFromText(text), htonl(ipHost)) << text;
    }
}

TEST(NetAddress, TextThatIsNoAddressGivesZero)
{
    const char* const cases[] = {"",          "192.168.1", "192.168.1.5.6", "256.1.1.1", " 10.0.0.1",
                                 "10.0.0.1 ", "10.0.0.1x", "a.b.c.d",       "10..0.1",   "-1.0.0.1"};
    for (const char* text : cases)
        EXPECT_EQ(UnitIpFromText(text), 0u) << '"' << text << '"';
    EXPECT_EQ(UnitIpFromText(nullptr), 0u);
}

namespace {

struct FakeWindow {
    std::string text;
    void SetWindowText(const char* value) { text = value; }
};

}  // namespace

TEST(NetAddress, TitleShowsTheOmcAddressWhenThereIsOne)
{
    FakeWindow window;
    SetTitleWithOMCIp(&window, "Korla CT", htonl(0x7F000105));
    EXPECT_EQ(window.text, " Korla CT, OMC Server IP: 127.0.1.5");
    SetTitleWithOMCIp(&window, "Korla CT", 0);
    EXPECT_EQ(window.text, " Korla CT");
    // The limit of 127 characters covers the whole title, so 300 characters are cut even with an
    // address to append.
    std::string longTitle(300, 't');
    EXPECT_EQ(TitleWithOMCIp(longTitle.c_str(), htonl(0x7F000001)).size(), 127u);
}
