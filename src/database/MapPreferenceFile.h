// Layout of MapPreference.txt: the territory-filter preference and the map area of a user.
// Line 1: "%hu,%hu,%hu,%hu" with the region, county, PSAP and agency ids as stored (four zeros when no filter is set).
// Line 2: "%f,%f,%f,%f" with latitude, longitude, latitude, longitude of the map area (four zeros when none is set).
#pragma once

#include "database/RoutingTblRecords.h"

#include <string>

constexpr const char* MAP_PREFERENCE_SEPARATORS = "',\t\r\n";

std::string FormatMapPreference(bool filterSet, const sResourceTerritory& filter, bool areaSet, const double area[4]);

struct MapPreference {
    bool territoryValid = false;  // four ids on line 1
    sResourceTerritory territory = {};
    bool areaValid = false;  // four numbers on line 2
    double area[4] = {};     // in file order: latitude, longitude, latitude, longitude
};
MapPreference ParseMapPreference(const std::string& content);

// The rectangle of valid coordinates (the map bounds).
struct MapBounds {
    double upperLeftLatitude = 0;
    double upperLeftLongitude = 0;
    double lowerRightLatitude = 0;
    double lowerRightLongitude = 0;
};
// Both latitudes between the lower-right and the upper-left latitude and both longitudes between the upper-left and
// the lower-right longitude, bounds included.
bool IsMapAreaInBounds(const double area[4], const MapBounds& bounds);
