/*
 * Builds paths, creates and empties folders, and turns a user name into a single folder name.
 * Failures come back as return values, through errno or the error_code overloads of
 * std::filesystem. Emptying a folder checks the target first, then removes its entries
 * recursively.
 */
#include "baselib/profile_folders.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Removes one entry below a folder whose contents are being deleted; never follows a link.
bool RemoveEntry(const fs::path& entry)
{
    std::error_code ec;
    fs::file_status st = fs::symlink_status(entry, ec);
    if (ec)
        return false;
    if (fs::is_directory(st)) {
        bool ok = true;
        // The call stands left of && so that one failure does not stop the remaining entries from
        // being removed.
        for (fs::directory_iterator it(entry, ec), end; !ec && it != end; it.increment(ec))
            ok = RemoveEntry(it->path()) && ok;
        if (ec)
            return false;
        return fs::remove(entry, ec) && ok;
    }
    return fs::remove(entry, ec);
}

}  // namespace

std::string WithTrailingSeparator(const std::string& root)
{
    if (root.empty() || IsSeparator(root.back()))
        return root;
    return root + "/";
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return WithTrailingSeparator(folder) + name;
}

BOOL PathExists(const std::string& path)
{
    struct stat st {};
    if (path.empty())
        return FALSE;
    if (::stat(path.c_str(), &st) == 0)
        return TRUE;
    // Denied access leaves existence unknown, and the path then counts as existing.
    return errno == EACCES ? TRUE : FALSE;
}

int CreateDir(const std::string& path)
{
    if (path.empty())
        return ENOENT;
    if (::mkdir(path.c_str(), 0755) == 0)
        return 0;
    return errno;
}

int FindOrCreateFolder(const std::string& path)
{
    if (path.empty())
        return ENOENT;
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return 0;
    // Something other than a folder holds the name, so creation is not tried.
    if (PathExists(path))
        return ENOTDIR;
    fs::create_directories(path, ec);
    if (ec)
        return ec.value();
    return fs::is_directory(path, ec) ? 0 : ENOTDIR;
}

int DeleteFolderContents(const std::string& folder)
{
    if (folder.empty())
        return -1;
    std::error_code ec;
    fs::path target(folder);
    // Resolving ".." and links first exposes a disguised root: "/a/.." becomes "/".
    fs::path canonical = fs::weakly_canonical(target, ec);
    if (ec || canonical == canonical.root_path())
        return -1;
    fs::file_status st = fs::symlink_status(target, ec);
    if (ec || !fs::is_directory(st))
        return -1;
    bool ok = true;
    for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec))
        ok = RemoveEntry(it->path()) && ok;
    return (ok && !ec) ? 0 : -1;
}

std::string CleanProfileFolderName(const std::string& userName)
{
    std::string name;
    for (char c : userName) {
        // The cast keeps bytes from 0x80 up, such as UTF-8 letters, which a signed char would make
        // negative and so drop.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            continue;
        name += IsSeparator(c) ? '_' : c;
    }
    // This runs after control characters are gone, since dropping one can bring two dots together.
    // "a/../b" arrives as "a_.._b" and becomes "a____b".
    for (std::size_t pos = name.find(".."); pos != std::string::npos; pos = name.find("..", pos))
        name.replace(pos, 2, "__");
    // A lone "." would name the folder above; nothing at all would name the profile folder itself.
    if (name == "." || name.empty())
        name = "_";
    return name;
}
