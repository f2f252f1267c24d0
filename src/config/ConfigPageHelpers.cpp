/*
 * Keeps the dialog mode the configuration pages share and offers stateless checks and text
 * conversions for their fields.
 */
#include "config/ConfigPageHelpers.h"

#include "baselib/net_address.h"

#include <ctime>

namespace {

int g_configDlgMode = 0;

// Plain range comparisons keep the result independent of the locale and are well defined for
// negative char values.
bool IsAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

int SetConfigDlgMode(int mode)
{
    const int previous = g_configDlgMode;
    g_configDlgMode = mode;
    return previous;
}

int GetConfigDlgMode()
{
    return g_configDlgMode;
}

bool HasNonAlnumChar(const std::string& text)
{
    for (char c : text) {
        if (!IsAsciiAlnum(c))
            return true;
    }
    return false;
}

void FormatRangedNumber(WORD value, std::string& out, int minimum, int maximum, int maxChars, int step)
{
    const int number = value;
    if (number >= minimum && number <= maximum) {
        // Multiples count from zero, not from minimum: 47 with step 20 gives "40".
        out = std::to_string(step > 1 ? number - number % step : number);
        return;
    }
    out = std::to_string(number);
    // Out of range, 12345 with maxChars 3 becomes "123"; a negative maxChars turns the cut off.
    if (maxChars >= 0 && out.size() > static_cast<size_t>(maxChars))
        out.resize(static_cast<size_t>(maxChars));
}

bool IsValidSubnetMask(DWORD maskHost)
{
    return (maskHost >> 24) == 0xFF && NetMaskToPrefixLength(maskHost) != 255;
}

std::string CtimeText(DWORD seconds)
{
    const std::time_t time = seconds;
    char text[64] = {};
    if (ctime_r(&time, text) == nullptr)
        return {};
    std::string result = text;
    if (!result.empty() && result.back() == '\n')
        result.pop_back();
    return result;
}
