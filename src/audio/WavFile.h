// The WAV files the units record (44-byte canonical header, little-endian, then signed 16-bit samples at 8000 per
// second) and the reading rules the audio windows share. Every read is bounded by the bytes the file really holds:
// a header that claims more data than the file has is refused, never followed.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int WAV_HEADER_SIZE = 44;
constexpr int WAV_SAMPLE_RATE = 8000;

struct WavHeader {
    std::uint32_t chunkSize = 0;
    std::uint32_t formatSize = 0;
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint32_t dataSize = 0;
};

// Decodes the 44 header bytes (no checks).
WavHeader DecodeWavHeader(const unsigned char* bytes);

struct RecordedSamples {
    std::vector<short> samples;
    // Start from the opposite ends so that the first sample sets both.
    short largest = -32768;
    short smallest = 32767;
    std::string error;  // empty when the file was read

    // The larger magnitude of the two extremes (0 without samples).
    int Peak() const;
};

// Reads a recorded file: the header, then one sample per pair of bytes until the end of the file or limit samples.
// A file shorter than a header, without the RIFF / WAVE / fmt / data tags at their places, or whose header gives
// sizes larger than the file holds is refused with a message in error.
RecordedSamples ReadRecordedSamples(const std::string& path, std::size_t limit);
// The same over bytes in memory (the fuzz target drives it).
RecordedSamples ReadRecordedSamples(const unsigned char* bytes, std::size_t size, std::size_t limit);

// The check of a calibration file the operator chooses: size 1 to 512000 bytes, a header, mono, 8000 Hz, block
// align 2. Shows the reason (title "TX Calibration Error", error icon) and returns FALSE; TRUE when it passes.
BOOL CheckCalibrationFile(const std::string& path);
