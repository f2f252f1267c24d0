#include "baselib/log_file_map.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Gives the file `size` bytes with their blocks allocated. posix_fallocate reports its error as its result.
bool Reserve(int fd, std::size_t size)
{
    int result;
    do {
        result = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
    } while (result == EINTR);
    return result == 0;
}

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
    if (!Reserve(fd, room)) {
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
    return true;
}

bool LogFileMap::Grow(std::size_t needed)
{
    std::size_t room = m_room;
    while (room < needed)
        room *= 2;
    if (!Reserve(m_fd, room))
        return false;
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
    for (int i = 0; i < count; ++i) {
        std::memcpy(m_base + m_used, pieces[i], lengths[i]);
        m_used += lengths[i];
    }
    return true;
}

LogFileMap::Detached LogFileMap::Detach()
{
    Detached map{m_fd, m_base, m_room, m_used};
    m_fd = -1;
    m_base = nullptr;
    m_room = 0;
    m_used = 0;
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
