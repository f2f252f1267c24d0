/*
 * Splits version text at dots and underscores and compares its numbers rather than its characters.
 * Both tests go through ParseUnitVersion and answer false for text it rejects.
 */
#include "config/UnitVersion.h"

#include <cctype>
#include <vector>

namespace {

bool ReadNumber(const std::string& field, long& value)
{
    // Nine digits at most keep the value within a 32-bit long.
    if (field.empty() || field.size() > 9)
        return false;
    value = 0;
    for (char c : field) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

std::vector<std::string> SplitFields(const std::string& text)
{
    // Starting with one empty field makes "4.1_7" three fields, while "4..1" has an empty one that
    // ReadNumber rejects.
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == '.' || c == '_')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

}  // namespace

std::optional<UnitVersion> ParseUnitVersion(const std::string& text)
{
    std::vector<std::string> fields = SplitFields(text);
    UnitVersion version;
    if (fields.size() < 2 || !ReadNumber(fields[0], version.major) || !ReadNumber(fields[1], version.minor))
        return std::nullopt;
    // A third field is optional but must be numeric; later fields are ignored.
    if (fields.size() > 2 && !ReadNumber(fields[2], version.build))
        return std::nullopt;
    return version;
}

bool IsUnitVersionBelow(const std::string& text, long major, long minor)
{
    std::optional<UnitVersion> version = ParseUnitVersion(text);
    if (!version)
        return false;
    // Minor counts only when majors match: 3.9 is below 4.1, 4.1 is not.
    if (version->major != major)
        return version->major < major;
    return version->minor < minor;
}

bool IsUnitVersion41Text(const std::string& text)
{
    std::optional<UnitVersion> version = ParseUnitVersion(text);
    return version && version->major == 4 && version->minor == 1;
}
