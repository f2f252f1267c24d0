/*
 * Builds the sample record that the page tests start from, along with small helpers for reading
 * controls and preparing port settings. SampleSystemParamsHost fills the defaults, turns them to
 * host order and then overwrites fields with recognisable values. NetworkImage goes the other way
 * on a copy, so the caller's record stays in host order. Fields whose names end in Net keep
 * network order even in the host-order record.
 */
#include "SystemParamsSamples.h"

#include "database/ByteOrder.h"
#include "platform/Format.h"
#include "platform/Wnd.h"

#include <arpa/inet.h>
#include <cstring>

namespace {

// Clears the proxy and key fields before copying, so no bytes of a longer default remain behind
// the new text. This matters wherever records are compared byte by byte.
void SetSite(sRegionalSite& site, const char* proxy, DWORD firewallHost, const char* key, const char* name)
{
    std::memset(site.sipProxy, 0, sizeof site.sipProxy);
    CopyText(site.sipProxy, sizeof site.sipProxy, proxy);
    site.firewallIp = firewallHost;
    std::memset(site.preSharedKey, 0, sizeof site.preSharedKey);  // no trace of the "not set" placeholder
    CopyText(site.preSharedKey, sizeof site.preSharedKey, key);
    site.ikeLifetime = 7200;
    site.ipSecLifetime = 600;
    site.carriedValues[0] = 0x11111111;
    site.carriedValues[1] = 0x22222222;
    CopyText(site.siteName, sizeof site.siteName, name);
}

}  // namespace

sSystemParamsRecord SampleSystemParamsHost()
{
    sSystemParamsRecord record;
    SetDefaultSystemParams(record);
    // The defaults come in network order, so they are swapped before the assignments below, which
    // write host-order values.
    ConvertSystemParamsByteOrder(record, SYSTEM_PARAMS_NETWORK_TO_HOST);
    record.versionNumber = 7;
    record.creationTime = 1700000000;
    const DWORD timers[SIP_TIMERS_NUM] = {501, 4001, 32001, 50001, 60001, 32002, 10001, 300001, 32003};
    std::memcpy(record.sipTimers, timers, sizeof timers);
    record.ikeEncryption = IKE_ENCRYPTION_3DES;
    record.ikeIntegrity = INTEGRITY_MD5;
    record.ipSecEncryption = IPSEC_ENCRYPTION_DES;
    record.ipSecIntegrity = INTEGRITY_MD5;
    record.ipSecProtocol = SECURITY_PROTOCOL_ESP;
    record.ipSecEnabled = 1;

    SetSite(record.mainSite.site, "10.0.1.10", 0x0A0001FE, "Main-Key.1", "Central");
    record.mainSite.serverMode = OMC_SERVER_ACTIVE;
    record.mainSite.omcIp = 0x0A000105;
    record.mainSite.site.supportKeyExchangeForSubnets = 1;
    record.mainSite.site.encDomainPrefixLength = 24;
    record.mainSite.site.encDomainNetworkNet = HostToNet32(0x0A010000);
    SetSite(record.secondarySite.site, "10.0.2.10", 0, "Main-Key.1", "Backup");
    record.secondarySite.omcIp = 0x0A000205;

    record.regionalSitesNum = 2;
    SetSite(record.regionalSites[0], "10.0.3.10", 0, "Main-Key.1", "Default");
    record.regionalSites[0].regionIdNet = DEFAULT_REGIONAL_SITE_ID_RAW;
    SetSite(record.regionalSites[1], "10.0.4.10", 0x0A0004FE, "Main-Key.1", "North");
    // Region ids are kept in network order too, so region 1 is stored swapped.
    record.regionalSites[1].regionIdNet = HostToNet16(1);
    return record;
}

GoldenBytes NetworkImage(const sSystemParamsRecord& hostRecord)
{
    sSystemParamsRecord network = hostRecord;
    ConvertSystemParamsByteOrder(network, SYSTEM_PARAMS_HOST_TO_NETWORK);
    GoldenBytes bytes(sizeof network);
    bytes.Bytes(0, BytesOf(network));
    return bytes;
}

std::string ControlText(CWnd& window, int id)
{
    CWnd* control = window.GetDlgItem(id);
    // A missing control gives a marker text, so the comparison fails with a readable message
    // instead of a crash.
    return control != nullptr ? control->GetWindowText() : std::string("<no control>");
}

void SetAcceptablePortSettingsNet(sResourceDbConfig& port)
{
    port.pttPriority = 2;
    port.corMode = 1;
    port.groupCount = htonl(1);
    port.groupIdsNet[0] = htonl(5);
    port.messageTrunkTimer = htons(3000);
    port.ignoreRxAfterTx = htons(500);
    port.vadThreshold = htons(40);
    port.voiceDecayTime = htons(1000);
    port.modulatorGain = 20;
    port.discriminatorGain = 10;
}
