// Reading the database files of the active set into the system database: territories, state, routing table and
// groups.
#include "baselib/log_core.h"
#include "database/BaseRoutingTbl.h"
#include "database/DataFileIO.h"
#include "database/DataFileNotices.h"
#include "database/DataFileText.h"
#include "database/GroupFile.h"
#include "database/RoutingTbl.h"
#include "database/RoutingTblFileNames.h"
#include "database/RoutingTblFiles.h"
#include "database/TerritoryFiles.h"
#include "database/UpwardServices.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using TerritoryParser = bool (*)(const std::string&, sTerritoryHead&);
using TerritoryAdder = int (CBaseRoutingTbl::*)(sTerritoryHead);

// One territory file: every line with a first token goes to the database, whatever the add gives.
int ReadTerritoryFile(CBaseRoutingTbl& db, const sFileSlot& slot, const char* missingText, TerritoryParser parse,
                      TerritoryAdder add)
{
    std::string content;
    if (!ReadDataFile(slot.path, content)) {
        log_error("%s", missingText);
        return -1;
    }
    for (const std::string& line : SplitDataFileLines(content)) {
        sTerritoryHead head;
        if (parse(line, head))
            (db.*add)(head);
    }
    return 0;
}

int ReadStateFile(const sFileSlot& slot)
{
    std::string content;
    if (!ReadDataFile(slot.path, content)) {
        log_error("Failed to Read State Data");
        return -1;
    }
    sStateRecord state;
    if (ParseStateFile(content, state)) {
        std::vector<BYTE> message = StateDataMessage(state);
        const WindowMessageParams params = WM_FILES_STATE_DATA.Params(ReceivedBytes{message.data(), message.size()});
        ServiceSlot<IMainWindowState>::Get()->SendDataFileNotice(WM_FILES_STATE_DATA, params.wParam, params.lParam);
    }
    return 0;
}

void AddGroupMembers(CBaseRoutingTbl& db, DWORD groupIdNet, const GroupFileLine& line, const std::string& text)
{
    RoutingTblLock lock(db);
    sGroupRecord* group = db.GetGroupById(groupIdNet);
    if (group == nullptr)
        return;
    group->members.reserve(group->members.size() + line.memberIdsNet.size());
    for (std::size_t i = 0; i < line.memberIdsNet.size(); ++i) {
        WORD memberNet = line.memberIdsNet[i];
        std::pair<ResourceDBIter, bool> resource = db.FindResourceById(memberNet);
        if (resource.second)
            EmplaceInKeyOrder(group->members, memberNet, resource.first);
        else if (log_level_wanted(4))  // the token is looked up again only for a line that goes somewhere
            log_message(4, "The resource %s will be not added to group %s", GroupLineMemberToken(text, i).c_str(),
                        line.head.groupName);
    }
}

int ReadGroupFile(CBaseRoutingTbl& db, const sFileSlot& slot)
{
    std::string content;
    if (!ReadDataFile(slot.path, content)) {
        log_message(3, "Group Data does not exist.");
        return -1;
    }
    for (const std::string& text : SplitDataFileLines(content)) {
        GroupFileLine line;
        int missing = ParseGroupLine(text, line);
        if (missing != 0) {
            log_error("%d Invalid line <%s> in groups file", missing, text.c_str());
            continue;
        }
        if (db.FindGroupById(line.head.groupIdNet).second)
            continue;  // a line whose group is already there is dropped
        db.AddGroup(line.head.groupIdNet, line.head.groupName, line.head.privilege);
        AddGroupMembers(db, line.head.groupIdNet, line, text);
    }
    return 0;
}

}  // namespace

int CBaseRoutingTbl::ReadRoutingTblBinFile()
{
    // The whole file goes in under one hold of the lock, so that no one reads the unit index before the collected
    // entries are in it. The file is read in pieces and each record added as it comes: a big file is never held
    // whole, in bytes or in records.
    const char* path = GetActiveFilesTable().slot[ROUTING_BIN_SLOT].path;
    std::error_code error;
    const std::uintmax_t bytes = path[0] != '\0' ? std::filesystem::file_size(path, error) : 0;
    const std::size_t expected = error ? 0 : static_cast<std::size_t>(bytes / ROUTING_BIN_RECORD_STRIDE + 1);
    RoutingTblLock lock(*this);
    std::vector<std::pair<WORD, ResourceDBIter>> unitIndex;
    unitIndex.reserve(expected);
    m_pendingUnitIndex = &unitIndex;
    m_resourceNameIndex.Reserve(m_resourceNameIndex.Size() + expected);
    m_liveResources.Reserve(m_resourceDB.size() + expected);
    // The PSAPs known before the file, entered here in one run, so that the look-ups meet entries close together.
    std::unordered_map<WORD, PsapDBIter> psaps;
    psaps.reserve(m_psapDB.size());
    for (PsapDBIter psap = m_psapDB.begin(); psap != m_psapDB.end(); ++psap)
        psaps.emplace(psap->first, psap);
    m_loadPsaps = &psaps;
    std::vector<PendingPsapMember> psapMembers;
    psapMembers.reserve(expected);
    m_pendingPsapMembers = &psapMembers;
    RoutingTblBinDecoder decoder;
    const auto add = [this](const sRoutingTblBinRecord& record) {
        if (AddResourceFromBinRecord(record) == -1)
            log_error("ReadRoutingTblBinFile: Resource with ID = %d already exists", NetToHost16(record.resourceIdNet));
    };
    const bool read = ReadDataFileInPieces(
        path, [&decoder, &add](const char* piece, std::size_t size) { decoder.Feed(piece, size, add); });
    m_pendingUnitIndex = nullptr;
    m_loadPsaps = nullptr;
    m_pendingPsapMembers = nullptr;
    AddPendingToUnitIndex(unitIndex);
    AddPendingToPsaps(psapMembers);
    if (!read && decoder.RecordCount() == 0) {
        log_message(3, "Resource Data does not exist.");
        return -1;
    }
    // The PSAPs' member sets grew one resource at a time: the room left over goes back.
    for (auto& [psapIdNet, psap] : m_psapDB)
        psap.resources.shrink_to_fit();
    if (decoder.Truncated())
        log_error("ReadRoutingTblBinFile: the file ends inside a record; %zu records read", decoder.RecordCount());
    return 0;
}

int CBaseRoutingTbl::LoadRoutingTblBinFile()
{
    ReadRoutingTblBinFile();
    return 1;
}

int CBaseRoutingTbl::LoadTerritoryFiles()
{
    ReadTerritoryFile(*this, GetActiveFilesTable().slot[AGENCY_SLOT], "Failed to Read Agency Data", ParseAgencyLine,
                      &CBaseRoutingTbl::AddAgency);
    if (ReadTerritoryFile(*this, GetActiveFilesTable().slot[REGION_SLOT], "Failed to Read Region Data", ParseRegionLine,
                          &CBaseRoutingTbl::AddRegion) == -1)
        return -1;
    if (ReadTerritoryFile(*this, GetActiveFilesTable().slot[COUNTY_SLOT], "Failed to Read County Data", ParseCountyLine,
                          &CBaseRoutingTbl::AddCounty) == -1)
        return -1;
    if (ReadStateFile(GetActiveFilesTable().slot[STATE_SLOT]) == -1)
        return -1;
    return ReadTerritoryFile(*this, GetActiveFilesTable().slot[PSAP_SLOT], "Failed to Read Psap Data", ParsePsapLine,
                             &CBaseRoutingTbl::AddPsap);
}

int CBaseRoutingTbl::LoadDataFiles(const sRoutingTblFiles& files)
{
    SetRoutingTblFiles(files);
    LoadTerritoryFiles();
    LoadRoutingTblBinFile();
    return ReadGroupFile(*this, GetActiveFilesTable().slot[GROUP_SLOT]) == -1 ? -1 : 0;
}

int CBaseRoutingTbl::UpdateGuConfigFromFile(WORD guIdNet)
{
    std::string bytes;
    if (!ReadDataFile(GetActiveFilesTable().slot[TEMP_ROUTING_SLOT].path, bytes)) {
        log_message(3, "UpdateGuConfigFromFile - failed to Open Temp Routing TBL File");
        return -1;
    }
    bool added = false;
    for (const sRoutingTblBinRecord& record : DecodeRoutingTblBin(bytes).records) {
        if (record.guIdNet == guIdNet && AddResourceFromBinRecord(record) == 0)
            added = true;
    }
    return added ? 0 : -1;
}

int CRoutingTbl::LoadRoutingTblFiles(const sRoutingTblFiles& files)
{
    return LoadDataFiles(files);
}
