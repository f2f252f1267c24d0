/*
 * Turns the raw text of a users or SIP servers report into lines ready to print.
 * FormatSystemReport splits the text and reads the version from the first line and the report time
 * from the second. The remaining lines are entries, which go through ReadFields and come out in
 * padded columns between bars. The version affects only how the report time is read; entry times
 * are converted the same way in both versions.
 */
#include "admin/SystemReportsText.h"

#include "comm/UserTypes.h"
#include "platform/Format.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kUsersTitle = "\r\nACP/SSC Users Logged In Report\r\n";
constexpr const char* kSipTitle = "\r\nSIP Servers Statuses\r\n";
// Headings and entries share one format per report, which keeps the columns aligned. The widths
// pad short values but do not cut long ones.
constexpr const char* kUsersHeaderFormat = "%-16s\t%-10s\t%-16s\t%-25s\t%-30s";
constexpr const char* kSipHeaderFormat = "%-22s\t%-20s\t%-20s\t%-30s";

// The zeroed buffers let fields that were not read print as empty text; read tells how many were
// filled.
struct EntryFields {
    char field[5][64] = {};
    int read = 0;
};

// Reads up to count tab-separated fields, each without blanks and at most 63 characters.
EntryFields ReadFields(const std::string& line, int count)
{
    EntryFields fields;
    // The limit of 63 leaves room for the terminator in each 64-byte buffer. A count other than 5
    // reads four fields.
    fields.read = count == 5 ? std::sscanf(line.c_str(), "%63s\t%63s\t%63s\t%63s\t%63s", fields.field[0],
                                           fields.field[1], fields.field[2], fields.field[3], fields.field[4])
                             : std::sscanf(line.c_str(), "%63s\t%63s\t%63s\t%63s\t", fields.field[0], fields.field[1],
                                           fields.field[2], fields.field[3]);
    // sscanf returns EOF, a negative value, for a line with nothing but blanks; that counts as no
    // fields.
    if (fields.read < 0)
        fields.read = 0;
    return fields;
}

std::string ReportTimeLine(int version, const std::string& line)
{
    // Version 1 sends the time as finished text, version 2 as a number of seconds.
    if (version == 1)
        return line;
    return ReportTimeText(std::atoll(line.c_str()));
}

void AddUsersEntries(const std::vector<std::string>& lines, std::vector<std::string>& out)
{
    const std::string bar(87, '_');
    out.push_back(bar);
    out.push_back(Format(kUsersHeaderFormat, "Client IP", "Source", "User Name", "User Type", "Login Time"));
    out.push_back(bar);
    for (std::size_t i = 2; i < lines.size(); ++i) {
        EntryFields f = ReadFields(lines[i], 5);
        std::string type = f.field[3];
        std::string login = f.field[4];
        // Only a complete entry is converted; a shorter one is printed with the fields as they
        // came. The type number is lowered by one for the name lookup, so "3" asks for the name of
        // 2.
        if (f.read == 5) {
            char name[32] = {};
            FormatUserTypeName(std::atoi(f.field[3]) - 1, name, sizeof name);
            type = name;
            login = ReportTimeText(std::atoll(f.field[4]));
        }
        out.push_back(Format(kUsersHeaderFormat, f.field[0], f.field[1], f.field[2], type.c_str(), login.c_str()));
    }
    out.push_back(bar);
}

void AddSipEntries(const std::vector<std::string>& lines, std::vector<std::string>& out)
{
    const std::string bar(70, '_');
    out.push_back(bar);
    out.push_back(Format(kSipHeaderFormat, "Name", "SIP Proxy IP", "Status", "Last Test Time"));
    out.push_back(bar);
    for (std::size_t i = 2; i < lines.size(); ++i) {
        EntryFields f = ReadFields(lines[i], 4);
        std::string tested = f.field[3];
        // As with the users, the time is converted only when all four fields were read.
        if (f.read == 4)
            tested = ReportTimeText(std::atoll(f.field[3]));
        out.push_back(Format(kSipHeaderFormat, f.field[0], f.field[1], f.field[2], tested.c_str()));
    }
    out.push_back(bar);
}

}  // namespace

std::vector<std::string> SplitReportLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            // Skipping empty lines keeps the positions fixed for FormatSystemReport:
            // "1\r\n\r\nabc" gives "1" and "abc", so the time is still at index 1.
            if (!line.empty())
                lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // The last line counts even without a line end.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::string ReportTimeText(long long seconds)
{
    std::time_t when = seconds == -1 ? std::time(nullptr) : static_cast<std::time_t>(seconds);
    std::tm local{};
    char text[64] = {};
    // The _r variants write into local buffers instead of shared static ones. A time that cannot
    // be converted gives an empty text.
    if (localtime_r(&when, &local) == nullptr || asctime_r(&local, text) == nullptr)
        return {};
    std::string result = text;
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    return result;
}

std::vector<std::string> FormatSystemReport(WORD kind, const std::string& text)
{
    std::vector<std::string> out;
    std::vector<std::string> lines = SplitReportLines(text);
    // This check must come first, because the version is read from lines[0].
    if (lines.empty() || kind > 1)
        return out;
    const bool users = kind == 0;
    int version = std::atoi(lines[0].c_str());
    // A first line that does not start with a number gives version 0 and so ends here too.
    if (version != 1 && version != 2) {
        const std::string bar(70, '_');
        out.push_back(users ? kUsersTitle : kSipTitle);
        out.push_back(bar);
        out.push_back(
            Format("Wrong Command Format. Got version %d from OMC Server. Only version 1 is supported.", version));
        out.push_back(bar);
        return out;
    }
    // The title ends with its own line break, so title and bar form one element but print on
    // separate lines.
    out.push_back(users ? std::string(kUsersTitle) + std::string(52, '_')
                        : std::string(kSipTitle) + std::string(35, '_'));
    // A report with only a version line ends after its title, without column headings.
    if (lines.size() < 2)
        return out;
    out.push_back(ReportTimeLine(version, lines[1]));
    if (users)
        AddUsersEntries(lines, out);
    else
        AddSipEntries(lines, out);
    return out;
}
