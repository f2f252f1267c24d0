/*
 * Converts territory heads and the state record between memory and delimited text lines, and packs
 * the state record into a binary message. Each formatter fixes a field order that its parser
 * relies on, because values are found by position alone. Territory parsers clear the caller's head
 * first and then fill in whatever the line supplies, while the state parser accepts all six values
 * or none. Territory ids pass through in stored byte order; the state id is in host order in the
 * text and in network order in the record.
 */
#include "database/TerritoryFiles.h"

#include "database/ByteOrder.h"
#include "database/DataFileText.h"
#include "platform/Format.h"

#include <cstring>
#include <vector>

namespace {

std::string NameForLine(const char (&field)[20], const char* alsoReplaced)
{
    // The array reference keeps the size, so sizeof gives 20 here; a plain pointer parameter would
    // give the pointer's size.
    return ReplaceSeparators(TextFromField(field, sizeof(field)), alsoReplaced, ' ');
}

void StoreName(sTerritoryHead& head, const std::string& name)
{
    // Cutting to 19 characters leaves the last byte of the 20-byte field for the terminator.
    CopyText(head.name, sizeof(head.name), CutText(name, TERRITORY_NAME_MAX_CHARS).c_str());
}

// Id, name: the region and agency lines.
bool ParseIdNameLine(const std::string& line, sTerritoryHead& head)
{
    head = sTerritoryHead();
    std::vector<std::string> tokens = SplitTokens(line, TERRITORY_FILE_SEPARATORS);
    if (tokens.empty())
        return false;
    head.idNet = static_cast<WORD>(TokenToLong(tokens[0]));
    if (tokens.size() > 1)
        StoreName(head, tokens[1]);
    return true;
}

}  // namespace

std::string FormatPsapLine(const sTerritoryHead& head)
{
    // Commas stay in the name because ParsePsapLine joins them again, but a tab would come back as
    // a comma. %f keeps six decimals, so finer coordinate digits are lost.
    return Format("%ld,%ld,%s,%f,%f,%d", static_cast<long>(head.idNet), static_cast<long>(head.parentIdNet),
                  NameForLine(head.name, "\t").c_str(), head.latitude, head.longitude, head.bandwidth) +
           DATA_FILE_LINE_END;
}

std::string FormatCountyLine(const sTerritoryHead& head)
{
    return Format("%ld,%ld,%s", static_cast<long>(head.idNet), static_cast<long>(head.parentIdNet),
                  NameForLine(head.name, "").c_str()) +
           DATA_FILE_LINE_END;
}

std::string FormatRegionLine(const sTerritoryHead& head)
{
    return Format("%ld,%s", static_cast<long>(head.idNet), NameForLine(head.name, "").c_str()) + DATA_FILE_LINE_END;
}

std::string FormatAgencyLine(const sTerritoryHead& head)
{
    // Agencies share the region layout, so a change to the region line changes both files.
    return FormatRegionLine(head);
}

bool ParsePsapLine(const std::string& line, sTerritoryHead& head)
{
    // Cleared before the check, so a rejected line also wipes what the caller had in head.
    head = sTerritoryHead();
    if (SplitTokens(line, PSAP_FILE_SEPARATORS).empty())
        return false;
    std::vector<std::string> fields = SplitFields(line, PSAP_FILE_SEPARATORS);
    // Empty pieces at the end, such as one left by a line end, would shift the fields counted from
    // the back. Stopping at six keeps an empty bandwidth field in its place.
    while (!fields.empty() && fields.back().empty() && fields.size() > 6)
        fields.pop_back();
    std::size_t n = fields.size();
    head.idNet = static_cast<WORD>(TokenToLong(fields[0]));
    if (n > 1)
        head.parentIdNet = static_cast<WORD>(TokenToLong(fields[1]));
    if (n < 6) {
        // A short line: the fields it has, in the written order.
        if (n > 2)
            StoreName(head, fields[2]);
        if (n > 3)
            head.latitude = TokenToDouble(fields[3]);
        if (n > 4)
            head.longitude = TokenToDouble(fields[4]);
        return true;
    }
    std::string name = fields[2];
    // With "5,2,Smith, Jones,1.5,2.5,3" n is 7, so only i = 3 passes and the name becomes "Smith,
    // Jones"; fields 4 to 6 remain for latitude, longitude and bandwidth.
    for (std::size_t i = 3; i + 3 < n; ++i)
        name += "," + fields[i];
    StoreName(head, name);
    head.latitude = TokenToDouble(fields[n - 3]);
    head.longitude = TokenToDouble(fields[n - 2]);
    head.bandwidth = static_cast<BYTE>(TokenToLong(fields[n - 1]));
    return true;
}

bool ParseCountyLine(const std::string& line, sTerritoryHead& head)
{
    head = sTerritoryHead();
    std::vector<std::string> tokens = SplitTokens(line, TERRITORY_FILE_SEPARATORS);
    if (tokens.empty())
        return false;
    head.idNet = static_cast<WORD>(TokenToLong(tokens[0]));
    if (tokens.size() > 1)
        head.parentIdNet = static_cast<WORD>(TokenToLong(tokens[1]));
    if (tokens.size() > 2)
        StoreName(head, tokens[2]);
    return true;
}

bool ParseRegionLine(const std::string& line, sTerritoryHead& head)
{
    return ParseIdNameLine(line, head);
}

bool ParseAgencyLine(const std::string& line, sTerritoryHead& head)
{
    return ParseIdNameLine(line, head);
}

std::string FormatStateLine(int stateIdHost, const std::string& stateName, double upperLeftLatitude,
                            double upperLeftLongitude, double lowerRightLatitude, double lowerRightLongitude)
{
    // "O'Hara" is written as "O Hara", so the latitude is still the third token when
    // ParseStateFile reads the line.
    std::string name = ReplaceSeparators(CutText(stateName, TERRITORY_NAME_MAX_CHARS), "',\t", ' ');
    return Format("%d,%s,%f,%f,%f,%f", stateIdHost, name.c_str(), upperLeftLatitude, upperLeftLongitude,
                  lowerRightLatitude, lowerRightLongitude);
}

bool ParseStateFile(const std::string& content, sStateRecord& state)
{
    std::vector<std::string> lines = SplitDataFileLines(content);
    if (lines.empty())
        return false;
    std::vector<std::string> tokens = SplitTokens(lines[0], TERRITORY_FILE_SEPARATORS);
    if (tokens.size() < 6)
        return false;
    // Filled locally and assigned at the end, so state is unchanged when false is returned.
    sStateRecord read;
    read.stateIdNet = HostToNet16(static_cast<WORD>(TokenToLong(tokens[0])));
    CopyText(read.stateName, sizeof(read.stateName), CutText(tokens[1], TERRITORY_NAME_MAX_CHARS).c_str());
    read.upperLeftLatitude = TokenToDouble(tokens[2]);
    read.upperLeftLongitude = TokenToDouble(tokens[3]);
    read.lowerRightLatitude = TokenToDouble(tokens[4]);
    read.lowerRightLongitude = TokenToDouble(tokens[5]);
    state = read;
    return true;
}

// The state record as the OMC's state-data message carries it, packed behind the 8-byte message header: the id at
// offset 8, the name at 10, the four map bounds at 30, 38, 46 and 54.
std::vector<BYTE> StateDataMessage(const sStateRecord& state)
{
    // The size is 8 header bytes, 2 for the id, 20 for the name and 4 times 8 for the bounds, 62
    // in all. The header bytes stay zero here.
    std::vector<BYTE> message(kStateDataMessageSize, 0);
    // Members are copied one by one because the packed offsets leave no room for alignment
    // padding, which a copy of the whole struct could bring in.
    std::memcpy(message.data() + 8, &state.stateIdNet, sizeof(state.stateIdNet));
    std::memcpy(message.data() + 10, state.stateName, sizeof(state.stateName));
    const double bounds[] = {state.upperLeftLatitude, state.upperLeftLongitude, state.lowerRightLatitude,
                             state.lowerRightLongitude};
    // One copy fills offsets 30 to 61, so the array order is the message order. The doubles keep
    // the host's byte order.
    std::memcpy(message.data() + 30, bounds, sizeof(bounds));
    return message;
}
