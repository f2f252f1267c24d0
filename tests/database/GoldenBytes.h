// Expected record bytes written by hand at given offsets, and a comparison that names the offsets
// where a record differs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Builds the expected image of a record in a zero-filled buffer of fixed size, then compares it
// with the real bytes. Each setter writes at an explicit offset in a byte order that does not
// depend on the host, and returns the object so that calls chain. The setters reach the buffer
// through At, which checks the range; bytes left unwritten are expected to be zero. BytesOf turns
// a real record into the same kind of vector, and SameBytes reports where the two differ.
class GoldenBytes {
public:
    explicit GoldenBytes(std::size_t size) : m_bytes(size, 0) {}

    GoldenBytes& U8(std::size_t offset, std::uint8_t value)
    {
        At(offset, 1)[0] = value;
        return *this;
    }
    GoldenBytes& U16BE(std::size_t offset, std::uint16_t value)
    {
        std::uint8_t* p = At(offset, 2);
        // High byte first: 0x1234 becomes 12 34.
        p[0] = static_cast<std::uint8_t>(value >> 8);
        p[1] = static_cast<std::uint8_t>(value);
        return *this;
    }
    GoldenBytes& U32BE(std::size_t offset, std::uint32_t value)
    {
        std::uint8_t* p = At(offset, 4);
        // Shifts by 24, 16, 8 and 0, so 0x01020304 becomes 01 02 03 04.
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
        return *this;
    }
    GoldenBytes& Raw(std::size_t offset, std::initializer_list<std::uint8_t> bytes)
    {
        std::uint8_t* p = At(offset, bytes.size());
        for (std::uint8_t b : bytes)
            *p++ = b;
        return *this;
    }
    GoldenBytes& Fill(std::size_t offset, std::size_t count, std::uint8_t value)
    {
        std::memset(At(offset, count), value, count);
        return *this;
    }
    // An IEEE double in little-endian order.
    GoldenBytes& F64LE(std::size_t offset, double value)
    {
        std::uint64_t bits;
        // Copying takes the bit pattern without a pointer cast, which would break the aliasing
        // rules. 1.0 is 0x3FF0000000000000, so its last two bytes written are F0 3F.
        std::memcpy(&bits, &value, sizeof bits);
        std::uint8_t* p = At(offset, 8);
        for (int i = 0; i < 8; ++i)
            p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        return *this;
    }
    // A text in a field of the given width: the characters, then zeros up to the width.
    GoldenBytes& Text(std::size_t offset, std::size_t width, const std::string& text)
    {
        // Strictly less, so at least one zero ends the text: a width of 8 takes 7 characters. The
        // check does not stop the test, hence the limit on the copy below.
        EXPECT_LT(text.size(), width) << "text does not fit its field at offset " << offset;
        std::uint8_t* p = At(offset, width);
        std::memset(p, 0, width);
        std::memcpy(p, text.data(), std::min(text.size(), width));
        return *this;
    }
    // Copies other bytes in at an offset.
    GoldenBytes& Bytes(std::size_t offset, const std::vector<std::uint8_t>& bytes)
    {
        std::memcpy(At(offset, bytes.size()), bytes.data(), bytes.size());
        return *this;
    }

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }

private:
    // Returns room for count bytes, so callers write without checks of their own. A range ending
    // exactly at the buffer's end is accepted. A pointer into the sink holds only until the next
    // write out of range.
    std::uint8_t* At(std::size_t offset, std::size_t count)
    {
        if (offset + count > m_bytes.size()) {
            ADD_FAILURE() << "golden write past the record: offset " << offset << " count " << count;
            m_sink.assign(count, 0);  // the write goes nowhere, whatever its size
            return m_sink.data();
        }
        return m_bytes.data() + offset;
    }

    std::vector<std::uint8_t> m_bytes;
    std::vector<std::uint8_t> m_sink;
};

// Copies the object as it lies in memory, padding included, so a record should be zeroed before it
// is filled. Given a pointer, this would copy the pointer itself; the overload with a size copies
// what it points to.
template <typename T> std::vector<std::uint8_t> BytesOf(const T& record)
{
    std::vector<std::uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

inline std::vector<std::uint8_t> BytesOf(const void* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    std::memcpy(bytes.data(), data, size);
    return bytes;
}

// Compares two byte images; on a difference lists the first differing offsets.
inline ::testing::AssertionResult SameBytes(const std::vector<std::uint8_t>& expected,
                                            const std::vector<std::uint8_t>& actual)
{
    // Checked first because the loop indexes both vectors by the expected size.
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "size " << actual.size() << ", expected " << expected.size();
    std::string diffs;
    int shown = 0;
    int total = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == actual[i])
            continue;
        ++total;
        // Only the listing stops at 16; with 20 differences the message still says 20.
        if (shown < 16) {
            char line[64];
            std::snprintf(line, sizeof line, "\n  offset %zu: 0x%02X, expected 0x%02X", i, actual[i], expected[i]);
            diffs += line;
            ++shown;
        }
    }
    if (total == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << total << " bytes differ:" << diffs;
}
