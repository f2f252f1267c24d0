// Texts of the error codes the OMC (and the gateway units, in the same numbering) answer with.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <string>

constexpr int OMC_ERRORS_NUM = 115;
extern const char* const OMCErrorTexts[OMC_ERRORS_NUM];

// Writes "<text> (<code>)" for the code's absolute value into buffer (bounded by size; 200 characters hold every
// text), or "Unknown error <code>, I have only 115 errors!" for a code outside the table, which is also logged.
// Returns the length of the text written.
int GetOMCErrorString(int code, char* buffer, std::size_t size);
std::string GetOMCErrorString(int code);

// Called when a conference update after a talk-path connect or disconnect failed; gives the error code back.
int TalkPathErrorHook(int connect, WORD firstResourceIdNet, WORD secondResourceIdNet, int error, int flag);
