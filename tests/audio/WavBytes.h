// WAV files byte by byte for the tests: the canonical 44-byte header of a chosen layout and little-endian samples.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

inline void PutWord(std::string& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

inline void PutDword(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A canonical PCM WAV file of the given layout holding the raw sample bytes.
inline std::string Wav(const std::string& data, std::uint16_t channels = 1, std::uint32_t rate = 8000,
                       std::uint16_t bits = 16)
{
    std::string bytes = "RIFF....WAVEfmt ....................data....";
    PutDword(bytes, 4, static_cast<std::uint32_t>(36 + data.size()));
    PutDword(bytes, 16, 16);
    PutWord(bytes, 20, 1);
    PutWord(bytes, 22, channels);
    PutDword(bytes, 24, rate);
    std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
    PutDword(bytes, 28, rate * align);
    PutWord(bytes, 32, align);
    PutWord(bytes, 34, bits);
    PutDword(bytes, 40, static_cast<std::uint32_t>(data.size()));
    return bytes + data;
}

inline std::string Samples(const std::vector<short>& samples)
{
    std::string data(samples.size() * 2, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i)
        PutWord(data, 2 * i, static_cast<std::uint16_t>(samples[i]));
    return data;
}

// One second of a 400 Hz tone at 20000 raw units, as a unit records it.
inline std::string ToneWav()
{
    std::vector<short> samples(8000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(20000 * std::sin(2 * M_PI * 400 * static_cast<double>(i) / 8000));
    return Wav(Samples(samples));
}
