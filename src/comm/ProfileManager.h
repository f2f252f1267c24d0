// The profile manager: where every file of the system lives, the download-date signature of the login, the loading
// and saving of the operator's profile and the technician profile (a copy of the system database kept under the
// installation folder for use without an OMC). One object, owned by the main dialog, reached through
// GetProfileManager.
//
// The OMC task loads the profile of a login while the GUI thread saves the profile or writes the technician profile:
// each operation (a load, a save, the signature, the user name) holds the manager's lock from start to end. A save
// asked for in the background takes its snapshot under the lock and is written on the manager's save thread; the
// operations that read or write the profile's files wait for such saves first.
//
// Folders: P is the profile folder, I the installation folder (baselib/install_folders.h), U the user name made safe as
// a folder name. Files are saved through a temporary file and a rename, so a failed or interrupted save leaves the
// previous file in place.
#pragma once

#include "baselib/file_slot.h"
#include "comm/DownloadDateSignature.h"
#include "comm/ProfileSaveQueue.h"
#include "database/ProfileSnapshot.h"
#include "platform/Sync.h"
#include "platform/WinTypes.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CWnd;

// A profile save that failed: the file (or folder) that could not be saved and the system's error number.
struct ProfileSaveFailure {
    std::string path;
    int error = 0;
};

// The registered message that tells the main window a profile save failed (no parameters); the window takes the
// failure from the profile manager (TakeSaveFailure).
UINT GetProfileSaveFailedMessage();

// Results of CreateTechnicianProfile.
constexpr int TECH_PROFILE_OK = 0;
constexpr int TECH_PROFILE_NO_INSTALL_DIR = 1;
constexpr int TECH_PROFILE_DECLINED = 2;
constexpr int TECH_PROFILE_NO_CDROM_DIR = 3;
constexpr int TECH_PROFILE_NO_TECHNICIAN_DIR = 5;
constexpr int TECH_PROFILE_DATE_NOT_CREATED = 6;
constexpr int TECH_PROFILE_DATE_WRITE_FAILED = 7;
constexpr int TECH_PROFILE_DATE_SHORT_WRITE = 8;
constexpr int TECH_PROFILE_ROUTING_FAILED = 9;
constexpr int TECH_PROFILE_GROUP_FAILED = 10;
constexpr int TECH_PROFILE_FILES_FAILED = 12;

// The user name of the technician profile.
constexpr const char* TECHNICIAN_USER_NAME = "technician";

class CProfileManager {
public:
    CProfileManager();

    // ---- Signature and user ----
    DownloadDateSignature GetSignature() const;
    void SetSignature(const DownloadDateSignature& signature);
    // The login user name (at most 15 characters kept); it names the per-user folder.
    void SetUserName(const char* userName);
    std::string GetUserName() const;
    BOOL IsTechnicianProfileLoaded() const { return m_technicianProfileLoaded.load(); }

    // ---- Working folders (empty on failure) ----
    std::string ProfileForLogFile();
    std::string ProfileForAudioFile();
    std::string ProfileForAudioTestFile();
    std::string ProfileForTemplateFile();
    std::string ProfileForConfigurationFile();
    std::string ProfileForFailedConfigurationFile();
    std::string ProfileForSuccessfulConfigurationFile();
    std::string ProfileForVersions();
    std::string ProfileForScriptOutputFile();
    std::string ProfileForSoundsFile();
    std::string ProfileForMapPreference();
    std::string ProfileForFilteredView();

    // ---- Profile loading and saving ----
    int LoadProfile(CWnd* owner, int load);
    // Takes the tables and the signature and writes the profile's files before it returns.
    int SaveProfile(CWnd* owner);
    // Takes the same snapshot on the calling thread and leaves the writing to the save thread: saves run one after
    // another in the order asked, and the manager's other file operations wait for them first.
    void SaveProfileInBackground(CWnd* owner);
    // Waits until every save handed to the save thread has been written (the GUI thread's messages keep running).
    void WaitForProfileSaves();
    // The failed save not yet told to the operator, if any. A save that fails keeps its failure here (when none is
    // waiting) and posts GetProfileSaveFailedMessage to the main window.
    std::optional<ProfileSaveFailure> TakeSaveFailure();

    // ---- The OMC's download ----
    // A connection to the OMC that ended before the end of its data (in the middle of a login's download or of a
    // reload) leaves the database with only part of the OMC's data, or with none of it. From MarkDownloadIncomplete
    // until the next MarkDownloadComplete (a download that reached its end) no save replaces the profile's files: the
    // saved profile and its dates stay as the last whole download left them.
    void MarkDownloadIncomplete();
    void MarkDownloadComplete();
    int LoadTechnicianCDROMProfile(int withUnitList);
    int LoadTechnicianProfile(const std::string& folder, int withUnitList);
    int CreateTechnicianProfile(std::string& installDirOut, BOOL ask, BOOL keepExisting);
    void GetSignatureFromFile(const std::string& root, BOOL technician);
    int SaveProfileFiles(const std::string& root, sRoutingTblFiles& files, BOOL technician, BOOL skip);
    int SaveProfileMiniFiles(sRoutingTblFiles& files, BOOL technician);
    void SaveTechnicianRoutingFiles();
    int GetTechnicianCDROMDir(std::string& installDirOut, std::string& technicianCdromDirOut);
    std::string GetSystemParametersTxtPath();
    void PrintLastDownloadDates();
    void LoadMapPreferenceFromProfile();

    // ---- Folder operations ----
    BOOL EnsureAllUserProfileDir(const std::string& root);
    static int FindOrCreateDir(const std::string& path);
    static int DeleteDirContents(const std::string& folder);
    static void RemoveDir(const std::string& folder);
    static BOOL IsDirWithoutSubdirs(const std::string& folder);
    static int SaveDir(const std::string& sourceFolder, const std::string& targetFolder);
    static BOOL FileExists(const std::string& pathPattern);

private:
    // Holds the manager's lock for a scope. A GUI thread that waits for it keeps running its messages, so a worker
    // that holds the lock and waits for the GUI thread (a box, a sent message) can finish.
    class OperationLock {
    public:
        explicit OperationLock(const CProfileManager& manager);
        ~OperationLock();
        OperationLock(const OperationLock&) = delete;
        OperationLock& operator=(const OperationLock&) = delete;

    private:
        const CProfileManager& m_manager;
    };

    // What a save writes: the folders and the signature of the moment it was asked for, and the database's tables.
    struct ProfileSave {
        std::string root;
        std::string userFolder;
        DownloadDateSignature signature;
        sProfileSnapshot tables;
    };
    // The steps of a save up to the snapshot (with their box and log lines); null when there is nothing to save.
    std::shared_ptr<ProfileSave> PrepareProfileSave();
    // The steps after it: Date.dat, the routing and group files, LastDownloadDate.dat, the territory files and the
    // unit-profile files, each in place after what it dates; first the stale temporary files of interrupted saves
    // go from the folders the save writes to. A failure fills `failure`. Touches no member, so it runs on the save
    // thread.
    static int WriteProfile(const ProfileSave& save, ProfileSaveFailure& failure);
    static int WriteProfileInBatch(const ProfileSave& save);
    static void RemoveStaleTemporaries(const ProfileSave& save);
    // Keeps a failure for the operator and tells the main window (any thread).
    void TellSaveFailure(const ProfileSaveFailure& failure);
    static int WriteProfileDataFiles(const std::string& root, const sProfileSnapshot& tables,
                                     const DownloadDateSignature& signature);
    static int WriteUnitProfileFiles(const sProfileSnapshot& tables);
    // The resource records of a save that was written, kept for the next snapshot to fill (any thread).
    void KeepResourceRoom(std::vector<sRoutingTblBinRecord> records);
    std::vector<sRoutingTblBinRecord> TakeResourceRoom();

    // The folder of the current user below a root: root/U.
    std::string UserFolder(const std::string& root) const;
    // root/U/fileName; with pathWithoutFolder the path is given even when root/U cannot be made.
    std::string ProfileForUserFile(const char* function, const char* fileName, bool pathWithoutFolder);
    void ReadDateFile(const std::string& path, std::size_t offset, std::size_t size);
    int WriteTechnicianProfileFiles(const std::string& technicianCdromDir, BOOL keepExisting);

    mutable std::recursive_mutex m_operationLock;
    HANDLE m_operationEnded = CreateEvent(FALSE, FALSE);
    DownloadDateSignature m_signature;
    std::atomic<BOOL> m_technicianProfileLoaded{FALSE};
    char m_userName[16] = {};
    // The last written save's resource records: the next snapshot copies into their memory rather than into fresh
    // pages, whose first touch costs more than the copy on a big database.
    std::mutex m_resourceRoomLock;
    std::vector<sRoutingTblBinRecord> m_resourceRoom;
    std::atomic<bool> m_downloadIncomplete{false};
    std::mutex m_failureLock;
    std::optional<ProfileSaveFailure> m_untoldFailure;
    CProfileSaveQueue m_saves;  // last: it goes first, writing what is left before the rest of the manager goes
};

// The one profile manager: the main dialog registers the object it owns (null when it goes).
void SetProfileManager(CProfileManager* manager);
CProfileManager* GetProfileManager();
