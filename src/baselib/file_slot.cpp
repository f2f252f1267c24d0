#include "baselib/file_slot.h"

#include "baselib/log_core.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

bool EndsWith(const char* text, const char* tail)
{
    std::size_t textLength = std::strlen(text);
    std::size_t tailLength = std::strlen(tail);
    return textLength >= tailLength && std::strcmp(text + textLength - tailLength, tail) == 0;
}

// Opens a file as fopen does, but never a folder: Linux lets fopen open a folder for reading, where the file
// functions of this program expect the open to fail.
FILE* OpenFile(const char* path, const char* mode)
{
    FILE* file = std::fopen(path, mode);
    if (file == nullptr)
        return nullptr;
    struct stat status {};
    if (::fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

}  // namespace

BOOL OpenFileSlot(sFileSlot& slot, const char* mode)
{
    if (slot.path[0] == '\0') {
        log_message(4, "{%s} empty file name", slot.path);
        return FALSE;
    }
    FILE* file = OpenFile(slot.path, mode);
    if (file == nullptr) {
        if (!EndsWith(slot.path, "Logs"))
            log_message(4, "{%s} is not a valid file name", slot.path);
        return FALSE;
    }
    slot.file = file;
    return TRUE;
}

int CloseFileSlot(sFileSlot& slot)
{
    // The current log file is closed under the log core's lock, so that no logging thread writes to it meanwhile.
    if (&slot == &get_log_file_slot())
        return CloseLogFileSlot();
    if (slot.file == nullptr)
        return 0;
    int result = std::fclose(slot.file);
    slot.file = nullptr;
    if (result != 0)
        log_message(4, "file %s was not closed", slot.path);
    return result;
}

BOOL ReadFileSlotLine(sFileSlot& slot, char* buffer, std::size_t size)
{
    if (slot.file == nullptr || buffer == nullptr || size < 2)
        return FALSE;
    int readSize = static_cast<int>(std::min(size, FILE_SLOT_LINE_SIZE));
    return std::fgets(buffer, readSize, slot.file) != nullptr ? TRUE : FALSE;
}

long GetFileSize(const char* path)
{
    if (path == nullptr || path[0] == '\0') {
        log_message(4, "GetFileSize: {%s} empty file name", path ? path : "");
        return 0;
    }
    FILE* file = OpenFile(path, "rb");
    if (file == nullptr)
        return -1;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    std::fclose(file);
    return size;
}
