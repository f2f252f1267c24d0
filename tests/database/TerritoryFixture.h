// A small territory for the tests of the view fillers, the territory filter and the resource list:
//   region North (1): county Alpha (11) with PSAPs Aspen (101) and Birch (102); county Delta (13) without PSAPs
//   region South (2): county Gamma (21) with PSAP Cedar (201)
//   region West (3): no counties
//   agencies Fire (31) and Police (32)
//   resources Radio7 (radio, on line, Aspen, Fire), Desk8 (workstation, off line, Birch, Police),
//             Radio9 (radio, off line, Cedar, Police)
//   groups Dispatch (0x100: Radio7, Desk8) and Field (0x200: Radio9)
// Ids are given in host order here and stored in network order.
#pragma once

#include "DbTestRecords.h"

#include "database/BaseRoutingTbl.h"

namespace fixture {

constexpr WORD kNorth = 1, kSouth = 2, kWest = 3;
constexpr WORD kAlpha = 11, kDelta = 13, kGamma = 21;
constexpr WORD kAspen = 101, kBirch = 102, kCedar = 201;
constexpr WORD kFire = 31, kPolice = 32;
constexpr WORD kRadio7 = 7, kDesk8 = 8, kRadio9 = 9;
constexpr DWORD kDispatchHost = 0x100, kFieldHost = 0x200;
constexpr BYTE kRadio7Type = 2;

inline void AddTerritoryResource(CBaseRoutingTbl& db, WORD idHost, WORD guIdHost, const char* name, const char* ip,
                                 BYTE type, sResourceTerritory territory, BYTE onLine, BYTE radioType, DWORD groupHost)
{
    sRoutingTblBinRecord record = Resource(idHost, guIdHost, name, ip, type, territory);
    record.onLineStatus = onLine;
    record.radioSettings.radioType = radioType;
    auto resource = db.InsertResourceRecord(record);
    DWORD groupNet = HostToNet32(groupHost);
    if (resource.second)
        db.AddResourceToGroups(resource.first, 1, &groupNet);
}

inline void BuildTerritory(CBaseRoutingTbl& db)
{
    db.AddRegion(Head(Id(kNorth), "North"));
    db.AddRegion(Head(Id(kSouth), "South"));
    db.AddRegion(Head(Id(kWest), "West"));
    db.AddCounty(Head(Id(kAlpha), "Alpha", Id(kNorth)));
    db.AddCounty(Head(Id(kDelta), "Delta", Id(kNorth)));
    db.AddCounty(Head(Id(kGamma), "Gamma", Id(kSouth)));
    db.AddPsap(Head(Id(kAspen), "Aspen", Id(kAlpha)));
    db.AddPsap(Head(Id(kBirch), "Birch", Id(kAlpha)));
    db.AddPsap(Head(Id(kCedar), "Cedar", Id(kGamma)));
    db.AddAgency(Head(Id(kFire), "Fire"));
    db.AddAgency(Head(Id(kPolice), "Police"));
    db.AddGroup(HostToNet32(kDispatchHost), "Dispatch", 1);
    db.AddGroup(HostToNet32(kFieldHost), "Field", 2);
    AddTerritoryResource(db, kRadio7, 1, "Radio7", "127.4.0.1", RESOURCE_TYPE_RADIO,
                         Territory(kAspen, kAlpha, kNorth, kFire), RESOURCE_ON_LINE, kRadio7Type, kDispatchHost);
    AddTerritoryResource(db, kDesk8, 1, "Desk8", "127.4.0.1", RESOURCE_TYPE_WS,
                         Territory(kBirch, kAlpha, kNorth, kPolice), RESOURCE_OFF_LINE, RADIO_TYPE_NONE, kDispatchHost);
    AddTerritoryResource(db, kRadio9, 2, "Radio9", "127.4.0.2", RESOURCE_TYPE_RADIO,
                         Territory(kCedar, kGamma, kSouth, kPolice), RESOURCE_OFF_LINE, RADIO_TYPE_NONE, kFieldHost);
}

}  // namespace fixture
