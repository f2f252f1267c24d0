// IPv4 address text, address and net-mask helpers, and the window title that shows the OMC address.
#pragma once

#include "platform/WinTypes.h"

#include <string>

// Dotted text of an IPv4 address in network byte order ("192.168.1.5").
std::string UnitIpText(DWORD ipNet);
// The address (network byte order) of a dotted text; 0 for a text that is not one, and for nullptr.
DWORD UnitIpFromText(const char* text);

// Host byte order: true when the address is at least 0x00FFFFFF and its lowest byte is not 0.
BOOL IsValidHostIp(DWORD ipHost);

// Host byte order masks: the prefix length 1 to 32 of a mask, 255 for a mask that is not a prefix (0 included).
BYTE NetMaskToPrefixLength(DWORD maskHost);
// The mask of a prefix length 0 to 32; 0xFFFFFF00 for any other value.
DWORD PrefixLengthToNetMask(signed char prefixLength);

// Host byte order. True when the address has no bit outside the mask. Otherwise stores address AND mask in
// suggestionHost, puts the question that offers it into question, and returns false.
BOOL ValidateNetworkAddress(DWORD ipHost, DWORD maskHost, DWORD* suggestionHost, std::string* question);

// " <title>, OMC Server IP: <address>", or " <title>" when the address (network order) is 0; at most 127
// characters.
std::string TitleWithOMCIp(const char* title, DWORD omcIpNet);

// Sets a window's text to TitleWithOMCIp. Works with any window class that has SetWindowText(const char*).
template <class Window> void SetTitleWithOMCIp(Window* window, const char* title, DWORD omcIpNet)
{
    if (window != nullptr)
        window->SetWindowText(TitleWithOMCIp(title, omcIpNet).c_str());
}
