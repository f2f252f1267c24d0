// A unit's application version text ("4.1", "4.3_10", "4.10.2") read as numbers: major, minor and build. Texts
// are compared by their numbers, so "4.10" is newer than "4.9"; a text without a major and a minor number is no
// version at all.
#pragma once

#include <optional>
#include <string>

struct UnitVersion {
    long major = 0;
    long minor = 0;
    long build = 0;
};

std::optional<UnitVersion> ParseUnitVersion(const std::string& text);
// True when the text is a version whose major.minor is below major.minor given.
bool IsUnitVersionBelow(const std::string& text, long major, long minor);
// True when the text is a 4.1 version (any build).
bool IsUnitVersion41Text(const std::string& text);
