// Small helpers of the configuration pages: the configuration-dialog mode, the name-character checks and the
// display of ranged numbers.
#pragma once

#include "baselib/illegal_name_chars.h"  // ReplaceIllegalNameChars, which the pages use with these
#include "platform/WinTypes.h"

#include <string>

// The configuration-dialog mode: 0 new unit, 1 modify, CONFIG_DLG_MODE_SILENT while a sheet is built hidden only
// to validate a record (no page, validator or sheet shows anything then). 0 at start; GUI thread only.
constexpr int CONFIG_DLG_MODE_SILENT = 3;
// Stores the new mode and gives the previous one back, for the caller to restore.
int SetConfigDlgMode(int mode);
int GetConfigDlgMode();

// The longest FTP user name or password: the texts travel in 16-byte fields that always keep their terminator.
// Edits limit to it, validation checks against it and copies into the fields stop at it.
constexpr int kFtpTextMaxChars = 15;

// True when the text holds a character that is not an ASCII letter or digit ('-' and '.' count here).
bool HasNonAlnumChar(const std::string& text);

// The value as decimal text. Within minimum..maximum it is rounded down to a multiple of step (step > 1);
// outside it is written unrounded and cut to maxChars characters.
void FormatRangedNumber(WORD value, std::string& out, int minimum, int maximum, int maxChars, int step);

// A subnet mask (host order) that a unit accepts: its first octet is 255 and its one-bits are contiguous.
bool IsValidSubnetMask(DWORD maskHost);

// The local-time text of a time (seconds since 1970) in the form ctime gives, without its line break.
std::string CtimeText(DWORD seconds);
