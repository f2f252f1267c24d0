/*
 * Turns the bytes of a .wav file into checked PCM samples. ReadWavFile limits the size and loads
 * the file; ParseWav then checks the header, finds and validates the format chunk, and copies the
 * whole frames of the data chunk. The chunks may stand in either order, as each search starts from
 * the front. On failure fault gets a phrase that completes a log line, and the sound is left as it
 * was.
 */
#include "platform/SoundWav.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

constexpr std::uint16_t kFormatPcm = 0x0001;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kPlainFormatBytes = 16;
constexpr std::size_t kExtensibleFormatBytes = 40;
constexpr std::size_t kSubFormatOffset = 24;
constexpr unsigned kMaxChannels = 32;
constexpr unsigned kMaxRate = 768000;

std::uint16_t ReadU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadU32(const std::uint8_t* p)
{
    // Widened before shifting, as a top byte of 128 or more would not fit a signed int after a
    // shift by 24.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool HasTag(const std::uint8_t* p, const char* tag)
{
    return p[0] == tag[0] && p[1] == tag[1] && p[2] == tag[2] && p[3] == tag[3];
}

// Points into the file's bytes and owns nothing, so it is valid only while that vector stays
// unchanged.
struct Chunk {
    const std::uint8_t* body = nullptr;
    std::size_t size = 0;
};

// Finds the first chunk with the tag after the RIFF header; a chunk reaching past the bytes is not found.
bool FindChunk(const std::vector<std::uint8_t>& bytes, const char* tag, Chunk& chunk)
{
    // The first chunk follows the tag, size and form type of the RIFF header. The caller must have
    // checked that 12 bytes exist, or the subtraction below would wrap.
    std::size_t at = 12;
    while (bytes.size() - at >= kChunkHeaderBytes) {
        const std::size_t size = ReadU32(&bytes[at + 4]);
        const std::size_t bodyAt = at + kChunkHeaderBytes;
        // Compared with the bytes left, so that a huge size cannot overflow a sum. The search ends
        // here because the next chunk's place depends on this size.
        if (size > bytes.size() - bodyAt)
            return false;
        if (HasTag(&bytes[at], tag)) {
            chunk = {&bytes[bodyAt], size};
            return true;
        }
        // A 5-byte body at 20 ends at 25, so the next chunk starts at 26.
        at = bodyAt + size + (size & 1);  // chunks are padded to an even size
        // An odd last chunk without its padding puts the position one past the end, where the
        // loop's subtraction would wrap.
        if (at > bytes.size())
            return false;
    }
    return false;
}

bool ParseFormat(const Chunk& chunk, SoundFormat& format, std::string& fault)
{
    if (chunk.size < kPlainFormatBytes) {
        fault = "its format chunk is too short";
        return false;
    }
    std::uint16_t tag = ReadU16(chunk.body);
    // The extensible form keeps the real format code in the first two bytes of its sub-format
    // field.
    if (tag == kFormatExtensible && chunk.size >= kExtensibleFormatBytes)
        tag = ReadU16(chunk.body + kSubFormatOffset);
    const unsigned channels = ReadU16(chunk.body + 2);
    const unsigned rate = ReadU32(chunk.body + 4);
    const unsigned blockAlign = ReadU16(chunk.body + 12);
    const unsigned bits = ReadU16(chunk.body + 14);
    if (tag != kFormatPcm) {
        fault = "it is not PCM";
        return false;
    }
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        fault = "it has " + std::to_string(bits) + " bits per sample";
        return false;
    }
    // The stored frame size must agree with the other fields: 16-bit stereo needs 2 * 2 = 4.
    if (channels == 0 || channels > kMaxChannels || rate == 0 || rate > kMaxRate ||
        blockAlign != channels * (bits / 8)) {
        fault = "its format is not valid";
        return false;
    }
    format = {rate, channels, bits};
    return true;
}

}  // namespace

bool ParseWav(const std::vector<std::uint8_t>& bytes, PcmSound& sound, std::string& fault)
{
    if (bytes.size() < 12 || !HasTag(&bytes[0], "RIFF") || !HasTag(&bytes[8], "WAVE")) {
        fault = "it is not a RIFF WAVE file";
        return false;
    }
    Chunk formatChunk;
    Chunk dataChunk;
    if (!FindChunk(bytes, "fmt ", formatChunk)) {
        fault = "it has no format chunk";
        return false;
    }
    SoundFormat format;
    if (!ParseFormat(formatChunk, format, fault))
        return false;
    if (!FindChunk(bytes, "data", dataChunk)) {
        fault = "it has no complete data chunk";
        return false;
    }
    // Rounds down, dropping an incomplete last frame: 4003 bytes of 4-byte frames give 1000 frames
    // and 4000 bytes copied.
    const std::size_t frames = dataChunk.size / format.BytesPerFrame();
    if (frames == 0) {
        fault = "it holds no sound";
        return false;
    }
    sound.format = format;
    sound.samples.assign(dataChunk.body, dataChunk.body + frames * format.BytesPerFrame());
    return true;
}

bool ReadWavFile(const std::string& path, PcmSound& sound, std::string& fault)
{
    std::error_code error;
    // This overload reports through the error code instead of throwing.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        fault = "it cannot be found";
        return false;
    }
    // Checked before the buffer is allocated, so the limit also bounds the memory used.
    if (size > kMaxSoundFileBytes) {
        fault = "it is larger than " + std::to_string(kMaxSoundFileBytes) + " bytes";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // A file that has become shorter since its size was taken fails here too, because a partial
    // read sets the stream's fail state.
    if (!file || !file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        fault = "it cannot be read";
        return false;
    }
    return ParseWav(bytes, sound, fault);
}
