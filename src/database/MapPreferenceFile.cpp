/*
 * Turns a user's territory filter and map area into two lines of text and back, and tests a map
 * area against the map bounds. The formatter writes both lines even when a preference is unset, so
 * the area keeps its place on the second line. The parser reports each line through its own flag
 * and does not compare the area with any bounds; that is a separate call.
 */
#include "database/MapPreferenceFile.h"

#include "database/DataFileText.h"
#include "platform/Format.h"

#include <vector>

std::string FormatMapPreference(bool filterSet, const sResourceTerritory& filter, bool areaSet, const double area[4])
{
    sResourceTerritory ids = filterSet ? filter : sResourceTerritory{};
    std::string text = Format("%hu,%hu,%hu,%hu", ids.regionIdNet, ids.countyIdNet, ids.psapIdNet, ids.agencyIdNet);
    text += DATA_FILE_LINE_END;
    double zeros[4] = {};
    const double* values = areaSet ? area : zeros;
    text += Format("%f,%f,%f,%f", values[0], values[1], values[2], values[3]);
    return text + DATA_FILE_LINE_END;
}

MapPreference ParseMapPreference(const std::string& content)
{
    MapPreference preference;
    std::vector<std::string> lines = SplitDataFileLines(content);
    if (lines.empty())
        return preference;
    std::vector<std::string> ids = SplitTokens(lines[0], MAP_PREFERENCE_SEPARATORS);
    if (ids.empty())
        return preference;
    if (ids.size() >= 4) {
        preference.territoryValid = true;
        preference.territory.regionIdNet = static_cast<WORD>(TokenToLong(ids[0]));
        preference.territory.countyIdNet = static_cast<WORD>(TokenToLong(ids[1]));
        preference.territory.psapIdNet = static_cast<WORD>(TokenToLong(ids[2]));
        preference.territory.agencyIdNet = static_cast<WORD>(TokenToLong(ids[3]));
    }
    if (lines.size() < 2)
        return preference;
    std::vector<std::string> numbers = SplitTokens(lines[1], MAP_PREFERENCE_SEPARATORS);
    if (numbers.size() >= 4) {
        preference.areaValid = true;
        for (int i = 0; i < 4; ++i)
            preference.area[i] = TokenToDouble(numbers[i]);
    }
    return preference;
}

bool IsMapAreaInBounds(const double area[4], const MapBounds& bounds)
{
    // Each value must be inside: NaN fails every comparison and so is refused like a value out of bounds.
    for (int i = 0; i < 4; i += 2) {
        // Pass i = 0 takes values 0 and 1, pass i = 2 takes values 2 and 3, each as latitude then
        // longitude.
        double latitude = area[i];
        double longitude = area[i + 1];
        if (!(latitude <= bounds.upperLeftLatitude && latitude >= bounds.lowerRightLatitude))
            return false;
        if (!(longitude >= bounds.upperLeftLongitude && longitude <= bounds.lowerRightLongitude))
            return false;
    }
    return true;
}
