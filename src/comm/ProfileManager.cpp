/*
 * Loads and saves the operator's and the technician's profile folders, together with the signature
 * of download dates that says how recent the saved data is. Public operations serialize on
 * OperationLock and call each other while holding it. A save first copies everything it needs into
 * a ProfileSave, which is then written as one batch of atomic files, either at once or on the
 * m_saves queue. Operations that read or replace profile files therefore wait for that queue to be
 * idle first. In each group of files the date file is committed after the data it dates.
 */
#include "comm/ProfileManager.h"

#include "baselib/config_helpers.h"
#include "baselib/install_folders.h"
#include "baselib/log_core.h"
#include "baselib/profile_folders.h"
#include "comm/OmcMainWindow.h"
#include "database/ConferenceList.h"
#include "database/DataFileNotices.h"
#include "database/MapPreferenceFile.h"
#include "database/ProfileSnapshot.h"
#include "database/RoutingTblFileNames.h"
#include "database/RoutingTblIterator.h"
#include "database/UpwardServices.h"
#include "platform/AtomicFile.h"
#include "platform/Format.h"
#include "platform/GuiWait.h"
#include "platform/Messages.h"
#include "platform/Prompts.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <glob.h>
#include <iterator>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::atomic<CProfileManager*> g_profileManager{nullptr};

constexpr const char* kAllUserProfile = "AllUserProfile";
constexpr const char* kDateFile = "Date.dat";
constexpr const char* kLastDownloadDateFile = "LastDownloadDate.dat";
// The four dates are copied as one raw block starting at psapDateNet, so these fields must stay
// adjacent and in this order in DownloadDateSignature, or existing files would be read into the
// wrong dates.
constexpr std::size_t kLastDownloadDatesOffset = offsetof(DownloadDateSignature, psapDateNet);
constexpr std::size_t kLastDownloadDatesSize = 16;  // PSAP, county, region and agency dates
// Date.dat is written with the whole signature, but only its first 8 bytes are read back; the
// territory dates come from LastDownloadDate.dat instead.
constexpr std::size_t kDateFileReadSize = 8;        // resource and group dates

void ShowExclamation(const char* caption, const std::string& text)
{
    // The text goes through "%s" so that a percent sign inside it is not taken as a format.
    show_message_box(nullptr, caption, MB_ICONEXCLAMATION, "%s", text.c_str());
}

// A working folder below the installation folder: its texts for a missing root and for a folder that cannot be
// made, whether it is made when missing, and whether a failure is only logged (for callers in a loop that a box
// would hold up).
struct WorkFolder {
    const char* subFolder;
    const char* rootCaption;
    const char* rootText;
    const char* dirCaption;
    const char* dirText;
    // When false, a missing folder is reported as an error and nothing is made on disk.
    bool create;
    bool logOnly = false;
};

void ReportWorkFolderError(const WorkFolder& folder, const char* caption, std::string text)
{
    if (!folder.logOnly) {
        ShowExclamation(caption, text);
        return;
    }
    // The texts are worded for a message box and contain line breaks; these become spaces to keep
    // the log entry on one line.
    std::replace(text.begin(), text.end(), '\n', ' ');
    log_error("%s: %s", caption, text.c_str());
}

// Gives the full path of the folder, or an empty string once the failure has been reported, so
// callers need only test for empty.
std::string InstallWorkFolder(const WorkFolder& folder)
{
    std::string root = ReadInstallFolder();
    if (root.empty()) {
        ReportWorkFolderError(folder, folder.rootCaption, folder.rootText);
        return std::string();
    }
    std::string path = WithTrailingSeparator(root) + folder.subFolder;
    // Without create, a missing folder, or a plain file of that name, is turned into ENOENT so
    // that both cases share the error path below.
    int error = folder.create ? FindOrCreateFolder(path) : (fs::is_directory(path) ? 0 : ENOENT);
    if (error != 0) {
        ReportWorkFolderError(folder, folder.dirCaption,
                              folder.logOnly ? folder.dirText + (" " + path) : folder.dirText);
        return std::string();
    }
    return path;
}

// The system database; its absence (before the main dialog made it, or after it went) is logged.
CRoutingTblIterator* Database(const char* function)
{
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (db == nullptr)
        log_error("%s: there is no system database", function);
    return db;
}

// The technician file set below a technician-profile folder (routing folder folder/technician, data folder
// folder/AllUserProfile), built afresh into the database's profile file set, where the writers of the system
// parameters, the audio key and the temporary routing table find it.
sRoutingTblFiles& BuildTechnicianFileSet(CRoutingTblIterator& db, const std::string& folder)
{
    sRoutingTblFiles fresh;
    db.BuildRoutingTblFileNames(JoinPath(folder, TECHNICIAN_USER_NAME).c_str(),
                                JoinPath(folder, kAllUserProfile).c_str(), fresh);
    // The reference returned points into the database's own set: the next call, for whatever
    // folder, changes the paths its holder sees.
    sRoutingTblFiles& files = db.GetProfileFilesTable();
    files = fresh;
    return files;
}

// root/AllUserProfile, made when missing; a failure is logged.
bool EnsureAllUserProfileFolder(const std::string& root)
{
    std::string folder = WithTrailingSeparator(root) + kAllUserProfile;
    int error = FindOrCreateFolder(folder);
    if (error != 0) {
        log_error("Can't find/create directory %s, Error: %d", folder.c_str(), error);
        // When this folder is missing, WriteProfileDataFiles gives up before it opens a file
        // there, so the failure is noted here for WriteProfile to find a path and an error to
        // report.
        CAtomicFileBatch::NoteFailure(folder, error);
        return false;
    }
    return true;
}

// An empty file and an unreadable one both give an empty string; only opened tells them apart.
std::string ReadWholeFile(const std::string& path, bool& opened)
{
    // A folder in place of a file is no file (the stream would open it on Linux).
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        opened = false;
        return std::string();
    }
    std::ifstream in(path, std::ios::binary);
    opened = in.good();
    if (!opened)
        return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void SetProfileManager(CProfileManager* manager)
{
    // Only the pointer is stored: the caller keeps ownership and must clear it here before the
    // manager goes away.
    g_profileManager = manager;
}

CProfileManager* GetProfileManager()
{
    return g_profileManager;
}

UINT GetProfileSaveFailedMessage()
{
    // The message carries no data; its receiver fetches the path and the error with
    // TakeSaveFailure.
    return RegisterWindowMessage("KorlaCT.ProfileSaveFailed");
}

CProfileManager::CProfileManager()
{
    // Zero dates are also what GetSignatureFromFile falls back to. Clearing the raw memory covers
    // padding too, which matters because the structure is written to Date.dat byte for byte.
    std::memset(&m_signature, 0, sizeof(m_signature));
}

// Retries the lock and otherwise waits for the end event in rounds of at most 100 ms, handling
// messages meanwhile. A plain blocking lock on the GUI thread could deadlock with a holder that is
// sending a message to a window. The time limit covers a signal that another waiter consumed.
// Operations nest on one thread, for example LoadProfile calls PrintLastDownloadDates, so
// m_operationLock must be recursive.
CProfileManager::OperationLock::OperationLock(const CProfileManager& manager) : m_manager(manager)
{
    while (!m_manager.m_operationLock.try_lock())
        WaitWithMessages(m_manager.m_operationEnded, 100);
}

CProfileManager::OperationLock::~OperationLock()
{
    // Unlocking comes before the signal so that a woken waiter can find the lock free. A nested
    // release also signals while the outer one still holds the lock; the waiter then just tries
    // again.
    m_manager.m_operationLock.unlock();
    SetEvent(m_manager.m_operationEnded);
}

DownloadDateSignature CProfileManager::GetSignature() const
{
    OperationLock lock(*this);
    // Returns a copy made under the lock, so a caller never sees a signature that is half
    // replaced.
    return m_signature;
}

void CProfileManager::SetSignature(const DownloadDateSignature& signature)
{
    OperationLock lock(*this);
    m_signature = signature;
}

void CProfileManager::SetUserName(const char* userName)
{
    OperationLock lock(*this);
    // A null name is stored as an empty one.
    CopyText(m_userName, sizeof(m_userName), userName != nullptr ? userName : "");
}

std::string CProfileManager::GetUserName() const
{
    OperationLock lock(*this);
    return TextFromField(m_userName, sizeof(m_userName));
}

std::string CProfileManager::UserFolder(const std::string& root) const
{
    // The name passes through CleanProfileFolderName before it becomes part of a path. GetUserName
    // takes the operation lock, so this function must not be called from the save queue's task.
    return WithTrailingSeparator(root) + CleanProfileFolderName(GetUserName());
}

// ---- Working folders ----

std::string CProfileManager::ProfileForLogFile()
{
    // The values follow the field order of WorkFolder: subfolder, caption and text for a missing
    // root, caption and text for a folder failure, then create. The working-folder functions below
    // use the same pattern.
    return InstallWorkFolder({"Logs", "Log File Error", "ProfileForLogFile:\nCan't read profile path from registry",
                              "Log File Dir Error", "ProfileForLogFile:\nCan't find/create directory", true});
}

std::string CProfileManager::ProfileForAudioFile()
{
    return InstallWorkFolder({"Audio", "Audio File Error",
                              "ProfileForAudioFile:\nCan't read profile path from registry", "Audio File Dir Error",
                              "ProfileForAudioFile:\nCan't find/create directory", true});
}

std::string CProfileManager::ProfileForAudioTestFile()
{
    // An empty result has already been reported by ProfileForAudioFile, so no second box is shown.
    std::string audio = ProfileForAudioFile();
    if (audio.empty())
        return std::string();
    std::string path = JoinPath(audio, "AudioTest");
    if (FindOrCreateFolder(path) != 0) {
        ShowExclamation("Audio Test File Dir Error", "ProfileForAudioTestFile:\nCan't find/create directory");
        return std::string();
    }
    return path;
}

std::string CProfileManager::ProfileForTemplateFile()
{
    return InstallWorkFolder({"Templates", "Template File Error",
                              "ProfileForTemplateFile:\nCan't read template file path from registry",
                              "Template File Dir Error", "ProfileForTemplateFile:\nCan't find/create directory", true});
}

std::string CProfileManager::ProfileForConfigurationFile()
{
    // A missing root is reported and gives an empty path; it never ends the program.
    std::string root = ReadInstallFolder();
    if (root.empty()) {
        ShowExclamation("Configuration File Error",
                        "ProfileForConfigurationFile:\nCan't read configuration file path from registry");
        return std::string();
    }
    std::string path = WithTrailingSeparator(root) + "TechnicianCDROM/Configurations";
    // Unlike a missing root, a folder that cannot be made is only logged here; the caller sees an
    // empty path in both cases.
    if (FindOrCreateFolder(path) != 0) {
        log_error("ProfileForConfigurationFile:  Can't find/create directory");
        return std::string();
    }
    return path;
}

std::string CProfileManager::ProfileForFailedConfigurationFile()
{
    return InstallWorkFolder({"FailedConfigurations", "Failed Configuration File Error",
                              "ProfileForFailedConfigurationFile:\nCan't read configuration file path from registry",
                              "Failed Configuration File Dir Error",
                              "ProfileForFailedConfigurationFile:\nCan't find/create directory", true});
}

std::string CProfileManager::ProfileForSuccessfulConfigurationFile()
{
    return InstallWorkFolder(
        {"SuccessfulConfigurations", "Successful Configuration File Error",
         "ProfileForSuccessfulConfigurationFile:\nCan't read configuration file path from registry",
         "Successful Configuration File Dir Error",
         "ProfileForSuccessfulConfigurationFile:\nCan't find/create directory", true});
}

std::string CProfileManager::ProfileForVersions()
{
    return InstallWorkFolder({"TechnicianCDROM/Versions", "Versions Path Error",
                              "Can't read versions path from registry", "Versions Dir Error",
                              "Profile For Versions:\nCan't find/create directory", true});
}

std::string CProfileManager::ProfileForScriptOutputFile()
{
    return InstallWorkFolder(
        {"ScriptOutput", "Script File Error", "ProfileForScriptOutputFile:\nCan't read profile path from registry",
         "Script File Dir Error", "ProfileForScriptOutputFile:\nCan't find/create directory", true});
}

std::string CProfileManager::ProfileForSoundsFile()
{
    // Its caller is the OMC reconnect loop: a missing folder is logged, never a box that stops the loop.
    return InstallWorkFolder({"Sounds", "Sounds File Error",
                              "ProfileForSoundsFile:\nCan't read profile path from registry", "Sounds File Dir Error",
                              "ProfileForSoundsFile:\nCan't find directory", false, true});
}

// Builds a path in the current user's folder below the profile root, which is a different root
// from the installation folder used above. The file itself need not exist. pathWithoutFolder
// decides what happens when the folder cannot be made: true still returns the path, false returns
// an empty string.
std::string CProfileManager::ProfileForUserFile(const char* function, const char* fileName, bool pathWithoutFolder)
{
    std::string root = GetProfilePathFromReg();
    if (root.empty()) {
        // Without the profile folder there is no path: a path built on an empty root would point at the top folder.
        ShowExclamation("Profile Error", Format("%s:\nCan't read profile path from registry", function));
        return std::string();
    }
    std::string folder = UserFolder(root);
    int error = FindOrCreateFolder(folder);
    if (error != 0) {
        log_message(2, "Can't find/create directory %s, Error: %d", folder.c_str(), error);
        if (!pathWithoutFolder)
            return std::string();
    }
    return JoinPath(folder, fileName);
}

std::string CProfileManager::ProfileForMapPreference()
{
    // A folder that cannot be made still gives the path: reading then finds no file and saving reports the file it
    // cannot create.
    return ProfileForUserFile("ProfileForMapPreference", "MapPreference.txt", true);
}

std::string CProfileManager::ProfileForFilteredView()
{
    return ProfileForUserFile("ProfileForFilteredView", "FilteredResources.txt", false);
}

// ---- Signature ----

void CProfileManager::PrintLastDownloadDates()
{
    OperationLock lock(*this);
    PrintTime(m_signature);
}

// Fills size bytes of m_signature at offset from the start of the file, or zeroes them when the
// file is missing or too short. A 12-byte LastDownloadDate.dat, for example, is below the 16
// needed and gives four zero dates rather than three real ones; bytes beyond size are ignored. The
// caller holds the operation lock and must keep offset plus size within the structure.
void CProfileManager::ReadDateFile(const std::string& path, std::size_t offset, std::size_t size)
{
    bool opened = false;
    std::string bytes = ReadWholeFile(path, opened);
    BYTE* words = reinterpret_cast<BYTE*>(&m_signature);
    if (opened && bytes.size() >= size)
        std::memcpy(words + offset, bytes.data(), size);
    else
        std::memset(words + offset, 0, size);
}

void CProfileManager::GetSignatureFromFile(const std::string& root, BOOL technician)
{
    OperationLock lock(*this);
    // A queued save may still be about to replace the date files, and reading earlier would pick
    // up the old dates.
    WaitForProfileSaves();
    // This must come before UserFolder below, which builds its path from the name. The change
    // lasts: the manager keeps the technician name after this function returns.
    if (technician)
        SetUserName(TECHNICIAN_USER_NAME);
    if (root.empty()) {
        // Nothing is read from (or made in) the top folder: the signature asks for everything.
        ShowExclamation("Profile Error", "GetSignatureFromFile:\nCan't read profile path from registry");
        std::memset(&m_signature, 0, sizeof(m_signature));
        return;
    }

    std::string allUsers = JoinPath(root, kAllUserProfile);
    // The two files are handled independently, so a failure with the shared folder clears only the
    // territory dates and leaves the user's part to be read.
    if (FindOrCreateFolder(allUsers) == 0)
        ReadDateFile(JoinPath(allUsers, kLastDownloadDateFile), kLastDownloadDatesOffset, kLastDownloadDatesSize);
    else
        std::memset(reinterpret_cast<BYTE*>(&m_signature) + kLastDownloadDatesOffset, 0, kLastDownloadDatesSize);

    std::string userFolder = UserFolder(root);
    bool read = false;
    if (FindOrCreateFolder(userFolder) == 0) {
        bool opened = false;
        std::string bytes = ReadWholeFile(JoinPath(userFolder, kDateFile), opened);
        // Only 8 bytes are copied although the file may hold more; taking more would overwrite the
        // territory dates just read from the other file. The resource and group dates must
        // therefore be the first two fields of the signature.
        if (opened && bytes.size() >= kDateFileReadSize) {
            std::memcpy(&m_signature, bytes.data(), kDateFileReadSize);
            read = true;
        }
    }
    // Any failure on the way, be it the folder, the opening or a short file, ends here with zero
    // dates.
    if (!read) {
        m_signature.resourceDateNet = 0;
        m_signature.groupDateNet = 0;
        m_signature.spareNet = 0;
    }
}

// ---- Loading ----

int CProfileManager::LoadProfile(CWnd* /*owner*/, int load)
{
    OperationLock lock(*this);
    // The files named below must be those of the last save, so queued writes finish before
    // anything is loaded.
    WaitForProfileSaves();
    m_technicianProfileLoaded = FALSE;
    if (GetConferenceList() != nullptr)
        GetConferenceList()->ClearConferences();
    CRoutingTblIterator* db = Database("LoadProfile");
    if (db == nullptr)
        return -1;
    // The databases are emptied before the profile root is known: when the root is missing, -1
    // comes back with nothing loaded and the earlier data gone.
    db->ClearAllDBs();

    std::string root = GetProfilePathFromReg();
    if (root.empty()) {
        ShowExclamation("Profile Error", "LoadProfile:\nCan't read profile path from registry");
        return -1;
    }
    log_message(3, "Start LoadProfile, resources num %d", static_cast<int>(db->GetResourceDBSize()));
    PrintLastDownloadDates();
    // The signature has to be read before any data files are set up, and with FALSE the current
    // user name is kept.
    GetSignatureFromFile(root, FALSE);
    EnsureAllUserProfileDir(root);
    db->SetRoutingTblFileNames(UserFolder(root).c_str(), JoinPath(root, kAllUserProfile).c_str(), load);
    LoadMapPreferenceFromProfile();
    // This 0 says that a database and a profile root were found; it is no statement about how much
    // the files contained.
    return 0;
}

int CProfileManager::LoadTechnicianCDROMProfile(int withUnitList)
{
    OperationLock lock(*this);
    // Cleared first and set again only after a successful load, so that each failing return leaves
    // the flag FALSE.
    m_technicianProfileLoaded = FALSE;
    std::string install = ReadInstallFolder();
    if (install.empty()) {
        ShowExclamation("Technician Profile Error", "Can't read profile path from registry");
        return -1;
    }
    // Only -1 counts as failure; any other result of the load is accepted.
    if (LoadTechnicianProfile(WithTrailingSeparator(install) + "TechnicianCDROM", withUnitList) == -1)
        return -1;
    m_technicianProfileLoaded = TRUE;
    return 0;
}

// Loads from any technician-profile folder without setting m_technicianProfileLoaded, which is
// left to LoadTechnicianCDROMProfile. It switches the user name to the technician and the
// database's profile file set to this folder, and both stay that way afterwards.
int CProfileManager::LoadTechnicianProfile(const std::string& folder, int withUnitList)
{
    OperationLock lock(*this);
    WaitForProfileSaves();
    CRoutingTblIterator* db = Database("LoadTechnicianProfile");
    if (db == nullptr)
        return -1;
    GetSignatureFromFile(folder, TRUE);
    log_message(2, "Start LoadTechnicianProfile, resources num %d", static_cast<int>(db->GetResourceDBSize()));
    PrintLastDownloadDates();
    EnsureAllUserProfileDir(folder);

    // This result alone is returned; what the later reads of the unit list, system parameters and
    // audio key give does not change it.
    int result = db->LoadRoutingTblFiles(BuildTechnicianFileSet(*db, folder));
    if (withUnitList)
        db->ReadMiniRoutingTblBinFile();
    db->ReadMiniSystemParamsFile();
    db->ReadMiniAudioKeyFile();
    // The map preference does not come from folder: its path is built from the registry's profile
    // root and the user name, which is the technician's by now.
    LoadMapPreferenceFromProfile();
    return result;
}

void CProfileManager::LoadMapPreferenceFromProfile()
{
    std::string path = ProfileForMapPreference();
    bool opened = false;
    // With no path nothing is read and opened stays false, so a missing root and a missing file
    // take the same exit.
    std::string content = path.empty() ? std::string() : ReadWholeFile(path, opened);
    if (!opened) {
        log_message(4, "Map preference file wasn't found");
        return;
    }
    MapPreference preference = ParseMapPreference(content);
    // Territory and area are judged separately: a valid territory is passed on even when the area
    // is invalid or out of bounds.
    if (preference.territoryValid) {
        const WindowMessageParams params =
            WM_FILES_TERRITORY_PREFERENCE.Params(TerritoryPreferenceNotice{&preference.territory, 0});
        // The parameters refer to the local preference, so the notice must be handled before this
        // function returns and cannot be turned into a post.
        ServiceSlot<IMainWindowState>::Get()->SendDataFileNotice(WM_FILES_TERRITORY_PREFERENCE, params.wParam,
                                                                 params.lParam);
    }
    if (!preference.areaValid)
        return;
    MapBounds bounds{get_map_left_upper_latitude(), get_map_left_upper_longitude(), get_map_right_lower_latitude(),
                     get_map_right_lower_longitude()};
    // The area holds latitude and longitude of two points, checked against the upper left and
    // lower right corners of the current map. Outside them it is logged and dropped, and no area
    // notice is sent.
    if (!IsMapAreaInBounds(preference.area, bounds)) {
        log_message(
            4, "LoadMapPreferenceFromProfile - invalid location latitude=%f, longitude=%f, latitude=%f, longitude=%f",
            preference.area[0], preference.area[1], preference.area[2], preference.area[3]);
        return;
    }
    const WindowMessageParams params = WM_FILES_MAP_AREA.Params(MapAreaNotice{preference.area});
    ServiceSlot<IMainWindowState>::Get()->SendDataFileNotice(WM_FILES_MAP_AREA, params.wParam, params.lParam);
}

// ---- Saving ----

int CProfileManager::SaveProfile(CWnd* /*owner*/)
{
    OperationLock lock(*this);
    // An earlier background save must finish first, otherwise its older data could be written over
    // this one. It also gives its record buffer back for the snapshot below.
    WaitForProfileSaves();
    std::shared_ptr<ProfileSave> save = PrepareProfileSave();
    // No save was prepared because of an incomplete download, a missing root or a missing
    // database. Each was reported there, so no save failure is raised here.
    if (!save)
        return -1;
    ProfileSaveFailure failure;
    int result = WriteProfile(*save, failure);
    if (result != 0)
        TellSaveFailure(failure);
    // The records are no longer needed once written; keeping the vector lets the next snapshot
    // reuse its memory.
    KeepResourceRoom(std::move(save->tables.resources));
    return result;
}

void CProfileManager::SaveProfileInBackground(CWnd* /*owner*/)
{
    OperationLock lock(*this);
    // The snapshot is taken here, under the lock and on the calling thread, so changes made to the
    // database after this call do not reach the files of this save.
    std::shared_ptr<ProfileSave> save = PrepareProfileSave();
    // The task must not take the operation lock: other operations hold it while they wait for the
    // queue to become idle, and both sides would then wait forever. That is why it works on the
    // snapshot only and the functions it calls use separate mutexes. It captures this, so the
    // manager must outlive its queued saves.
    if (save)
        m_saves.Post([this, save] {
            ProfileSaveFailure failure;
            if (WriteProfile(*save, failure) != 0)
                TellSaveFailure(failure);
            KeepResourceRoom(std::move(save->tables.resources));
        });
}

// Runs on the caller's thread or on the save queue, so the failure is kept under its own mutex and
// the window is reached by a post.
void CProfileManager::TellSaveFailure(const ProfileSaveFailure& failure)
{
    log_error("SaveProfile: %s was not saved: %s", failure.path.c_str(), std::strerror(failure.error));
    {
        std::lock_guard<std::mutex> lock(m_failureLock);
        // Only the first failure is kept and posted. Later ones are just logged until
        // TakeSaveFailure has emptied the slot.
        if (m_untoldFailure)
            return;  // the operator is about to hear of the first one
        m_untoldFailure = failure;
    }
    PostToMainWindow(GetProfileSaveFailedMessage(), 0, 0);
}

std::optional<ProfileSaveFailure> CProfileManager::TakeSaveFailure()
{
    std::lock_guard<std::mutex> lock(m_failureLock);
    std::optional<ProfileSaveFailure> failure;
    // The swap leaves the slot empty, which allows the next failure to be posted again. The result
    // is empty when there was nothing to tell.
    failure.swap(m_untoldFailure);
    return failure;
}

void CProfileManager::MarkDownloadIncomplete()
{
    // The exchange returns the previous value, so repeated marks log only once.
    if (!m_downloadIncomplete.exchange(true))
        log_message(2, "The connection to the OMC ended before the end of its data: the saved profile is kept "
                       "until a download is complete");
}

void CProfileManager::MarkDownloadComplete()
{
    // From here on PrepareProfileSave lets saves through again.
    m_downloadIncomplete = false;
}

void CProfileManager::KeepResourceRoom(std::vector<sRoutingTblBinRecord> records)
{
    std::lock_guard<std::mutex> lock(m_resourceRoomLock);
    // Replaces whatever buffer was kept before, so at most one is held between saves.
    m_resourceRoom = std::move(records);
}

std::vector<sRoutingTblBinRecord> CProfileManager::TakeResourceRoom()
{
    std::vector<sRoutingTblBinRecord> room;
    std::lock_guard<std::mutex> lock(m_resourceRoomLock);
    // The buffer is moved out, not shared: a second snapshot taken before it is given back
    // receives an empty vector and allocates its own.
    room.swap(m_resourceRoom);
    return room;
}

void CProfileManager::WaitForProfileSaves()
{
    // Usually called with the operation lock held, which keeps other threads from queueing a new
    // save during the wait.
    m_saves.WaitUntilIdle();
}

std::shared_ptr<CProfileManager::ProfileSave> CProfileManager::PrepareProfileSave()
{
    // Data from a broken download would replace a complete profile, so nothing is written until
    // MarkDownloadComplete.
    if (m_downloadIncomplete) {
        log_message(2, "SaveProfile: no download from the OMC was complete since a connection ended before the end "
                       "of its data, the saved profile is kept");
        return nullptr;
    }
    std::string root = GetProfilePathFromReg();
    if (root.empty()) {
        ShowExclamation("Profile Error", "SaveProfile:\nCan't read profile path from registry");
        return nullptr;
    }
    CRoutingTblIterator* db = Database("SaveProfile");
    if (db == nullptr)
        return nullptr;
    log_message(3, "Start SaveProfile, resources num %d", static_cast<int>(db->GetResourceDBSize()));
    PrintLastDownloadDates();
    auto save = std::make_shared<ProfileSave>();
    save->root = root;
    // The folder and the signature are fixed now. A later change of user name or dates neither
    // redirects this save nor makes its date files claim newer data than the snapshot holds.
    save->userFolder = UserFolder(root);
    save->signature = m_signature;
    // The buffer left by an earlier save goes in as storage for the resource records.
    save->tables = db->TakeProfileSnapshot(db->GetActiveFilesTable(), TakeResourceRoom());
    return save;
}

int CProfileManager::WriteProfile(const ProfileSave& save, ProfileSaveFailure& failure)
{
    // Cleaning comes before the batch starts, while this save has no temporary files of its own in
    // these folders.
    RemoveStaleTemporaries(save);
    // The files are synced together and renamed in the order of their commits when the batch finishes; the batch
    // also names the first file that failed.
    CAtomicFileBatch batch;
    // Within the batch a successful Commit is not yet a file in place, so this result is
    // provisional until Finish.
    int result = WriteProfileInBatch(save);
    // Finish can fail although every step before it succeeded; the result then becomes 1, while an
    // earlier error code is kept.
    if (!batch.Finish()) {
        log_error("SaveProfile: can't write %s, error %d", batch.FailedPath().c_str(), batch.Error());
        if (result == 0)
            result = 1;
    }
    if (result != 0) {
        // A failure that no atomic file recorded has neither path nor error number, so the user
        // folder and the general EIO stand in for them.
        failure.path = batch.Error() != 0 ? batch.FailedPath() : save.userFolder;
        failure.error = batch.Error() != 0 ? batch.Error() : EIO;
    }
    return result;
}

int CProfileManager::WriteProfileInBatch(const ProfileSave& save)
{
    // Date.dat goes in place only after the routing and group files it dates were saved: a failed save must not
    // leave a signature that claims data the files do not hold.
    FindOrCreateFolder(save.userFolder);
    // Opened and filled ahead of the tables, but not committed yet. A user folder that could not
    // be made shows up here as a file that cannot be opened.
    CAtomicFile dateFile(JoinPath(save.userFolder, kDateFile));
    if (!dateFile.IsOpen()) {
        log_message(4, "GetLastError %d\n", dateFile.Error());
        return -1;
    }
    // Returning without Commit leaves the existing Date.dat as it was, here and at the table
    // failure below.
    if (!dateFile.Write(&save.signature, sizeof(save.signature)))
        return 1;
    const sProfileSnapshot& tables = save.tables;
    if (WriteRoutingTblFiles(tables.files, tables.resources) == -1 ||
        WriteGroupTblFile(tables.files, tables.groups) == -1)
        return -1;
    if (!dateFile.Commit()) {
        log_error("SaveProfile: can't write %s, error %d", dateFile.Path().c_str(), dateFile.Error());
        return 1;
    }
    // The territory files carry their own date file and follow after Date.dat, so a failure here
    // does not take back the commit of the routing and group files.
    if (WriteProfileDataFiles(save.root, tables, save.signature) != 0 || WriteUnitProfileFiles(tables) != 0) {
        log_error("SaveProfile: the profile files were not all saved");
        return -1;
    }
    return 0;
}

void CProfileManager::RemoveStaleTemporaries(const ProfileSave& save)
{
    // The folders this save writes to: the signature files' and those of the file sets' files it writes.
    std::set<std::string> folders = {fs::path(save.userFolder).string(),
                                     fs::path(JoinPath(save.root, kAllUserProfile)).string()};
    const sRoutingTblFiles& files = save.tables.files;
    // Several slots usually share a folder, which the set reduces to one visit. Slots without a
    // path are skipped, because the parent of an empty path is empty and names no folder to clean.
    for (int slot :
         {ROUTING_TXT_SLOT, ROUTING_BIN_SLOT, GROUP_SLOT, PSAP_SLOT, COUNTY_SLOT, REGION_SLOT, AGENCY_SLOT, STATE_SLOT})
        if (files.slot[slot].path[0] != '\0')
            folders.insert(fs::path(files.slot[slot].path).parent_path().string());
    const sRoutingTblFiles& unitFiles = save.tables.profileFiles;
    // The same condition as in WriteUnitProfileFiles: folders this save will not write to are left
    // alone.
    if (UnitProfileFilesKnown(unitFiles))
        for (int slot : {MINI_SYSTEM_PARAMS_SLOT, MINI_AUDIO_KEY_SLOT})
            if (unitFiles.slot[slot].path[0] != '\0')
                folders.insert(fs::path(unitFiles.slot[slot].path).parent_path().string());
    for (const std::string& folder : folders) {
        int removed = RemoveStaleAtomicFileTemporaries(folder);
        if (removed > 0)
            log_message(3, "SaveProfile: removed %d temporary file(s) of interrupted saves from %s", removed,
                        folder.c_str());
    }
}

BOOL CProfileManager::EnsureAllUserProfileDir(const std::string& root)
{
    return EnsureAllUserProfileFolder(root) ? TRUE : FALSE;
}

// skip leaves out the territory files and their dates, so only the mini files are written.
// WriteTechnicianProfileFiles passes its keepExisting flag here.
int CProfileManager::SaveProfileFiles(const std::string& root, sRoutingTblFiles& files, BOOL technician, BOOL skip)
{
    OperationLock lock(*this);
    WaitForProfileSaves();
    CRoutingTblIterator* db = Database("SaveProfileFiles");
    if (db == nullptr)
        return -1;
    // The snapshot is taken for the file set given, not for the active one, so the territory files
    // go to the paths in files.
    if (!skip && WriteProfileDataFiles(root, db->TakeProfileSnapshot(files), m_signature) != 0)
        return -1;
    return SaveProfileMiniFiles(files, technician);
}

// Works only on its arguments and never on m_signature, since it also runs on the save queue while
// the members may change.
int CProfileManager::WriteProfileDataFiles(const std::string& root, const sProfileSnapshot& tables,
                                           const DownloadDateSignature& signature)
{
    if (!EnsureAllUserProfileFolder(root))
        return -1;
    // LastDownloadDate.dat dates the territory files: it goes in place after them.
    CAtomicFile dates(JoinPath(JoinPath(root, kAllUserProfile), kLastDownloadDateFile));
    const BYTE* words = reinterpret_cast<const BYTE*>(&signature);
    // Writes the 16 bytes from psapDateNet on, the same block that GetSignatureFromFile reads
    // back.
    if (!dates.IsOpen() || !dates.Write(words + kLastDownloadDatesOffset, kLastDownloadDatesSize)) {
        log_error("SaveProfileFiles: can't create %s, error %d", dates.Path().c_str(), dates.Error());
        return -1;
    }
    // On failure the new dates are dropped without a commit, and the dates saved earlier stay in
    // place.
    if (WriteTerritoryTblFiles(tables) == -1)
        return -1;
    if (!dates.Commit()) {
        log_error("SaveProfileFiles: can't write %s, error %d", dates.Path().c_str(), dates.Error());
        return -1;
    }
    return 0;
}

int CProfileManager::WriteUnitProfileFiles(const sProfileSnapshot& tables)
{
    // Outside a technician profile the system-parameter and audio-key files are the technician set's copies: with no
    // technician profile known there is nowhere to keep them, which is no failure; a failed write is one.
    const sRoutingTblFiles& technicianFiles = tables.profileFiles;
    // Tested again for each save because the technician set becomes known only when a technician
    // profile is loaded or built.
    if (!UnitProfileFilesKnown(technicianFiles))
        return 0;
    if (WriteMiniSystemParamsFile(technicianFiles.slot[MINI_SYSTEM_PARAMS_SLOT].path, tables.systemParams, FALSE) == -1)
        return -1;
    if (WriteMiniAudioKeyFile(technicianFiles.slot[MINI_AUDIO_KEY_SLOT].path, tables.audioKey) == -1)
        return -1;
    return 0;
}

int CProfileManager::SaveProfileMiniFiles(sRoutingTblFiles& files, BOOL technician)
{
    OperationLock lock(*this);
    WaitForProfileSaves();
    CRoutingTblIterator* db = Database("SaveProfileMiniFiles");
    if (db == nullptr)
        return -1;
    // The unit list belongs to the technician profile alone. The files are written one by one and
    // the first failure ends the function, so those before it may already be new.
    if (technician && db->CreateMiniRoutingTblFile(files) == -1)
        return -1;
    // Outside a technician profile: as WriteUnitProfileFiles.
    if (!technician && !UnitProfileFilesKnown(db->GetProfileFilesTable()))
        return 0;
    if (db->CreateMiniSystemParamsFile(files, technician) == -1)
        return -1;
    if (db->CreateMiniAudioKeyFile(files, technician) == -1)
        return -1;
    return 0;
}

void CProfileManager::SaveTechnicianRoutingFiles()
{
    OperationLock lock(*this);
    WaitForProfileSaves();
    std::string install;
    std::string technicianCdrom;
    if (GetTechnicianCDROMDir(install, technicianCdrom) == -1)
        return;
    CRoutingTblIterator* db = Database("SaveTechnicianRoutingFiles");
    if (db == nullptr)
        return;
    // Besides naming the files to write, this points the database's profile file set at the
    // technician folder, also for later writers.
    sRoutingTblFiles& files = BuildTechnicianFileSet(*db, technicianCdrom);
    db->CreateRoutingTblFile(files, 1);
    db->CreateGroupTblFile(files, 1);
}

int CProfileManager::GetTechnicianCDROMDir(std::string& installDirOut, std::string& technicianCdromDirOut)
{
    return GetTechnicianCDROMDirFromReg(installDirOut, technicianCdromDirOut);
}

std::string CProfileManager::GetSystemParametersTxtPath()
{
    std::string install = ReadInstallFolder();
    // A missing installation folder gives an empty path without a box, and the file is not checked
    // for existence.
    if (install.empty())
        return std::string();
    return WithTrailingSeparator(install) + "TechnicianCDROM/AllUserProfile/SystemParameters.txt";
}

int CProfileManager::CreateTechnicianProfile(std::string& installDirOut, BOOL ask, BOOL keepExisting)
{
    OperationLock lock(*this);
    WaitForProfileSaves();
    std::string technicianCdrom;
    if (GetTechnicianCDROMDir(installDirOut, technicianCdrom) == -1)
        return TECH_PROFILE_NO_INSTALL_DIR;

    if (PathExists(technicianCdrom)) {
        // The question comes before anything is changed, so answering No leaves the existing
        // profile untouched. The operation lock is held meanwhile, and operations on other threads
        // wait for the answer.
        if (ask && MessageBox(NULL_HWND, "Technician Profile already exists.\nDo you want to create new?",
                              "Create Technician Profile", MB_YESNO | MB_ICONQUESTION) == IDNO)
            return TECH_PROFILE_DECLINED;
        // Only the two subfolders that are rebuilt are removed; others below TechnicianCDROM, such
        // as Configurations and Versions, survive.
        if (!keepExisting) {
            RemoveDir(JoinPath(technicianCdrom, kAllUserProfile));
            RemoveDir(JoinPath(technicianCdrom, TECHNICIAN_USER_NAME));
        }
    } else {
        int error = CreateDir(technicianCdrom);
        if (error != 0) {
            log_error("CreateTechnicianProfile: Can't find/create directory, error %d", error);
            return TECH_PROFILE_NO_CDROM_DIR;
        }
    }

    CRoutingTblIterator* db = Database("CreateTechnicianProfile");
    if (db == nullptr)
        return TECH_PROFILE_FILES_FAILED;
    // Set before the files are written. The folder is empty when it could not be found or made,
    // which does not stop the creation of the profile.
    db->SetConfigurationFolder(ProfileForConfigurationFile());
    log_message(4, "Start SaveTechnicianProfile, resources num %d", static_cast<int>(db->GetResourceDBSize()));
    PrintLastDownloadDates();

    int result = WriteTechnicianProfileFiles(technicianCdrom, keepExisting);
    if (result != TECH_PROFILE_OK)
        return result;

    // The installation's system parameters go with the technician profile.
    std::string source = WithTrailingSeparator(ReadInstallFolder()) + "Profile/AllUserProfile/SystemParameters.txt";
    bool opened = false;
    // The copy is optional: a missing source or a failed write is logged, and the profile still
    // counts as created.
    std::string bytes = ReadWholeFile(source, opened);
    if (!opened)
        log_message(3, "CreateTechnicianProfile: no %s to copy", source.c_str());
    else if (!WriteFileAtomically(JoinPath(JoinPath(technicianCdrom, kAllUserProfile), "SystemParameters.txt"), bytes,
                                  0600))
        log_error("CreateTechnicianProfile: can't copy %s", source.c_str());
    return TECH_PROFILE_OK;
}

int CProfileManager::WriteTechnicianProfileFiles(const std::string& technicianCdrom, BOOL keepExisting)
{
    CRoutingTblIterator* db = Database("WriteTechnicianProfileFiles");
    if (db == nullptr)
        return TECH_PROFILE_FILES_FAILED;
    std::string technicianFolder = JoinPath(technicianCdrom, TECHNICIAN_USER_NAME);
    // RemoveDir leaves a folder it could not empty, so even after the removal the technician
    // folder can still exist and is then used as it is.
    if (!keepExisting) {
        log_message(4, "Existance of directory %s is being checked ", technicianFolder.c_str());
        if (!PathExists(technicianFolder)) {
            log_message(3, "CreateDir - %s", technicianFolder.c_str());
            if (CreateDir(technicianFolder) != 0) {
                ShowExclamation("Technician File Dir Error", "Can't find/create directory technician");
                return TECH_PROFILE_NO_TECHNICIAN_DIR;
            }
        }
    } else if (FindOrCreateFolder(technicianFolder) != 0) {
        ShowExclamation("Technician File Dir Error", "Can't find/create directory technician");
        return TECH_PROFILE_NO_TECHNICIAN_DIR;
    }

    std::string datePath = JoinPath(technicianFolder, kDateFile);
    log_message(4, "creating ");
    log_message(4, "CreateFile - %s", datePath.c_str());
    // The same order as in WriteProfileInBatch: the date file is prepared first and committed
    // after the routing and group files. Each failing step has its own return code, so the caller
    // can tell how far it got.
    CAtomicFile dateFile(datePath);
    if (!dateFile.IsOpen()) {
        log_message(4, "GetLastError %d\n", dateFile.Error());
        log_message(4, "CreateFile - %s, %d", std::strerror(dateFile.Error()), dateFile.Error());
        return TECH_PROFILE_DATE_NOT_CREATED;
    }
    if (!dateFile.Write(&m_signature, sizeof(m_signature)))
        return TECH_PROFILE_DATE_WRITE_FAILED;

    sRoutingTblFiles& files = BuildTechnicianFileSet(*db, technicianCdrom);
    // With keepExisting the routing and group files on disk are not rewritten.
    if (!keepExisting) {
        if (db->CreateRoutingTblFile(files, 1) == -1)
            return TECH_PROFILE_ROUTING_FAILED;
        if (db->CreateGroupTblFile(files, 1) == -1)
            return TECH_PROFILE_GROUP_FAILED;
    }
    if (!dateFile.Commit())
        return TECH_PROFILE_DATE_WRITE_FAILED;

    log_message(4, "Start SaveGeneralProfile ");
    // TRUE adds the unit list to the mini files, and keepExisting as skip leaves the territory
    // files as they are.
    if (SaveProfileFiles(technicianCdrom, files, TRUE, keepExisting) != 0)
        return TECH_PROFILE_FILES_FAILED;
    return TECH_PROFILE_OK;
}

// ---- Folder operations ----

int CProfileManager::FindOrCreateDir(const std::string& path)
{
    return FindOrCreateFolder(path);
}

int CProfileManager::DeleteDirContents(const std::string& folder)
{
    // A folder that could not be emptied is only logged; the return value is 0 either way.
    if (DeleteFolderContents(folder) != 0)
        log_error("DeleteDirContents: %s was not emptied", folder.c_str());
    return 0;
}

void CProfileManager::RemoveDir(const std::string& folder)
{
    log_message(4, "Removing dir: %s", folder.c_str());
    // The folder itself goes only after its contents did. The error code passed to remove keeps a
    // failure there from throwing.
    if (DeleteFolderContents(folder) != 0) {
        log_error("RemoveDir: %s was not emptied", folder.c_str());
        return;
    }
    std::error_code ec;
    fs::remove(folder, ec);
}

BOOL CProfileManager::IsDirWithoutSubdirs(const std::string& folder)
{
    std::error_code ec;
    // The error-code forms end the loop instead of throwing, so a folder that is missing or cannot
    // be read gives TRUE. A symbolic link to a folder does not count as a subfolder.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            return FALSE;
    }
    return TRUE;
}

// Moves the regular files of one folder into another, replacing files of the same name. Subfolders
// and symbolic links stay behind, and so does a file whose copy failed. The result is 0 in every
// case, so failures show only in the log or the box.
int CProfileManager::SaveDir(const std::string& sourceFolder, const std::string& targetFolder)
{
    if (FindOrCreateFolder(targetFolder) != 0) {
        ShowExclamation("Save Directory", "SaveDir:\nCan't find/create directory");
        return 0;
    }
    std::error_code ec;
    for (fs::directory_iterator it(sourceFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        // is_regular_file follows links, so a link to a file would pass without the second test.
        if (!it->is_regular_file(entryError) || it->is_symlink(entryError))
            continue;
        fs::path target = fs::path(targetFolder) / it->path().filename();
        // A file leaves the source only once its copy is complete.
        if (fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, entryError))
            fs::remove(it->path(), entryError);
        else
            log_error("SaveDir: can't copy %s to %s", it->path().c_str(), target.c_str());
    }
    return 0;
}

// Takes a wildcard pattern, so "*.dat" asks whether at least one such entry exists, and a folder
// that matches counts as well. The characters *, ? and [ in a plain file name are read as
// wildcards too.
BOOL CProfileManager::FileExists(const std::string& pathPattern)
{
    glob_t matches{};
    // Only the number of matches matters, so sorting is turned off. A pattern without a match
    // returns an error code and gives FALSE.
    int result = ::glob(pathPattern.c_str(), GLOB_NOSORT, nullptr, &matches);
    BOOL found = (result == 0 && matches.gl_pathc > 0) ? TRUE : FALSE;
    ::globfree(&matches);
    return found;
}
