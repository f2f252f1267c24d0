/*
 * Cuts the database's text files into lines, tokens or fields, converts tokens to numbers, and
 * builds cleaned or padded text for writing. The functions keep no state and give new strings or
 * append to the caller's, so their order is the caller's choice.
 */
#include "database/DataFileText.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

std::vector<std::string> SplitDataFileLines(const std::string& content)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        // Set before end is clamped: without an LF it becomes the content's size, which ends the
        // loop. "a\r\nb" gives "a" and "b", and a final line end adds no empty line.
        std::size_t next = end == std::string::npos ? content.size() : end + 1;
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = next;
    }
    return lines;
}

std::vector<std::string> SplitTokens(const std::string& line, const char* separators)
{
    // A NUL in the line is never a separator.
    bool isSeparator[256] = {};
    for (const char* c = separators; *c != '\0'; ++c)
        isSeparator[static_cast<unsigned char>(*c)] = true;
    std::vector<std::string> tokens;
    std::size_t start = 0;
    // Runs one past the last character, so that the end of the line closes the last token as a
    // separator would.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && !isSeparator[static_cast<unsigned char>(line[i])])
            continue;
        if (i > start)
            tokens.emplace_back(line, start, i - start);
        start = i + 1;
    }
    return tokens;
}

std::vector<std::string> SplitFields(const std::string& line, const char* separators)
{
    std::vector<std::string> fields;
    std::string current;
    for (char c : line) {
        // strchr also finds the terminating NUL of separators, so without the first test a NUL in
        // the line would split it.
        if (c != '\0' && std::strchr(separators, c) != nullptr) {
            fields.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // Pushed even when empty: with a comma as separator "a,,b" gives three fields, and an empty
    // line gives one.
    fields.push_back(current);
    return fields;
}

long TokenToLong(const std::string& token)
{
    return std::strtol(token.c_str(), nullptr, 10);
}

unsigned long TokenToULong(const std::string& token)
{
    // As a 32-bit scan: larger values keep their low 32 bits.
    return static_cast<unsigned long>(static_cast<unsigned int>(std::strtoull(token.c_str(), nullptr, 10)));
}

double TokenToDouble(const std::string& token)
{
    return std::strtod(token.c_str(), nullptr);
}

std::string ReplaceSeparators(const std::string& name, const char* separators, char replacement)
{
    std::string out = name;
    for (char& c : out) {
        if (c == '\r' || c == '\n' || (c != '\0' && std::strchr(separators, c) != nullptr))
            c = replacement;
    }
    return out;
}

std::string CutText(const std::string& text, std::size_t maxChars)
{
    return text.size() > maxChars ? text.substr(0, maxChars) : text;
}

void AppendLeftJustified(std::string& text, std::string_view field, std::size_t width)
{
    text.append(field);
    // The sizes are unsigned, so without this test a field longer than width would make the
    // difference wrap round.
    if (field.size() < width)
        text.append(width - field.size(), ' ');
}

void AppendLeftJustifiedNumber(std::string& text, long long value, std::size_t width)
{
    // The longest 64-bit value takes 20 characters with its sign, so to_chars has room for every
    // value.
    char digits[24];
    std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    AppendLeftJustified(text, std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)), width);
}
