#include "audio/WavFile.h"

#include "platform/Format.h"
#include "platform/Prompts.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

std::uint16_t Word(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Dword(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool TagAt(const unsigned char* bytes, int offset, const char* tag)
{
    return std::memcmp(bytes + offset, tag, 4) == 0;
}

void ShowCalibrationError(const char* format, const std::string& path)
{
    MessageBox(NULL_HWND, Format(format, path.c_str()).c_str(), "TX Calibration Error", MB_OK | MB_ICONSTOP);
}

}  // namespace

WavHeader DecodeWavHeader(const unsigned char* bytes)
{
    WavHeader header;
    header.chunkSize = Dword(bytes + 4);
    header.formatSize = Dword(bytes + 16);
    header.formatTag = Word(bytes + 20);
    header.channels = Word(bytes + 22);
    header.sampleRate = Dword(bytes + 24);
    header.byteRate = Dword(bytes + 28);
    header.blockAlign = Word(bytes + 32);
    header.bitsPerSample = Word(bytes + 34);
    header.dataSize = Dword(bytes + 40);
    return header;
}

int RecordedSamples::Peak() const
{
    if (samples.empty())
        return 0;
    int high = largest < 0 ? -largest : largest;
    int low = smallest < 0 ? -smallest : smallest;
    return high > low ? high : low;
}

namespace {

// Reads the samples among size bytes, the first bytes of a file of fileSize bytes (the header's sizes are checked
// against the whole file).
RecordedSamples ReadSamples(const unsigned char* bytes, std::size_t size, std::uintmax_t fileSize, std::size_t limit)
{
    RecordedSamples result;
    if (size < WAV_HEADER_SIZE) {
        result.error = "The file is shorter than a WAV header.";
        return result;
    }
    if (!TagAt(bytes, 0, "RIFF") || !TagAt(bytes, 8, "WAVE") || !TagAt(bytes, 12, "fmt ") ||
        !TagAt(bytes, 36, "data")) {
        result.error = "The file is not a WAV file.";
        return result;
    }
    WavHeader header = DecodeWavHeader(bytes);
    if (header.formatSize != 16 || header.dataSize > fileSize - WAV_HEADER_SIZE || header.chunkSize > fileSize - 8) {
        result.error = "The WAV header gives sizes larger than the file.";
        return result;
    }
    std::size_t count = (size - WAV_HEADER_SIZE) / 2;
    if (count > limit)
        count = limit;
    result.samples.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto sample = static_cast<short>(Word(bytes + WAV_HEADER_SIZE + 2 * i));
        result.samples.push_back(sample);
        if (sample > result.largest)
            result.largest = sample;
        if (sample < result.smallest)
            result.smallest = sample;
    }
    return result;
}

}  // namespace

RecordedSamples ReadRecordedSamples(const unsigned char* bytes, std::size_t size, std::size_t limit)
{
    return ReadSamples(bytes, size, size, limit);
}

RecordedSamples ReadRecordedSamples(const std::string& path, std::size_t limit)
{
    RecordedSamples result;
    std::error_code error;
    std::uintmax_t fileSize = std::filesystem::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    if (error || !in) {
        result.error = "The file cannot be opened.";
        return result;
    }
    // Only what the limit can use is read: the header and limit samples.
    std::uintmax_t wanted = WAV_HEADER_SIZE + 2 * static_cast<std::uintmax_t>(limit);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::min(fileSize, wanted)));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return ReadSamples(bytes.data(), bytes.size(), fileSize, limit);
}

BOOL CheckCalibrationFile(const std::string& path)
{
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    if (error || size == 0) {
        ShowCalibrationError("File %s has illegal size.", path);
        return FALSE;
    }
    if (size > 512000) {
        ShowCalibrationError("File %s is too big.\nFile size should not exceed 500KB.", path);
        return FALSE;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ShowCalibrationError("Failed to open file %s.", path);
        return FALSE;
    }
    unsigned char header[WAV_HEADER_SIZE];
    in.read(reinterpret_cast<char*>(header), WAV_HEADER_SIZE);
    if (in.gcount() < WAV_HEADER_SIZE) {
        ShowCalibrationError("File %s is an empty file.", path);
        return FALSE;
    }
    WavHeader wav = DecodeWavHeader(header);
    if (wav.channels != 1 || wav.sampleRate != WAV_SAMPLE_RATE || wav.blockAlign != 2) {
        ShowCalibrationError("File %s has an illegal format.", path);
        return FALSE;
    }
    return TRUE;
}
