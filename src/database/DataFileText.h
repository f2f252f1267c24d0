// Text helpers shared by the text files of the system database: lines with CR LF ends, tokens, numbers and the
// cleaning of names written into fields that a separator would end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The line end of every text file of the database.
constexpr const char* DATA_FILE_LINE_END = "\r\n";

// Splits a file's content into lines. A line ends at LF; a CR before it is dropped, so files with LF ends and files
// with CR LF ends read alike. A last line without a line end counts.
std::vector<std::string> SplitDataFileLines(const std::string& content);

// Splits a line at any of the separator characters; empty tokens are dropped (as strtok does).
std::vector<std::string> SplitTokens(const std::string& line, const char* separators);

// Splits a line at any of the separator characters keeping empty fields.
std::vector<std::string> SplitFields(const std::string& line, const char* separators);

// C-style conversions of a token (leading number, 0 when there is none).
long TokenToLong(const std::string& token);
unsigned long TokenToULong(const std::string& token);
double TokenToDouble(const std::string& token);

// A name with every character of `separators`, CR and LF replaced by `replacement`.
std::string ReplaceSeparators(const std::string& name, const char* separators, char replacement);

// The first `maxChars` characters of a text.
std::string CutText(const std::string& text, std::size_t maxChars);

// Appends a field left-justified in at least `width` characters, padded with blanks, as printf's "%-*s" and "%-*lld"
// print it; the big text files are written with these rather than with printf.
void AppendLeftJustified(std::string& text, std::string_view field, std::size_t width);
void AppendLeftJustifiedNumber(std::string& text, long long value, std::size_t width);
