// Shared by the fuzz targets and the seed generator: a quiet process (no log file, prompts answered without a
// screen), a private work folder, files written from the input, and inputs that hold several files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fuzz {

// Once per process: message boxes answered with IDOK and nothing shown, the registry and the per-user key kept in
// the work folder, no log file open (log lines are still formatted).
void InitOnce();

// A folder of this process, removed when the process ends.
const std::string& WorkFolder();
// WorkFolder()/name.
std::string WorkPath(const std::string& name);

void WriteBytes(const std::string& path, const std::string& bytes);
// Removes a file left by an earlier input; a missing file is fine.
void RemovePath(const std::string& path);

// An input that stands for several files: each part but the last is a 2-byte little-endian length followed by its
// bytes; the last part takes whatever is left. Parts the input is too short for are empty.
std::vector<std::string> SplitParts(const uint8_t* data, std::size_t size, std::size_t count);
std::string JoinParts(const std::vector<std::string>& parts);

// Reads an input front to back, for targets that run a sequence of operations. Past the end it gives zeros.
class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_at >= m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t Word()
    {
        uint16_t low = Byte();
        return static_cast<uint16_t>(low | (Byte() << 8));
    }
    // Up to `count` bytes (fewer at the end of the input).
    std::string Bytes(std::size_t count)
    {
        std::size_t take = count < m_size - m_at ? count : m_size - m_at;
        std::string bytes(reinterpret_cast<const char*>(m_data) + m_at, take);
        m_at += take;
        return bytes;
    }
    // A block of exactly `count` bytes, zero-filled past the end of the input.
    template <typename T> T Record()
    {
        T value{};
        std::string bytes = Bytes(sizeof(T));
        std::memcpy(&value, bytes.data(), bytes.size());
        return value;
    }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Stops the process the way a sanitizer finding does, so the fuzzer keeps the input: for properties that must hold.
[[noreturn]] void Fail(const char* what);

}  // namespace fuzz
