// What a profile save leaves when things go wrong: a database that holds only part of a download is never saved over
// the profile, a failed save keeps its file and reason for the operator, and the temporary files of interrupted saves
// go from the folders the next save writes to.
#include "comm/CommServices.h"
#include "comm/IniParser.h"
#include "comm/ProfileManager.h"
#include "database/ConferenceList.h"
#include "database/ProfileTestSupport.h"
#include "database/RoutingTblIterator.h"
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

namespace {

using namespace filetest;

// Paths are relative to the profile folder and also serve as the keys of the map SavedFiles()
// returns. SetUp copies a fixture for each of them except alice/RoutingTBL.txt.
const char* const kProfileFiles[] = {"alice/Date.dat",
                                     "alice/RoutingTBL.bin",
                                     "alice/RoutingTBL.txt",
                                     "alice/Group.txt",
                                     "AllUserProfile/LastDownloadDate.dat",
                                     "AllUserProfile/PSAPData.txt",
                                     "AllUserProfile/CountyData.txt",
                                     "AllUserProfile/RegionData.txt",
                                     "AllUserProfile/OrganizationData.txt",
                                     "AllUserProfile/StateData.txt"};

// Each test starts from a profile that was loaded from fixtures and saved once, with the manager,
// settings and reader service installed globally until TearDown.
class ProfileSaveOutcomeTest : public ProfileFolders {
protected:
    void SetUp() override
    {
        // Runs first because the paths built below start from the base fixture's profile folder.
        ProfileFolders::SetUp();
        db = std::make_unique<CRoutingTblIterator>();
        conferences = std::make_unique<CConferenceList>();
        SetProfileManager(&manager);
        SetIniParser(&settings);
        ServiceSlot<ISettingsReaders>::Install(std::make_shared<CSettingsReaders>(&settings, &manager));
        settings.SetStateName("Texas");
        manager.SetUserName("alice");
        user = profile / "alice";
        allUsers = profile / "AllUserProfile";
        // The files have to be in place before LoadProfile reads the folders.
        for (const char* name : {"PSAPData.txt", "CountyData.txt", "RegionData.txt", "OrganizationData.txt",
                                 "StateData.txt", "LastDownloadDate.dat"})
            WriteFile(allUsers / name, Fixture(name));
        for (const char* name : {"RoutingTBL.bin", "Group.txt", "Date.dat"})
            WriteFile(user / name, Fixture(name));
        ASSERT_EQ(manager.LoadProfile(nullptr, 1), 0);
        // Saving once here makes the baseline the manager's own output, so a later difference from
        // it comes from the test and not from how the fixtures were written.
        ASSERT_EQ(manager.SaveProfile(nullptr), 0);
    }
    void TearDown() override
    {
        // The globals are cleared while the manager and settings they were given still exist; both
        // are members and die only after TearDown.
        ServiceSlot<ISettingsReaders>::Install(nullptr);
        SetIniParser(nullptr);
        SetProfileManager(nullptr);
        conferences.reset();
        db.reset();
        ProfileFolders::TearDown();
    }

    // Holds whole file contents, so comparing two of these maps compares all ten files byte for
    // byte.
    std::map<std::string, std::string> SavedFiles()
    {
        std::map<std::string, std::string> files;
        for (const char* name : kProfileFiles)
            files[name] = ReadFile(profile / name);
        return files;
    }
    // What a cut download leaves: part of the resources, new territory, newer dates.
    void TakePartOfADownload()
    {
        // Starting from the current signature leaves every field but the two dates as it was.
        // Those are stored in network byte order, hence the conversion.
        DownloadDateSignature newer = manager.GetSignature();
        newer.resourceDateNet = HostToNet32(1900000000);
        newer.psapDateNet = HostToNet32(1900000002);
        manager.SetSignature(newer);
        db->ClearResourceDB();
        sTerritoryHead psap = {};
        psap.idNet = HostToNet16(777);
        std::strcpy(psap.name, "Half");
        db->AddPsap(psap);
    }

    CProfileManager manager;
    std::unique_ptr<CRoutingTblIterator> db;
    IniParser settings;
    std::unique_ptr<CConferenceList> conferences;
    fs::path user;
    fs::path allUsers;
};

TEST_F(ProfileSaveOutcomeTest, NoSaveReplacesTheProfileUntilADownloadReachesItsEnd)
{
    const std::map<std::string, std::string> before = SavedFiles();
    // From here until MarkDownloadComplete(), a save returns -1 and writes nothing, whatever the
    // database holds.
    manager.MarkDownloadIncomplete();
    TakePartOfADownload();

    EXPECT_EQ(manager.SaveProfile(nullptr), -1);
    manager.SaveProfileInBackground(nullptr);
    // The background save reports no result here, so the test waits for it to end; otherwise the
    // files could be compared before the save had run.
    manager.WaitForProfileSaves();
    EXPECT_EQ(SavedFiles(), before);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_FALSE(manager.TakeSaveFailure().has_value()) << "a kept profile is no failed save";

    // The next download that reaches its end is saved whole.
    manager.MarkDownloadComplete();
    // The database still holds the same partial data. Only the mark has changed, which shows that
    // the mark decides and not the content.
    EXPECT_EQ(manager.SaveProfile(nullptr), 0);
    // The three files match the three changes: cleared resources, newer dates and the added
    // territory.
    EXPECT_NE(ReadFile(user / "RoutingTBL.bin"), before.at("alice/RoutingTBL.bin"));
    EXPECT_NE(ReadFile(user / "Date.dat"), before.at("alice/Date.dat"));
    EXPECT_NE(ReadFile(allUsers / "PSAPData.txt"), before.at("AllUserProfile/PSAPData.txt"));
}

// A save that fails keeps the file it could not write and the system's reason until the operator was told; a second
// failure while the first is untold does not replace it.
TEST_F(ProfileSaveOutcomeTest, AFailedSaveKeepsItsFileAndReasonForTheOperator)
{
    // The failing path is both where the fault is placed and what the reported failure must name.
    struct Case {
        const char* what;
        fs::path failing;
        int error;
        bool background;
    };
    // The folder case must stay last: its rename is undone only after the loop, so a later case
    // would find a file where the folder belongs.
    const Case cases[] = {
        {"the group file on a full disk", user / "Group.txt", ENOSPC, false},
        {"the territory dates on a full disk, saved on the save thread", allUsers / "LastDownloadDate.dat", ENOSPC,
         true},
        {"a file in place of the all-users folder", allUsers, ENOTDIR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string failing = c.failing.string();
        if (c.error == ENOTDIR) {
            // Moved aside rather than deleted, so that the real folder can be put back for the
            // final save.
            fs::rename(allUsers, profile / "kept");
            WriteFile(allUsers, "a file");
        } else {
            // The path is captured by value, since the hook may be called from the save thread.
            // Other files are written normally.
            SetAtomicFileFaultHook([failing](const std::string& path) {
                return path == failing ? AtomicFileFault::FailWrite : AtomicFileFault::None;
            });
        }
        if (c.background) {
            manager.SaveProfileInBackground(nullptr);
            manager.WaitForProfileSaves();
        } else {
            EXPECT_EQ(manager.SaveProfile(nullptr), -1);
        }
        // Made before the failure is taken, so the first one is still waiting when this one
        // happens.
        EXPECT_EQ(manager.SaveProfile(nullptr), -1) << "a second failure";
        std::optional<ProfileSaveFailure> failure = manager.TakeSaveFailure();
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->path, failing);
        EXPECT_EQ(failure->error, c.error);
        // Taking a failure also clears it, so a second call finds nothing.
        EXPECT_FALSE(manager.TakeSaveFailure().has_value()) << "told once";
        // Without this the fault would carry over into the next case or the final save.
        SetAtomicFileFaultHook(nullptr);
    }
    fs::remove(allUsers);
    fs::rename(profile / "kept", allUsers);
    EXPECT_EQ(manager.SaveProfile(nullptr), 0);
    EXPECT_FALSE(manager.TakeSaveFailure().has_value());
}

// The temporary files of interrupted saves go from the folders the save writes to; another folder's, and a file
// being replaced at that moment, stay.
TEST_F(ProfileSaveOutcomeTest, ASaveSweepsTheTemporariesOfInterruptedSaves)
{
    const std::string big(1250000, 'r');
    // The names follow one pattern: a dot, the target's name, ".tmp" and six characters.
    WriteFile(user / ".RoutingTBL.bin.tmpQ1w2E3", big);
    WriteFile(user / ".MapPreference.txt.tmpAAAAAA", "stale");
    WriteFile(allUsers / ".PSAPData.txt.tmpz9Z9z9", "stale");
    WriteFile(profile / ".Other.txt.tmpABCDEF", "not a folder of the save");
    // Shares its target with the stale .MapPreference.txt temporary above, so the sweep must tell
    // the two apart by more than the target's name.
    CAtomicFile live((user / "MapPreference.txt").string());
    ASSERT_TRUE(live.Write(std::string("1,2,3,4\n")));

    ASSERT_EQ(manager.SaveProfile(nullptr), 0);

    std::vector<std::string> left;
    // The iterator does not descend into subfolders, so listing the profile folder as well counts
    // nothing twice.
    for (const fs::path& folder : {user, allUsers, profile})
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().find(".tmp") != std::string::npos)
                left.push_back(entry.path().filename().string());
    // Of five temporaries three are gone; the two left are the one in the profile folder itself
    // and the one live is still writing.
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(fs::exists(profile / ".Other.txt.tmpABCDEF"));
    EXPECT_TRUE(live.Commit()) << "the replacement being written was left alone";
    EXPECT_EQ(ReadFile(user / "MapPreference.txt"), "1,2,3,4\n");
}

}  // namespace
