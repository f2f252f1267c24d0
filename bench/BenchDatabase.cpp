/*
 * Builds a routing database in memory from the top down: each region is added before its counties,
 * each county before its PSAPs, and each unit before the resources that carry its id and address.
 * The county, PSAP and resource counters run on across parents, so their ids stay unique over the
 * whole database. Ids are stored in network order, and the caller owns the result.
 */
#include "BenchDatabase.h"

#include "baselib/config_helpers.h"
#include "platform/Format.h"

#include <arpa/inet.h>
#include <cstring>

namespace bench {
namespace {

sTerritoryHead Head(int idHost, const std::string& name, int parentHost)
{
    sTerritoryHead head;
    // Clears what is not set below, so that those fields hold zero instead of stack contents.
    std::memset(&head, 0, sizeof head);
    head.idNet = htons(static_cast<WORD>(idHost));
    CopyText(head.name, sizeof head.name, name.c_str());
    head.parentIdNet = htons(static_cast<WORD>(parentHost));
    head.latitude = 26.0;
    head.longitude = -80.0;
    return head;
}

}  // namespace

std::unique_ptr<CRoutingTblIterator> MakeDatabase(const DatabaseShape& shape,
                                                  void (*onUnit)(int psap, const std::string& ip))
{
    // The positions used below, 26.0/-80.0 and 26.5/-80.5, lie inside these bounds. The bounds are
    // not part of the database object, and they stay set after the return.
    set_map_left_upper_latitude(30.0);
    set_map_right_lower_latitude(20.0);
    set_map_left_upper_longitude(-90.0);
    set_map_right_lower_longitude(-70.0);
    auto made = std::make_unique<CRoutingTblIterator>();
    int county = 0;
    int psap = 0;
    int resource = 0;
    for (int region = 1; region <= shape.regions; ++region) {
        made->AddRegion(Head(region, Format("Region %d", region), 0));
        for (int c = 0; c < shape.countiesPerRegion; ++c) {
            ++county;
            made->AddCounty(Head(county, Format("County %d", county), region));
            for (int p = 0; p < shape.psapsPerCounty; ++p) {
                ++psap;
                made->AddPsap(Head(psap, Format("PSAP %d", psap), county));
                // PSAP 300 gets 1 and 44 as its last two bytes, since 300 = 1 * 256 + 44.
                std::string ip = Format("127.%d.%d.%d", shape.addressByte, psap / 256, psap % 256);
                sGuDbRecord unit;
                unit.head.guIdNet = htons(static_cast<WORD>(psap));
                inet_pton(AF_INET, ip.c_str(), &unit.head.guIpNet);
                made->InsertGuIntoGUDB(unit);
                if (onUnit != nullptr)
                    onUnit(psap, ip);
                for (int r = 0; r < shape.resourcesPerPsap; ++r) {
                    ++resource;
                    sRoutingTblBinRecord record;
                    std::memset(&record, 0, sizeof record);
                    // Ids are 16 bits wide, so a shape must stay within 65,535 resources in all.
                    record.resourceIdNet = htons(static_cast<WORD>(resource));
                    record.guIdNet = unit.head.guIdNet;
                    record.guIpNet = unit.head.guIpNet;
                    CopyText(record.resourceName, sizeof record.resourceName, Format("res-%05d", resource).c_str());
                    record.resourceType = r == 0 ? RESOURCE_TYPE_WS : RESOURCE_TYPE_RADIO;
                    record.latitude = 26.5;
                    record.longitude = -80.5;
                    // Filled by position: PSAP, county, region, and 0 for no agency.
                    record.territory = {htons(static_cast<WORD>(psap)), htons(static_cast<WORD>(county)),
                                        htons(static_cast<WORD>(region)), 0};
                    record.radioSettings.radioType = RADIO_TYPE_NONE;
                    made->InsertResourceRecord(record);
                }
            }
        }
    }
    return made;
}

}  // namespace bench
