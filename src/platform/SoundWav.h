// A sound as frames of interleaved PCM samples, and the reader of .wav files (RIFF "WAVE" with a PCM "fmt " chunk
// of 8, 16, 24 or 32 bits per sample, plain or in the extensible form).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SoundFormat {
    unsigned rate = 0;           // frames per second
    unsigned channels = 0;       // samples per frame
    unsigned bitsPerSample = 0;  // 8 (unsigned), 16, 24 or 32 (signed, little-endian)

    std::size_t BytesPerFrame() const { return static_cast<std::size_t>(channels) * (bitsPerSample / 8); }
    bool operator==(const SoundFormat&) const = default;
};

struct PcmSound {
    SoundFormat format;
    std::vector<std::uint8_t> samples;  // whole frames only

    std::size_t Frames() const { return format.BytesPerFrame() ? samples.size() / format.BytesPerFrame() : 0; }
};

// Files larger than this are not read.
constexpr std::uintmax_t kMaxSoundFileBytes = 64u * 1024u * 1024u;

// Reads the bytes of a .wav file into sound. False with the reason in fault when they hold no playable sound.
bool ParseWav(const std::vector<std::uint8_t>& bytes, PcmSound& sound, std::string& fault);

// Reads the file and parses it. False with the reason in fault (missing, unreadable, too large or not a sound).
bool ReadWavFile(const std::string& path, PcmSound& sound, std::string& fault);
