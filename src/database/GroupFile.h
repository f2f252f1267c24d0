// Layout of Group.txt: one line per group with its id, name, privilege and member resource ids.
#pragma once

#include "database/TerritoryRecords.h"

#include <string>
#include <vector>

// Characters that end a token of Group.txt.
constexpr const char* GROUP_FILE_SEPARATORS = " \t\r\n";

// One line with its line end. The id and the member ids are printed as stored. A group name cannot hold a blank in
// this file: blanks, tabs and line breaks in the name are written as '_', and an empty name as "_", so that the line
// still reads back as one group with its own privilege and members.
std::string FormatGroupLine(const sGroupHead& head, const std::vector<WORD>& memberIdsNet);

// A line as read: the group's head and the member ids in file order.
struct GroupFileLine {
    sGroupHead head = {};
    std::vector<WORD> memberIdsNet;
};

// Parses one line. Returns 0 when the id, name and privilege are there, else the number of the first missing
// field (1 id, 2 name, 3 privilege), which the reader logs. Names of 40 or more characters are cut to 39.
int ParseGroupLine(const std::string& line, GroupFileLine& out);

// The member id at that index (in file order) as the line writes it, for the reader's log; empty past the last.
std::string GroupLineMemberToken(const std::string& line, std::size_t index);
