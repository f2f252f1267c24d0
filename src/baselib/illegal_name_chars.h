// Names of units, resources and territory entities may hold only letters, digits, '-' and '.'.
#pragma once

#include "platform/WinTypes.h"

#include <string>

// Replaces every other character of text by '-' (a character of several UTF-8 bytes by one '-').
// TRUE when it replaced any.
BOOL ReplaceIllegalNameChars(std::string& text);
