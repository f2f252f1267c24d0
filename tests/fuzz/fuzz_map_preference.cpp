// MapPreference.txt as the profile loader reads it: an area found inside the map bounds holds only finite numbers
// inside the bounds.
#include "FuzzSupport.h"

#include "baselib/config_helpers.h"
#include "database/MapPreferenceFile.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::InitOnce();
    MapPreference preference = ParseMapPreference(std::string(reinterpret_cast<const char*>(data), size));
    if (!preference.areaValid)
        return 0;
    MapBounds bounds{get_map_left_upper_latitude(), get_map_left_upper_longitude(), get_map_right_lower_latitude(),
                     get_map_right_lower_longitude()};
    if (!IsMapAreaInBounds(preference.area, bounds))
        return 0;
    for (double value : preference.area)
        if (!std::isfinite(value))
            fuzz::Fail("a map area holding NaN or an infinity passed the bounds check");
    return 0;
}
