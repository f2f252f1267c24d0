/*
 * Finds the profile and installation folders through replaceable readers, with the registry as the
 * fallback; each lookup copies its reader under the shared lock and calls the copy after the lock
 * is released, so a reader may itself call the setters.
 */
#include "comm/InstallFolders.h"

#include "platform/Registry.h"

#include <mutex>
#include <utility>

namespace
{

std::mutex g_lock;
FolderReader g_profileReader;
FolderReader g_installReader;

std::string ReadRegistryFolder(const char* key, const char* value)
{
    std::string text;
    if (!RegistryReadString(key, value, text))
        return std::string();
    return text;
}

FolderReader Current(const FolderReader& reader)
{
    // The argument arrives by reference, so the shared reader is first touched here, with the lock
    // held.
    std::lock_guard<std::mutex> lock(g_lock);
    return reader;
}

} // namespace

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
    if (reader)
        return reader();
    return ReadRegistryFolder("HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Profile", "ProfileDir");
}

std::string ReadInstallFolder()
{
    FolderReader reader = Current(g_installReader);
    if (reader)
        return reader();
    return ReadRegistryFolder("HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Configuration", "InstallDir");
}
