#include "database/GroupFile.h"

#include "database/DataFileText.h"
#include "platform/Format.h"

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

int ParseGroupLine(const std::string& line, GroupFileLine& out)
{
    out = GroupFileLine();
    std::vector<std::string> tokens = SplitTokens(line, GROUP_FILE_SEPARATORS);
    if (tokens.empty())
        return 1;
    out.head.groupIdNet = static_cast<DWORD>(TokenToULong(tokens[0]));
    if (tokens.size() < 2)
        return 2;
    CopyText(out.head.groupName, sizeof(out.head.groupName), tokens[1].c_str());
    if (tokens.size() < 3)
        return 3;
    out.head.privilege = static_cast<BYTE>(TokenToLong(tokens[2]));
    for (std::size_t i = 3; i < tokens.size(); ++i) {
        out.memberIdsNet.push_back(static_cast<WORD>(TokenToLong(tokens[i])));
        out.memberTokens.push_back(tokens[i]);
    }
    return 0;
}
