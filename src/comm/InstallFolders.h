// The two roots of the profile code: the profile folder and the installation folder. By default they are the
// registry values `ProfileDir` and `InstallDir` as stored (empty when missing); the start-up code may plug in its own
// readers, and tests point them at temporary folders.
#pragma once

#include <functional>
#include <string>

using FolderReader = std::function<std::string()>;

// A null reader restores the registry reader.
void SetProfileFolderReader(FolderReader reader);
void SetInstallFolderReader(FolderReader reader);

std::string ReadProfileFolder();
std::string ReadInstallFolder();
