/*
 * Fills a system-parameters record with its defaults, converts its numbers in place between
 * network and host order, and tells whether a site holds a pre-shared key. The defaults are
 * written in network order, so a fresh record is in the stored form and an editor converts it like
 * a loaded one. Conversion walks from the record to the OMC sites to the site numbers, and the
 * direction is passed down to the two swap helpers. Nothing in the record tells which order it is
 * in, so the caller must pair the two directions.
 */
#include "database/SystemParamsRecord.h"

#include "database/ByteOrder.h"
#include "platform/Format.h"

#include <cstring>
#include <ctime>

namespace {

constexpr DWORD DEFAULT_SIP_TIMERS[SIP_TIMERS_NUM] = {500, 4000, 32000, 50000, 60000, 32000, 10000, 300000, 32000};
constexpr BYTE DEFAULT_FRAME_DURATION_MS = 20;
constexpr DWORD DEFAULT_IKE_LIFETIME_S = 3600;
constexpr DWORD DEFAULT_IPSEC_LIFETIME_S = 60;

void SetDefaultSiteTexts(sRegionalSite& site)
{
    CopyText(site.sipProxy, sizeof site.sipProxy, NO_SIP_PROXY_TEXT);
    CopyText(site.preSharedKey, sizeof site.preSharedKey, PRESHARED_KEY_NOT_SET);
}

void SetDefaultOmcSite(sOmcSiteBlock& block)
{
    SetDefaultSiteTexts(block.site);
    block.site.ikeLifetime = HostToNet32(DEFAULT_IKE_LIFETIME_S);
    block.site.ipSecLifetime = HostToNet32(DEFAULT_IPSEC_LIFETIME_S);
}

// Any direction other than SYSTEM_PARAMS_NETWORK_TO_HOST is taken as host to network.
DWORD Swap32(DWORD value, int direction)
{
    return direction == SYSTEM_PARAMS_NETWORK_TO_HOST ? NetToHost32(value) : HostToNet32(value);
}

WORD Swap16(WORD value, int direction)
{
    return direction == SYSTEM_PARAMS_NETWORK_TO_HOST ? NetToHost16(value) : HostToNet16(value);
}

// The numbers of a site that the editors work on in host order.
void ConvertSiteByteOrder(sRegionalSite& site, int direction)
{
    site.firewallIp = Swap32(site.firewallIp, direction);
    site.ikeLifetime = Swap32(site.ikeLifetime, direction);
    site.ipSecLifetime = Swap32(site.ipSecLifetime, direction);
}

void ConvertOmcSiteByteOrder(sOmcSiteBlock& block, int direction)
{
    ConvertSiteByteOrder(block.site, direction);
    block.omcIp = Swap32(block.omcIp, direction);
}

void ConvertRegionalSites(sSystemParamsRecord& record, int count, int direction)
{
    for (int i = 0; i < count; ++i)
        ConvertSiteByteOrder(record.regionalSites[i], direction);
}

}  // namespace

void SetDefaultSystemParams(sSystemParamsRecord& record)
{
    // Must come first: it also clears the reserved bytes and the regional sites after the first,
    // which nothing below sets.
    std::memset(&record, 0, sizeof record);

    record.versionNumber = SYSTEM_PARAMS_VERSION_NOT_SET;
    record.creationTime = HostToNet32(static_cast<DWORD>(std::time(nullptr)));

    for (int i = 0; i < SIP_TIMERS_NUM; ++i)
        record.sipTimers[i] = HostToNet32(DEFAULT_SIP_TIMERS[i]);

    // Every encoding type stays 0 (G711 ULAW).
    record.d2dFrameDuration = DEFAULT_FRAME_DURATION_MS;
    record.radioFrameDuration = DEFAULT_FRAME_DURATION_MS;
    record.confFrameDuration = DEFAULT_FRAME_DURATION_MS;
    record.pstnFrameDuration = DEFAULT_FRAME_DURATION_MS;
    record.ipSecEncryption = IPSEC_ENCRYPTION_DES;

    SetDefaultOmcSite(record.mainSite);
    SetDefaultOmcSite(record.secondarySite);

    // One site in network order, the bytes 00 01. The count has to match the single site filled in
    // below.
    record.regionalSitesNum = HostToNet16(1);
    sRegionalSite& first = record.regionalSites[0];
    first.regionIdNet = DEFAULT_REGIONAL_SITE_ID_RAW;  // raw pattern: the bytes FE FF
    SetDefaultSiteTexts(first);                        // its lifetimes stay 0
}

void ConvertSystemParamsByteOrder(sSystemParamsRecord& record, int direction)
{
    record.versionNumber = Swap16(record.versionNumber, direction);
    record.creationTime = Swap32(record.creationTime, direction);
    for (int i = 0; i < SIP_TIMERS_NUM; ++i)
        record.sipTimers[i] = Swap32(record.sipTimers[i], direction);

    ConvertOmcSiteByteOrder(record.mainSite, direction);
    ConvertOmcSiteByteOrder(record.secondarySite, direction);

    // The count limits the loop over the sites, so it is needed in host order: it is swapped
    // before the sites on the way in and after them on the way out.
    if (direction == SYSTEM_PARAMS_NETWORK_TO_HOST) {
        // For example the bytes 00 19 give 25, which is cut to 20: the 20 sites that the array
        // holds are converted and 20 is stored as the count.
        WORD count = NetToHost16(record.regionalSitesNum);
        if (count > MAX_REGIONAL_SITES)
            count = MAX_REGIONAL_SITES;
        record.regionalSitesNum = count;
        ConvertRegionalSites(record, count, direction);
    } else {
        WORD count = record.regionalSitesNum;
        if (count > MAX_REGIONAL_SITES)
            count = MAX_REGIONAL_SITES;
        ConvertRegionalSites(record, count, direction);
        record.regionalSitesNum = HostToNet16(count);
    }
}

bool IsPreSharedKeySet(const sRegionalSite& site)
{
    std::string key = TextFromField(site.preSharedKey, sizeof site.preSharedKey);
    return !key.empty() && key != PRESHARED_KEY_NOT_SET;
}
