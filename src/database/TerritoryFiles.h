// Layouts of the territory files: PSAPData.txt, CountyData.txt, RegionData.txt, OrganizationData.txt (one entity
// per line) and StateData.txt (one line without a line end). Ids are written and read as stored.
#pragma once

#include "database/TerritoryRecords.h"

#include <cstddef>
#include <string>
#include <vector>

// Separators of the readers: PSAP lines split at commas and tabs; county, region, agency and state lines also at
// apostrophes, so a name holding one of these characters reads back cut before it.
constexpr const char* PSAP_FILE_SEPARATORS = ",\t\r\n";
constexpr const char* TERRITORY_FILE_SEPARATORS = "',\t\r\n";

// Territory names read back hold at most 19 characters.
constexpr std::size_t TERRITORY_NAME_MAX_CHARS = 19;

// Lines with their line end. Line breaks in names are written as blanks so a line stays one line; a PSAP name's
// tabs too (its commas are kept and read back, see ParsePsapLine).
std::string FormatPsapLine(const sTerritoryHead& head);
std::string FormatCountyLine(const sTerritoryHead& head);
std::string FormatRegionLine(const sTerritoryHead& head);
std::string FormatAgencyLine(const sTerritoryHead& head);

// Parse one line into a head (fields the line lacks stay zero). False for a line without a first token, which the
// readers skip. A PSAP line of more than six fields has commas in its name: the first two fields are the ids, the
// last three the location and bandwidth, and the fields between are the name with its commas.
bool ParsePsapLine(const std::string& line, sTerritoryHead& head);
bool ParseCountyLine(const std::string& line, sTerritoryHead& head);
bool ParseRegionLine(const std::string& line, sTerritoryHead& head);
bool ParseAgencyLine(const std::string& line, sTerritoryHead& head);

// The state line: id in host order, the state name (at most 19 characters; apostrophes, commas and tabs in it are
// written as blanks, since they would move the numbers that follow), then the map area: upper-left latitude,
// upper-left longitude, lower-right latitude, lower-right longitude. No line end.
std::string FormatStateLine(int stateIdHost, const std::string& stateName, double upperLeftLatitude,
                            double upperLeftLongitude, double lowerRightLatitude, double lowerRightLongitude);

// Reads the first line of a state file: true only when the id, a name and four numbers are all there; the record
// then holds the id in network order and the name cut to 19 characters.
bool ParseStateFile(const std::string& content, sStateRecord& state);

// The state-data message the main window reads: an 8-byte header, then the state record packed (id at offset 8,
// name at 10, the four map bounds at 30, 38, 46 and 54), as the OMC sends it.
constexpr std::size_t kStateDataMessageSize = 62;
std::vector<BYTE> StateDataMessage(const sStateRecord& state);
