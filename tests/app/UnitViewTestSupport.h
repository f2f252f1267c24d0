// Test support for the application's unit views: a system database, a main window that records what it is posted,
// the unit links' start state and a unit configuration record to fill.
#pragma once

#include "comm/UnitTestSupport.h"

#include "app/UnitViewLinks.h"
#include "app/ViewGUProperties.h"
#include "baselib/config_helpers.h"
#include "config/ManageCardConfig.h"
#include "database/ByteOrder.h"

#include <cstring>
#include <string>

namespace apptest {

using unittest::PumpFor;
using unittest::PumpUntil;

// A unit configuration record written field by field at the offsets the views read.
class UnitRecord {
public:
    UnitRecord() { std::memset(&record, 0, sizeof record); }

    UnitRecord& Unit(WORD id, DWORD ipNet)
    {
        PutWord(unit_record::kUnitId, id);
        std::memcpy(Bytes() + unit_record::kUnitIp, &ipNet, 4);
        return *this;
    }
    UnitRecord& Version(const char* text) { return PutText(unit_record::kSoftwareVersion, text); }
    UnitRecord& Port(int index, WORD resourceId, const char* name, BYTE radioType = 0, BYTE enabled = 1)
    {
        std::size_t port = unit_record::PortOffset(index);
        Bytes()[port] = enabled;
        PutWord(port + unit_record::kPortResourceId, resourceId);
        PutText(port + unit_record::kPortName, name);
        Bytes()[port + unit_record::kPortRadioType] = radioType;
        return *this;
    }
    UnitRecord& Workstation(WORD resourceId, const char* name)
    {
        Bytes()[unit_record::kWsPresent] = 1;
        PutWord(unit_record::kWsResourceId, resourceId);
        return PutText(unit_record::kWsName, name);
    }
    UnitRecord& Territory(const char* psap, WORD countyId, WORD regionId)
    {
        PutText(unit_record::kPsapName, psap);
        PutWord(unit_record::kCountyId, countyId);
        return PutWord(unit_record::kRegionId, regionId);
    }
    UnitRecord& LocalArea(bool on)
    {
        Bytes()[0] = on ? GU_FLAG_STAND_ALONE : 0;
        return *this;
    }
    UnitRecord& PutWord(std::size_t offset, WORD hostValue)
    {
        WORD net = HostToNet16(hostValue);
        std::memcpy(Bytes() + offset, &net, 2);
        return *this;
    }
    UnitRecord& PutText(std::size_t offset, const char* text)
    {
        std::strcpy(reinterpret_cast<char*>(Bytes() + offset), text);
        return *this;
    }
    BYTE* Bytes() { return reinterpret_cast<BYTE*>(&record); }

    DBConfigUpdate record;
};

// A unit's DB_INFO_MSG as the link hands it on: the 12-byte head (stamp at 8) and the record.
inline std::string DbInfoMessage(const DBConfigUpdate& record, const std::string& stamp)
{
    std::string message = peers::SimulatedUnit::Reply(5, 22, GU_DEVICE_RECORD_COPY_SIZE, stamp);
    std::memcpy(message.data() + 12, &record, sizeof record);
    return message;
}

// A territory head with a location inside the map.
inline sTerritoryHead Head(WORD id, const char* name, WORD parentId)
{
    sTerritoryHead head{};
    head.idNet = HostToNet16(id);
    std::strncpy(head.name, name, sizeof head.name - 1);
    head.parentIdNet = HostToNet16(parentId);
    head.latitude = get_map_right_lower_latitude();
    head.longitude = get_map_left_upper_longitude();
    return head;
}

// The links' and views' shared state back to the start after each test.
inline void ResetViewState()
{
    ResetUnitViewLinks();
    ResetUnitLinkState();
    SetCurrentGUIp(0);
    CViewGUProperties::SetViewAudioMonitoringWord(0);
}

}  // namespace apptest
