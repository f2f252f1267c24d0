// Layouts of the routing-table files: the text listing RoutingTBL.txt (also the technician's temporary routing
// text) and the binary RoutingTBL.bin / TempRoutingTBL.bin, in both directions.
#pragma once

#include "database/RoutingTblRecords.h"

#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t ROUTING_BIN_RECORD_SIZE = sizeof(sRoutingTblBinRecord);   // 93
constexpr std::size_t ROUTING_BIN_RECORD_STRIDE = 2 * ROUTING_BIN_RECORD_SIZE;  // a record and a zero gap

// One line of the routing text file with its line end. Ids are printed as stored.
std::string FormatRoutingTblTextLine(const sRoutingTblBinRecord& record);
// The same line appended to a text.
void AppendRoutingTblTextLine(std::string& text, const sRoutingTblBinRecord& record);

// The binary routing file: each record followed by a 93-byte zero gap, except the last record, after which the
// file ends.
std::string EncodeRoutingTblBin(const std::vector<sRoutingTblBinRecord>& records);

// What a reader finds in a binary routing file: the whole records at the file's stride, and whether the file ends
// inside a record (a trailing piece shorter than a record).
struct RoutingTblBinContent {
    std::vector<sRoutingTblBinRecord> records;
    bool truncated = false;
};
RoutingTblBinContent DecodeRoutingTblBin(const std::string& bytes);

// Why a binary routing file cannot replace resources: it ends inside a record, or a record holds no unit address or
// the resource id 0xFFFF (the writer never writes either). Empty text for an intact file.
std::string FindRoutingTblBinDamage(const std::string& bytes);
