/*
 * Formats printf-style text of any length into strings, and moves text between C strings and
 * fixed-size fields without running past their bounds.
 */
#include "platform/Format.h"

#include <cstdio>
#include <cstring>
#include <vector>

std::string FormatV(const char* format, va_list args)
{
    va_list copy;
    // vsnprintf uses up the list it reads, so the first try works on a copy and args stays fresh
    // for a second pass.
    va_copy(copy, args);
    char small[512];
    int needed = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (needed < 0)
        return std::string();
    // The count excludes the terminator: 511 characters still fit in small, 512 need the second
    // pass with 513 bytes.
    if (static_cast<std::size_t>(needed) < sizeof small)
        return std::string(small, static_cast<std::size_t>(needed));
    std::vector<char> big(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<std::size_t>(needed));
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

void CopyText(char* dest, std::size_t size, const char* src)
{
    if (dest == nullptr || size == 0)
        return;
    if (src == nullptr) {
        dest[0] = '\0';
        return;
    }
    std::size_t n = strnlen(src, size - 1);
    std::memcpy(dest, src, n);
    dest[n] = '\0';
}

std::string TextFromField(const char* field, std::size_t size)
{
    if (field == nullptr)
        return std::string();
    return std::string(field, strnlen(field, size));
}
