// Layouts of the routing-table files: the text listing RoutingTBL.txt (also the technician's temporary routing
// text) and the binary RoutingTBL.bin / TempRoutingTBL.bin, in both directions.
#pragma once

#include "database/RoutingTblRecords.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t ROUTING_BIN_RECORD_SIZE = sizeof(sRoutingTblBinRecord);   // 93
constexpr std::size_t ROUTING_BIN_RECORD_STRIDE = 2 * ROUTING_BIN_RECORD_SIZE;  // a record and a zero gap

// One line of the routing text file with its line end. Ids are printed as stored.
std::string FormatRoutingTblTextLine(const sRoutingTblBinRecord& record);
// The same line appended to a text.
void AppendRoutingTblTextLine(std::string& text, const sRoutingTblBinRecord& record);

// The lines of a routing text one after another, each as AppendRoutingTblTextLine writes it. A unit's resources share
// its coordinates, so a coordinate is formatted once for a run of equal values and its text reused.
class RoutingTextWriter {
public:
    void AppendLine(std::string& text, const sRoutingTblBinRecord& record);

private:
    // The "%f" text of the last value given (equal bit for bit).
    class CoordinateText {
    public:
        std::string_view Of(double value);

    private:
        std::uint64_t m_bits = 0;
        bool m_known = false;
        std::size_t m_size = 0;
        char m_chars[320] = {};  // the largest double in fixed notation takes 316 characters
    };
    CoordinateText m_latitude;
    CoordinateText m_longitude;
};

// The binary routing file: each record followed by a 93-byte zero gap, except the last record, after which the
// file ends.
std::string EncodeRoutingTblBin(const std::vector<sRoutingTblBinRecord>& records);
// The same file's bytes of the record at that index appended to bytes: the gap after the record before it, then the
// record.
void AppendRoutingTblBinRecord(std::string& bytes, std::size_t index, const sRoutingTblBinRecord& record);

// What a reader finds in a binary routing file: the whole records at the file's stride, and whether the file ends
// inside a record (a trailing piece shorter than a record).
struct RoutingTblBinContent {
    std::vector<sRoutingTblBinRecord> records;
    bool truncated = false;
};
RoutingTblBinContent DecodeRoutingTblBin(const std::string& bytes);

// The same reading for a file that comes in pieces: each whole record goes to the caller as soon as its last byte
// came, and Truncated tells, once the last piece came, whether the file ended inside a record.
class RoutingTblBinDecoder {
public:
    // Takes the next bytes of the file; calls take(record) for each record they complete.
    template <class Take> void Feed(const char* bytes, std::size_t size, Take&& take)
    {
        while (size > 0) {
            std::size_t used = 0;
            if (m_position < ROUTING_BIN_RECORD_SIZE) {
                used = std::min(size, ROUTING_BIN_RECORD_SIZE - m_position);
                std::memcpy(reinterpret_cast<char*>(&m_record) + m_position, bytes, used);
            } else {
                used = std::min(size, ROUTING_BIN_RECORD_STRIDE - m_position);  // the zero gap
            }
            m_position += used;
            bytes += used;
            size -= used;
            if (m_position == ROUTING_BIN_RECORD_SIZE) {
                ++m_records;
                take(static_cast<const sRoutingTblBinRecord&>(m_record));
            } else if (m_position == ROUTING_BIN_RECORD_STRIDE) {
                m_position = 0;
            }
        }
    }
    bool Truncated() const { return m_position > 0 && m_position < ROUTING_BIN_RECORD_SIZE; }
    std::size_t RecordCount() const { return m_records; }

private:
    sRoutingTblBinRecord m_record = {};
    std::size_t m_position = 0;  // within the current record and its gap
    std::size_t m_records = 0;
};

// Why a binary routing file cannot replace resources: it ends inside a record, or a record holds no unit address or
// the resource id 0xFFFF (the writer never writes either). Empty text for an intact file.
std::string FindRoutingTblBinDamage(const std::string& bytes);
