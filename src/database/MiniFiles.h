// Layouts of the profile's binary files: the unit profile MiniRoutingTBL.bin, the system parameters
// MiniSystemParams.bin and the audio key MiniAudioKey.bin.
#pragma once

#include "database/AudioKeyBlock.h"
#include "database/GuDbRecord.h"
#include "database/SystemParamsRecord.h"

#include <cstddef>
#include <string>
#include <vector>

// The unit profile: an 8-byte start (the single-precision float 1.0 and a zero word), then the 16-byte head of
// every unit.
constexpr std::size_t MINI_ROUTING_START_SIZE = 8;
constexpr std::size_t MINI_ROUTING_HEAD_SIZE = sizeof(sGuDbHead);
extern const unsigned char MINI_ROUTING_MARK[4];  // 00 00 80 3F

std::string EncodeMiniRoutingTbl(const std::vector<sGuDbHead>& heads);

enum class MiniRoutingCheck {
    Valid,
    BadSize,  // shorter than the start or not the start plus whole heads
    BadMark,  // the first word is not the float 1.0
};
// Checks a whole unit-profile file before anything is taken from it.
MiniRoutingCheck CheckMiniRoutingTbl(const std::string& bytes);
// The heads of a valid file, in file order.
std::vector<sGuDbHead> DecodeMiniRoutingTbl(const std::string& bytes);

// The system parameters: one whole record as kept in memory.
std::string EncodeMiniSystemParams(const sSystemParamsRecord& record);
// The reader takes only these bytes of the file over the defaults: 0-1 (the set marker), 2-5, 42-47, 54 and 55.
// A file too short to hold them all (fewer than MINI_SYSTEM_PARAMS_MIN_SIZE bytes, an empty file too) is not a
// record: false, and the record is left as it was.
constexpr std::size_t MINI_SYSTEM_PARAMS_MIN_SIZE = 56;
bool MergeMiniSystemParams(const std::string& bytes, sSystemParamsRecord& record);

// The audio key: one 60-byte block. A shorter file gives the bytes it has and zeros after them.
std::string EncodeMiniAudioKey(const sAudioKeyBlock& block);
sAudioKeyBlock DecodeMiniAudioKey(const std::string& bytes);
