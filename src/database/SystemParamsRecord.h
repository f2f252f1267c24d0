// The system-parameters record that every gateway unit of a system shares.
// As stored and sent every multi-byte number is in network byte order; an editor turns the listed
// numbers into host order on its own copy (ConvertSystemParamsByteOrder) and back before storing.
// Region ids, texts, single bytes and the encryption-domain network address are never converted.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>

constexpr int MAX_REGIONAL_SITES = 20;
constexpr std::size_t SYSTEM_PARAMS_RECORD_SIZE = 2246;
constexpr std::size_t SYSTEM_PARAMS_FIXED_PART_SIZE = 286;
constexpr std::size_t REGIONAL_SITE_SIZE = 98;
constexpr std::size_t OMC_SITE_BLOCK_SIZE = 111;
constexpr int SIP_TIMERS_NUM = 9;

// Talk-path encoding types.
constexpr BYTE ENCODING_G711_ULAW = 0;  // "G711 ULAW 64 KBPS"
constexpr BYTE ENCODING_G711_ALAW = 8;  // "G711 ALAW 64 KBPS"
constexpr BYTE ENCODING_G729 = 18;      // "G729 8 KBPS"

// IP-Sec choices.
constexpr BYTE IKE_ENCRYPTION_3DES = 0;
constexpr BYTE INTEGRITY_MD5 = 0;
constexpr BYTE IPSEC_ENCRYPTION_DES = 1;
constexpr BYTE SECURITY_PROTOCOL_ESP = 0;

// OMC server mode of a site block.
constexpr BYTE OMC_SERVER_STANDBY = 0;
constexpr BYTE OMC_SERVER_ACTIVE = 1;
constexpr BYTE OMC_SERVER_UNDETERMINED = 2;  // shown as "Unknown"

// Version number of a record that is not a stored version (never set).
constexpr WORD SYSTEM_PARAMS_VERSION_NOT_SET = 0xFFFF;

// Region id of the site that the sites page always keeps. A raw 16-bit pattern, stored as it is:
// the bytes FE FF.
constexpr WORD DEFAULT_REGIONAL_SITE_ID_RAW = 0xFFFE;

// The text that the defaults put into every pre-shared key field. It only ever means "no key set";
// it is never a key.
constexpr char PRESHARED_KEY_NOT_SET[] = "ok-NUL-by-set";

constexpr char NO_SIP_PROXY_TEXT[] = "0.0.0.0";

// Conversion directions of ConvertSystemParamsByteOrder.
constexpr int SYSTEM_PARAMS_NETWORK_TO_HOST = 0;
constexpr int SYSTEM_PARAMS_HOST_TO_NETWORK = 1;

#pragma pack(push, 1)

// One regional site; also the first 98 bytes of an OMC site block.
struct sRegionalSite {
    WORD regionIdNet;        // as the region database keys it; 0 in OMC site blocks; never converted
    char sipProxy[24];       // dotted text; "0.0.0.0" means none
    DWORD firewallIp;        // 0 = no firewall; converted
    char preSharedKey[20];   // at most 19 characters
    DWORD ikeLifetime;       // seconds, at least 3600; converted
    DWORD ipSecLifetime;     // seconds, at least 60; converted
    DWORD carriedValues[2];  // kept unchanged by the editors, carried from the main site; never converted
    BYTE reserved66[2];
    DWORD encDomainNetworkNet;          // encryption-domain network address, network order also while edited
    BYTE encDomainPrefixLength;         // 0 to 32
    BYTE supportKeyExchangeForSubnets;  // the encryption-domain enabled flag, 0 or 1
    char siteName[24];                  // for regional sites the region's name
};

// The main or the secondary OMC site.
struct sOmcSiteBlock {
    sRegionalSite site;
    BYTE serverMode;  // OMC_SERVER_STANDBY, OMC_SERVER_ACTIVE or OMC_SERVER_UNDETERMINED
    BYTE reserved99[4];
    DWORD omcIp;  // 0 = none; converted
    BYTE reserved107[4];
};

struct sSystemParamsRecord {
    WORD versionNumber;               // SYSTEM_PARAMS_VERSION_NOT_SET while never set
    DWORD creationTime;               // seconds since 1970
    DWORD sipTimers[SIP_TIMERS_NUM];  // ms, in the order of the SipTimer enumeration
    BYTE d2dEncoding;                 // talk path dispatcher to dispatcher
    BYTE d2dFrameDuration;            // ms: 10, 20, 30 or 40
    BYTE radioEncoding;               // talk path radio
    BYTE radioFrameDuration;
    BYTE confEncoding;  // talk path conference
    BYTE confFrameDuration;
    BYTE ikeEncryption;    // IKE (phase 1) key exchange encryption
    BYTE ikeIntegrity;     // IKE (phase 1) data integrity
    BYTE ipSecEncryption;  // IP-Sec (phase 2) data encryption
    BYTE ipSecIntegrity;   // IP-Sec (phase 2) data integrity
    BYTE ipSecProtocol;    // IP-Sec security protocol
    BYTE ipSecEnabled;     // 0 or 1
    BYTE pstnEncoding;     // talk path PSTN
    BYTE pstnFrameDuration;
    BYTE reserved56[2];
    sOmcSiteBlock mainSite;
    sOmcSiteBlock secondarySite;
    WORD regionalSitesNum;  // at most MAX_REGIONAL_SITES
    BYTE reserved282[4];
    sRegionalSite regionalSites[MAX_REGIONAL_SITES];
};

// The record in the OMC's system-parameters messages (get reply and set request).
struct sSystemParamsMsg {
    BYTE msgHeader[8];
    BYTE status;     // 0 in a request; the OMC's status in a reply
    BYTE requester;  // who asked; echoed by the OMC
    sSystemParamsRecord record;
};

#pragma pack(pop)

enum SipTimer {
    SIP_T1_FIRST_RETRANSMISSION = 0,
    SIP_T2_MAX_RETRANSMISSION,
    SIP_RESPONSE_TIMEOUT,
    SIP_RESPONSE_TIMEOUT_AFTER_PROVISIONAL,
    SIP_RESPONSE_TIMEOUT_AFTER_RINGING,
    SIP_LIVE_AFTER_COMPLETED_INVITE,
    SIP_LIVE_AFTER_COMPLETED_OTHER,
    SIP_MAX_LIVE,
    SIP_LIVE_AFTER_CONFIRMED,
};

static_assert(sizeof(sRegionalSite) == REGIONAL_SITE_SIZE);
static_assert(offsetof(sRegionalSite, regionIdNet) == 0);
static_assert(offsetof(sRegionalSite, sipProxy) == 2);
static_assert(offsetof(sRegionalSite, firewallIp) == 26);
static_assert(offsetof(sRegionalSite, preSharedKey) == 30);
static_assert(offsetof(sRegionalSite, ikeLifetime) == 50);
static_assert(offsetof(sRegionalSite, ipSecLifetime) == 54);
static_assert(offsetof(sRegionalSite, carriedValues) == 58);
static_assert(offsetof(sRegionalSite, reserved66) == 66);
static_assert(offsetof(sRegionalSite, encDomainNetworkNet) == 68);
static_assert(offsetof(sRegionalSite, encDomainPrefixLength) == 72);
static_assert(offsetof(sRegionalSite, supportKeyExchangeForSubnets) == 73);
static_assert(offsetof(sRegionalSite, siteName) == 74);

static_assert(sizeof(sOmcSiteBlock) == OMC_SITE_BLOCK_SIZE);
static_assert(offsetof(sOmcSiteBlock, serverMode) == 98);
static_assert(offsetof(sOmcSiteBlock, reserved99) == 99);
static_assert(offsetof(sOmcSiteBlock, omcIp) == 103);
static_assert(offsetof(sOmcSiteBlock, reserved107) == 107);

static_assert(sizeof(sSystemParamsRecord) == SYSTEM_PARAMS_RECORD_SIZE);
static_assert(offsetof(sSystemParamsRecord, versionNumber) == 0);
static_assert(offsetof(sSystemParamsRecord, creationTime) == 2);
static_assert(offsetof(sSystemParamsRecord, sipTimers) == 6);
static_assert(offsetof(sSystemParamsRecord, sipTimers) + 4 * SIP_MAX_LIVE == 34);
static_assert(offsetof(sSystemParamsRecord, sipTimers) + 4 * SIP_LIVE_AFTER_CONFIRMED == 38);
static_assert(offsetof(sSystemParamsRecord, d2dEncoding) == 42);
static_assert(offsetof(sSystemParamsRecord, d2dFrameDuration) == 43);
static_assert(offsetof(sSystemParamsRecord, radioEncoding) == 44);
static_assert(offsetof(sSystemParamsRecord, radioFrameDuration) == 45);
static_assert(offsetof(sSystemParamsRecord, confEncoding) == 46);
static_assert(offsetof(sSystemParamsRecord, confFrameDuration) == 47);
static_assert(offsetof(sSystemParamsRecord, ikeEncryption) == 48);
static_assert(offsetof(sSystemParamsRecord, ikeIntegrity) == 49);
static_assert(offsetof(sSystemParamsRecord, ipSecEncryption) == 50);
static_assert(offsetof(sSystemParamsRecord, ipSecIntegrity) == 51);
static_assert(offsetof(sSystemParamsRecord, ipSecProtocol) == 52);
static_assert(offsetof(sSystemParamsRecord, ipSecEnabled) == 53);
static_assert(offsetof(sSystemParamsRecord, pstnEncoding) == 54);
static_assert(offsetof(sSystemParamsRecord, pstnFrameDuration) == 55);
static_assert(offsetof(sSystemParamsRecord, reserved56) == 56);
static_assert(offsetof(sSystemParamsRecord, mainSite) == 58);
static_assert(offsetof(sSystemParamsRecord, mainSite.site.sipProxy) == 60);
static_assert(offsetof(sSystemParamsRecord, mainSite.omcIp) == 161);
static_assert(offsetof(sSystemParamsRecord, secondarySite) == 169);
static_assert(offsetof(sSystemParamsRecord, secondarySite.site.sipProxy) == 171);
static_assert(offsetof(sSystemParamsRecord, regionalSitesNum) == 280);
static_assert(offsetof(sSystemParamsRecord, reserved282) == 282);
static_assert(offsetof(sSystemParamsRecord, regionalSites) == SYSTEM_PARAMS_FIXED_PART_SIZE);

static_assert(sizeof(sSystemParamsMsg) == 2256);
static_assert(offsetof(sSystemParamsMsg, status) == 8);
static_assert(offsetof(sSystemParamsMsg, requester) == 9);
static_assert(offsetof(sSystemParamsMsg, record) == 10);

// Fills the record with the defaults: everything zero, then version 0xFFFF, creation time now,
// the SIP timers, 20 ms frames, DES for IP-Sec, the two OMC sites and one regional site.
void SetDefaultSystemParams(sSystemParamsRecord& record);

// Converts the record in place: SYSTEM_PARAMS_NETWORK_TO_HOST or SYSTEM_PARAMS_HOST_TO_NETWORK.
// A regional-site count above MAX_REGIONAL_SITES is limited to it and written back so.
void ConvertSystemParamsByteOrder(sSystemParamsRecord& record, int direction);

// True when a pre-shared key field holds a key: neither empty nor the "not set" placeholder.
bool IsPreSharedKeySet(const sRegionalSite& site);
