#include "database/GroupFile.h"

#include "database/DataFileText.h"
#include "platform/Format.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

std::string FormatGroupLine(const sGroupHead& head, const std::vector<WORD>& memberIdsNet)
{
    std::string name = ReplaceSeparators(TextFromField(head.groupName, sizeof(head.groupName)), " \t", '_');
    if (name.empty())
        name = "_";
    std::string line = Format("%-10u %-41s %-4d ", head.groupIdNet, name.c_str(), head.privilege);
    line.reserve(line.size() + 11 * memberIdsNet.size() + 2);
    for (WORD idNet : memberIdsNet) {  // "%-10ld " each
        AppendLeftJustifiedNumber(line, idNet, 10);
        line += ' ';
    }
    return line + DATA_FILE_LINE_END;
}

namespace {

// The tokens of a line one after the other, cut as SplitTokens cuts them, without a copy of each.
class GroupLineTokens {
public:
    explicit GroupLineTokens(const std::string& line) : m_line(line) {}

    bool Next(std::string_view& token)
    {
        while (m_position < m_line.size() && IsSeparator(m_line[m_position]))
            ++m_position;
        if (m_position >= m_line.size())
            return false;
        const std::size_t start = m_position;
        while (m_position < m_line.size() && !IsSeparator(m_line[m_position]))
            ++m_position;
        token = std::string_view(m_line).substr(start, m_position - start);
        return true;
    }

    std::size_t Left() const { return m_line.size() - m_position; }

private:
    // A NUL in the line is never a separator.
    static bool IsSeparator(char c)
    {
        static const std::array<bool, 256> separators = [] {
            std::array<bool, 256> table{};
            for (const char* s = GROUP_FILE_SEPARATORS; *s != '\0'; ++s)
                table[static_cast<unsigned char>(*s)] = true;
            return table;
        }();
        return separators[static_cast<unsigned char>(c)];
    }

    const std::string& m_line;
    std::size_t m_position = 0;
};

// TokenToLong of the token. A token of at most nine digits (every id the file writes) is read here, digit by digit,
// to the value strtol gives it; any other through a copy on the stack when it is short.
long MemberTokenValue(std::string_view token)
{
    constexpr std::size_t kPlainDigits = 9;  // below LONG_MAX whatever they are
    if (!token.empty() && token.size() <= kPlainDigits &&
        std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        long value = 0;
        for (char c : token)
            value = value * 10 + (c - '0');
        return value;
    }
    char text[32];
    if (token.size() >= sizeof text)
        return TokenToLong(std::string(token));
    std::memcpy(text, token.data(), token.size());
    text[token.size()] = '\0';
    return std::strtol(text, nullptr, 10);
}

// Room for the members of a line as the file writes them: one id in 11 characters.
constexpr std::size_t kWrittenMemberChars = 11;

}  // namespace

int ParseGroupLine(const std::string& line, GroupFileLine& out)
{
    out = GroupFileLine();
    GroupLineTokens tokens(line);
    std::string_view token;
    if (!tokens.Next(token))
        return 1;
    out.head.groupIdNet = static_cast<DWORD>(TokenToULong(std::string(token)));
    if (!tokens.Next(token))
        return 2;
    CopyText(out.head.groupName, sizeof(out.head.groupName), std::string(token).c_str());
    if (!tokens.Next(token))
        return 3;
    out.head.privilege = static_cast<BYTE>(TokenToLong(std::string(token)));
    out.memberIdsNet.reserve(tokens.Left() / kWrittenMemberChars + 1);
    while (tokens.Next(token))
        out.memberIdsNet.push_back(static_cast<WORD>(MemberTokenValue(token)));
    return 0;
}

std::string GroupLineMemberToken(const std::string& line, std::size_t index)
{
    GroupLineTokens tokens(line);
    std::string_view token;
    for (std::size_t skipped = 0; skipped < 3 + index; ++skipped) {
        if (!tokens.Next(token))
            return std::string();
    }
    return tokens.Next(token) ? std::string(token) : std::string();
}
