#include "database/RoutingTblFiles.h"

#include "database/DataFileText.h"
#include "platform/Format.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// One line of the routing text made in a buffer of its own and appended to the text in one piece (a line of the big
// file costs a few copies into the buffer rather than a growth check of the text per field). Each field is written
// left-justified in at least its width, padded with blanks, as printf's "%-*s" and "%-*d" print them.
class RoutingTextLine {
public:
    void Text(std::string_view field, std::size_t width)
    {
        const std::size_t size = std::min(field.size(), Room());
        std::memcpy(m_chars + m_size, field.data(), size);
        Pad(m_size + size, width);
    }
    void Number(long long value, std::size_t width) { Pad(Written(std::to_chars(Next(), End(), value)), width); }
    // The unit address in dotted form, as inet_ntop writes an IPv4 address: "%u.%u.%u.%u" of its bytes in network
    // order.
    void Ip(DWORD ipNet, std::size_t width)
    {
        unsigned char bytes[4];
        std::memcpy(bytes, &ipNet, sizeof bytes);
        const std::size_t start = m_size;
        for (std::size_t i = 0; i < sizeof bytes; ++i) {
            if (i > 0)
                Char('.');
            m_size = Written(std::to_chars(Next(), End(), bytes[i]));
        }
        const std::size_t end = m_size;
        m_size = start;
        Pad(end, width);
    }
    void Char(char c)
    {
        if (Room() > 0)
            m_chars[m_size++] = c;
    }
    void AppendTo(std::string& text) const { text.append(m_chars, m_size); }

private:
    // The field that starts at m_size ends at end: blanks up to its width.
    void Pad(std::size_t end, std::size_t width)
    {
        const std::size_t wanted = std::min(m_size + width, sizeof m_chars);
        if (end < wanted) {
            std::memset(m_chars + end, ' ', wanted - end);
            end = wanted;
        }
        m_size = end;
    }
    // Where a conversion ended (nothing written when it found no room).
    std::size_t Written(std::to_chars_result result) const
    {
        return result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - m_chars) : m_size;
    }
    std::size_t Room() const { return sizeof m_chars - m_size; }
    char* Next() { return m_chars + m_size; }
    char* End() { return m_chars + sizeof m_chars; }

    // Room for the longest line: two doubles of 316 characters (the largest double in fixed notation), the 41-column
    // name, the 25-column proxy, ten numbers of at most 20 characters, the address, blanks and the line end.
    char m_chars[1024];
    std::size_t m_size = 0;
};

}  // namespace

// The fields as "%-6d %-6d %-41s %-16f %-16f %-16s %-5d %-5d %-25s %-10ld %-10ld %-10ld %-10ld %-5d" print them,
// then for a radio port "%-4u%-4d".
void AppendRoutingTblTextLine(std::string& text, const sRoutingTblBinRecord& record)
{
    RoutingTextWriter().AppendLine(text, record);
}

std::string_view RoutingTextWriter::CoordinateText::Of(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    if (!m_known || bits != m_bits) {
        const std::to_chars_result end =
            std::to_chars(m_chars, m_chars + sizeof m_chars, value, std::chars_format::fixed, 6);
        m_size = end.ec == std::errc() ? static_cast<std::size_t>(end.ptr - m_chars) : 0;
        m_bits = bits;
        m_known = true;
    }
    return std::string_view(m_chars, m_size);
}

void RoutingTextWriter::AppendLine(std::string& text, const sRoutingTblBinRecord& record)
{
    RoutingTextLine line;
    line.Number(record.guIdNet, 6);
    line.Char(' ');
    line.Number(record.resourceIdNet, 6);
    line.Char(' ');
    line.Text(std::string_view(record.resourceName, strnlen(record.resourceName, sizeof(record.resourceName))), 41);
    line.Char(' ');
    line.Text(m_latitude.Of(record.latitude), 16);
    line.Char(' ');
    line.Text(m_longitude.Of(record.longitude), 16);
    line.Char(' ');
    line.Ip(record.guIpNet, 16);
    line.Char(' ');
    line.Number(record.resourceType, 5);
    line.Char(' ');
    line.Number(record.privilege, 5);
    line.Char(' ');
    line.Text(std::string_view(record.proxyName, strnlen(record.proxyName, sizeof(record.proxyName))), 25);
    const WORD territory[] = {record.territory.psapIdNet, record.territory.countyIdNet, record.territory.regionIdNet,
                              record.territory.agencyIdNet};
    for (WORD id : territory) {
        line.Char(' ');
        line.Number(id, 10);
    }
    line.Char(' ');
    line.Number(record.priority, 5);
    if (record.resourceType == RESOURCE_TYPE_RADIO) {
        line.Number(record.radioSettings.radioType, 4);
        line.Number(static_cast<signed char>(record.radioSettings.controlProtocol), 4);
    }
    line.Text(DATA_FILE_LINE_END, 0);
    line.AppendTo(text);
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
    for (std::size_t i = 0; i < records.size(); ++i)
        AppendRoutingTblBinRecord(bytes, i, records[i]);
    return bytes;
}

void AppendRoutingTblBinRecord(std::string& bytes, std::size_t index, const sRoutingTblBinRecord& record)
{
    if (index > 0)
        bytes.append(ROUTING_BIN_RECORD_SIZE, '\0');
    bytes.append(reinterpret_cast<const char*>(&record), ROUTING_BIN_RECORD_SIZE);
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
