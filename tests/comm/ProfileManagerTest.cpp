// The profile manager: working folders, signature files, saving and loading the operator's profile, the technician
// profile, the map preference and the folder operations.
#include "comm/ProfileManager.h"
#include "baselib/profile_folders.h"
#include "comm/CommServices.h"
#include "comm/IniParser.h"
#include "database/ConferenceList.h"
#include "database/MapPreferenceFile.h"
#include "database/ProfileTestSupport.h"
#include "database/RoutingTblFileNames.h"
#include "database/RoutingTblIterator.h"
#include "platform/AtomicFile.h"
#include "platform/Format.h"
#include "platform/GuiWait.h"
#include "platform/Registry.h"
#include "platform/Sync.h"
#include "support/LogCapture.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

using namespace filetest;

// The box of the profile-folder reader, shown before the box of the operation that needed the folder.
const char* const kNoProfileDirBox = "Profile Error|GetProfilePathFromReg:\nCan't read profile path from registry";

// Converts a host-order word to the byte order of the fields whose names end in Net, so tests can
// write ids as plain numbers. Stored16(7) lies in memory as the bytes 00 07 on any host.
WORD Stored16(WORD host)
{
    return HostToNet16(host);
}

// Builds the signature by copying the fixture's bytes straight over the struct, so its fields are
// already in stored order and need no conversion. The fixture has to hold at least sizeof(s)
// bytes, or the copy would read past the end of the string.
DownloadDateSignature TestSignature()
{
    DownloadDateSignature s;
    std::string golden = Fixture("Date.dat");
    std::memcpy(&s, golden.data(), sizeof(s));
    return s;
}

// Gives an object's raw storage as a string, so that it can be compared with a file's contents or
// another object in one check. The explicit length matters: zero bytes inside the data would
// otherwise end the string early.
std::string Bytes(const void* data, std::size_t size)
{
    return std::string(static_cast<const char*>(data), size);
}

// Puts a real manager, database, settings parser and conference list together over the base
// class's temporary folders. The manager and the parser are registered globally, because the code
// under test looks them up there. Tests put files into the folders, call the manager and then read
// back files, boxes, log lines and database counts.
class ProfileManagerTest : public ProfileFolders {
protected:
    void SetUp() override
    {
        // The base set-up has to run first: profile and install, from which the paths below are
        // built, do not come from this class.
        ProfileFolders::SetUp();
        db = std::make_unique<CRoutingTblIterator>();
        conferences = std::make_unique<CConferenceList>();
        // The global hooks and the settings service get plain addresses of this fixture's members.
        // They stay valid only until the fixture goes, so TearDown has to take each of them out
        // again.
        SetProfileManager(&manager);
        SetIniParser(&settings);
        ServiceSlot<ISettingsReaders>::Install(std::make_shared<CSettingsReaders>(&settings, &manager));
        settings.SetStateName("Texas");
        // The manager derives the user's folder from this name. It must match the path in user
        // below, or the tests would look in a different folder from the one the manager writes.
        manager.SetUserName("alice");
        user = profile / "alice";
        allUsers = profile / "AllUserProfile";
        technicianCdrom = install / "TechnicianCDROM";
    }
    void TearDown() override
    {
        // The service goes first because it was built on the addresses of settings and manager.
        // The global pointers are cleared next, then the conference list and the database end, and
        // the base class cleans up last, undoing SetUp in reverse.
        ServiceSlot<ISettingsReaders>::Install(nullptr);
        SetIniParser(nullptr);
        SetProfileManager(nullptr);
        conferences.reset();
        db.reset();
        ProfileFolders::TearDown();
    }

    // The golden system in alice's profile, loaded.
    void LoadGoldenProfile()
    {
        // The files are split as the manager expects them: territory data and their dates are
        // shared by the users in AllUserProfile, while routing, groups and Date.dat belong to one
        // user. A file in the wrong folder would not be found by the load.
        for (const char* name : {"PSAPData.txt", "CountyData.txt", "RegionData.txt", "OrganizationData.txt",
                                 "StateData.txt", "LastDownloadDate.dat"})
            WriteFile(allUsers / name, Fixture(name));
        for (const char* name : {"RoutingTBL.bin", "Group.txt", "Date.dat"})
            WriteFile(user / name, Fixture(name));
        // Fatal checks return from the function they stand in, which is why this helper returns
        // void. The count of 3 resources is the baseline that later tests compare with after
        // clearing, saving and reloading.
        ASSERT_EQ(manager.LoadProfile(nullptr, 1), 0);
        ASSERT_EQ(db->GetResourceDBSize(), 3u);
    }

    // The routing file a save should produce after the golden one was loaded. The on-line status
    // of the first record is expected to come back as 0, whatever the fixture holds; offsetof
    // alone finds the byte because that record starts at offset 0. The other bytes must survive
    // unchanged.
    static std::string RoutingBinAsLoaded()
    {
        std::string bytes = Fixture("RoutingTBL.bin");
        bytes[offsetof(sRoutingTblBinRecord, onLineStatus)] = 0;
        return bytes;
    }

    CProfileManager manager;
    // Held by pointer so that a test can replace it with an empty database in mid-run, and so that
    // TearDown decides when it ends.
    std::unique_ptr<CRoutingTblIterator> db;
    IniParser settings;
    std::unique_ptr<CConferenceList> conferences;
    fs::path user;
    fs::path allUsers;
    fs::path technicianCdrom;
};

TEST_F(ProfileManagerTest, WorkingFoldersAreMadeBelowTheInstallationFolder)
{
    // The functions share one signature, so a pointer to member lets a single loop check them. A
    // new working folder needs just one more row.
    struct Case {
        std::string (CProfileManager::*function)();
        const char* folder;
    };
    const Case cases[] = {
        {&CProfileManager::ProfileForLogFile, "Logs"},
        {&CProfileManager::ProfileForAudioFile, "Audio"},
        {&CProfileManager::ProfileForAudioTestFile, "Audio/AudioTest"},
        {&CProfileManager::ProfileForTemplateFile, "Templates"},
        {&CProfileManager::ProfileForConfigurationFile, "TechnicianCDROM/Configurations"},
        {&CProfileManager::ProfileForFailedConfigurationFile, "FailedConfigurations"},
        {&CProfileManager::ProfileForSuccessfulConfigurationFile, "SuccessfulConfigurations"},
        {&CProfileManager::ProfileForVersions, "TechnicianCDROM/Versions"},
        {&CProfileManager::ProfileForScriptOutputFile, "ScriptOutput"},
    };
    for (const Case& c : cases) {
        // The call itself makes the folder, so the returned path is checked first and the folder
        // on disk after it. Nested entries such as Audio/AudioTest show that a folder below
        // another working folder comes out right too.
        EXPECT_EQ((manager.*c.function)(), (install / c.folder).string()) << c.folder;
        EXPECT_TRUE(fs::is_directory(install / c.folder)) << c.folder;
    }
    EXPECT_TRUE(BoxTexts().empty());

    // The sounds folder must exist; it is never made. Its absence is logged, without a box that would hold up
    // the OMC reconnect loop that asks for it.
    {
        // The capture lives only in this block, so the log line it finds must come from the call
        // inside it.
        LogCapture log;
        EXPECT_EQ(manager.ProfileForSoundsFile(), "");
        EXPECT_TRUE(log.Has("Sounds File Dir Error: ProfileForSoundsFile: Can't find directory " +
                            (install / "Sounds").string()));
    }
    EXPECT_FALSE(fs::exists(install / "Sounds"));
    EXPECT_TRUE(BoxTexts().empty());
    // Once someone else has made the folder, the same call succeeds. The answer is therefore
    // looked up anew on each call and an earlier failure is not remembered.
    fs::create_directories(install / "Sounds");
    EXPECT_EQ(manager.ProfileForSoundsFile(), (install / "Sounds").string());

    // A folder that cannot be made is reported and gives an empty path.
    boxes->Clear();
    WriteFile(install / "Templates2", "");
    // The loop above already made Templates as a folder. It has to go before a plain file can take
    // its name and block the folder from being made again.
    fs::remove_all(install / "Templates");
    WriteFile(install / "Templates", "a file where the folder belongs");
    EXPECT_EQ(manager.ProfileForTemplateFile(), "");
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"Template File Dir Error|ProfileForTemplateFile:\nCan't find/create directory"});
}

TEST_F(ProfileManagerTest, MissingInstallationFolderIsReportedAndNeverEndsTheProgram)
{
    // An empty string is how the reader says that the installation folder is unknown. Each
    // function must pass the emptiness on instead of building a path such as "/Logs" at the top of
    // the file system.
    SetInstallFolderReader([] { return std::string(); });
    struct Case {
        std::string (CProfileManager::*function)();
        const char* box;
    };
    const Case cases[] = {
        {&CProfileManager::ProfileForLogFile,
         "Log File Error|ProfileForLogFile:\nCan't read profile path from registry"},
        {&CProfileManager::ProfileForAudioFile,
         "Audio File Error|ProfileForAudioFile:\nCan't read profile path from registry"},
        {&CProfileManager::ProfileForConfigurationFile,
         "Configuration File Error|ProfileForConfigurationFile:\nCan't read configuration file path from registry"},
        {&CProfileManager::ProfileForVersions, "Versions Path Error|Can't read versions path from registry"},
    };
    for (const Case& c : cases) {
        // Boxes are cleared for each row because the comparison below covers the whole list. A
        // second box, or one left from the row before, would fail it. Unlike the profile-folder
        // reader, the installation reader adds no box of its own here.
        boxes->Clear();
        EXPECT_EQ((manager.*c.function)(), "") << c.box;
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
    }
    {
        boxes->Clear();
        LogCapture log;
        EXPECT_EQ(manager.ProfileForSoundsFile(), "");
        EXPECT_TRUE(log.Has("Sounds File Error: ProfileForSoundsFile: Can't read profile path from registry"));
        EXPECT_TRUE(BoxTexts().empty());
    }
    std::string installOut;
    std::string cdrom;
    // The technician operations report the missing folder through their return value.
    // CreateTechnicianProfile has a code of its own for it, different from the one for a
    // TechnicianCDROM folder that cannot be made.
    EXPECT_EQ(manager.GetTechnicianCDROMDir(installOut, cdrom), -1);
    EXPECT_EQ(manager.CreateTechnicianProfile(installOut, FALSE, FALSE), TECH_PROFILE_NO_INSTALL_DIR);
    EXPECT_EQ(manager.LoadTechnicianCDROMProfile(1), -1);
}

TEST_F(ProfileManagerTest, RootsAreReadFromTheRegistry)
{
    const char* saved = std::getenv("VELDRAN_REGISTRY");
    // The value is copied before setenv runs, since the pointer from getenv may no longer be valid
    // once the variable changes. The pointer itself is used later only to tell "was set" from "was
    // not set".
    std::string savedRegistry = saved != nullptr ? saved : "";
    setenv("VELDRAN_REGISTRY", (root / "registry.ini").c_str(), 1);
    // The registry has to be reloaded after the variable changes, here and again at the end of the
    // test. Otherwise lookups could go on using what was read from the former file.
    RegistryReload();
    // Passing nullptr takes out the readers the fixture works with, so the calls below reach the
    // registry lookup itself.
    SetProfileFolderReader(nullptr);
    SetInstallFolderReader(nullptr);
    const std::string profileKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Profile";
    const std::string installKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Configuration";

    // No key, no value, a value too long for the buffer: logged, empty; the profile reader also shows its box.
    struct Case {
        const char* setUp;
        std::string value;
        const char* logged;
    };
    // The numbers are the Win32 error codes: 2 for something not found and 234 for data that do
    // not fit. The function name in front tells at which step the lookup stopped: a missing key
    // fails at the open, a missing value only at the query.
    const Case cases[] = {
        {"no key", "", "RegOpenKeyEx 2"},
        {"no value", "", "RegQueryValueEx 2"},
        {"too long", std::string(255, 'x'), "RegQueryValueEx 234"},
    };
    // The rows build on each other and must keep their order. The first finds an empty registry.
    // The second writes a different value, so the key exists but ProfileDir does not. The third
    // then stores ProfileDir with 255 characters. Moving the last row up would leave a value in
    // place for the others.
    for (const Case& c : cases) {
        if (std::string(c.setUp) == "no value")
            RegistryWriteString(profileKey, "Other", "x");
        if (!c.value.empty())
            RegistryWriteString(profileKey, "ProfileDir", c.value);
        capture->Clear();
        boxes->Clear();
        EXPECT_EQ(GetProfilePathFromReg(), "") << c.setUp;
        EXPECT_EQ(capture->Errors(), std::vector<std::string>{c.logged}) << c.setUp;
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{kNoProfileDirBox}) << c.setUp;
    }

    // A profile folder that does not exist yet is made; the value comes back as stored.
    std::string fresh = (root / "fresh" / "Profile").string();
    RegistryWriteString(profileKey, "ProfileDir", fresh);
    // The trailing slash is deliberate: the reader must return the value as stored, slash
    // included, while the log folder's path built from it must still hold a single slash before
    // Logs.
    RegistryWriteString(installKey, "InstallDir", install.string() + "/");
    boxes->Clear();
    EXPECT_EQ(GetProfilePathFromReg(), fresh);
    EXPECT_TRUE(fs::is_directory(fresh));
    EXPECT_EQ(GetInstallDirFromReg(), install.string() + "/");
    EXPECT_EQ(manager.ProfileForLogFile(), (install / "Logs").string());
    EXPECT_TRUE(BoxTexts().empty());

    // A variable that was not set is removed again, since setting it to an empty string would be a
    // different state for later tests. The checks above are non-fatal ones, so a failed check does
    // not skip this step.
    if (saved != nullptr)
        setenv("VELDRAN_REGISTRY", savedRegistry.c_str(), 1);
    else
        unsetenv("VELDRAN_REGISTRY");
    RegistryReload();
}

TEST_F(ProfileManagerTest, UserFolderNamesStayInsideTheProfileFolder)
{
    struct Case {
        const char* login;
        const char* folder;
    };
    // Each dot, slash and backslash in these names turns into one underscore, while control
    // characters vanish. So "../../etc" gives six underscores before "etc", and "tab\tname" simply
    // closes up. Apostrophe, comma and space stay, as real names need them.
    const Case cases[] = {
        {"alice", "alice"},
        {"O'Neil, J", "O'Neil, J"},
        {"a/b", "a_b"},
        {"..", "__"},
        {"../../etc", "______etc"},
        {"..\\x", "___x"},
        {".", "_"},
        {"tab\tname", "tabname"},
        // A name with nothing left after cleaning would name the profile folder itself.
        {"", "_"},
        {"\r\n\x01", "_"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CleanProfileFolderName(c.login), c.folder) << c.login;
        manager.SetUserName(c.login);
        // Asking for the path has a side effect the test relies on: the user's folder is made on
        // the way, though MapPreference.txt itself is not. Checking both shows that the cleaned
        // name is used for the folder and the path alike.
        std::string path = manager.ProfileForMapPreference();
        EXPECT_EQ(path, (profile / c.folder / "MapPreference.txt").string()) << c.login;
        EXPECT_TRUE(fs::is_directory(profile / c.folder)) << c.login;
    }
    // Nothing was made outside the profile folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);

    // A user folder that cannot be made is logged; the map preference keeps its path, the filtered view has none.
    WriteFile(profile / "blocked", "a file where the folder belongs");
    manager.SetUserName("blocked");
    capture->Clear();
    // A returned path does not prove that its folder exists. Callers learn of the trouble when
    // they open the file, as the load below does: it logs that the file was not found and shows no
    // box.
    EXPECT_EQ(manager.ProfileForMapPreference(), (profile / "blocked" / "MapPreference.txt").string());
    EXPECT_TRUE(
        capture->Has(Format("Can't find/create directory %s, Error: %d", (profile / "blocked").c_str(), ENOTDIR)));
    EXPECT_EQ(manager.ProfileForFilteredView(), "");
    manager.LoadMapPreferenceFromProfile();
    EXPECT_TRUE(capture->Has("Map preference file wasn't found"));
    EXPECT_TRUE(BoxTexts().empty());

    // Without the profile folder there is no path (it would point at the top folder).
    SetProfileFolderReader([] { return std::string(); });
    boxes->Clear();
    // Two boxes are expected in a fixed order: the folder reader reports first, then the operation
    // that needed the folder. A cleaned user name alone must never become a path, hence the empty
    // result.
    EXPECT_EQ(manager.ProfileForMapPreference(), "");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kNoProfileDirBox, "Profile Error|ProfileForMapPreference:\nCan't "
                                                                      "read profile path from registry"}));
}

TEST_F(ProfileManagerTest, SignatureFromItsTwoFiles)
{
    DownloadDateSignature golden = TestSignature();
    WriteFile(allUsers / "LastDownloadDate.dat", Fixture("LastDownloadDate.dat"));
    WriteFile(user / "Date.dat", Fixture("Date.dat"));

    // Date.dat gives only the resource and group dates, LastDownloadDate.dat the four territory dates.
    DownloadDateSignature before;
    // Filling the struct with 0xAB makes each word the read leaves alone stand out. A zero fill
    // could not tell a word set to zero from one that was never touched.
    std::memset(&before, 0xAB, sizeof(before));
    manager.SetSignature(before);
    manager.GetSignatureFromFile(profile.string(), FALSE);
    DownloadDateSignature read = manager.GetSignature();
    // The 24 bytes are the two dates of Date.dat (8 bytes) and the four territory dates (16
    // bytes). The last word, spareNet, must keep its old value after a good read, although
    // Date.dat holds 28 bytes.
    EXPECT_EQ(Bytes(&read, 24), Bytes(&golden, 24));
    EXPECT_EQ(read.spareNet, before.spareNet);

    // Short or missing files zero their words.
    WriteFile(allUsers / "LastDownloadDate.dat", Fixture("LastDownloadDate.dat").substr(0, 15));
    WriteFile(user / "Date.dat", Fixture("Date.dat").substr(0, 7));
    manager.SetSignature(before);
    manager.GetSignatureFromFile(profile.string(), FALSE);
    read = manager.GetSignature();
    // The comparison covers the full struct, so spareNet is expected to be zero as well, whereas a
    // successful read left it as it was.
    EXPECT_EQ(Bytes(&read, sizeof(read)), std::string(sizeof(read), '\0'));

    // So do folders standing where the files should be.
    fs::remove(allUsers / "LastDownloadDate.dat");
    // The files have to be removed first, because create_directories cannot make a folder where a
    // plain file has the name.
    fs::remove(user / "Date.dat");
    fs::create_directories(allUsers / "LastDownloadDate.dat");
    fs::create_directories(user / "Date.dat");
    manager.SetSignature(before);
    manager.GetSignatureFromFile(profile.string(), FALSE);
    read = manager.GetSignature();
    EXPECT_EQ(Bytes(&read, sizeof(read)), std::string(sizeof(read), '\0'));
    fs::remove(user / "Date.dat");

    // With the technician flag the user becomes "technician" and the dates come from that folder.
    WriteFile(profile / "technician" / "Date.dat", Fixture("Date.dat"));
    // LastDownloadDate.dat is still a folder at this point, so the territory dates cannot be read.
    // That is why only a date that comes from Date.dat is compared below. The changed user name
    // stays in the manager after the call.
    manager.GetSignatureFromFile(profile.string(), TRUE);
    EXPECT_EQ(manager.GetUserName(), "technician");
    EXPECT_EQ(manager.GetSignature().groupDateNet, golden.groupDateNet);
}

// Makes the full round trip: load, change the dates, save, compare the files, empty the memory,
// load again. Both halves are checked separately, so an error that a save and a load share cannot
// cancel itself out.
TEST_F(ProfileManagerTest, SaveThenLoadGivesTheProfileBack)
{
    LoadGoldenProfile();
    EXPECT_EQ(manager.GetSignature().resourceDateNet, TestSignature().resourceDateNet);
    EXPECT_EQ(manager.GetSignature().agencyDateNet, TestSignature().agencyDateNet);

    // One date from each signature file is changed, resource in Date.dat and county in
    // LastDownloadDate.dat. A save that skipped either file would then show up in the comparison.
    DownloadDateSignature saved = TestSignature();
    saved.resourceDateNet = HostToNet32(1800000000);
    saved.countyDateNet = HostToNet32(1800000003);
    manager.SetSignature(saved);
    // With the old file gone, the contents found after the save can only be what the save wrote.
    fs::remove(user / "RoutingTBL.bin");
    ASSERT_EQ(manager.SaveProfile(nullptr), 0);

    // Date.dat receives the whole 28-byte signature, although a load takes only its first two
    // dates from there. LastDownloadDate.dat receives the 16 bytes that start at psapDateNet.
    EXPECT_EQ(ReadFile(user / "Date.dat"), Bytes(&saved, 28));
    EXPECT_EQ(ReadFile(allUsers / "LastDownloadDate.dat"), Bytes(&saved.psapDateNet, 16));
    EXPECT_EQ(ReadFile(user / "RoutingTBL.bin"), RoutingBinAsLoaded());
    EXPECT_EQ(ReadFile(user / "Group.txt"), Fixture("Group.txt"));
    EXPECT_EQ(ReadFile(allUsers / "PSAPData.txt"), Fixture("PSAPData.txt"));
    EXPECT_EQ(FileMode(install / "TechnicianCDROM" / "technician" / "MiniSystemParams.bin"), 0u)
        << "the technician folder is not made by a profile save";

    // Database and signature are emptied so that the load has to bring the values back; otherwise
    // the checks would pass on what was still in memory.
    db->ClearAllDBs();
    manager.SetSignature(DownloadDateSignature{});
    ASSERT_EQ(manager.LoadProfile(nullptr, 1), 0);
    EXPECT_EQ(db->GetResourceDBSize(), 3u);
    EXPECT_EQ(db->GetGroupDBSize(), 3u);
    EXPECT_EQ(manager.GetSignature().resourceDateNet, saved.resourceDateNet);
    EXPECT_EQ(manager.GetSignature().countyDateNet, saved.countyDateNet);
}

TEST_F(ProfileManagerTest, FailedOrInterruptedSaveKeepsTheLastGoodProfile)
{
    LoadGoldenProfile();
    fs::create_directories(install / "TechnicianCDROM" / "technician");
    ASSERT_EQ(manager.SaveProfile(nullptr), 0);
    std::string goodDate = ReadFile(user / "Date.dat");
    std::string goodDates = ReadFile(allUsers / "LastDownloadDate.dat");
    std::string goodGroups = ReadFile(user / "Group.txt");

    // A date for each signature file and one extra group are changed, so the contents a save would
    // now write differ from the good copies kept above. Without a difference, a file wrongly
    // replaced would look untouched.
    DownloadDateSignature newer = TestSignature();
    newer.groupDateNet = HostToNet32(1900000000);
    newer.psapDateNet = HostToNet32(1900000002);
    manager.SetSignature(newer);
    db->AddGroup(HostToNet32(55), "Newer", 1);

    struct Case {
        const char* file;
        AtomicFileFault fault;
        int result;
    };
    // The order of the rows matters because the good profile is not restored between them. From
    // the CountyData.txt row on, Date.dat is expected to hold the newer signature, so the rows
    // that still expect the old one must come first. A failed Date.dat gives 1, the other files
    // give -1.
    const Case cases[] = {
        {"Group.txt", AtomicFileFault::CrashBeforeRename, -1},
        {"Group.txt", AtomicFileFault::FailWrite, -1},
        {"Date.dat", AtomicFileFault::CrashBeforeRename, 1},
        {"CountyData.txt", AtomicFileFault::FailWrite, -1},
        {"LastDownloadDate.dat", AtomicFileFault::CrashBeforeRename, -1},
    };
    for (const Case& c : cases) {
        std::string file = c.file;
        AtomicFileFault fault = c.fault;
        // The hook answers for one file by comparing the end of the path and lets the others pass.
        // Both values are captured by copy, as the hook outlives this statement. The suffix
        // "Date.dat" also matches LastDownloadDate.dat, so that row faults both files.
        SetAtomicFileFaultHook([file, fault](const std::string& path) {
            return path.size() >= file.size() && path.compare(path.size() - file.size(), file.size(), file) == 0
                       ? fault
                       : AtomicFileFault::None;
        });
        EXPECT_EQ(manager.SaveProfile(nullptr), c.result) << c.file;
        // The signature files never claim data that were not saved.
        EXPECT_EQ(ReadFile(user / "Date.dat"), std::string(c.file) == "Group.txt" || std::string(c.file) == "Date.dat"
                                                   ? goodDate
                                                   : Bytes(&newer, 28))
            << c.file;
        // The shared dates stay old in each row: either the save stopped at an earlier file or the
        // fault hit this file itself. Next time the territory data therefore still count as old.
        EXPECT_EQ(ReadFile(allUsers / "LastDownloadDate.dat"), goodDates) << c.file;
        if (std::string(c.file) == "Group.txt") {
            EXPECT_EQ(ReadFile(user / "Group.txt"), goodGroups);
        }
    }

    // The fault hook is global, so it is taken out before the next checks; the failures below must
    // come from the missing folder alone.
    SetAtomicFileFaultHook(nullptr);
    SetProfileFolderReader([] { return std::string(); });
    boxes->Clear();
    EXPECT_EQ(manager.SaveProfile(nullptr), -1);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              kNoProfileDirBox, "Profile Error|SaveProfile:\nCan't read profile path from registry"}));
    boxes->Clear();
    EXPECT_EQ(manager.LoadProfile(nullptr, 1), -1);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              kNoProfileDirBox, "Profile Error|LoadProfile:\nCan't read profile path from registry"}));
}

// Holds the save thread at its first file until released, and records the file names in the order they are put in
// place. Released on its own after a while, so that a save that never returns cannot hang the test.
class SaveThreadGate {
public:
    // The hook runs on whichever thread writes a file and captures this, so the gate must not go
    // away while a save is running. It holds back each file until Release; after that the
    // condition is already true and later files pass without waiting.
    SaveThreadGate()
    {
        SetAtomicFileFaultHook([this](const std::string& path) {
            std::unique_lock<std::mutex> guard(m_lock);
            // The name is recorded before the wait, since WaitForArrival takes a non-empty list as
            // the sign that the save has reached the gate. Recording it afterwards would make both
            // sides wait for each other until the time limit.
            m_committed.push_back(fs::path(path).filename().string());
            // The wait gives up the lock while it sleeps, so the test thread can read the list and
            // release the gate meanwhile. The limit of 10 seconds applies to each file anew.
            if (!m_open.wait_for(guard, std::chrono::seconds(10), [this] { return m_released; }))
                m_timedOut = true;
            return AtomicFileFault::None;
        });
    }
    // Removes the hook that points at this object. The tests wait for their saves, or end the
    // manager, before the gate leaves its scope.
    ~SaveThreadGate() { SetAtomicFileFaultHook(nullptr); }
    void Release()
    {
        {
            // The flag is set under the lock, so a writer cannot miss it between testing the
            // condition and going to sleep. The lock is dropped before the notification, so the
            // woken thread need not wait for it.
            std::lock_guard<std::mutex> guard(m_lock);
            m_released = true;
        }
        m_open.notify_all();
    }
    // Waits (bounded) until the save thread stands at the gate.
    bool WaitForArrival()
    {
        // 500 rounds of 10 ms give about 5 seconds, half of the gate's own limit. A save that
        // never starts is thus reported to the caller as false rather than hanging the test.
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (!m_committed.empty())
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Returns a copy made under the lock, because the save thread may still be adding names.
    std::vector<std::string> Committed()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_committed;
    }
    // True when a file went through without a release. Tests check it because then the changes
    // they made "while the save was held" may have come after the writing, and the result would
    // prove nothing.
    bool TimedOut()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_timedOut;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_open;
    std::vector<std::string> m_committed;
    bool m_released = false;
    bool m_timedOut = false;
};

// The files a profile save writes, in the order each goes in place: the signature files after what they date.
const std::vector<std::string> kSavedInOrder = {"RoutingTBL.txt",
                                                "RoutingTBL.bin",
                                                "Group.txt",
                                                "Date.dat",
                                                "PSAPData.txt",
                                                "CountyData.txt",
                                                "RegionData.txt",
                                                "OrganizationData.txt",
                                                "StateData.txt",
                                                "LastDownloadDate.dat",
                                                "MiniSystemParams.bin",
                                                "MiniAudioKey.bin"};

// Extends the fixture with a technician file set and a larger routing table, and adds helpers to
// read, remove and change whatever a save writes. The tests compare a save on its own thread with
// one on the calling thread, file by file.
class ProfileSaveThreadTest : public ProfileManagerTest {
protected:
    void SetUp() override
    {
        ProfileManagerTest::SetUp();
        LoadGoldenProfile();
        // The technician profile names the folder of the unit-profile files, which every save then writes too.
        std::string installOut;
        ASSERT_EQ(manager.CreateTechnicianProfile(installOut, FALSE, FALSE), TECH_PROFILE_OK);
        // Sets the name again so that the following saves surely go to alice's folder, where
        // SavedPath looks for them.
        manager.SetUserName("alice");
        // Adds 40 resources with the ids 20 to 59, types 0 and 1 in turn. ChangeEverything later
        // deletes ids from exactly this range, so changing either range means changing the other.
        for (WORD id = 20; id < 60; ++id) {
            sRoutingTblBinRecord record = {};
            record.guIdNet = Stored16(7);
            record.guIpNet = HostToNet32(0x0A010203);
            record.resourceIdNet = Stored16(id);
            record.resourceType = static_cast<BYTE>(id % 2);
            std::snprintf(record.resourceName, sizeof record.resourceName, "Extra %u", static_cast<unsigned>(id));
            db->AddResourceRecord(record);
        }
    }

    // Maps a file name to one of the three folders a save writes to: the technician's for the two
    // Mini files, alice's for her own four, and the shared folder for the rest. A name added to
    // kSavedInOrder that is not shared data needs a case here.
    fs::path SavedPath(const std::string& name)
    {
        if (name == "MiniSystemParams.bin" || name == "MiniAudioKey.bin")
            return technicianCdrom / "technician" / name;
        bool userFile =
            name == "RoutingTBL.txt" || name == "RoutingTBL.bin" || name == "Group.txt" || name == "Date.dat";
        return (userFile ? user : allUsers) / name;
    }
    // Reads the files into a map by name, so that the results of two saves can be compared as a
    // whole with a single check.
    std::map<std::string, std::string> SavedFiles()
    {
        std::map<std::string, std::string> files;
        for (const std::string& name : kSavedInOrder)
            files[name] = ReadFile(SavedPath(name));
        return files;
    }
    // Called between two saves, so that files found afterwards come from the second one and not
    // from the first.
    void RemoveSavedFiles()
    {
        for (const std::string& name : kSavedInOrder)
            fs::remove(SavedPath(name));
    }
    // Changes every table a save writes, and the signature and state name it writes too.
    void ChangeEverything(DWORD stamp)
    {
        // The stamp makes each set of changes distinct and repeatable. For 1700000000 the state
        // becomes State0, the new PSAP gets id 100 and the resource deleted is 20; for 1600000001
        // they are State1, 101 and 21.
        DownloadDateSignature changed = TestSignature();
        changed.resourceDateNet = HostToNet32(stamp);
        changed.psapDateNet = HostToNet32(stamp + 1);
        manager.SetSignature(changed);
        settings.SetStateName(Format("State%u", static_cast<unsigned>(stamp % 1000)).c_str());
        db->AddGroup(HostToNet32(stamp), Format("Group %u", static_cast<unsigned>(stamp)).c_str(), 2);
        sTerritoryHead psap = {};
        psap.idNet = Stored16(static_cast<WORD>(stamp % 5000 + 100));
        std::snprintf(psap.name, sizeof psap.name, "PSAP %u", static_cast<unsigned>(stamp % 1000));
        db->AddPsap(psap);
        {
            // The lock spans the search and the deletion, so that the entry found cannot change or
            // vanish in between while a save is using the same tables.
            RoutingTblLock lock(*db);
            auto resource = db->FindResourceById(Stored16(static_cast<WORD>(20 + stamp % 40)));
            if (resource.second) {
                // The resource leaves its groups before its record is deleted, so no group goes on
                // naming a resource that no longer exists.
                db->RemoveResourceFromAllGroups(resource.first);
                db->DeleteResource(resource.first, 1);
            }
        }
        sAudioKeyBlock key = {};
        // The cast keeps the low 16 bits of the stamp, so 1700000000 gives key id 61696.
        // Neighbouring stamps still give different ids.
        key.keyIdNet = Stored16(static_cast<WORD>(stamp));
        db->SetAudioKey(key);
    }
    // No temporary file of a save is left in the profile's folders.
    void ExpectNoTemporaryFiles()
    {
        for (const fs::path& folder : {user, allUsers, technicianCdrom / "technician"})
            for (const auto& entry : fs::directory_iterator(folder))
                EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
};

TEST_F(ProfileSaveThreadTest, TheSaveThreadWritesTheTablesOfTheMomentTheSaveWasAskedFor)
{
    // This save on the calling thread sets the standard: it writes the same tables that the
    // background save is asked for a moment later, with no change in between.
    ASSERT_EQ(manager.SaveProfile(nullptr), 0);
    const std::map<std::string, std::string> expected = SavedFiles();
    RemoveSavedFiles();

    // The gate must be in place before the save is asked for; otherwise the first files could be
    // written before anything holds them.
    SaveThreadGate gate;
    manager.SaveProfileInBackground(nullptr);
    ASSERT_TRUE(gate.WaitForArrival());
    ChangeEverything(1700000000);  // while the save thread writes
    gate.Release();
    // Returns when the background save is finished. Only then are the files complete and the list
    // of names final.
    manager.WaitForProfileSaves();

    EXPECT_FALSE(gate.TimedOut());
    EXPECT_EQ(gate.Committed(), kSavedInOrder);
    const std::map<std::string, std::string> written = SavedFiles();
    for (const std::string& name : kSavedInOrder) {
        // Guards against an empty match: if the reference save had left a file empty or unwritten,
        // comparing it with another empty result would prove nothing.
        EXPECT_FALSE(expected.at(name).empty()) << name;
        EXPECT_EQ(written.at(name), expected.at(name)) << name << " differs from the save on the calling thread";
    }
    ExpectNoTemporaryFiles();
}

// Saves asked for while one is being written, then the manager going (as at shutdown) while they run: each is written
// whole, in the order asked, and the files end as the last one left them.
TEST_F(ProfileSaveThreadTest, SavesAskedWhileOneRunsAndTheManagerGoingLoseNoFile)
{
    struct Case {
        const char* what;
        bool synchronousLast;  // the last save is one that returns when written, not the manager going
    };
    const Case cases[] = {{"a save on the calling thread after two on the save thread", true},
                          {"the manager going with two saves on its thread", false}};
    DWORD stamp = 1600000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A second manager is used because one case destroys it with saves still pending. The
        // fixture's manager stays alive to hold the signature and to write the comparison save at
        // the end.
        auto local = std::make_unique<CProfileManager>();
        local->SetUserName("alice");
        std::map<std::string, std::string> last;
        {
            SaveThreadGate gate;
            local->SetSignature(manager.GetSignature());
            local->SaveProfileInBackground(nullptr);
            ASSERT_TRUE(gate.WaitForArrival());
            ChangeEverything(++stamp);
            // ChangeEverything sets the new signature on the fixture's manager, so it has to be
            // copied to the local one before each save. The database is shared by both and needs
            // no copying.
            local->SetSignature(manager.GetSignature());
            local->SaveProfileInBackground(nullptr);  // returns while the first save is held
            // Another thread has to open the gate, since this one is about to block in SaveProfile
            // or in the manager's destructor until the held save is through. The 100 ms give it
            // time to get there first.
            std::thread opener([&gate] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                gate.Release();
            });
            if (c.synchronousLast) {
                ChangeEverything(++stamp);
                local->SetSignature(manager.GetSignature());
                EXPECT_EQ(local->SaveProfile(nullptr), 0);
            } else {
                // Destroying the manager must not drop the queued saves. The order checked below
                // expects both of them to have written their files in full.
                local.reset();
            }
            // The opener uses the gate by reference, so it must have ended before the gate goes
            // out of scope.
            opener.join();
            if (local)
                local->WaitForProfileSaves();
            EXPECT_FALSE(gate.TimedOut());
            // One full list per save, back to back: 24 names when the manager goes, 36 with the
            // extra save on the calling thread. Files of two saves mixed together would break the
            // sequence even if their number were right.
            std::vector<std::string> order = kSavedInOrder;
            order.insert(order.end(), kSavedInOrder.begin(), kSavedInOrder.end());
            if (c.synchronousLast)
                order.insert(order.end(), kSavedInOrder.begin(), kSavedInOrder.end());
            EXPECT_EQ(gate.Committed(), order);
            last = SavedFiles();
        }
        // What the last save wrote is what the database and signature held when it was asked for.
        local.reset();
        RemoveSavedFiles();
        // Database and signature have not changed since the last save was asked for, so saving
        // them again must give the same files.
        ASSERT_EQ(manager.SaveProfile(nullptr), 0);
        EXPECT_EQ(SavedFiles(), last);
        ExpectNoTemporaryFiles();
    }
}

TEST_F(ProfileManagerTest, TechnicianProfileIsCreatedAndLoaded)
{
    LoadGoldenProfile();
    WriteFile(install / "Profile" / "AllUserProfile" / "SystemParameters.txt", std::string(2246, '\x5A'));
    sAudioKeyBlock key;
    std::memcpy(&key, Fixture("MiniAudioKey.bin").data(), sizeof(key));
    db->SetAudioKey(key);
    // One unit is put into the unit database so that the unit-profile file has something to hold:
    // its 24 bytes are checked below, and after the reload the database must count one unit again.
    sGuDbRecord unit;
    unit.head.guIdNet = Stored16(7);
    unit.head.guIpNet = HostToNet32(0x0A010203);
    db->InsertGuIntoGUDB(unit);

    // The text already in the string shows that the folder is appended to it rather than replacing
    // it. A caller who wants only the folder must pass an empty string.
    std::string installOut = "prefix:";
    // As the calls in this test show, the first flag makes the manager ask before it replaces an
    // existing technician profile, and the second keeps the routing and group files that are
    // already there.
    ASSERT_EQ(manager.CreateTechnicianProfile(installOut, TRUE, FALSE), TECH_PROFILE_OK);
    EXPECT_TRUE(BoxTexts().empty()) << "no question while there is no technician profile";
    EXPECT_EQ(installOut, "prefix:" + install.string() + "/");
    fs::path tech = technicianCdrom / "technician";
    fs::path techAll = technicianCdrom / "AllUserProfile";
    EXPECT_EQ(ReadFile(tech / "Date.dat").size(), 28u);
    EXPECT_EQ(ReadFile(tech / "RoutingTBL.bin"), RoutingBinAsLoaded());
    EXPECT_EQ(ReadFile(tech / "Group.txt"), Fixture("Group.txt"));
    EXPECT_EQ(ReadFile(tech / "MiniRoutingTBL.bin").size(), 24u);
    EXPECT_EQ(ReadFile(tech / "MiniAudioKey.bin"), Fixture("MiniAudioKey.bin"));
    // Mode 0600 lets only the owner read and write. It is checked for the key, the unit's system
    // parameters and the copied system parameters file.
    EXPECT_EQ(FileMode(tech / "MiniAudioKey.bin"), 0600u);
    EXPECT_EQ(FileMode(tech / "MiniSystemParams.bin"), 0600u);
    EXPECT_EQ(ReadFile(techAll / "LastDownloadDate.dat"), Fixture("LastDownloadDate.dat"));
    EXPECT_EQ(ReadFile(techAll / "CountyData.txt"), Fixture("CountyData.txt"));
    EXPECT_EQ(ReadFile(techAll / "SystemParameters.txt"), std::string(2246, '\x5A'));
    EXPECT_EQ(FileMode(techAll / "SystemParameters.txt"), 0600u);
    // Creating the profile also tells the database where configurations are kept, a side effect
    // beyond the files themselves.
    EXPECT_EQ(db->GetConfigurationFolder(), (technicianCdrom / "Configurations").string());

    // It exists now: the operator is asked; No keeps it.
    boxes->Answer(IDNO);
    EXPECT_EQ(manager.CreateTechnicianProfile(installOut, TRUE, FALSE), TECH_PROFILE_DECLINED);
    ASSERT_EQ(boxes->Requests().size(), 1u);
    EXPECT_EQ(boxes->Requests()[0].caption, "Create Technician Profile");
    EXPECT_EQ(boxes->Requests()[0].text, "Technician Profile already exists.\nDo you want to create new?");
    // The mask leaves only the button bits of the box type, so an icon or other flag does not
    // disturb the comparison.
    EXPECT_EQ(boxes->Requests()[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));

    // Keeping the existing files writes neither the routing nor the group file.
    WriteFile(tech / "RoutingTBL.bin", "kept");
    WriteFile(tech / "Group.txt", "kept");
    EXPECT_EQ(manager.CreateTechnicianProfile(installOut, FALSE, TRUE), TECH_PROFILE_OK);
    EXPECT_EQ(ReadFile(tech / "RoutingTBL.bin"), "kept");
    EXPECT_EQ(ReadFile(tech / "Group.txt"), "kept");

    // The technician profile's own files count: a failed audio-key file fails it.
    SetAtomicFileFaultHook([](const std::string& path) {
        return path.find("MiniAudioKey.bin") != std::string::npos ? AtomicFileFault::FailWrite : AtomicFileFault::None;
    });
    EXPECT_EQ(manager.CreateTechnicianProfile(installOut, FALSE, TRUE), TECH_PROFILE_FILES_FAILED);
    SetAtomicFileFaultHook(nullptr);

    // A new one replaces them.
    EXPECT_EQ(manager.CreateTechnicianProfile(installOut, FALSE, FALSE), TECH_PROFILE_OK);
    EXPECT_EQ(ReadFile(tech / "RoutingTBL.bin"), RoutingBinAsLoaded());

    // Loading it: the database, the unit profile, the audio key; the user becomes "technician" until the next login,
    // so the next profile save goes to the technician's folder of the profile.
    db->ClearAllDBs();
    // Resources, units and audio key are all emptied first, so what is found after the load must
    // have come from the technician's files.
    db->CloseAllGUConnectionsAndClearGUDB();
    db->SetAudioKey(sAudioKeyBlock{});
    ASSERT_EQ(manager.LoadTechnicianCDROMProfile(1), 0);
    EXPECT_TRUE(manager.IsTechnicianProfileLoaded());
    EXPECT_EQ(manager.GetUserName(), "technician");
    EXPECT_EQ(db->GetResourceDBSize(), 3u);
    EXPECT_EQ(db->GetGUDBSize(), 1u);
    sAudioKeyBlock loaded;
    db->GetAudioKey(loaded);
    EXPECT_EQ(Bytes(&loaded, sizeof(loaded)), Fixture("MiniAudioKey.bin"));
    ASSERT_EQ(manager.SaveProfile(nullptr), 0);
    EXPECT_TRUE(fs::exists(profile / "technician" / "Date.dat"));

    // Loading an ordinary profile ends the technician state: the flag goes back to false even
    // though the user name was not set anew.
    ASSERT_EQ(manager.LoadProfile(nullptr, 0), 0);
    EXPECT_FALSE(manager.IsTechnicianProfileLoaded());
}

TEST_F(ProfileManagerTest, TechnicianRoutingFilesAndTheSystemParametersPathBelowTheInstallation)
{
    LoadGoldenProfile();
    const fs::path tech = technicianCdrom / "technician";
    fs::create_directories(tech);  // the technician profile's folder, as its creation leaves it
    manager.SaveTechnicianRoutingFiles();
    EXPECT_EQ(ReadFile(tech / "RoutingTBL.bin"), RoutingBinAsLoaded());
    EXPECT_EQ(ReadFile(tech / "Group.txt"), Fixture("Group.txt"));
    EXPECT_FALSE(fs::exists(tech / "Date.dat"));  // the routing and group files only
    EXPECT_EQ(manager.GetSystemParametersTxtPath(),
              install.string() + "/TechnicianCDROM/AllUserProfile/SystemParameters.txt");

    SetInstallFolderReader([] { return std::string(); });
    EXPECT_EQ(manager.GetSystemParametersTxtPath(), "");
}

TEST_F(ProfileManagerTest, TechnicianProfileFailuresGiveTheirCodes)
{
    LoadGoldenProfile();
    std::string installOut;
    ASSERT_EQ(manager.CreateTechnicianProfile(installOut, FALSE, FALSE), TECH_PROFILE_OK);
    fs::path tech = technicianCdrom / "technician";
    std::string goodDate = ReadFile(tech / "Date.dat");
    // A changed resource date makes the new Date.dat differ from the one of the successful
    // creation, so the check in the loop can tell which signature was written.
    DownloadDateSignature newer = TestSignature();
    newer.resourceDateNet = HostToNet32(1900000000);
    manager.SetSignature(newer);

    // A failed routing or group file fails the profile with its own code; Date.dat stays the old one.
    struct Case {
        const char* file;
        int result;
    };
    const Case cases[] = {
        {"RoutingTBL.bin", TECH_PROFILE_ROUTING_FAILED},
        {"Group.txt", TECH_PROFILE_GROUP_FAILED},
        {"CountyData.txt", TECH_PROFILE_FILES_FAILED},
        {"MiniRoutingTBL.bin", TECH_PROFILE_FILES_FAILED},
    };
    for (const Case& c : cases) {
        // The leading slash makes the suffix match the whole file name. Without it
        // "RoutingTBL.bin" would also hit MiniRoutingTBL.bin, and one row would fault two files.
        std::string file = std::string("/") + c.file;
        SetAtomicFileFaultHook([file](const std::string& path) {
            return path.ends_with(file) ? AtomicFileFault::FailWrite : AtomicFileFault::None;
        });
        EXPECT_EQ(manager.CreateTechnicianProfile(installOut, FALSE, FALSE), c.result) << c.file;
        // A routing or group failure expects Date.dat to read back empty, so no date vouches for
        // incomplete data. When a later file fails, those two are already good and Date.dat holds
        // the new 28-byte signature.
        EXPECT_EQ(ReadFile(tech / "Date.dat"), c.result == TECH_PROFILE_FILES_FAILED ? Bytes(&newer, 28) : "")
            << c.file;
    }
    SetAtomicFileFaultHook(nullptr);

    // The technician folder cannot be made (a dangling link holds its name).
    fs::remove_all(tech);
    // The link occupies the name, so a folder cannot be made there, and since its target does not
    // exist it does not count as a folder either.
    fs::create_symlink(root / "nowhere", tech);
    boxes->Clear();
    EXPECT_EQ(manager.CreateTechnicianProfile(installOut, FALSE, FALSE), TECH_PROFILE_NO_TECHNICIAN_DIR);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Technician File Dir Error|Can't find/create directory technician"});
    fs::remove(tech);

    // TechnicianCDROM cannot be made below an installation folder that is not there.
    std::string missing = (root / "missing").string();
    // The reader returns a path this time, only one that does not exist. That gives a different
    // code from an empty path: TechnicianCDROM is made as a single level, so its missing parent
    // ends in ENOENT.
    SetInstallFolderReader([missing] { return missing; });
    capture->Clear();
    EXPECT_EQ(manager.CreateTechnicianProfile(installOut, FALSE, FALSE), TECH_PROFILE_NO_CDROM_DIR);
    EXPECT_EQ(capture->Errors(), std::vector<std::string>{
                                     Format("CreateTechnicianProfile: Can't find/create directory, error %d", ENOENT)});
}

TEST_F(ProfileManagerTest, LoadedTechnicianProfileNamesTheTechnicianFileSet)
{
    LoadGoldenProfile();
    std::string installOut;
    ASSERT_EQ(manager.CreateTechnicianProfile(installOut, FALSE, FALSE), TECH_PROFILE_OK);

    // A fresh start: the database knows no technician file set until the technician profile is loaded.
    db.reset();
    db = std::make_unique<CRoutingTblIterator>();
    EXPECT_STREQ(db->GetProfileFilesTable().slot[MINI_AUDIO_KEY_SLOT].path, "");
    ASSERT_EQ(manager.LoadTechnicianCDROMProfile(1), 0);
    fs::path tech = technicianCdrom / "technician";
    const sRoutingTblFiles& set = db->GetProfileFilesTable();
    // The load enters full paths for the whole set, including a temporary routing file. Later
    // saves take the place of the Mini files from this table, which is why it has to be filled
    // before the audio key can be kept.
    EXPECT_EQ(std::string(set.slot[ROUTING_BIN_SLOT].path), (tech / "RoutingTBL.bin").string());
    EXPECT_EQ(std::string(set.slot[PSAP_SLOT].path), (technicianCdrom / "AllUserProfile" / "PSAPData.txt").string());
    EXPECT_EQ(std::string(set.slot[TEMP_ROUTING_SLOT].path), (tech / "TempRoutingTBL.bin").string());

    // The operator's save then keeps the audio key where the next start reads it.
    sAudioKeyBlock key{};
    key.keyIdNet = Stored16(42);
    key.encrypted = 1;
    db->SetAudioKey(key);
    ASSERT_EQ(manager.SaveProfile(nullptr), 0);
    EXPECT_EQ(ReadFile(tech / "MiniAudioKey.bin"), Bytes(&key, sizeof(key)));

    // Once there is a place for it, a failed write of the audio key fails the save and keeps the old key.
    SetAtomicFileFaultHook([](const std::string& path) {
        return path.ends_with("MiniAudioKey.bin") ? AtomicFileFault::FailWrite : AtomicFileFault::None;
    });
    sAudioKeyBlock newer = key;
    newer.keyIdNet = Stored16(43);
    db->SetAudioKey(newer);
    // The result is -1 because the table now names a place for the key. In the round-trip test,
    // where no technician profile was loaded, the save succeeded without such a file.
    EXPECT_EQ(manager.SaveProfile(nullptr), -1);
    SetAtomicFileFaultHook(nullptr);
    EXPECT_EQ(ReadFile(tech / "MiniAudioKey.bin"), Bytes(&key, sizeof(key)));
}

// A login's profile load runs on the OMC task while the GUI thread writes the technician profile from the same
// signature and database: each operation runs whole, one at a time (the thread sanitizer watches the overlap).
TEST_F(ProfileManagerTest, ALoginsProfileLoadAndTheTechnicianProfileNeverOverlap)
{
    LoadGoldenProfile();
    // Taken before the other thread starts. The repeated loads read the same files, so the
    // signature should have this value again after each of them.
    const DownloadDateSignature loaded = manager.GetSignature();
    std::atomic<bool> loading{true};
    HANDLE loader = CreateThread([&]() -> DWORD {
        DWORD failures = 0;
        // The thread counts its failed loads and hands the number back as its exit code, leaving
        // the checks to the test thread.
        for (int i = 0; i < 20; ++i)
            failures += manager.LoadProfile(nullptr, 1) == 0 ? 0 : 1;
        loading = false;
        return failures;
    });
    ASSERT_TRUE(loader);
    int written = 0;
    // The body runs at least once, even if the loader is done before the first test of the flag,
    // so the technician files compared below always exist.
    do {
        std::string installOut;
        EXPECT_EQ(manager.CreateTechnicianProfile(installOut, FALSE, FALSE), TECH_PROFILE_OK);
        ++written;
    } while (loading);
    ASSERT_TRUE(JoinThread(loader, 30000));
    // Starts at 1 so that the check fails if the exit code could not be fetched.
    DWORD failures = 1;
    GetExitCodeThread(loader, &failures);
    EXPECT_EQ(failures, 0u);
    EXPECT_GT(written, 0);
    // A creation that ran in the middle of a load could have written a half-filled signature.
    // Whole operations leave exactly the 28 bytes that were loaded at the start.
    EXPECT_EQ(ReadFile(technicianCdrom / "technician" / "Date.dat"), Bytes(&loaded, sizeof loaded));
    EXPECT_EQ(db->GetResourceDBSize(), 3u);
}

TEST_F(ProfileManagerTest, MapPreferenceSavedAndLoaded)
{
    sResourceTerritory filter{Stored16(0x11), Stored16(0x22), Stored16(0x33), Stored16(0x44)};
    // Two corners, each a latitude followed by a longitude. The same order is used in the file's
    // second line and in the notice.
    const double area[4] = {32.5, -96.25, 30.0, -95.0};
    fs::path file = user / "MapPreference.txt";
    db->SaveUserMapFiltersPreference(1, filter, 1, area);
    EXPECT_EQ(ReadFile(file), Fixture("MapPreference.txt"));

    manager.LoadMapPreferenceFromProfile();
    // The load reports what it read through two notices, the filter first. Their data are raw:
    // four 16-bit ids make 8 bytes, four doubles make 32.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].message, WM_FILES_TERRITORY_PREFERENCE);
    EXPECT_EQ(Bytes(notices[0].data.data(), 8), Bytes(&filter, 8));
    EXPECT_EQ(notices[1].message, WM_FILES_MAP_AREA);
    EXPECT_EQ(Bytes(notices[1].data.data(), 32), Bytes(area, 32));

    // Three ids send no territory preference, the area still goes; an area outside the map is dropped and logged.
    struct Case {
        const char* content;
        std::vector<UINT> sent;
        const char* logged;
    };
    // The rows treat the two lines of the file differently. A first line with three ids only loses
    // the filter, but an empty first line stops the load, so its valid area is not sent and
    // nothing is logged. Lines may end with or without a carriage return.
    const Case cases[] = {
        {"1,2,3\r\n32.5,-96.25,30,-95\r\n", {WM_FILES_MAP_AREA}, nullptr},
        {"1,2,3,4\n40,-96.25,30,-95\n",
         {WM_FILES_TERRITORY_PREFERENCE},
         "LoadMapPreferenceFromProfile - invalid location latitude=40.000000, longitude=-96.250000, "
         "latitude=30.000000, "
         "longitude=-95.000000"},
        {"\n32.5,-96.25,30,-95\n", {}, nullptr},
    };
    for (const Case& c : cases) {
        WriteFile(file, c.content);
        notices.clear();
        capture->Clear();
        manager.LoadMapPreferenceFromProfile();
        std::vector<UINT> sent;
        for (const Notice& n : notices)
            sent.push_back(n.message);
        EXPECT_EQ(sent, c.sent) << c.content;
        if (c.logged != nullptr) {
            EXPECT_TRUE(capture->Has(c.logged)) << c.content;
        }
    }

    // Neither flag: the file goes.
    db->SaveUserMapFiltersPreference(0, filter, 0, area);
    EXPECT_FALSE(fs::exists(file));
    notices.clear();
    capture->Clear();
    manager.LoadMapPreferenceFromProfile();
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(capture->Has("Map preference file wasn't found"));

    // Only the filter: four zeros for the area.
    db->SaveUserMapFiltersPreference(1, filter, 0, area);
    // The filter line is taken from the fixture up to and including its line feed. The area line
    // is then written as zeros with six decimals, so the file has two lines even without an area.
    std::string golden = Fixture("MapPreference.txt");
    EXPECT_EQ(ReadFile(file), golden.substr(0, golden.find('\n') + 1) + "0.000000,0.000000,0.000000,0.000000\r\n");

    SetProfileFolderReader([] { return std::string(); });
    boxes->Clear();
    db->SaveUserMapFiltersPreference(1, filter, 1, area);
    std::vector<std::string> texts = BoxTexts();
    // The count is a fatal check because the third entry is read next. The boxes of the lower
    // levels come first and the one of the save itself comes last.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2],
              "Save Map Preference Error|Save Map Preference:\nCan't read profile path for audio from registry");
}

TEST_F(ProfileManagerTest, FolderOperations)
{
    // Emptying a folder removes a link inside it, never what the link points at.
    fs::path outside = root / "outside";
    WriteFile(outside / "keep.txt", "keep");
    fs::path folder = root / "work";
    WriteFile(folder / "a.txt", "a");
    WriteFile(folder / "sub" / "deep" / "b.txt", "b");
    // One link lies directly in the folder and one a level deeper, so both the first level and the
    // descent into sub-folders are shown to leave the target alone.
    fs::create_directory_symlink(outside, folder / "link");
    fs::create_directory_symlink(outside, folder / "sub" / "link2");
    EXPECT_FALSE(CProfileManager::IsDirWithoutSubdirs(folder.string()));
    EXPECT_EQ(CProfileManager::DeleteDirContents(folder.string()), 0);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(ReadFile(outside / "keep.txt"), "keep");
    // An empty folder counts as one without sub-folders. The same call returned false before, when
    // sub was still there.
    EXPECT_TRUE(CProfileManager::IsDirWithoutSubdirs(folder.string()));

    // An empty path, the top folder and a link given as the folder are refused.
    fs::create_directory_symlink(outside, root / "linked");
    EXPECT_EQ(DeleteFolderContents(""), -1);
    EXPECT_EQ(DeleteFolderContents("/"), -1);
    EXPECT_EQ(DeleteFolderContents((root / "linked").string()), -1);
    EXPECT_EQ(ReadFile(outside / "keep.txt"), "keep");

    WriteFile(folder / "x" / "y.txt", "y");
    // Unlike DeleteDirContents, this removes the folder itself along with what is in it.
    CProfileManager::RemoveDir(folder.string());
    EXPECT_FALSE(fs::exists(folder));

    // Saving a folder moves its files (not its sub-folders) into the target.
    fs::path source = root / "source";
    WriteFile(source / "one.cfg", "1");
    WriteFile(source / "two.cfg", "2");
    WriteFile(source / "inner" / "three.cfg", "3");
    // The target does not exist beforehand, so SaveDir makes it. The sources are gone afterwards,
    // which shows a move and not a copy.
    EXPECT_EQ(CProfileManager::SaveDir(source.string(), (root / "target").string()), 0);
    EXPECT_EQ(ReadFile(root / "target" / "one.cfg"), "1");
    EXPECT_EQ(ReadFile(root / "target" / "two.cfg"), "2");
    EXPECT_FALSE(fs::exists(source / "one.cfg"));
    EXPECT_TRUE(fs::exists(source / "inner" / "three.cfg"));

    // The last part of the path may hold a wildcard, and one match is enough. Callers can ask for
    // a kind of file without knowing its name.
    EXPECT_TRUE(CProfileManager::FileExists((root / "target" / "*.cfg").string()));
    EXPECT_FALSE(CProfileManager::FileExists((root / "target" / "*.bin").string()));
    // Both levels are missing at this point, so the call makes the parent too. It returns 0 on
    // success.
    EXPECT_EQ(CProfileManager::FindOrCreateDir((root / "made" / "deeper").string()), 0);
    EXPECT_TRUE(fs::is_directory(root / "made" / "deeper"));
}

}  // namespace
