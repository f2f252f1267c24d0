/*
 * Copies the database into a snapshot and writes the profile's files from such copies.
 * TakeProfileSnapshot gathers the tables under one database lock; the writers then work on plain
 * vectors and records and need no lock while they do file work. Results differ by kind: the table
 * writers return 1 or -1, the system parameters and audio key writers 0 or -1, so a caller should
 * test for -1.
 */
#include "database/ProfileSnapshot.h"

#include "baselib/config_helpers.h"
#include "baselib/log_core.h"
#include "database/DataFileIO.h"
#include "database/GroupFile.h"
#include "database/MiniFiles.h"
#include "database/RoutingTblFileNames.h"
#include "database/RoutingTblFiles.h"
#include "database/RoutingTblIterator.h"
#include "database/TerritoryFiles.h"
#include "database/UpwardServices.h"

namespace {

using LineFormatter = std::string (*)(const sTerritoryHead&);

// The territory tables share this loop and differ only in the formatter passed in. No heads give
// an empty text, which is still handed on to be written.
std::string TerritoryText(const std::vector<sTerritoryHead>& heads, LineFormatter format)
{
    std::string text;
    for (const sTerritoryHead& head : heads)
        text += format(head);
    return text;
}

int WriteTerritoryFile(const sFileSlot& slot, const std::string& content, const char* failureText)
{
    if (!WriteDataFile(slot.path, content)) {
        log_error("%s", failureText);
        return -1;
    }
    return 1;
}

// The iterators were obtained before this lock is taken, so the caller must already hold the lock;
// it is taken here a second time and has to be re-entrant.
template <typename Iter> std::vector<sTerritoryHead> HeadsOf(CRoutingTblIterator& db, Iter begin, Iter end)
{
    std::vector<sTerritoryHead> heads;
    RoutingTblLock lock(db);
    for (Iter entry = begin; entry != end; ++entry)
        heads.push_back(entry->second.head);
    return heads;
}

}  // namespace

// The room is a vector whose storage is reused: its old contents are dropped, while clearing keeps
// the capacity, so a large enough room saves allocating again. No lock is taken here;
// TakeProfileSnapshot calls it under its own.
std::vector<sRoutingTblBinRecord> ResourcesInKeyOrder(CRoutingTblIterator& db, std::vector<sRoutingTblBinRecord> room)
{
    std::vector<sRoutingTblBinRecord> records = std::move(room);
    records.clear();
    db.AppendRoutingRecordsInKeyOrder(records);
    return records;
}

// Makes a full copy, so the entries stay usable after the lock is gone. The member ids are the
// keys of each group's member table, taken over without changing their byte order.
std::vector<sGroupFileEntry> GroupFileEntries(CRoutingTblIterator& db)
{
    std::vector<sGroupFileEntry> groups;
    RoutingTblLock lock(db);
    for (GroupDBIter group = db.GetGroupDBBegin(); group != db.GetGroupDBEnd(); ++group) {
        sGroupFileEntry entry;
        entry.head = group->second.head;
        entry.memberIdsNet.reserve(group->second.members.size());
        for (const auto& member : group->second.members)
            entry.memberIdsNet.push_back(member.first);
        groups.push_back(std::move(entry));
    }
    return groups;
}

std::vector<sTerritoryHead> PsapHeads(CRoutingTblIterator& db)
{
    // Taken before the begin and end iterators are fetched for the call; the lock inside HeadsOf
    // would come too late for them. The county, region and agency versions below follow the same
    // rule.
    RoutingTblLock lock(db);
    return HeadsOf(db, db.GetPsapDBBegin(), db.GetPsapDBEnd());
}

std::vector<sTerritoryHead> CountyHeads(CRoutingTblIterator& db)
{
    RoutingTblLock lock(db);
    return HeadsOf(db, db.GetCountyDBBegin(), db.GetCountyDBEnd());
}

std::vector<sTerritoryHead> RegionHeads(CRoutingTblIterator& db)
{
    RoutingTblLock lock(db);
    return HeadsOf(db, db.GetRegionDBBegin(), db.GetRegionDBEnd());
}

std::vector<sTerritoryHead> AgencyHeads(CRoutingTblIterator& db)
{
    RoutingTblLock lock(db);
    return HeadsOf(db, db.GetAgencyDBBegin(), db.GetAgencyDBEnd());
}

// Reads the state from settings and globals, not from the database tables, and so takes no
// database lock. The ISettingsReaders service must be registered beforehand, as its pointer is
// used without a test.
sStateFileData CurrentStateFileData()
{
    sStateFileData state;
    state.stateIdHost = g_stateId.load();
    state.stateName = ServiceSlot<ISettingsReaders>::Get()->ReadStateName();
    state.upperLeftLatitude = get_map_left_upper_latitude();
    state.upperLeftLongitude = get_map_left_upper_longitude();
    state.lowerRightLatitude = get_map_right_lower_latitude();
    state.lowerRightLongitude = get_map_right_lower_longitude();
    return state;
}

sProfileSnapshot CRoutingTblIterator::TakeProfileSnapshot(const sRoutingTblFiles& files,
                                                          std::vector<sRoutingTblBinRecord> resourceRoom)
{
    sProfileSnapshot snapshot;
    // Read before the lock is taken, so the database is not held during the settings calls. The
    // state may therefore be slightly older than the tables.
    snapshot.state = CurrentStateFileData();
    // One lock over all the copies below makes them show the same moment, so the groups' member
    // ids match the resources copied with them. The helpers lock again inside it.
    RoutingTblLock lock(*this);
    snapshot.files = files;
    snapshot.profileFiles = GetProfileFilesTable();
    snapshot.resources = ResourcesInKeyOrder(*this, std::move(resourceRoom));
    snapshot.groups = GroupFileEntries(*this);
    snapshot.psaps = PsapHeads(*this);
    snapshot.counties = CountyHeads(*this);
    snapshot.regions = RegionHeads(*this);
    snapshot.agencies = AgencyHeads(*this);
    snapshot.systemParams = m_systemParams;
    snapshot.audioKey = m_audioKey;
    return snapshot;
}

bool WriteRoutingText(const char* path, const std::vector<sRoutingTblBinRecord>& records)
{
    // One writer serves all the lines; it is captured by reference and must outlive the call that
    // runs the lambda.
    RoutingTextWriter lines;
    return WriteDataFileInPieces(path, records.size(), [&records, &lines](std::size_t i, std::string& text) {
        lines.AppendLine(text, records[i]);
    });
}

bool WriteRoutingBin(const char* path, const std::vector<sRoutingTblBinRecord>& records)
{
    // The record's position goes into the call along with the record, so the order of the vector
    // matters to what is written.
    return WriteDataFileInPieces(path, records.size(), [&records](std::size_t i, std::string& bytes) {
        AppendRoutingTblBinRecord(bytes, i, records[i]);
    });
}

int WriteRoutingTblFiles(const sRoutingTblFiles& set, const std::vector<sRoutingTblBinRecord>& records)
{
    // The text file comes first, and if it fails the binary one is not tried. If only the binary
    // one fails, the text file is not undone here.
    if (!WriteRoutingText(set.slot[ROUTING_TXT_SLOT].path, records) ||
        !WriteRoutingBin(set.slot[ROUTING_BIN_SLOT].path, records)) {
        log_error("Fail Create Routing TBL File");
        return -1;
    }
    return 1;
}

int WriteGroupTblFile(const sRoutingTblFiles& set, const std::vector<sGroupFileEntry>& groups)
{
    // Formats one group per call, so the whole table is never built as a single string here.
    const auto line = [&groups](std::size_t i, std::string& text) {
        text += FormatGroupLine(groups[i].head, groups[i].memberIdsNet);
    };
    if (!WriteDataFileInPieces(set.slot[GROUP_SLOT].path, groups.size(), line)) {
        log_error("Fail Create Group TBL File");
        return -1;
    }
    return 1;
}

int WritePsapTblFile(const sRoutingTblFiles& set, const std::vector<sTerritoryHead>& heads)
{
    return WriteTerritoryFile(set.slot[PSAP_SLOT], TerritoryText(heads, FormatPsapLine), "Fail Create PSAP TBL File");
}

int WriteCountyTblFile(const sRoutingTblFiles& set, const std::vector<sTerritoryHead>& heads)
{
    return WriteTerritoryFile(set.slot[COUNTY_SLOT], TerritoryText(heads, FormatCountyLine),
                              "Fail Create County TBL File");
}

int WriteRegionTblFile(const sRoutingTblFiles& set, const std::vector<sTerritoryHead>& heads)
{
    return WriteTerritoryFile(set.slot[REGION_SLOT], TerritoryText(heads, FormatRegionLine),
                              "Fail Create Region TBL File");
}

int WriteAgencyTblFile(const sRoutingTblFiles& set, const std::vector<sTerritoryHead>& heads)
{
    return WriteTerritoryFile(set.slot[AGENCY_SLOT], TerritoryText(heads, FormatAgencyLine),
                              "Fail Create Agency TBL File");
}

int WriteStateTblFile(const sRoutingTblFiles& set, const sStateFileData& state)
{
    std::string text = FormatStateLine(state.stateIdHost, state.stateName, state.upperLeftLatitude,
                                       state.upperLeftLongitude, state.lowerRightLatitude, state.lowerRightLongitude);
    return WriteTerritoryFile(set.slot[STATE_SLOT], text, "Fail Create State TBL File");
}

int WriteTerritoryTblFiles(const sProfileSnapshot& snapshot)
{
    const sRoutingTblFiles& set = snapshot.files;
    // Stops at the first failure: files before it are already written, those after it are not
    // tried. The comparison with -1 is needed because success is 1, which would also count as
    // true.
    if (WritePsapTblFile(set, snapshot.psaps) == -1 || WriteCountyTblFile(set, snapshot.counties) == -1 ||
        WriteRegionTblFile(set, snapshot.regions) == -1 || WriteAgencyTblFile(set, snapshot.agencies) == -1 ||
        WriteStateTblFile(set, snapshot.state) == -1)
        return -1;
    return 1;
}

// The technician value goes only into the failure log and has no effect on what is written.
int WriteMiniSystemParamsFile(const char* path, const sSystemParamsRecord& record, int technician)
{
    // The record holds the sites' pre-shared keys.
    if (!WriteDataFile(path, EncodeMiniSystemParams(record), SECRET_DATA_FILE_MODE)) {
        log_message(2, "Failed to Create Mini System Parameters File, 'technician' is %d", technician);
        return -1;
    }
    return 0;
}

int WriteMiniAudioKeyFile(const char* path, const sAudioKeyBlock& key)
{
    // Written with the same file mode as the system parameters, because the content is key
    // material.
    if (!WriteDataFile(path, EncodeMiniAudioKey(key), SECRET_DATA_FILE_MODE)) {
        log_message(2, "Failed to Create Mini Audio Key File");
        return -1;
    }
    return 0;
}

// A path counts as known when its first character is not the terminator. One of the two is enough,
// so a caller must not take true to mean that both paths are set.
bool UnitProfileFilesKnown(const sRoutingTblFiles& technicianFiles)
{
    return technicianFiles.slot[MINI_SYSTEM_PARAMS_SLOT].path[0] != '\0' ||
           technicianFiles.slot[MINI_AUDIO_KEY_SLOT].path[0] != '\0';
}
