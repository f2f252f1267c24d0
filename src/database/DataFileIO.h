// Whole-file reading and writing of the database's data files by slot path. Writes go through a temporary file and a
// rename, so a failed write leaves the previous file as it was.
#pragma once

#include <string>
#include <sys/types.h>

// Permissions of the data files; files that hold secrets (system parameters with their pre-shared keys, the audio
// key) are owner-only.
constexpr mode_t DATA_FILE_MODE = 0644;
constexpr mode_t SECRET_DATA_FILE_MODE = 0600;

// False when the path is empty, names a folder, or the file cannot be opened or read (a failed open is logged at
// level 4 like a failed file-slot open, and errno is kept for the caller).
bool ReadDataFile(const char* path, std::string& content);
// False when the path is empty or the file cannot be created or written.
bool WriteDataFile(const char* path, const std::string& content, mode_t mode = DATA_FILE_MODE);
