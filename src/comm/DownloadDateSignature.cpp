/*
 * Turns each stamp except spareNet from network to host byte order and logs it as local time text,
 * one log line a stamp.
 */
#include "comm/DownloadDateSignature.h"

#include "baselib/log_core.h"

#include <arpa/inet.h>
#include <ctime>
#include <string>

namespace {

// The ctime text of a stamp, with its line end.
std::string TimeText(DWORD stampNet)
{
    time_t stamp = static_cast<time_t>(ntohl(stampNet));
    char buffer[64] = {};
    // On failure a lone line end is returned, so the log line still ends the way the ctime text
    // would have ended it.
    if (ctime_r(&stamp, buffer) == nullptr)
        return "\n";
    return buffer;
}

}  // namespace

void PrintTime(const DownloadDateSignature& signature)
{
    log_message(2, "lastCountyDownloadDate time is %s", TimeText(signature.countyDateNet).c_str());
    log_message(2, "lastAgencyDownloadDate time is %s", TimeText(signature.agencyDateNet).c_str());
    log_message(2, "lastPSAPDownloadDate time is %s", TimeText(signature.psapDateNet).c_str());
    log_message(2, "lastRegionDownloadDate time is %s", TimeText(signature.regionDateNet).c_str());
    log_message(2, "lastResourceDownloadDate time is %s", TimeText(signature.resourceDateNet).c_str());
    log_message(2, "lastGroupDownloadDate time is %s", TimeText(signature.groupDateNet).c_str());
}
