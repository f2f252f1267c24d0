#include "database/DataFileIO.h"

#include "baselib/log_core.h"
#include "platform/AtomicFile.h"

#include <fstream>
#include <iterator>

bool ReadDataFile(const char* path, std::string& content)
{
    content.clear();
    if (path == nullptr || path[0] == '\0') {
        log_message(4, "{%s} empty file name", path != nullptr ? path : "");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.good()) {
        log_message(4, "{%s} is not a valid file name", path);
        return false;
    }
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteDataFile(const char* path, const std::string& content, mode_t mode)
{
    if (path == nullptr || path[0] == '\0') {
        log_message(4, "{%s} empty file name", path != nullptr ? path : "");
        return false;
    }
    CAtomicFile file(path, mode);
    if (!file.IsOpen()) {
        log_message(4, "{%s} is not a valid file name", path);
        return false;
    }
    if (!file.Write(content) || !file.Commit()) {
        log_error("{%s} was not written, error %d", path, file.Error());
        return false;
    }
    return true;
}
