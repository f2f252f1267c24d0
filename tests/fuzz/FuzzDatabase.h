// A system database whose file slots point into the fuzz work folder, and a few records made by the project's
// own builders for targets that read a file on top of a loaded database.
#pragma once

#include "FuzzSupport.h"

#include "database/ByteOrder.h"
#include "database/RoutingTblFileNames.h"
#include "database/RoutingTblIterator.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fuzz {

class FuzzDatabase {
public:
    FuzzDatabase()
    {
        InitOnce();
        std::string routing = WorkPath("routing");
        std::string data = WorkPath("data");
        std::string technician = WorkPath("technician");
        std::filesystem::create_directories(routing);
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(technician);
        FillRoutingTblFiles(routing, data, files);
        SetFileSlotPath(files.slot[MINI_ROUTING_SLOT], routing + "/MiniRoutingTBL.bin");
        SetFileSlotPath(files.slot[MINI_SYSTEM_PARAMS_SLOT], technician + "/MiniSystemParams.bin");
        SetFileSlotPath(files.slot[MINI_AUDIO_KEY_SLOT], technician + "/MiniAudioKey.bin");
        SetFileSlotPath(files.slot[TEMP_ROUTING_SLOT], technician + "/TempRoutingTBL.bin");
        db = std::make_unique<CRoutingTblIterator>();
        db->SetRoutingTblFiles(files);
    }

    std::string Path(int slot) const { return files.slot[slot].path; }
    // Writes a slot's file, or removes it when the content is null.
    void Put(int slot, const std::string* content) const
    {
        if (content != nullptr)
            WriteBytes(Path(slot), *content);
        else
            RemovePath(Path(slot));
    }

    sRoutingTblFiles files{};
    std::unique_ptr<CRoutingTblIterator> db;
};

// A resource record as the database's own builder makes it.
inline sRoutingTblBinRecord MakeResource(WORD unitIdHost, WORD resourceIdHost, const char* name, DWORD ipHost,
                                         BYTE type, WORD psapIdHost)
{
    sRoutingTblBinRecord record{};
    sResourceRadioSettings radio{};
    sResourceTerritory territory{};
    territory.psapIdNet = HostToNet16(psapIdHost);
    CBaseRoutingTbl::BuildRoutingBinRecord(record, HostToNet16(resourceIdHost), name, HostToNet32(ipHost), type, 1,
                                           radio, territory);
    record.guIdNet = HostToNet16(unitIdHost);
    record.guIpNet = HostToNet32(ipHost);
    return record;
}

// A small system: two units with three resources each.
inline std::vector<sRoutingTblBinRecord> SmallSystem()
{
    std::vector<sRoutingTblBinRecord> records;
    for (WORD unit = 1; unit <= 2; ++unit)
        for (WORD i = 0; i < 3; ++i) {
            std::string name = "Res" + std::to_string(unit) + "_" + std::to_string(i);
            records.push_back(MakeResource(unit, static_cast<WORD>(unit * 10 + i), name.c_str(), 0x0A000000u + unit,
                                           static_cast<BYTE>(i), 0));
        }
    return records;
}

}  // namespace fuzz
