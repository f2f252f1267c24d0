/*
 * Rebuilds the text in a second string: allowed ASCII bytes are copied, anything else becomes '-',
 * and a multi-byte UTF-8 character is skipped as a whole.
 */
#include "baselib/illegal_name_chars.h"

namespace {

bool IsAllowed(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Bytes of the UTF-8 character that begins with lead (1 for a stray continuation byte).
size_t CharacterLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

}  // namespace

BOOL ReplaceIllegalNameChars(std::string& text)
{
    std::string cleaned;
    cleaned.reserve(text.size());
    bool replaced = false;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (IsAllowed(c)) {
            cleaned += static_cast<char>(c);
            ++i;
            continue;
        }
        cleaned += '-';
        replaced = true;
        size_t length = CharacterLength(c);
        size_t end = i + 1;
        // Stops at the first byte that is no continuation byte, so a cut-off character swallows no
        // letter behind it: E2 41 gives "-A", while the complete C3 A9 gives a single '-'.
        while (end < text.size() && end < i + length && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        i = end;
    }
    text = std::move(cleaned);
    return replaced ? TRUE : FALSE;
}
