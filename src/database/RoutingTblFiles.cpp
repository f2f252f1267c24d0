#include "database/RoutingTblFiles.h"

#include "baselib/net_address.h"
#include "database/DataFileText.h"
#include "platform/Format.h"

#include <cstdio>
#include <cstring>

namespace {

// Appends printf output to the text, formatted in place.
template <typename... Args>
void AppendFormatted(std::string& text, const char* format, Args... args)
{
    char line[512];
    int length = std::snprintf(line, sizeof line, format, args...);
    if (length < 0)
        return;
    if (static_cast<std::size_t>(length) < sizeof line) {
        text.append(line, static_cast<std::size_t>(length));
        return;
    }
    const std::size_t have = text.size();
    text.resize(have + static_cast<std::size_t>(length) + 1);
    std::snprintf(text.data() + have, static_cast<std::size_t>(length) + 1, format, args...);
    text.resize(have + static_cast<std::size_t>(length));
}

}  // namespace

void AppendRoutingTblTextLine(std::string& text, const sRoutingTblBinRecord& record)
{
    AppendFormatted(text, "%-6d %-6d %-41s %-16f %-16f %-16s %-5d %-5d %-25s %-10ld %-10ld %-10ld %-10ld %-5d",
                    record.guIdNet, record.resourceIdNet,
                    TextFromField(record.resourceName, sizeof(record.resourceName)).c_str(), record.latitude,
                    record.longitude, UnitIpText(record.guIpNet).c_str(), record.resourceType, record.privilege,
                    TextFromField(record.proxyName, sizeof(record.proxyName)).c_str(),
                    static_cast<long>(record.territory.psapIdNet), static_cast<long>(record.territory.countyIdNet),
                    static_cast<long>(record.territory.regionIdNet), static_cast<long>(record.territory.agencyIdNet),
                    record.priority);
    if (record.resourceType == RESOURCE_TYPE_RADIO) {
        AppendFormatted(text, "%-4u%-4d", static_cast<unsigned>(record.radioSettings.radioType),
                        static_cast<int>(static_cast<signed char>(record.radioSettings.controlProtocol)));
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
    for (std::size_t offset = 0; offset < bytes.size(); offset += ROUTING_BIN_RECORD_STRIDE) {
        if (bytes.size() - offset < ROUTING_BIN_RECORD_SIZE) {
            content.truncated = true;
            break;
        }
        sRoutingTblBinRecord record;
        std::memcpy(&record, bytes.data() + offset, ROUTING_BIN_RECORD_SIZE);
        content.records.push_back(record);
    }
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
