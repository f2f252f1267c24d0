#include "platform/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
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

// The temporary files this process is writing now, by device and inode: a stale-temporary sweep leaves them alone.
// A temporary is entered in the same locked step that creates it and leaves after it is gone from its name.
using FileId = std::pair<dev_t, ino_t>;
std::mutex g_liveLock;
std::set<FileId> g_liveTemporaries;

// mkostemp's file, entered among the live temporaries; -1 with errno on failure.
int CreateLiveTemporary(std::vector<char>& name)
{
    std::lock_guard<std::mutex> lock(g_liveLock);
    int fd = ::mkostemp(name.data(), O_CLOEXEC);  // created 0600
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        g_liveTemporaries.insert({st.st_dev, st.st_ino});
    return fd;
}

void ForgetLiveTemporary(const FileId& id)
{
    std::lock_guard<std::mutex> lock(g_liveLock);
    g_liveTemporaries.erase(id);
}

FileId IdOf(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {0, 0};
    return {st.st_dev, st.st_ino};
}

// ".<name>.tmpXXXXXX": a leading dot, a name, ".tmp" and mkostemp's six letters or digits.
bool IsTemporaryName(const std::string& name)
{
    constexpr std::size_t kSuffix = 10;  // ".tmp" + 6
    if (name.size() < 2 + kSuffix || name[0] != '.')
        return false;
    const std::size_t tail = name.size() - kSuffix;
    if (name.compare(tail, 4, ".tmp") != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(tail + 4), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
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
    FileId id;
};

// The batch of the calling thread: how deep batches are nested, the files waiting for its end and the first failure
// of its save.
struct ThreadBatch {
    int depth = 0;
    std::vector<PendingFile> files;
    std::string failedPath;
    int error = 0;
};
thread_local ThreadBatch t_batch;

void NoteBatchFailure(const std::string& path, int error)
{
    if (t_batch.depth > 0 && t_batch.error == 0 && error != 0) {
        t_batch.error = error;
        t_batch.failedPath = path;
    }
}

void DiscardPending(const PendingFile& file)
{
    if (file.fd >= 0)
        ::close(file.fd);
    ::unlink(file.tempPath.c_str());
    ForgetLiveTemporary(file.id);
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
    // The save's first failure before this point is the batch's first.
    if (m_error == 0 && t_batch.error != 0) {
        m_error = t_batch.error;
        m_failedPath = t_batch.failedPath;
    }
    t_batch.error = 0;
    t_batch.failedPath.clear();
    // 1. Every file's bytes on the disk (their writes were started at their commits, so the syncs overlap).
    bool synced = true;
    for (PendingFile& file : files) {
        int syncResult = ::fsync(file.fd);
        int syncError = errno;
        int closeResult = ::close(file.fd);
        int closeError = errno;
        file.fd = -1;
        if (syncResult != 0 || closeResult != 0) {
            if (synced && m_error == 0) {
                m_error = syncResult != 0 ? syncError : closeError;
                m_failedPath = file.path;
            }
            synced = false;
        }
    }
    if (!synced) {
        for (const PendingFile& file : files)
            DiscardPending(file);
        return false;
    }
    // 2. Into place in the order of the commits; a failed rename stops the rest.
    bool placed = true;
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (::rename(files[i].tempPath.c_str(), files[i].path.c_str()) != 0) {
            if (m_error == 0) {
                m_error = errno;
                m_failedPath = files[i].path;
            }
            placed = false;
            for (std::size_t rest = i; rest < files.size(); ++rest)
                DiscardPending(files[rest]);
            break;
        }
        ForgetLiveTemporary(files[i].id);
        std::string folder = FolderOf(files[i].path);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    // 3. The renames made durable, once per folder.
    for (const std::string& folder : folders)
        SyncFolder(folder);
    return placed;
}

void CAtomicFileBatch::NoteFailure(const std::string& path, int error)
{
    NoteBatchFailure(path, error);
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
    m_fd = CreateLiveTemporary(name);
    if (m_fd < 0) {
        m_error = errno;
        NoteBatchFailure(m_path, m_error);
        return;
    }
    m_tempPath = name.data();
    FileId id = IdOf(m_fd);
    m_tempDevice = id.first;
    m_tempInode = id.second;
}

CAtomicFile::~CAtomicFile()
{
    Discard();
}

void CAtomicFile::Fail(int error)
{
    m_error = error;
    m_failed = true;
    NoteBatchFailure(m_path, error);
}

void CAtomicFile::ForgetTemporary()
{
    m_tempPath.clear();
    ForgetLiveTemporary({m_tempDevice, m_tempInode});
}

void CAtomicFile::Discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        ForgetTemporary();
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
            Fail(n < 0 ? errno : ENOSPC);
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
        Fail(ENOSPC);
        Discard();
        return false;
    }
    if (t_batch.depth > 0 && fault == AtomicFileFault::None)
        return CommitIntoBatch();
    if (::fchmod(m_fd, m_mode) != 0 || ::fsync(m_fd) != 0) {
        Fail(errno);
        Discard();
        return false;
    }
    int closeResult = ::close(m_fd);
    m_fd = -1;
    if (closeResult != 0) {
        Fail(errno);
        Discard();
        return false;
    }
    if (fault == AtomicFileFault::CrashBeforeRename) {
        // As after a crash: the synced temporary file stays, the old file was never replaced.
        ForgetTemporary();
        Fail(EINTR);
        return false;
    }
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        Fail(errno);
        Discard();
        return false;
    }
    ForgetTemporary();
    SyncFolder(FolderOf(m_path));
    return true;
}

bool CAtomicFile::CommitIntoBatch()
{
    if (::fchmod(m_fd, m_mode) != 0) {
        Fail(errno);
        Discard();
        return false;
    }
    // The disk starts on the bytes now; the batch's sync waits for them.
    ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    t_batch.files.push_back({m_fd, m_tempPath, m_path, {m_tempDevice, m_tempInode}});
    m_fd = -1;
    m_tempPath.clear();  // the batch owns it now, and forgets it when it is gone
    return true;
}

int RemoveStaleAtomicFileTemporaries(const std::string& folder)
{
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsTemporaryName(name))
            continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // Checked and removed in one locked step: a temporary being created now is entered before it can be seen.
        std::lock_guard<std::mutex> lock(g_liveLock);
        if (g_liveTemporaries.count({st.st_dev, st.st_ino}) != 0)
            continue;
        if (::unlink(it->path().c_str()) == 0)
            ++removed;
    }
    return removed;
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
