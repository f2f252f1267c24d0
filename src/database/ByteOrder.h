// Byte order of the system's records.
// Multi-byte numbers travel and are stored in network byte order (big-endian). Doubles and the raw
// 16-bit patterns of reserved ids are kept in the machine's own order, which the stored files and the
// peers expect to be little-endian.
#pragma once

#include "platform/WinTypes.h"

#include <arpa/inet.h>
#include <bit>

static_assert(std::endian::native == std::endian::little,
              "the records keep doubles and reserved ids in little-endian machine order");

inline WORD HostToNet16(WORD value)
{
    return htons(value);
}
inline WORD NetToHost16(WORD value)
{
    return ntohs(value);
}
inline DWORD HostToNet32(DWORD value)
{
    return htonl(value);
}
inline DWORD NetToHost32(DWORD value)
{
    return ntohl(value);
}
