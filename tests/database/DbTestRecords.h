// Small builders of database records for the system-database tests.
#pragma once

#include "database/BaseRoutingTbl.h"
#include "platform/Format.h"

#include <arpa/inet.h>
#include <cstring>

// Builds unit, resource and territory records from readable test values. Territory, Resource and
// Unit take ids in host order and dotted addresses, and convert them to network order through Id
// and Ip. Head is the exception: it stores both ids as given, so a caller who wants network order
// must pass Id(5), not 5.
inline WORD Id(WORD host)
{
    return HostToNet16(host);
}

inline DWORD Ip(const char* dotted)
{
    in_addr address{};
    inet_pton(AF_INET, dotted, &address);
    return address.s_addr;
}

inline sResourceTerritory Territory(WORD psapHost, WORD countyHost, WORD regionHost, WORD agencyHost)
{
    return {Id(psapHost), Id(countyHost), Id(regionHost), Id(agencyHost)};
}

inline sRoutingTblBinRecord Resource(WORD idHost, WORD guIdHost, const char* name, const char* ip,
                                     BYTE type = RESOURCE_TYPE_RADIO,
                                     sResourceTerritory territory = Territory(1, 2, 3, 4))
{
    sRoutingTblBinRecord record;
    // Bytes that no line below sets are then zero instead of stack contents.
    std::memset(&record, 0, sizeof record);
    record.resourceIdNet = Id(idHost);
    record.guIdNet = Id(guIdHost);
    CopyText(record.resourceName, sizeof record.resourceName, name);
    record.guIpNet = Ip(ip);
    record.resourceType = type;
    record.territory = territory;
    return record;
}

inline sGuDbRecord Unit(WORD idHost, const char* ip, BYTE localArea = 0)
{
    sGuDbRecord record;
    record.head.guIdNet = Id(idHost);
    record.head.guIpNet = Ip(ip);
    record.head.localAreaMode = localArea;
    return record;
}

inline sTerritoryHead Head(WORD idRaw, const char* name, WORD parentRaw = 0)
{
    sTerritoryHead head;
    std::memset(&head, 0, sizeof head);
    head.idNet = idRaw;
    CopyText(head.name, sizeof head.name, name);
    head.parentIdNet = parentRaw;
    return head;
}
