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

// A file committed inside a batch: written, its temporary file still open.
struct PendingFile {
    int fd;
    std::string tempPath;
    std::string path;
};

// The batch of the calling thread: how deep batches are nested, and the files waiting for its end.
struct ThreadBatch {
    int depth = 0;
    std::vector<PendingFile> files;
};
thread_local ThreadBatch t_batch;

void DiscardPending(const PendingFile& file)
{
    if (file.fd >= 0)
        ::close(file.fd);
    ::unlink(file.tempPath.c_str());
}

}  // namespace

CAtomicFileBatch::CAtomicFileBatch()
{
    ++t_batch.depth;
}

CAtomicFileBatch::~CAtomicFileBatch()
{
    Finish();
    --t_batch.depth;
}

bool CAtomicFileBatch::Finish()
{
    if (t_batch.depth != 1)
        return true;
    std::vector<PendingFile> files = std::move(t_batch.files);
    t_batch.files.clear();
    // 1. Every file's bytes on the disk (their writes were started at their commits, so the syncs overlap).
    for (PendingFile& file : files) {
        int syncResult = ::fsync(file.fd);
        int syncError = errno;
        int closeResult = ::close(file.fd);
        int closeError = errno;
        file.fd = -1;
        if ((syncResult != 0 || closeResult != 0) && m_error == 0) {
            m_error = syncResult != 0 ? syncError : closeError;
            m_failedPath = file.path;
        }
    }
    if (m_error != 0) {
        for (const PendingFile& file : files)
            DiscardPending(file);
        return false;
    }
    // 2. Into place in the order of the commits; a failed rename stops the rest.
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (::rename(files[i].tempPath.c_str(), files[i].path.c_str()) != 0) {
            m_error = errno;
            m_failedPath = files[i].path;
            for (std::size_t rest = i; rest < files.size(); ++rest)
                DiscardPending(files[rest]);
            break;
        }
        std::string folder = FolderOf(files[i].path);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    // 3. The renames made durable, once per folder.
    for (const std::string& folder : folders)
        SyncFolder(folder);
    return m_error == 0;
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
    if (t_batch.depth > 0 && fault == AtomicFileFault::None)
        return CommitIntoBatch();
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
    SyncFolder(FolderOf(m_path));
    return true;
}

bool CAtomicFile::CommitIntoBatch()
{
    if (::fchmod(m_fd, m_mode) != 0) {
        m_error = errno;
        m_failed = true;
        Discard();
        return false;
    }
    // The disk starts on the bytes now; the batch's sync waits for them.
    ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    t_batch.files.push_back({m_fd, m_tempPath, m_path});
    m_fd = -1;
    m_tempPath.clear();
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
