// Byte order of the system's records.
// Multi-byte numbers travel and are stored in network byte order (big-endian). Doubles and the raw
// 16-bit patterns of reserved ids are kept in the machine's own order, which the stored files and the
// peers expect to be little-endian.
//
// Reading and writing a multi-byte field of a message or record goes through the one set below, named by
// whether it converts:
//   LoadNet16 / LoadNet32    the field is in network order; the result is a host-order number
//   StoreNet16 / StoreNet32  a host-order number is written in network order
//   LoadRaw16 / LoadRaw32    the bytes as they stand (ids kept in network order, echoed stamps and request
//                            numbers, machine-order fields); no conversion
//   StoreRaw16 / StoreRaw32  the value's bytes written as they stand
// The field may sit at any offset (no alignment is assumed).
#pragma once

#include "platform/WinTypes.h"

#include <arpa/inet.h>
#include <bit>
#include <cstring>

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

inline WORD LoadRaw16(const void* at)
{
    WORD value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
inline DWORD LoadRaw32(const void* at)
{
    DWORD value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
inline WORD LoadNet16(const void* at)
{
    return NetToHost16(LoadRaw16(at));
}
inline DWORD LoadNet32(const void* at)
{
    return NetToHost32(LoadRaw32(at));
}

inline void StoreRaw16(void* at, WORD value)
{
    std::memcpy(at, &value, sizeof value);
}
inline void StoreRaw32(void* at, DWORD value)
{
    std::memcpy(at, &value, sizeof value);
}
inline void StoreNet16(void* at, WORD hostValue)
{
    StoreRaw16(at, HostToNet16(hostValue));
}
inline void StoreNet32(void* at, DWORD hostValue)
{
    StoreRaw32(at, HostToNet32(hostValue));
}
