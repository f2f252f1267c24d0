// The audio key: stored, copied in and out and persisted as MiniAudioKey.bin; loaded into units.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>

constexpr std::size_t AUDIO_KEY_BLOCK_SIZE = 60;
constexpr std::size_t AUDIO_KEY_SIZE = 32;

#pragma pack(push, 1)

struct sAudioKeyBlock {
    BYTE head[8];
    char audioKey[AUDIO_KEY_SIZE];  // no terminator; a secret, never logged
    WORD keyIdNet;
    WORD keyLengthNet;
    BYTE reserved44[10];
    BYTE encrypted;  // 1 or 0
    BYTE reserved55[5];
};

#pragma pack(pop)

static_assert(sizeof(sAudioKeyBlock) == AUDIO_KEY_BLOCK_SIZE);
static_assert(offsetof(sAudioKeyBlock, audioKey) == 8);
static_assert(offsetof(sAudioKeyBlock, keyIdNet) == 40);
static_assert(offsetof(sAudioKeyBlock, keyLengthNet) == 42);
static_assert(offsetof(sAudioKeyBlock, encrypted) == 54);
