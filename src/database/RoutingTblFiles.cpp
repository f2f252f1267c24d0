#include "database/RoutingTblFiles.h"

#include "baselib/net_address.h"
#include "database/DataFileText.h"
#include "platform/Format.h"

#include <cstdio>
#include <cstring>

// The fields as "%-6d %-6d %-41s %-16f %-16f %-16s %-5d %-5d %-25s %-10ld %-10ld %-10ld %-10ld %-5d" print them,
// then for a radio port "%-4u%-4d".
void AppendRoutingTblTextLine(std::string& text, const sRoutingTblBinRecord& record)
{
    const auto separator = [&text] { text += ' '; };
    AppendLeftJustifiedNumber(text, record.guIdNet, 6);
    separator();
    AppendLeftJustifiedNumber(text, record.resourceIdNet, 6);
    separator();
    AppendLeftJustified(
        text, std::string_view(record.resourceName, strnlen(record.resourceName, sizeof(record.resourceName))), 41);
    separator();
    AppendLeftJustifiedFixed(text, record.latitude, 16);
    separator();
    AppendLeftJustifiedFixed(text, record.longitude, 16);
    separator();
    AppendLeftJustified(text, UnitIpText(record.guIpNet), 16);
    separator();
    AppendLeftJustifiedNumber(text, record.resourceType, 5);
    separator();
    AppendLeftJustifiedNumber(text, record.privilege, 5);
    separator();
    AppendLeftJustified(text, std::string_view(record.proxyName, strnlen(record.proxyName, sizeof(record.proxyName))),
                        25);
    const WORD territory[] = {record.territory.psapIdNet, record.territory.countyIdNet, record.territory.regionIdNet,
                              record.territory.agencyIdNet};
    for (WORD id : territory) {
        separator();
        AppendLeftJustifiedNumber(text, id, 10);
    }
    separator();
    AppendLeftJustifiedNumber(text, record.priority, 5);
    if (record.resourceType == RESOURCE_TYPE_RADIO) {
        AppendLeftJustifiedNumber(text, record.radioSettings.radioType, 4);
        AppendLeftJustifiedNumber(text, static_cast<signed char>(record.radioSettings.controlProtocol), 4);
    }
    text += DATA_FILE_LINE_END;
}

std::string FormatRoutingTblTextLine(const sRoutingTblBinRecord& record)
{
    std::string line;
    AppendRoutingTblTextLine(line, record);
    return line;
}

std::string EncodeRoutingTblBin(const std::vector<sRoutingTblBinRecord>& records)
{
    std::string bytes;
    bytes.reserve(records.size() * ROUTING_BIN_RECORD_STRIDE);
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0)
            bytes.append(ROUTING_BIN_RECORD_SIZE, '\0');
        bytes.append(reinterpret_cast<const char*>(&records[i]), ROUTING_BIN_RECORD_SIZE);
    }
    return bytes;
}

RoutingTblBinContent DecodeRoutingTblBin(const std::string& bytes)
{
    RoutingTblBinContent content;
    content.records.reserve(bytes.size() / ROUTING_BIN_RECORD_STRIDE + 1);
    RoutingTblBinDecoder decoder;
    decoder.Feed(bytes.data(), bytes.size(),
                 [&content](const sRoutingTblBinRecord& record) { content.records.push_back(record); });
    content.truncated = decoder.Truncated();
    return content;
}

std::string FindRoutingTblBinDamage(const std::string& bytes)
{
    RoutingTblBinContent content = DecodeRoutingTblBin(bytes);
    if (content.truncated)
        return Format("the file ends inside record %zu", content.records.size() + 1);
    for (std::size_t i = 0; i < content.records.size(); ++i) {
        const sRoutingTblBinRecord& record = content.records[i];
        if (record.guIpNet == 0 || record.resourceIdNet == 0xFFFF)
            return Format("record %zu holds no resource", i + 1);
    }
    return std::string();
}
