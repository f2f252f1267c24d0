// File slots: an open C stream and its path, the unit of every data and log file of the system.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdio>

struct sFileSlot {
    FILE* file = nullptr;  // null while closed
    char path[MAX_PATH] = {};
};

// The sixteen file slots of the system database, each with a fixed meaning.
constexpr int ROUTING_TBL_FILES_NUM = 16;
struct sRoutingTblFiles {
    sFileSlot slot[ROUTING_TBL_FILES_NUM];
};

// Longest line ReadFileSlotLine reads at once, terminating NUL included.
constexpr std::size_t FILE_SLOT_LINE_SIZE = 400;

// Opens the slot's path with a C mode text. FALSE on an empty path or a failed open.
BOOL OpenFileSlot(sFileSlot& slot, const char* mode);
// Closes the slot's stream; 0 on success (a closed slot is left as it is).
int CloseFileSlot(sFileSlot& slot);
// Reads one line (at most size - 1 characters, and never more than 399) into buffer. FALSE at the end or on error.
BOOL ReadFileSlotLine(sFileSlot& slot, char* buffer, std::size_t size = FILE_SLOT_LINE_SIZE);

// Size of a file in bytes; -1 when it cannot be opened, 0 for an empty path.
long GetFileSize(const char* path);
