// The two roots of the profile code: the profile folder and the installation folder. By default they are the
// registry values `ProfileDir` and `InstallDir` as stored (empty when missing or unreadable; a key or value that
// cannot be read is logged); the start-up code may plug in its own readers, and tests point them at temporary
// folders.
#pragma once

#include <functional>
#include <string>

using FolderReader = std::function<std::string()>;

// A null reader restores the registry reader.
void SetProfileFolderReader(FolderReader reader);
void SetInstallFolderReader(FolderReader reader);

// The values as stored, without a message of their own.
std::string ReadProfileFolder();
std::string ReadInstallFolder();

// The profile folder for the profile code: an empty value shows the "Profile Error" box and gives an empty string;
// otherwise the folder is made when missing and the value is returned unchanged.
std::string GetProfilePathFromReg();
// The installation folder, or an empty string; no message of its own.
std::string GetInstallDirFromReg();
