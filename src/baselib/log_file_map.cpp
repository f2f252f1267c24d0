#include "baselib/log_file_map.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Pages are made ready this many bytes at a time: one call for some hundreds of lines.
constexpr std::size_t kPreparePiece = 64 * 1024;
// How far ahead of the lines the warmer thread makes pages ready.
constexpr std::size_t kWarmAhead = 4 * kPreparePiece;
// The pace of lines is looked at in windows of this time...
constexpr std::chrono::milliseconds kPaceWindow{10};
// ...a window with more lines than this is busy (16 lines a millisecond)...
constexpr int kBusyWindowLines = 160;
// ...and after this many busy windows in a row (a twentieth of a second of some 16,000 lines a second or more, far
// beyond what an operator reads), lines are left to the writer thread until the pace drops.
constexpr int kBusyWindowsBeforeDeferring = 5;
// How long the writer thread lets a burst gather before it writes it.
constexpr std::chrono::microseconds kBurstGathering{1000};

// Gives the file `size` bytes without blocks yet: cutting such a file back, or deleting it, never waits for the
// disk the way blocks allocated up front make it wait.
bool SetSize(int fd, std::size_t size)
{
    int result;
    do {
        result = ::ftruncate(fd, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Makes the mapped pages of [begin, end) writable at once, as a write to each would: the file system reserves their
// disk space now and says so when it has none (a fault in a later copy would end the program instead). Where the
// kernel cannot do that, the file's blocks for the whole range are allocated instead.
bool MakeWritable(int fd, char* base, std::size_t begin, std::size_t end)
{
    if (begin >= end)
        return true;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t first = begin / page * page;
    int result;
    do {
        result = ::madvise(base + first, end - first, MADV_POPULATE_WRITE);
    } while (result != 0 && (errno == EINTR || errno == EAGAIN));
    if (result == 0)
        return true;
    if (errno != EINVAL)
        return false;
    do {
        result = ::posix_fallocate(fd, static_cast<off_t>(first), static_cast<off_t>(end - first));
    } while (result == EINTR);
    return result == 0;
}

// Touches every page that starts in [begin, end) with a read, so that the first copy of a line into a page finds it
// mapped (on a virtual machine the first access of a page mapped anew is costly, whichever thread makes it). A page
// that starts before begin may be taking lines already: it is left alone.
void TouchPages(const char* base, std::size_t begin, std::size_t end)
{
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (std::size_t offset = (begin + page - 1) / page * page; offset < end; offset += page)
        static_cast<void>(*static_cast<const volatile char*>(base + offset));
}

// A thread that makes the pages of the open map ready ahead of its lines, so that the logging threads do not wait
// for it. It takes one range at a time; the map's owner reads how far it got, and before unmapping or moving the
// map it makes the thread let go of it (Forget). A range it has not finished is never written by anyone else.
class PageWarmer {
public:
    static PageWarmer& Instance()
    {
        // Never destroyed: the thread may still wait on it while the program ends.
        static PageWarmer* warmer = new PageWarmer;
        return *warmer;
    }

    // Asks for [begin, end) of the map of that generation, in place of an earlier request.
    void Request(unsigned long generation, int fd, char* base, std::size_t begin, std::size_t end)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_forked)
            return;  // the pages are made ready by the writer itself
        if (!m_running) {
            std::thread(&PageWarmer::Run, this).detach();
            m_running = true;
        }
        m_request = {generation, fd, base, begin, end};
        m_pending = true;
        m_wake.notify_one();
    }

    // The range of the map of that generation that the thread made ready last ({0, 0} for none), once it is not
    // at that map any more: waits while it works on it, and drops a request for it that it has not begun.
    std::pair<std::size_t, std::size_t> Finished(unsigned long generation)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_done.wait(lock, [&] { return !m_busy || m_work.generation != generation; });
        if (m_pending && m_request.generation == generation)
            m_pending = false;
        if (m_finished.generation != generation)
            return {0, 0};
        return {m_finished.begin, m_finished.end};
    }

    // The thread lets go of the map of that generation: a request for it is dropped, and work on it is waited for.
    void Forget(unsigned long generation) { Finished(generation); }

private:
    struct Range {
        unsigned long generation = 0;
        int fd = -1;
        char* base = nullptr;
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    PageWarmer()
    {
        // A child process has no such thread, must not find the lock held by it, and gets none of its own: the
        // waits of the parent's thread left behind in the copied condition variables would lose its wake-ups.
        ::pthread_atfork([] { Instance().m_lock.lock(); }, [] { Instance().m_lock.unlock(); },
                         [] {
                             PageWarmer& warmer = Instance();
                             warmer.m_forked = true;
                             warmer.m_busy = false;
                             warmer.m_pending = false;
                             warmer.m_lock.unlock();
                         });
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [&] { return m_pending; });
            m_work = m_request;
            m_pending = false;
            m_busy = true;
            lock.unlock();
            const bool ready = MakeWritable(m_work.fd, m_work.base, m_work.begin, m_work.end);
            if (ready)
                TouchPages(m_work.base, m_work.begin, m_work.end);
            lock.lock();
            m_busy = false;
            if (ready)
                m_finished = m_work;
            m_done.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    bool m_running = false;
    bool m_forked = false;
    bool m_pending = false;
    bool m_busy = false;
    Range m_request;
    Range m_work;
    Range m_finished;
};

std::atomic<unsigned long> g_nextGeneration{1};

// The pace of the program's lines (read and written by the thread that holds the log lock).
struct LinePace {
    std::chrono::steady_clock::time_point windowStart;
    int windowLines = 0;
    int busyWindows = 0;

    // Counts a line; true while lines come in a sustained burst.
    bool Burst()
    {
        const auto now = std::chrono::steady_clock::now();
        const auto since = now - windowStart;
        if (since >= kPaceWindow) {
            const bool busy = since < 2 * kPaceWindow && windowLines > kBusyWindowLines;
            busyWindows = busy ? busyWindows + 1 : 0;
            windowStart = now;
            windowLines = 0;
        }
        ++windowLines;
        return busyWindows >= kBusyWindowsBeforeDeferring;
    }
};
LinePace g_pace;

// Writes [begin, end) of base to fd at the same offsets. false when a write failed.
bool WriteRange(int fd, const char* base, std::size_t begin, std::size_t end, std::size_t* written)
{
    while (begin < end) {
        const ssize_t result = ::pwrite(fd, base + begin, end - begin, static_cast<off_t>(begin));
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (result == 0)
            return false;
        begin += static_cast<std::size_t>(result);
        *written = begin;
    }
    return true;
}

// A twin is named after its log folder's key and its log file's name, with this ending.
constexpr const char* kTwinSuffix = ".lines";

}  // namespace

// The thread that writes the lines of a burst into the log file, a moment after the burst began. It serves the map
// that asked last; before the map is detached, it lets go of it (Forget).
class LineWriter {
public:
    static LineWriter& Instance()
    {
        // Never destroyed: the thread may still wait on it while the program ends.
        static LineWriter* writer = new LineWriter;
        return *writer;
    }

    void Schedule(LogFileMap* map)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_running) {
            std::thread(&LineWriter::Run, this).detach();
            m_running = true;
        }
        m_request = map;
        m_wake->notify_one();
    }

    // The writer lets go of the map: a request for it is dropped, and work on it is hurried and waited for.
    void Forget(LogFileMap* map)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_work == map) {
            m_hurry = true;
            m_wake->notify_all();
        }
        m_done->wait(lock, [&] { return m_work != map; });
        if (m_request == map)
            m_request = nullptr;
    }

private:
    LineWriter()
    {
        // A child process starts a thread of its own when it needs one. It must not find the lock held by the
        // parent's thread, nor wait on the condition variables that the parent's thread was waiting on (their copies
        // would lose its wake-ups): it gets new ones, the copies are let go.
        ::pthread_atfork([] { Instance().m_lock.lock(); }, [] { Instance().m_lock.unlock(); },
                         [] {
                             LineWriter& writer = Instance();
                             writer.m_running = false;
                             writer.m_request = nullptr;
                             writer.m_work = nullptr;
                             writer.m_hurry = false;
                             writer.m_wake = new std::condition_variable;
                             writer.m_done = new std::condition_variable;
                             writer.m_lock.unlock();
                         });
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake->wait(lock, [&] { return m_request != nullptr; });
            m_work = m_request;
            m_request = nullptr;
            m_wake->wait_for(lock, kBurstGathering, [&] { return m_hurry; });
            m_hurry = false;
            lock.unlock();
            // Cleared before the write: a line copied after this asks again, one copied before is written now.
            m_work->m_writeScheduled = false;
            m_work->WriteOut();
            lock.lock();
            m_work = nullptr;
            m_done->notify_all();
        }
    }

    std::mutex m_lock;
    // Never deleted (see the fork handler).
    std::condition_variable* m_wake = new std::condition_variable;
    std::condition_variable* m_done = new std::condition_variable;
    bool m_running = false;
    LogFileMap* m_request = nullptr;
    LogFileMap* m_work = nullptr;
    bool m_hurry = false;  // the map being gathered for is let go of: write at once
};

LogFileMap::~LogFileMap()
{
    Close();
}

namespace {

// FNV-1a: the same folder gives the same number in every run of the program.
std::uint64_t FolderNumber(const std::string& folder)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : folder) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string FolderKey(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    if (error)
        absolute = folder;
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    char key[24];
    std::snprintf(key, sizeof key, "%016llx-", static_cast<unsigned long long>(FolderNumber(text)));
    return key;
}

// A folder of the user's own, in memory where the machine offers one, for the twins of every log folder: a log
// folder holds log files only. Empty when there is no such folder that only this user can reach.
std::filesystem::path TwinFolder()
{
    std::vector<std::filesystem::path> bases;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
        bases.emplace_back(runtime);
    bases.emplace_back("/dev/shm");
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (!error)
        bases.push_back(temp);
    const std::string name = "korla-ct-log-twins-" + std::to_string(::getuid());
    for (const std::filesystem::path& base : bases) {
        const std::filesystem::path folder = base / name;
        ::mkdir(folder.c_str(), 0700);
        struct stat status {};
        if (::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
            (status.st_mode & 077) == 0)
            return folder;
    }
    return {};
}

}  // namespace

std::string LogFileMap::TwinPath(const std::string& path)
{
    const std::filesystem::path folder = TwinFolder();
    if (folder.empty())
        return {};
    const std::filesystem::path file(path);
    return (folder / (FolderKey(file.parent_path()) + file.filename().string() + kTwinSuffix)).string();
}

bool LogFileMap::Open(int fd, const std::string& path, std::size_t room)
{
    Close();
    if (fd < 0 || room == 0 || path.empty())
        return false;
    const std::string twinPath = TwinPath(path);
    if (twinPath.empty())
        return false;
    const int twinFd = ::open(twinPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (twinFd < 0)
        return false;
    // Held while the twin is in use: the recovery of another program's start leaves a held twin alone.
    ::flock(twinFd, LOCK_EX | LOCK_NB);
    const auto giveUp = [&] {
        ::close(twinFd);
        ::unlink(twinPath.c_str());
        return false;
    };
    if (!SetSize(twinFd, room))
        return giveUp();
    void* base = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_SHARED, twinFd, 0);
    if (base == MAP_FAILED)
        return giveUp();
    m_fd = fd;
    m_twinFd = twinFd;
    m_twinPath = twinPath;
    m_base = static_cast<char*>(base);
    m_room = room;
    m_used = 0;
    m_written = 0;
    m_writeScheduled = false;
    m_prepared = 0;
    m_requested = 0;
    m_generation = g_nextGeneration++;
    if (!Prepare(1)) {
        Close();
        return false;
    }
    return true;
}

bool LogFileMap::Prepare(std::size_t end)
{
    if (end > m_prepared) {
        // What the warmer made ready first; the rest here, when it has not got that far.
        const auto [begin, finished] = PageWarmer::Instance().Finished(m_generation);
        if (begin <= m_prepared && finished > m_prepared)
            m_prepared = finished;
        m_requested = std::max(m_requested, m_prepared);
        if (end > m_prepared) {
            const std::size_t target = std::min(m_room, (end + kPreparePiece - 1) / kPreparePiece * kPreparePiece);
            if (!MakeWritable(m_twinFd, m_base, m_prepared, target))
                return false;
            m_prepared = target;
            m_requested = target;
        }
    }
    // The warmer is asked for the next pieces while the lines still have a while to go before they need them.
    if (m_requested == m_prepared && m_prepared < m_room && m_prepared - end < kWarmAhead) {
        m_requested = std::min(m_room, m_prepared + kWarmAhead);
        PageWarmer::Instance().Request(m_generation, m_twinFd, m_base, m_prepared, m_requested);
    }
    return true;
}

bool LogFileMap::Grow(std::size_t needed)
{
    std::size_t room = m_room;
    while (room < needed)
        room *= 2;
    if (!SetSize(m_twinFd, room))
        return false;
    PageWarmer::Instance().Forget(m_generation);
    m_requested = m_prepared;
    std::lock_guard<std::mutex> lock(m_writeLock);
    void* base = ::mremap(m_base, m_room, room, MREMAP_MAYMOVE);
    if (base == MAP_FAILED)
        return false;
    m_base = static_cast<char*>(base);
    m_room = room;
    return true;
}

bool LogFileMap::Append(const char* const* pieces, const std::size_t* lengths, int count)
{
    if (m_base == nullptr)
        return false;
    std::size_t used = m_used.load(std::memory_order_relaxed);
    std::size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += lengths[i];
    if (total > m_room - used && !Grow(used + total))
        return false;
    if (!Prepare(used + total))
        return false;
    for (int i = 0; i < count; ++i) {
        std::memcpy(m_base + used, pieces[i], lengths[i]);
        used += lengths[i];
    }
    m_used.store(used, std::memory_order_release);
    PassOn();
    return true;
}

void LogFileMap::PassOn()
{
    if (!g_pace.Burst()) {
        WriteOut();
        return;
    }
    if (!m_writeScheduled.exchange(true))
        LineWriter::Instance().Schedule(this);
}

bool LogFileMap::WriteOut()
{
    std::lock_guard<std::mutex> lock(m_writeLock);
    if (m_base == nullptr)
        return true;
    return WriteRange(m_fd, m_base, m_written, m_used.load(std::memory_order_acquire), &m_written);
}

LogFileMap::Detached LogFileMap::Detach()
{
    if (m_base != nullptr) {
        PageWarmer::Instance().Forget(m_generation);
        LineWriter::Instance().Forget(this);
    }
    Detached map{m_fd, m_twinFd, m_twinPath, m_base, m_room, m_used.load(), m_written};
    std::lock_guard<std::mutex> lock(m_writeLock);
    m_fd = -1;
    m_twinFd = -1;
    m_twinPath.clear();
    m_base = nullptr;
    m_room = 0;
    m_used = 0;
    m_written = 0;
    m_prepared = 0;
    m_requested = 0;
    return map;
}

int LogFileMap::Close(const Detached& map)
{
    if (map.base == nullptr)
        return 0;
    std::size_t written = map.written;
    const bool whole = WriteRange(map.fd, map.base, written, map.used, &written);
    ::munmap(map.base, map.room);
    if (whole)
        ::unlink(map.twinPath.c_str());
    ::close(map.twinFd);
    return whole ? 0 : -1;
}

int LogFileMap::Close()
{
    return Close(Detach());
}

namespace {

// The lines a twin holds: up to its first zero byte (a line never holds one), and only whole lines.
std::string TwinLines(int fd)
{
    std::string text;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        const char* zero = static_cast<const char*>(std::memchr(buffer, '\0', static_cast<std::size_t>(got)));
        text.append(buffer, zero != nullptr ? static_cast<std::size_t>(zero - buffer) : static_cast<std::size_t>(got));
        if (zero != nullptr)
            break;
    }
    const std::size_t end = text.rfind('\n');
    text.resize(end == std::string::npos ? 0 : end + 1);
    return text;
}

// Puts the lines of the twin beyond what its log file holds into the log file, at the same offsets.
bool RecoverTwin(const std::filesystem::path& twin, const std::filesystem::path& file)
{
    const int twinFd = ::open(twin.c_str(), O_RDONLY | O_CLOEXEC);
    if (twinFd < 0)
        return false;
    if (::flock(twinFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(twinFd);
        return false;  // its program still writes it
    }
    const std::string lines = TwinLines(twinFd);
    bool recovered = true;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        recovered = false;
    } else if (static_cast<std::size_t>(status.st_size) < lines.size()) {
        std::size_t written = 0;
        recovered = WriteRange(fd, lines.data(), static_cast<std::size_t>(status.st_size), lines.size(), &written);
    }
    if (fd >= 0)
        ::close(fd);
    if (recovered)
        ::unlink(twin.c_str());
    ::close(twinFd);
    return recovered;
}

}  // namespace

int LogFileMap::RecoverTwins(const std::string& folder)
{
    const std::filesystem::path twins = TwinFolder();
    if (twins.empty() || folder.empty())
        return 0;
    const std::string key = FolderKey(folder);
    std::error_code error;
    std::filesystem::directory_iterator entries(twins, error);
    if (error)
        return 0;
    int recovered = 0;
    const std::size_t suffix = std::strlen(kTwinSuffix);
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= key.size() + suffix || name.compare(0, key.size(), key) != 0 ||
            name.compare(name.size() - suffix, suffix, kTwinSuffix) != 0)
            continue;
        const std::string fileName = name.substr(key.size(), name.size() - key.size() - suffix);
        if (RecoverTwin(entry.path(), std::filesystem::path(folder) / fileName))
            ++recovered;
    }
    return recovered;
}
