#include "baselib/log_file_map.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

// Pages are made ready this many bytes at a time: one call for some hundreds of lines.
constexpr std::size_t kPreparePiece = 64 * 1024;
// How far ahead of the lines the warmer thread makes pages ready.
constexpr std::size_t kWarmAhead = 4 * kPreparePiece;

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

}  // namespace

LogFileMap::~LogFileMap()
{
    Close();
}

bool LogFileMap::Open(int fd, std::size_t room)
{
    Close();
    if (fd < 0 || room == 0)
        return false;
    if (!SetSize(fd, room)) {
        ::ftruncate(fd, 0);
        return false;
    }
    void* base = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        ::ftruncate(fd, 0);
        return false;
    }
    m_fd = fd;
    m_base = static_cast<char*>(base);
    m_room = room;
    m_used = 0;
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
            if (!MakeWritable(m_fd, m_base, m_prepared, target))
                return false;
            m_prepared = target;
            m_requested = target;
        }
    }
    // The warmer is asked for the next pieces while the lines still have a while to go before they need them.
    if (m_requested == m_prepared && m_prepared < m_room && m_prepared - end < kWarmAhead) {
        m_requested = std::min(m_room, m_prepared + kWarmAhead);
        PageWarmer::Instance().Request(m_generation, m_fd, m_base, m_prepared, m_requested);
    }
    return true;
}

bool LogFileMap::Grow(std::size_t needed)
{
    std::size_t room = m_room;
    while (room < needed)
        room *= 2;
    if (!SetSize(m_fd, room))
        return false;
    PageWarmer::Instance().Forget(m_generation);
    m_requested = m_prepared;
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
    std::size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += lengths[i];
    if (total > m_room - m_used && !Grow(m_used + total))
        return false;
    if (!Prepare(m_used + total))
        return false;
    for (int i = 0; i < count; ++i) {
        std::memcpy(m_base + m_used, pieces[i], lengths[i]);
        m_used += lengths[i];
    }
    return true;
}

LogFileMap::Detached LogFileMap::Detach()
{
    if (m_base != nullptr)
        PageWarmer::Instance().Forget(m_generation);
    Detached map{m_fd, m_base, m_room, m_used};
    m_fd = -1;
    m_base = nullptr;
    m_room = 0;
    m_used = 0;
    m_prepared = 0;
    m_requested = 0;
    return map;
}

int LogFileMap::Close(const Detached& map)
{
    if (map.base == nullptr)
        return 0;
    ::munmap(map.base, map.room);
    return ::ftruncate(map.fd, static_cast<off_t>(map.used)) == 0 ? 0 : -1;
}

int LogFileMap::Close()
{
    return Close(Detach());
}
