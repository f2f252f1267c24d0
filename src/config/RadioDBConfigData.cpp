/*
 * Reads and writes a function tone's word with memcpy, since its odd offset rules out direct
 * 16-bit access, and reports whether either buttons-support word is set.
 */
#include "config/RadioDBConfigData.h"

#include <cstring>

WORD GetFunctionToneWord(const sFunctionTone& tone)
{
    WORD value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(&tone) + FUNCTION_TONE_WORD_OFFSET, sizeof value);
    return value;
}

void SetFunctionToneWord(sFunctionTone& tone, WORD value)
{
    std::memcpy(reinterpret_cast<BYTE*>(&tone) + FUNCTION_TONE_WORD_OFFSET, &value, sizeof value);
}

bool HasButtonsSupport(const RadioDBConfigData& radio)
{
    return radio.buttonsSupportA != 0 || radio.buttonsSupportB != 0;
}
