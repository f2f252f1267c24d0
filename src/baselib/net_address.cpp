/*
 * Converts IPv4 addresses between text and number, checks addresses against net masks and builds a
 * title with an address in it. The text functions take network byte order and the mask functions
 * host byte order, so a value passing from one group to the other must be swapped. The mask
 * functions share one constant table indexed by prefix length.
 */
#include "baselib/net_address.h"

#include "platform/Format.h"

#include <arpa/inet.h>

namespace {

constexpr std::size_t kMaxTitleLength = 127;

// The shift is done in 64 bits and the cast keeps the low 32: n = 24 shifts by 8 and gives
// 0xFFFFFF00.
constexpr DWORD PrefixMask(int n)
{
    return n == 0 ? 0 : static_cast<DWORD>(0xFFFFFFFFull << (32 - n));
}

// Entry n has the n most significant bits set.
constexpr DWORD kPrefixMasks[33] = {
    PrefixMask(0),  PrefixMask(1),  PrefixMask(2),  PrefixMask(3),  PrefixMask(4),  PrefixMask(5),  PrefixMask(6),
    PrefixMask(7),  PrefixMask(8),  PrefixMask(9),  PrefixMask(10), PrefixMask(11), PrefixMask(12), PrefixMask(13),
    PrefixMask(14), PrefixMask(15), PrefixMask(16), PrefixMask(17), PrefixMask(18), PrefixMask(19), PrefixMask(20),
    PrefixMask(21), PrefixMask(22), PrefixMask(23), PrefixMask(24), PrefixMask(25), PrefixMask(26), PrefixMask(27),
    PrefixMask(28), PrefixMask(29), PrefixMask(30), PrefixMask(31), PrefixMask(32)};
static_assert(kPrefixMasks[1] == 0x80000000 && kPrefixMasks[24] == 0xFFFFFF00 && kPrefixMasks[32] == 0xFFFFFFFF);

constexpr BYTE kNoPrefixLength = 255;
constexpr DWORD kDefaultNetMask = 0xFFFFFF00;

}  // namespace

std::string UnitIpText(DWORD ipNet)
{
    in_addr address{};
    address.s_addr = ipNet;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &address, text, sizeof text) == nullptr)
        return std::string();
    return text;
}

DWORD UnitIpFromText(const char* text)
{
    in_addr address{};
    if (text == nullptr || ::inet_pton(AF_INET, text, &address) != 1)
        return 0;
    return address.s_addr;
}

BOOL IsValidHostIp(DWORD ipHost)
{
    return (ipHost / 0xFFFFFFu) != 0 && (ipHost & 0xFFu) != 0 ? TRUE : FALSE;
}

BYTE NetMaskToPrefixLength(DWORD maskHost)
{
    for (int n = 1; n <= 32; ++n)
        if (kPrefixMasks[n] == maskHost)
            return static_cast<BYTE>(n);
    return kNoPrefixLength;
}

// The 255 that NetMaskToPrefixLength gives for no match becomes -1 in a signed char, and so
// selects the default mask.
DWORD PrefixLengthToNetMask(signed char prefixLength)
{
    if (prefixLength < 0 || prefixLength > 32)
        return kDefaultNetMask;
    return kPrefixMasks[prefixLength];
}

BOOL ValidateNetworkAddress(DWORD ipHost, DWORD maskHost, DWORD* suggestionHost, std::string* question)
{
    if ((ipHost & ~maskHost) == 0)
        return TRUE;
    DWORD suggestion = ipHost & maskHost;
    if (suggestionHost != nullptr)
        *suggestionHost = suggestion;
    if (question != nullptr) {
        *question = std::string("Network IP Address is invalid\n\n") + "Based on the Net Mask you have defined,\n" +
                    "VELDRAN ACP suggests the IP Address: " + UnitIpText(htonl(suggestion)) +
                    "\n\nDo You want to accept the suggested IP Address? ";
    }
    return FALSE;
}

std::string TitleWithOMCIp(const char* title, DWORD omcIpNet)
{
    const char* text = title != nullptr ? title : "";
    std::string result =
        omcIpNet != 0 ? Format(" %s, OMC Server IP: %s", text, UnitIpText(omcIpNet).c_str()) : Format(" %s", text);
    // The cut falls at the end, so a long title loses the address first.
    if (result.size() > kMaxTitleLength)
        result.resize(kMaxTitleLength);
    return result;
}
