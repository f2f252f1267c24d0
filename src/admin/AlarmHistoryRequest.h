// The 33-byte alarm history request (GET_RESOURCES_ALARMS_FILTERED_LIST, OMC group 11, message 15): the header
// and the filter fields the three filter pages write. Multi-byte fields in network order, except the header's
// sequence number, which travels as it is held.
#pragma once

#include <cstddef>

constexpr std::size_t HISTORY_REQUEST_SIZE = 33;
constexpr std::size_t HISTORY_SAVED_REQUEST_SIZE = 4313;

namespace history {
constexpr std::size_t kSequence = 6;
constexpr std::size_t kDateOn = 9;
constexpr std::size_t kFromTime = 10;
constexpr std::size_t kToTime = 14;
constexpr std::size_t kLevelOn = 18;
constexpr std::size_t kLevel = 19;
constexpr std::size_t kTypeOn = 20;
constexpr std::size_t kType = 21;
constexpr std::size_t kTerritoryOn = 22;
constexpr std::size_t kTerritoryLevel = 23;
constexpr std::size_t kTerritoryId = 24;
constexpr std::size_t kAgencyId = 26;
constexpr std::size_t kUnitOn = 28;
constexpr std::size_t kUnitId = 29;
// Reply fields.
constexpr std::size_t kPacketCount = 10;
constexpr std::size_t kPacketNumber = 14;
}  // namespace history
