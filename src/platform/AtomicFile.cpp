#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::mutex g_hookLock;
AtomicFileFaultHook g_faultHook;

AtomicFileFault AskFaultHook(const std::string& path)
{
    AtomicFileFaultHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        hook = g_faultHook;
    }
    return hook ? hook(path) : AtomicFileFault::None;
}

std::string FolderOf(const std::string& path)
{
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// Makes the rename itself durable.
void SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The batch of the calling thread: how deep batches are nested, and the folders whose sync waits for the end.
struct FolderSyncBatch {
    int depth = 0;
    std::vector<std::string> folders;
};
thread_local FolderSyncBatch t_batch;

// Syncs the folder now, or at the end of the thread's batch.
void SyncFolderOfCommit(const std::string& folder)
{
    if (t_batch.depth == 0) {
        SyncFolder(folder);
        return;
    }
    if (std::find(t_batch.folders.begin(), t_batch.folders.end(), folder) == t_batch.folders.end())
        t_batch.folders.push_back(folder);
}

}  // namespace

CAtomicFileBatch::CAtomicFileBatch()
{
    ++t_batch.depth;
}

CAtomicFileBatch::~CAtomicFileBatch()
{
    if (--t_batch.depth > 0)
        return;
    std::vector<std::string> folders = std::move(t_batch.folders);
    t_batch.folders.clear();
    for (const std::string& folder : folders)
        SyncFolder(folder);
}

AtomicFileFaultHook SetAtomicFileFaultHook(AtomicFileFaultHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    std::swap(g_faultHook, hook);
    return hook;
}

CAtomicFile::CAtomicFile(std::string path, mode_t mode) : m_path(std::move(path)), m_mode(mode)
{
    if (m_path.empty()) {
        m_error = ENOENT;
        return;
    }
    std::filesystem::path final(m_path);
    std::string pattern =
        (std::filesystem::path(FolderOf(m_path)) / ("." + final.filename().string() + ".tmpXXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);  // created 0600
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    m_tempPath = name.data();
}

CAtomicFile::~CAtomicFile()
{
    Discard();
}

void CAtomicFile::Discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

bool CAtomicFile::Write(const void* data, std::size_t size)
{
    if (m_fd < 0 || m_failed)
        return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(m_fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_error = n < 0 ? errno : ENOSPC;
            m_failed = true;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CAtomicFile::Commit()
{
    if (m_fd < 0 || m_failed)
        return false;
    AtomicFileFault fault = AskFaultHook(m_path);
    if (fault == AtomicFileFault::FailWrite) {
        m_error = ENOSPC;
        m_failed = true;
        Discard();
        return false;
    }
    if (::fchmod(m_fd, m_mode) != 0 || ::fsync(m_fd) != 0) {
        m_error = errno;
        m_failed = true;
        Discard();
        return false;
    }
    int closeResult = ::close(m_fd);
    m_fd = -1;
    if (closeResult != 0) {
        m_error = errno;
        m_failed = true;
        Discard();
        return false;
    }
    if (fault == AtomicFileFault::CrashBeforeRename) {
        // As after a crash: the synced temporary file stays, the old file was never replaced.
        m_tempPath.clear();
        m_error = EINTR;
        m_failed = true;
        return false;
    }
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        m_error = errno;
        m_failed = true;
        Discard();
        return false;
    }
    m_tempPath.clear();
    SyncFolderOfCommit(FolderOf(m_path));
    return true;
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, mode_t mode)
{
    CAtomicFile file(path, mode);
    return file.IsOpen() && file.Write(data, size) && file.Commit();
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, mode_t mode)
{
    return WriteFileAtomically(path, bytes.data(), bytes.size(), mode);
}
