#include "database/DataFileIO.h"

#include "baselib/log_core.h"
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace {

// The data file opened for reading, null (logged, errno kept) when the path is empty, names a folder or cannot be
// opened. size is the file's size when known, else 0.
FILE* OpenDataFile(const char* path, std::size_t& size)
{
    size = 0;
    if (path == nullptr || path[0] == '\0') {
        log_message(4, "{%s} empty file name", path != nullptr ? path : "");
        return nullptr;
    }
    // A folder is not a file: fopen opens one for reading here, and reading it fails.
    FILE* file = std::fopen(path, "rb");
    struct stat status {};
    if (file != nullptr && ::fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(file);
        file = nullptr;
        errno = EISDIR;
    }
    if (file == nullptr) {
        int error = errno;
        log_message(4, "{%s} is not a valid file name", path);
        errno = error;  // for the caller's own log line
        return nullptr;
    }
    if (status.st_size > 0)
        size = static_cast<std::size_t>(status.st_size);
    return file;
}

// Closes the file; false (logged, errno kept) when reading it failed.
bool CloseReadDataFile(FILE* file, const char* path)
{
    bool failed = std::ferror(file) != 0;
    int error = errno;
    std::fclose(file);
    if (failed) {
        log_error("{%s} was not read, error %d", path, error);
        errno = error;
        return false;
    }
    return true;
}

}  // namespace

bool ReadDataFile(const char* path, std::string& content)
{
    content.clear();
    std::size_t size = 0;
    FILE* file = OpenDataFile(path, size);
    if (file == nullptr)
        return false;
    // Straight into the text: the whole file in one read when its size is known, then (if it grew) in pieces. A
    // short read means the end of the file or an error.
    constexpr std::size_t kPiece = 64 * 1024;
    std::size_t piece = size > 0 ? size : kPiece;
    for (;;) {
        const std::size_t have = content.size();
        content.resize(have + piece);
        const std::size_t got = std::fread(content.data() + have, 1, piece, file);
        content.resize(have + got);
        if (got < piece)
            break;
        piece = kPiece;
    }
    if (!CloseReadDataFile(file, path)) {
        content.clear();
        return false;
    }
    return true;
}

bool ReadDataFileInPieces(const char* path, const std::function<void(const char*, std::size_t)>& take)
{
    std::size_t size = 0;
    FILE* file = OpenDataFile(path, size);
    if (file == nullptr)
        return false;
    // One buffer of a fixed size, whatever the file's: a big file never needs its size in fresh memory.
    std::vector<char> piece(DATA_FILE_PIECE_SIZE);
    for (;;) {
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), file);
        if (got > 0)
            take(piece.data(), got);
        if (got < piece.size())
            break;
    }
    return CloseReadDataFile(file, path);
}

namespace {

// Writes the file through a temporary file: write puts the content into it. The checks and log lines of
// WriteDataFile.
bool WriteThroughAtomicFile(const char* path, mode_t mode, const std::function<bool(CAtomicFile&)>& write)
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
    if (!write(file) || !file.Commit()) {
        log_error("{%s} was not written, error %d", path, file.Error());
        return false;
    }
    return true;
}

}  // namespace

bool WriteDataFile(const char* path, const std::string& content, mode_t mode)
{
    return WriteThroughAtomicFile(path, mode, [&content](CAtomicFile& file) { return file.Write(content); });
}

bool WriteDataFileInPieces(const char* path, std::size_t count, const DataFileItemWriter& append, mode_t mode)
{
    return WriteThroughAtomicFile(path, mode, [count, &append](CAtomicFile& file) {
        std::string piece;
        piece.reserve(DATA_FILE_PIECE_SIZE + DATA_FILE_PIECE_SIZE / 4);  // beside the next item, below mmap's size
        for (std::size_t i = 0; i < count; ++i) {
            append(i, piece);
            if (piece.size() >= DATA_FILE_PIECE_SIZE) {
                if (!file.Write(piece))
                    return false;
                piece.clear();
            }
        }
        return file.Write(piece);
    });
}
