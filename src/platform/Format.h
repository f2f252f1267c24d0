// printf-style formatting into std::string; the system's texts are printf formats.
#pragma once

#include <cstdarg>
#include <string>

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Bounded copy of a text into a fixed field: never writes past size, always terminates when size > 0.
void CopyText(char* dest, std::size_t size, const char* src);

// Reads a text from a fixed field that need not be terminated: stops at the first NUL or at size.
std::string TextFromField(const char* field, std::size_t size);
