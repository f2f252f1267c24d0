/*
 * Finds the profile and installation folders through a replaceable reader for each, with the
 * registry as the fallback. A lookup copies its reader under the lock shared with the setters and
 * runs the copy after releasing it. The profile path has one more step, which either reports an
 * empty result to the user or sees to the folder.
 */
#include "baselib/install_folders.h"

#include "baselib/log_core.h"
#include "baselib/profile_folders.h"
#include "platform/Format.h"
#include "platform/Registry.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_lock;
FolderReader g_profileReader;
FolderReader g_installReader;

// A string value below HKEY_LOCAL_MACHINE, read into a 255-byte buffer; a key or value that cannot be read is
// logged and gives an empty string. A value that is no string gives an empty string too.
std::string ReadRegistryString(const char* subKey, const char* valueName)
{
    HKEY key = nullptr;
    LONG result = RegOpenKeyEx(HKEY_LOCAL_MACHINE, subKey, 0, 0, &key);
    if (result != ERROR_SUCCESS) {
        log_error("RegOpenKeyEx %ld", static_cast<long>(result));
        return std::string();
    }
    BYTE buffer[255] = {};
    DWORD size = sizeof(buffer);
    DWORD type = REG_NONE;
    // size goes in as the buffer's capacity and comes back as the stored length; a value longer
    // than 255 bytes fails here and ends as an empty string.
    result = RegQueryValueEx(key, valueName, &type, buffer, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        log_error("RegQueryValueEx %ld", static_cast<long>(result));
        return std::string();
    }
    if (type != REG_SZ)
        return std::string();
    return TextFromField(reinterpret_cast<const char*>(buffer), size);
}

// Returns a copy, so the caller runs the reader without the lock: a reader may then call the
// setters without deadlocking on this non-recursive mutex, and one replaced meanwhile still
// finishes.
FolderReader Current(const FolderReader& reader)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return reader;
}

}  // namespace

void SetProfileFolderReader(FolderReader reader)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_profileReader = std::move(reader);
}

void SetInstallFolderReader(FolderReader reader)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_installReader = std::move(reader);
}

std::string ReadProfileFolder()
{
    FolderReader reader = Current(g_profileReader);
    // A plugged-in reader has the last word: its empty result is returned too, without trying the
    // registry.
    if (reader)
        return reader();
    return ReadRegistryString("SOFTWARE\\VELDRAN_TRESK\\Profile", "ProfileDir");
}

std::string ReadInstallFolder()
{
    FolderReader reader = Current(g_installReader);
    if (reader)
        return reader();
    return ReadRegistryString("SOFTWARE\\VELDRAN_TRESK\\Configuration", "InstallDir");
}

std::string GetProfilePathFromReg()
{
    std::string path = ReadProfileFolder();
    if (path.empty()) {
        show_message_box(nullptr, "Profile Error", MB_ICONEXCLAMATION,
                         "GetProfilePathFromReg:\nCan't read profile path from registry");
        return std::string();
    }
    FindOrCreateFolder(path);
    return path;
}

std::string GetInstallDirFromReg()
{
    return ReadInstallFolder();
}
