// Folder and path helpers of the profile code: joining, existence, creation and the safe removal of a folder's
// contents. Paths use '/'; the roots come from the registry (see install_folders.h).
#pragma once

#include "platform/WinTypes.h"

#include <string>

// The root with a trailing separator added when it lacks one ('\' is taken as a separator too).
std::string WithTrailingSeparator(const std::string& root);
// folder + "/" + name, without doubling a separator the folder already ends in.
std::string JoinPath(const std::string& folder, const std::string& name);

// TRUE when something exists at the path (file or folder).
BOOL PathExists(const std::string& path);
// Creates one folder; 0 or the system error (errno).
int CreateDir(const std::string& path);
// 0 when the folder exists or was created (with its missing parents), else the system error.
int FindOrCreateFolder(const std::string& path);

// Deletes every file and, depth first, every sub-folder below the folder; the folder itself stays. A symbolic link
// is removed as a link and never followed. Refuses (-1, nothing deleted) an empty path, the root folder, and a path
// that is itself a symbolic link or no folder. Returns 0 when everything went, else -1.
int DeleteFolderContents(const std::string& folder);

// A login name made safe as one folder name: path separators become '_', every ".." becomes "__", control
// characters are dropped, and a lone "." or a name with nothing left becomes "_". Other characters are kept.
std::string CleanProfileFolderName(const std::string& userName);
