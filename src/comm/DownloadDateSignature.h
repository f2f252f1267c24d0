// The download-date signature: how recent the program's copy of each table of the system database is. Sent with the
// login to the OMC, kept by the profile manager in Date.dat and LastDownloadDate.dat. All zeros asks for everything.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>

#pragma pack(push, 1)

// Seven time stamps (seconds since 1970), network byte order.
struct DownloadDateSignature {
    DWORD resourceDateNet;
    DWORD groupDateNet;
    DWORD psapDateNet;
    DWORD countyDateNet;
    DWORD regionDateNet;
    DWORD agencyDateNet;
    DWORD spareNet;
};

#pragma pack(pop)

static_assert(sizeof(DownloadDateSignature) == 28);
static_assert(offsetof(DownloadDateSignature, resourceDateNet) == 0);
static_assert(offsetof(DownloadDateSignature, groupDateNet) == 4);
static_assert(offsetof(DownloadDateSignature, psapDateNet) == 8);
static_assert(offsetof(DownloadDateSignature, countyDateNet) == 12);
static_assert(offsetof(DownloadDateSignature, regionDateNet) == 16);
static_assert(offsetof(DownloadDateSignature, agencyDateNet) == 20);
static_assert(offsetof(DownloadDateSignature, spareNet) == 24);

// Logs the dates of the signature at level 2, each with the local time text of its stamp.
void PrintTime(const DownloadDateSignature& signature);
