// Whole-file reading and writing of the database's data files by slot path. Writes go through a temporary file and a
// rename, so a failed write leaves the previous file as it was.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

// Permissions of the data files; files that hold secrets (system parameters with their pre-shared keys, the audio
// key) are owner-only.
constexpr mode_t DATA_FILE_MODE = 0644;
constexpr mode_t SECRET_DATA_FILE_MODE = 0600;

// False when the path is empty, names a folder, or the file cannot be opened or read (a failed open is logged at
// level 4 like a failed file-slot open, and errno is kept for the caller).
bool ReadDataFile(const char* path, std::string& content);
// The file's bytes handed to take in order, a piece of at most DATA_FILE_PIECE_SIZE bytes at a time, so that a big
// file is never held whole. The same checks, log lines and errno as ReadDataFile; a read that fails part way has
// handed over the pieces before it, and gives false.
constexpr std::size_t DATA_FILE_PIECE_SIZE = 64 * 1024;
bool ReadDataFileInPieces(const char* path, const std::function<void(const char*, std::size_t)>& take);
// False when the path is empty or the file cannot be created or written.
bool WriteDataFile(const char* path, const std::string& content, mode_t mode = DATA_FILE_MODE);
// The same writing of a file whose content is made item by item: append(i, text) appends the i-th of count items to
// text, and text goes to the file whenever it holds DATA_FILE_PIECE_SIZE bytes, so that a big file is never held
// whole. The file gets the bytes the items' texts make together.
using DataFileItemWriter = std::function<void(std::size_t index, std::string& text)>;
bool WriteDataFileInPieces(const char* path, std::size_t count, const DataFileItemWriter& append,
                           mode_t mode = DATA_FILE_MODE);
