// The unit profile, the system-parameters holder and the audio key in their files: MiniRoutingTBL.bin,
// MiniSystemParams.bin and MiniAudioKey.bin.
#include "baselib/log_core.h"
#include "database/BaseRoutingTbl.h"
#include "database/DataFileIO.h"
#include "database/MiniFiles.h"
#include "database/ProfileSnapshot.h"
#include "database/RoutingTblFileNames.h"
#include "database/RoutingTblIterator.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kInconsistencyCaption = "Profile Data Inconsistency";
constexpr const char* kInconsistencyText =
    "Profile data is corrupted. \nSaved profile data will be removed. \nPlease add your GUs manually.";

// A damaged unit profile is taken out of use but kept beside it, so what it held can still be recovered.
void SetDamagedFileAside(const char* path)
{
    std::string aside = std::string(path) + ".damaged";
    if (std::rename(path, aside.c_str()) != 0)
        log_error("ReadMiniRoutingTblBinFile: can't move %s aside, error %d", path, errno);
    else
        log_error("ReadMiniRoutingTblBinFile: damaged unit profile kept as %s", aside.c_str());
}

}  // namespace

int CBaseRoutingTbl::CreateEmptyMiniRoutingTblFile()
{
    if (!WriteDataFile(GetActiveFilesTable().slot[MINI_ROUTING_SLOT].path, EncodeMiniRoutingTbl({}))) {
        log_message(3, "CBaseRoutingTbl::ReadMiniRoutingTblBinFile - Failed to Create Mini Routing TBL File");
        return -1;
    }
    return 0;
}

int CBaseRoutingTbl::ReadMiniRoutingTblBinFile()
{
    std::string path = GetActiveFilesTable().slot[MINI_ROUTING_SLOT].path;
    if (path.empty()) {
        // No installation folder, so no place for the unit profile: nothing to read and nothing to write.
        log_message(3, "Mini Resource Data does not exist.");
        return -1;
    }
    std::string bytes;
    if (!ReadDataFile(path.c_str(), bytes)) {
        log_error("CBaseRoutingTbl::ReadMiniRoutingTblBinFile - GetFileSize failed, error %d", errno);
        log_message(3, "Mini Resource Data does not exist.");
        CreateEmptyMiniRoutingTblFile();
        return -1;
    }
    // A file one byte short of the 8-byte start counts as missing: no box, replaced by an empty profile.
    if (bytes.size() == MINI_ROUTING_START_SIZE - 1) {
        log_message(3, "Mini Resource Data does not exist.");
        SetDamagedFileAside(path.c_str());
        CreateEmptyMiniRoutingTblFile();
        return -1;
    }
    // The whole file is checked before the unit database is touched.
    if (CheckMiniRoutingTbl(bytes) != MiniRoutingCheck::Valid) {
        show_message_box(nullptr, kInconsistencyCaption, MB_ICONERROR, "%s", kInconsistencyText);
        SetDamagedFileAside(path.c_str());
        CreateEmptyMiniRoutingTblFile();
        return -1;
    }

    CloseAllGUConnectionsAndClearGUDB();
    for (const sGuDbHead& head : DecodeMiniRoutingTbl(bytes)) {
        sGuDbRecord record;
        record.head = head;
        if (!InsertGuIntoGUDB(record).second)
            log_error("ReadMiniRoutingTblBinFile: Resource with ID = %d already exists", NetToHost16(head.guIdNet));
    }
    return 0;
}

int CBaseRoutingTbl::ReadMiniSystemParamsFile()
{
    sSystemParamsRecord record;
    std::memset(&record, 0, sizeof(record));
    SetDefaultSystemParams(record);
    SetSystemParams(record);

    std::string bytes;
    if (!ReadDataFile(GetActiveFilesTable().slot[MINI_SYSTEM_PARAMS_SLOT].path, bytes)) {
        log_message(3, "Mini System Params File does not exist.");
        return -1;
    }
    // A file too short to hold the fields taken from it (an empty one too) is no record: the defaults stay, and the
    // record still counts as never set.
    if (!MergeMiniSystemParams(bytes, record)) {
        log_message(3, "Mini System Params File holds %zu bytes, no record; defaults kept.", bytes.size());
        return -1;
    }
    SetSystemParams(record);
    return 0;
}

int CBaseRoutingTbl::ReadMiniAudioKeyFile()
{
    sAudioKeyBlock key;
    std::memset(&key, 0, sizeof(key));
    SetAudioKey(key);

    std::string bytes;
    if (!ReadDataFile(GetActiveFilesTable().slot[MINI_AUDIO_KEY_SLOT].path, bytes)) {
        log_message(3, "Mini Audio Key File does not exist.");
        return -1;
    }
    SetAudioKey(DecodeMiniAudioKey(bytes));
    return 0;
}

int CRoutingTblIterator::CreateMiniRoutingTblFile(sRoutingTblFiles& files)
{
    std::vector<sGuDbHead> heads;
    std::string path;
    {
        RoutingTblLock lock(*this);
        for (GuDBIter unit = GetGUDBBegin(); unit != GetGUDBEnd(); ++unit)
            heads.push_back(unit->second.head);
        path = files.slot[MINI_ROUTING_SLOT].path;
    }
    if (!WriteDataFile(path.c_str(), EncodeMiniRoutingTbl(heads))) {
        log_message(3, "Failed to Create Mini Routing TBL File");
        return -1;
    }
    return 0;
}

int CRoutingTblIterator::CreateMiniSystemParamsFile(sRoutingTblFiles& files, int flag)
{
    sSystemParamsRecord record;
    std::string path;
    {
        RoutingTblLock lock(*this);
        record = m_systemParams;
        path = (flag ? files : GetProfileFilesTable()).slot[MINI_SYSTEM_PARAMS_SLOT].path;
    }
    return WriteMiniSystemParamsFile(path.c_str(), record, flag);
}

int CRoutingTblIterator::CreateMiniAudioKeyFile(sRoutingTblFiles& files, int flag)
{
    sAudioKeyBlock key;
    std::string path;
    {
        RoutingTblLock lock(*this);
        key = m_audioKey;
        path = (flag ? files : GetProfileFilesTable()).slot[MINI_AUDIO_KEY_SLOT].path;
    }
    return WriteMiniAudioKeyFile(path.c_str(), key);
}
