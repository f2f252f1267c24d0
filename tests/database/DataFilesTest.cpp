// The database files read into and written from the system database: golden files reproduced, every reader's
// missing, empty, short and damaged file, and saves that fail or are interrupted.
#include "database/ProfileTestSupport.h"

#include "comm/CommServices.h"
#include "comm/IniParser.h"
#include "comm/ProfileManager.h"
#include "database/DataFileIO.h"
#include "database/MiniFiles.h"
#include "database/PermissionsFile.h"
#include "database/RoutingTblFileNames.h"
#include "database/RoutingTblFiles.h"
#include "database/RoutingTblIterator.h"
#include "platform/Format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using namespace filetest;

// Ids in the records and in the store's keys are kept in network byte order, so a test that means
// id 9 must convert it before a lookup or comparison. On a little-endian machine Stored16(9) is
// 0x0900, or 2304.
WORD Stored16(WORD host)
{
    return HostToNet16(host);
}

// Shared fixture: an iterator over an empty database, a file set pointing into temporary profile
// and installation folders, and settings readers over an in-memory parser. Tests put golden or
// damaged bytes at the paths in the set, call a reader or writer on db, then check the result
// code, the store, the captured log, the message boxes and the notices.
class DataFiles : public ProfileFolders {
protected:
    // The order matters: the folder paths come first, then the file set built from them, then the
    // database that receives the set.
    void SetUp() override
    {
        ProfileFolders::SetUp();
        routing = profile / "operator";
        data = profile / "AllUserProfile";
        technician = install / "TechnicianCDROM" / "technician";
        fs::create_directories(routing);
        fs::create_directories(data);
        fs::create_directories(technician);
        db = std::make_unique<CRoutingTblIterator>();
        // The technician folder is not passed here. FillRoutingTblFiles takes it from the
        // installation folder reader, so that reader must already answer when this runs.
        FillRoutingTblFiles(routing.string(), data.string(), files);
        db->SetRoutingTblFiles(files);
        // The readers hold a plain pointer to the fixture's settings member. TearDown therefore
        // uninstalls them before that member is destroyed.
        ServiceSlot<ISettingsReaders>::Install(std::make_shared<CSettingsReaders>(&settings, nullptr));
        settings.SetStateName("Texas");
    }
    // Undoes SetUp in reverse: the service goes first, then the database, and the base fixture's
    // folders last.
    void TearDown() override
    {
        ServiceSlot<ISettingsReaders>::Install(nullptr);
        db.reset();
        ProfileFolders::TearDown();
    }

    // Puts the unchanged golden bytes in place. Tests also call it again to restore a file that
    // they removed or replaced.
    void CopyGolden(const std::string& name, const fs::path& folder) { WriteFile(folder / name, Fixture(name)); }

    // The golden system: territories, routing table and groups into the data and routing folders, and loaded.
    void LoadGoldenSystem()
    {
        // The territory files belong to the data folder, while the routing table and groups go to
        // the operator folder. The unit profile is not copied, so a test that needs units reads
        // MiniRoutingTBL.bin itself or calls AddUnit.
        for (const char* name :
             {"PSAPData.txt", "CountyData.txt", "RegionData.txt", "OrganizationData.txt", "StateData.txt"})
            CopyGolden(name, data);
        CopyGolden("RoutingTBL.bin", routing);
        CopyGolden("Group.txt", routing);
        ASSERT_EQ(db->LoadRoutingTblFiles(files), 0);
        ASSERT_EQ(db->GetResourceDBSize(), 3u);
    }

    // Lists names in the store's key order, which is the order of network-order ids, so comparing
    // with a fixed list checks the order as well as the contents.
    std::vector<std::string> ResourceNames()
    {
        std::vector<std::string> names;
        for (ResourceDBIter r = db->GetResourceDBBegin(); r != db->GetResourceDBEnd(); ++r)
            names.push_back(r->second.routing.resourceName);
        return names;
    }

    // The two arguments differ in byte order: idHost is converted here, but ipNet must already be
    // in network order. The function returns void because the ASSERT macros need that.
    void AddUnit(WORD idHost, DWORD ipNet)
    {
        sGuDbRecord record;
        record.head.guIdNet = Stored16(idHost);
        record.head.guIpNet = ipNet;
        ASSERT_TRUE(db->InsertGuIntoGUDB(record).second);
    }

    fs::path routing;
    fs::path data;
    fs::path technician;
    // The set given to db in SetUp and also passed directly to the loaders and writers, so both
    // routes lead to the same paths.
    sRoutingTblFiles files;
    std::unique_ptr<CRoutingTblIterator> db;
    IniParser settings;
};

// Checks how a file set is derived from its three roots: the operator folder, the data folder and
// the installation folder.
TEST_F(DataFiles, FileSlotsOfASet)
{
    EXPECT_EQ(std::string(files.slot[ROUTING_TXT_SLOT].path), (routing / "RoutingTBL.txt").string());
    EXPECT_EQ(std::string(files.slot[GROUP_SLOT].path), (routing / "Group.txt").string());
    EXPECT_EQ(std::string(files.slot[MINI_ROUTING_SLOT].path), (routing / "MiniRoutingTBL.bin").string());
    EXPECT_EQ(std::string(files.slot[AGENCY_SLOT].path), (data / "OrganizationData.txt").string());
    EXPECT_EQ(std::string(files.slot[CONFIG_MAKER_INI_SLOT].path), (data / "KTRNConfigMakerIniFile.ini").string());
    EXPECT_EQ(std::string(files.slot[CHANGEABLE_INI_SLOT].path),
              (profile / "AllUserProfile" / "ChangeableIniFile.ini").string());
    // These two slots lie under the installation folder, although neither argument of
    // FillRoutingTblFiles named it.
    EXPECT_EQ(std::string(files.slot[MINI_SYSTEM_PARAMS_SLOT].path), (technician / "MiniSystemParams.bin").string());
    EXPECT_EQ(std::string(files.slot[TEMP_ROUTING_SLOT].path), (technician / "TempRoutingTBL.bin").string());

    // An installation folder written with a trailing separator gives the same technician folder.
    std::string withSlash = install.string() + "/";
    SetInstallFolderReader([withSlash] { return withSlash; });
    sRoutingTblFiles again;
    FillRoutingTblFiles(routing.string(), data.string(), again);
    EXPECT_EQ(std::string(again.slot[MINI_AUDIO_KEY_SLOT].path), (technician / "MiniAudioKey.bin").string());

    // Without it the unit-profile and technician slots stay empty, after a box.
    SetInstallFolderReader([] { return std::string(); });
    sRoutingTblFiles noInstall;
    FillRoutingTblFiles(routing.string(), data.string(), noInstall);
    // MINI_ROUTING_SLOT is in this list although its file lies in the operator folder: without an
    // installation folder it is left empty together with the technician slots.
    for (int slot : {MINI_ROUTING_SLOT, MINI_SYSTEM_PARAMS_SLOT, MINI_AUDIO_KEY_SLOT, TEMP_ROUTING_SLOT})
        EXPECT_STREQ(noInstall.slot[slot].path, "") << slot;
    // Comparing the whole list also proves that a single box covers all four empty slots and that
    // the two earlier fills raised none.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Technician Profile Error|Can't read profile path from registry"});

    // The settings file of the active set: the profile folder written with or without a trailing separator.
    for (std::string folder : {profile.string(), profile.string() + "/"}) {
        // The installation reader still returns an empty string here, so the settings file path is
        // shown to depend on the profile folder and not on the installation.
        SetProfileFolderReader([folder] { return folder; });
        sFileSlot* ini = db->GetIniFile();
        ASSERT_NE(ini, nullptr);
        EXPECT_EQ(std::string(ini->path), (profile / "AllUserProfile" / "KTRNConfigMakerIniFile.ini").string());
    }

    // A path too long for a slot is refused, not cut.
    sFileSlot slot;
    EXPECT_FALSE(SetFileSlotPath(slot, std::string(300, 'a')));
    EXPECT_STREQ(slot.path, "");
}

// Round trip: the golden files are loaded, saved into a separate output tree and compared byte for
// byte, so a change in a reader or a writer that alters the format shows up here.
TEST_F(DataFiles, LoadingAndSavingReproducesTheGoldenFiles)
{
    LoadGoldenSystem();
    EXPECT_EQ(db->GetGroupDBSize(), 3u);
    // This id has the same bytes in either order, so it needs no conversion.
    EXPECT_EQ(db->GetGroupById(0xFFFFFFFF)->members.size(), 1u);
    // A complete load sends exactly one notice, the state record. The other files load without
    // one.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].message, WM_FILES_STATE_DATA);
    // The record as the main window reads the state-data message: packed, id at 8, name at 10, bounds from 30.
    const std::vector<BYTE>& message = notices[0].data;
    // The layout adds up to 62: 8 bytes before the id, 2 for the id, 20 for the name from 10 to
    // 29, then four 8-byte doubles from 30 to 61.
    ASSERT_EQ(message.size(), 62u);
    WORD idNet = 0;
    std::memcpy(&idNet, message.data() + 8, sizeof idNet);
    EXPECT_EQ(idNet, Stored16(9));
    EXPECT_STREQ(reinterpret_cast<const char*>(message.data() + 10), "Texas");
    double bounds[4] = {};
    // Copied rather than read through a cast pointer, because offset 30 is not a multiple of 8 and
    // a double there may be misaligned.
    std::memcpy(bounds, message.data() + 30, sizeof bounds);
    // Exact comparison works because these bounds are sums of powers of two. For instance, 106.625
    // is 106 + 1/2 + 1/8, which a double holds without rounding.
    EXPECT_EQ(bounds[0], 36.5);
    EXPECT_EQ(bounds[1], -106.625);
    EXPECT_EQ(bounds[2], 25.875);
    EXPECT_EQ(bounds[3], -93.5);

    CopyGolden("MiniRoutingTBL.bin", routing);
    ASSERT_EQ(db->ReadMiniRoutingTblBinFile(), 0);
    EXPECT_EQ(db->GetGUDBSize(), 2u);

    // Writing to a different tree keeps the copied inputs out of the comparison: a file that was
    // never written cannot match by being the golden copy itself.
    fs::path outRouting = root / "out" / "operator";
    fs::path outData = root / "out" / "AllUserProfile";
    fs::create_directories(outRouting);
    fs::create_directories(outData);
    sRoutingTblFiles out;
    FillRoutingTblFiles(outRouting.string(), outData.string(), out);
    // One call writes both RoutingTBL.bin and RoutingTBL.txt, which are compared separately below.
    EXPECT_EQ(db->CreateRoutingTblFile(out, 1), 1);
    EXPECT_EQ(db->CreateGroupTblFile(out, 1), 1);
    EXPECT_EQ(db->CreatePsapTblFile(out, 1), 1);
    EXPECT_EQ(db->CreateCountyTblFile(out, 1), 1);
    EXPECT_EQ(db->CreateRegionTblFile(out, 1), 1);
    EXPECT_EQ(db->CreateAgencyTblFile(out, 1), 1);
    EXPECT_EQ(db->CreateStateTblFile(out, 1), 1);
    // Success is 0 for this writer, whereas the writers above return 1.
    EXPECT_EQ(db->CreateMiniRoutingTblFile(out), 0);

    // The reader takes every resource as off line, so the first record's on-line byte reads back 0.
    std::string routingBin = Fixture("RoutingTBL.bin");
    // The field's offset is taken from the start of the file, so this changes record one and
    // leaves the later records alone.
    routingBin[offsetof(sRoutingTblBinRecord, onLineStatus)] = 0;
    EXPECT_EQ(ReadFile(outRouting / "RoutingTBL.bin"), routingBin);
    EXPECT_EQ(ReadFile(outRouting / "RoutingTBL.txt"), Fixture("RoutingTBL.txt"));
    EXPECT_EQ(ReadFile(outRouting / "Group.txt"), Fixture("Group.txt"));
    EXPECT_EQ(ReadFile(outRouting / "MiniRoutingTBL.bin"), Fixture("MiniRoutingTBL.bin"));
    for (const char* name :
         {"PSAPData.txt", "CountyData.txt", "RegionData.txt", "OrganizationData.txt", "StateData.txt"})
        EXPECT_EQ(ReadFile(outData / name), Fixture(name)) << name;
}

// A save that breaks off must leave the old file readable in full. Both a failed write and a stop
// just before the rename are simulated.
TEST_F(DataFiles, InterruptedOrFailedSaveKeepsThePreviousFile)
{
    LoadGoldenSystem();
    // The previous file is made by the same writer, so the later comparison is against its own
    // output and not the golden copy.
    ASSERT_EQ(db->CreateGroupTblFile(files, 0), 1);
    std::string before = ReadFile(routing / "Group.txt");
    // The store must differ from the file on disk; otherwise a save that did go through would
    // leave equal bytes and the test could not tell.
    db->AddGroup(HostToNet32(77), "Added", 3);

    for (AtomicFileFault fault : {AtomicFileFault::CrashBeforeRename, AtomicFileFault::FailWrite}) {
        // The fault is limited to paths containing Group.txt, and other files are written
        // normally. The value is captured by copy, so the hook does not depend on the loop
        // variable.
        SetAtomicFileFaultHook([fault](const std::string& path) {
            return path.find("Group.txt") != std::string::npos ? fault : AtomicFileFault::None;
        });
        // Without this, the log line from the first fault would satisfy the check made for the
        // second.
        capture->Clear();
        EXPECT_EQ(db->CreateGroupTblFile(files, 0), -1);
        EXPECT_TRUE(capture->Has("Fail Create Group TBL File"));
        EXPECT_EQ(ReadFile(routing / "Group.txt"), before);
    }
    // With the hook gone the same save succeeds and contains the new group, so the failed attempts
    // neither lost it from the store nor blocked later saves.
    SetAtomicFileFaultHook(nullptr);
    EXPECT_EQ(db->CreateGroupTblFile(files, 0), 1);
    EXPECT_NE(ReadFile(routing / "Group.txt").find("Added"), std::string::npos);
}

// The files are made in the order routing table, groups, PSAPs, counties. A failure at the third
// ends the run: the files before it are on disk and the county writer leaves no failure line.
TEST_F(DataFiles, CreateAllTblFilesStopsAtTheFirstFailure)
{
    LoadGoldenSystem();
    fs::remove_all(data);  // the PSAP file cannot be created
    // Removed so that its presence afterwards proves the run wrote it before it failed.
    fs::remove(routing / "Group.txt");
    EXPECT_EQ(db->CreateAllTblFiles(), -1);
    EXPECT_TRUE(fs::exists(routing / "RoutingTBL.bin"));
    EXPECT_TRUE(fs::exists(routing / "Group.txt"));
    EXPECT_TRUE(capture->Has("Fail Create PSAP TBL File"));
    EXPECT_FALSE(capture->Has("Fail Create County TBL File"));
}

// One resource, a copy of the file's first record, is stored before each read. The expected counts
// therefore show both how many records were taken and that the duplicate did not replace or double
// it.
TEST_F(DataFiles, RoutingTblBinMissingEmptyShortOrDamaged)
{
    std::string golden = Fixture("RoutingTBL.bin");
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
        int result;
        std::size_t resources;  // after the read; one resource was there before
        const char* logged;
    };
    // A record is 186 bytes and the golden file has three, 558 in all. Cut by 10 it holds two
    // whole records: the first is a duplicate and the second is new, so the store grows from 1 to
    // 2. With the whole file, two new ones are added and the count is 3. Duplicates and a cut tail
    // still return 0; a missing file alone gives -1.
    const Case cases[] = {
        {"missing", false, "", -1, 1, "Resource Data does not exist."},
        {"empty", true, "", 0, 1, nullptr},
        {"short", true, golden.substr(0, golden.size() - 10), 0, 2, "the file ends inside a record; 2 records read"},
        {"damaged", true, golden, 0, 3, "ReadRoutingTblBinFile: Resource with ID = 5 already exists"},
    };
    for (const Case& c : cases) {
        // Starts each case from an empty store, since resources read in an earlier case would
        // count as duplicates.
        db->ClearAllDBs();
        sRoutingTblBinRecord existing;
        // The structure has the same layout as a record in the file, so the golden bytes can be
        // copied straight into it.
        std::memcpy(&existing, golden.data(), sizeof(existing));
        ASSERT_EQ(db->AddResourceFromBinRecord(existing), 0);
        fs::remove(routing / "RoutingTBL.bin");
        if (c.present)
            WriteFile(routing / "RoutingTBL.bin", c.bytes);
        capture->Clear();
        EXPECT_EQ(db->ReadRoutingTblBinFile(), c.result) << c.what;
        EXPECT_EQ(db->GetResourceDBSize(), c.resources) << c.what;
        if (c.logged != nullptr) {
            EXPECT_TRUE(capture->Has(c.logged)) << c.what;
        }
    }
}

// A file of many pieces whose resources come out of the key order of the member sets (ids in host order): every
// resource is read, each PSAP lists its members in key order, and a member already there stays as it is.
TEST_F(DataFiles, BigRoutingTblBinFillsPsapsAndUnitIndexInKeyOrder)
{
    // The golden load supplies a valid model record and the PSAP that the copies will share.
    LoadGoldenSystem();
    ResourceDBIter first = db->GetResourceDBBegin();
    // Copied by value, as is the id below, because clearing the resource store later invalidates
    // the iterator.
    const sRoutingTblBinRecord model = first->second.routing;
    const WORD keptIdNet = first->first;
    std::vector<sRoutingTblBinRecord> records;
    for (int id = 1; id <= 1000; ++id) {
        sRoutingTblBinRecord record = model;
        // On a little-endian machine host id 1 becomes key 256 and host id 256 becomes key 1, so
        // records that rise in the file jump about in key order.
        record.resourceIdNet = HostToNet16(static_cast<WORD>(id));
        std::snprintf(record.resourceName, sizeof record.resourceName, "Big-%04d", id);
        records.push_back(record);
    }
    std::string bytes = EncodeRoutingTblBin(records);
    // Makes sure the file spans more than two pieces, including records that may cross a piece
    // boundary. If the piece size grows, this fails instead of letting the test quietly lose its
    // purpose.
    ASSERT_GT(bytes.size(), 2 * DATA_FILE_PIECE_SIZE);
    WriteFile(routing / "RoutingTBL.bin", bytes);
    // The first golden resource stays; the others leave, so that the file's ids are free.
    sResourceRecord kept = first->second;
    db->ClearResourceDB();
    ASSERT_EQ(db->AddResourceFromBinRecord(kept.routing), 0);

    EXPECT_EQ(db->ReadRoutingTblBinFile(), 0);
    // The kept resource may have an id between 1 and 1000. If so, its record in the file is a
    // duplicate and 1000 resources are expected; otherwise it adds one and 1001 are expected.
    const bool keptInFile = std::any_of(records.begin(), records.end(), [keptIdNet](const sRoutingTblBinRecord& r) {
        return r.resourceIdNet == keptIdNet;
    });
    const std::size_t expected = records.size() + (keptInFile ? 0 : 1);
    EXPECT_EQ(db->GetResourceDBSize(), expected);
    // Copies of the model differ just in id and name, so all of them belong to this one PSAP, and
    // further down to one unit.
    const sPsapRecord* psap = db->GetPsapById(model.territory.psapIdNet);
    ASSERT_NE(psap, nullptr);
    ASSERT_EQ(psap->resources.size(), expected);
    WORD previous = 0;
    bool firstMember = true;
    for (const auto& [idNet, resource] : psap->resources) {
        // The flag exempts the first member from the comparison, since there is no earlier key to
        // compare with.
        EXPECT_TRUE(firstMember || previous < idNet);
        // The member set stores a key beside an iterator into the resource store, and the two must
        // name the same resource.
        EXPECT_EQ(resource->first, idNet);
        previous = idNet;
        firstMember = false;
    }
    GUResourcesRange unit = db->GetGUResources(model.guIdNet);
    EXPECT_EQ(static_cast<std::size_t>(std::distance(unit.first, unit.second)), expected);
}

// The routing files are made in pieces from the records taken through the id table: across many pieces they hold
// the bytes of the whole-file encoders over the store's records in key order (ids whose network order is not their
// host order, and a resource without a unit address, which is left out).
TEST_F(DataFiles, BigRoutingFilesWrittenInPiecesHoldTheStoreInKeyOrder)
{
    LoadGoldenSystem();
    const sRoutingTblBinRecord model = db->GetResourceDBBegin()->second.routing;
    db->ClearResourceDB();
    for (int id = 1; id <= 1500; ++id) {
        sRoutingTblBinRecord record = model;
        // Gives distinct ids in scattered order: 4001 is prime, so multiplying by 37 cannot map
        // two values below it to the same remainder. Id 1 gives 137, while id 109 gives 4033 %
        // 4001 + 100 = 132. The results lie between 101 and 4100 and fit a WORD.
        record.resourceIdNet = HostToNet16(static_cast<WORD>(id * 37 % 4001 + 100));
        std::snprintf(record.resourceName, sizeof record.resourceName, "Piece-%d", id);
        // A different latitude for each record makes a swapped or repeated record visible in the
        // bytes.
        record.latitude = model.latitude + id / 1000.0;
        ASSERT_EQ(db->AddResourceFromBinRecord(record), 0) << id;
    }
    ResourceDBIter addressless = db->GetResourceDBBegin();
    std::advance(addressless, 700);
    // Changed in place through the iterator. The key is not touched, so the store's order stays
    // valid, and the gap falls in the middle of the output rather than at an end.
    addressless->second.routing.guIpNet = 0;

    // The expected content is built independently of the piecewise writer, by walking the store in
    // key order and skipping a zero unit address.
    std::vector<sRoutingTblBinRecord> inKeyOrder;
    std::string text;
    for (ResourceDBIter r = db->GetResourceDBBegin(); r != db->GetResourceDBEnd(); ++r) {
        if (r->second.routing.guIpNet != 0) {
            inKeyOrder.push_back(r->second.routing);
            text += FormatRoutingTblTextLine(r->second.routing);
        }
    }
    // 1500 resources less the one without an address.
    ASSERT_EQ(inKeyOrder.size(), 1499u);
    ASSERT_GT(text.size(), 3 * DATA_FILE_PIECE_SIZE);

    ASSERT_EQ(db->CreateRoutingTblFile(files, 1), 1);
    // Compared inside EXPECT_TRUE, so a mismatch reports a plain false and does not print two very
    // large strings.
    EXPECT_TRUE(ReadFile(routing / "RoutingTBL.bin") == EncodeRoutingTblBin(inKeyOrder));
    EXPECT_TRUE(ReadFile(routing / "RoutingTBL.txt") == text);
}

// Replacing units' resources from the technician's table is all or nothing: the file is checked to
// its end first, so a bad record later in it cannot leave units stripped of their resources.
TEST_F(DataFiles, TemporaryRoutingTableIsCheckedBeforeAnythingIsRemoved)
{
    LoadGoldenSystem();
    // The table is written unit by unit, so the units that own the golden resources must be in the
    // store before it is created.
    AddUnit(7, HostToNet32(0x0A010203));
    AddUnit(8, HostToNet32(0x0A010204));
    db->BuildRoutingTblFileNames(routing.string().c_str(), data.string().c_str(), db->GetProfileFilesTable());

    // The technician's table: every unit's resources, unit by unit, in the layout of RoutingTBL.bin.
    ASSERT_EQ(db->CreateTempMiniRoutingTblFile(), 0);
    std::string routingBin = Fixture("RoutingTBL.bin");
    routingBin[offsetof(sRoutingTblBinRecord, onLineStatus)] = 0;
    EXPECT_EQ(ReadFile(technician / "TempRoutingTBL.bin"), routingBin);
    EXPECT_EQ(ReadFile(technician / "TempRoutingTBL.txt"), Fixture("RoutingTBL.txt"));

    // A new table for unit 7: one resource "Radio Nine".
    sRoutingTblBinRecord nine;
    // Starting from the first golden record keeps its unit, number 7, and its other fields valid.
    // Just the id and name change.
    std::memcpy(&nine, routingBin.data(), sizeof(nine));
    nine.resourceIdNet = Stored16(9);
    CopyText(nine.resourceName, sizeof(nine.resourceName), "Radio Nine");
    std::string valid = EncodeRoutingTblBin({nine});
    std::string zeroIp = valid;
    // Zeroing the four bytes of the unit address is enough to make the record count as holding no
    // resource.
    std::memset(&zeroIp[offsetof(sRoutingTblBinRecord, guIpNet)], 0, 4);
    std::string twoRecords = EncodeRoutingTblBin({nine, nine});

    struct Bad {
        const char* what;
        bool present;
        std::string bytes;
        const char* logged;
    };
    // The short file has 186 + 50 = 236 bytes: record 1 is whole and valid, record 2 is cut. The
    // unchanged name list below shows that even the valid record was not applied.
    const Bad refused[] = {
        {"missing", false, "", "ReadTempMiniRoutingTblBinFile - failed to Open Temp Routing TBL File"},
        {"short", true, twoRecords.substr(0, 186 + 50), "the file ends inside record 2; nothing was changed"},
        {"damaged", true, zeroIp, "record 1 holds no resource; nothing was changed"},
    };
    for (const Bad& c : refused) {
        fs::remove(technician / "TempRoutingTBL.bin");
        if (c.present)
            WriteFile(technician / "TempRoutingTBL.bin", c.bytes);
        capture->Clear();
        EXPECT_EQ(db->ReadTempMiniRoutingTblBinFile(), -1) << c.what;
        EXPECT_TRUE(capture->Has(c.logged)) << c.what;
        EXPECT_EQ(ResourceNames(), (std::vector<std::string>{"Radio One", "Radio Two", "Dispatch 1"})) << c.what;
    }

    // One unit's records added from the table, without removing anything.
    WriteFile(technician / "TempRoutingTBL.bin", valid);
    // Unit 99 is not in the store, so the update is refused.
    EXPECT_EQ(db->UpdateGuConfigFromFile(Stored16(99)), -1);
    EXPECT_EQ(db->UpdateGuConfigFromFile(Stored16(7)), 0);
    EXPECT_TRUE(db->FindResourceById(Stored16(9)).second);
    // The three golden resources plus number 9. The unit's older ones are still there, unlike
    // after the full read below.
    EXPECT_EQ(db->GetResourceDBSize(), 4u);

    // Clears earlier notices so that the first entry below comes from this read.
    notices.clear();
    EXPECT_EQ(db->ReadTempMiniRoutingTblBinFile(), 0);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices[0].message, WM_FILES_TEMP_ROUTING_TBL);
    // Unit 7 is named in the table, so its resources are removed and replaced by the one record
    // given. Unit 8 is not, so Dispatch 1 stays.
    EXPECT_EQ(ResourceNames(), (std::vector<std::string>{"Dispatch 1", "Radio Nine"}));
    EXPECT_EQ(db->GetGroupById(HostToNet32(3))->members.size(), 0u);  // unit 7's old resources left their group

    // An empty table changes nothing.
    WriteFile(technician / "TempRoutingTBL.bin", "");
    // An existing empty file returns 0, whereas a missing one gave -1 above.
    EXPECT_EQ(db->ReadTempMiniRoutingTblBinFile(), 0);
    EXPECT_EQ(db->GetResourceDBSize(), 2u);
}

TEST_F(DataFiles, UnitProfileCases)
{
    std::string golden = Fixture("MiniRoutingTBL.bin");
    std::string badMark = golden;
    // Byte 3 lies within the 8-byte start of the file, so the unit data behind it stays intact and
    // the mark alone is the reason for refusal.
    badMark[3] = 0x40;
    const std::string start = golden.substr(0, 8);
    const std::vector<std::string> inconsistency = {
        "Profile Data Inconsistency|Profile data is corrupted. \nSaved profile data will be removed. \nPlease add your "
        "GUs manually."};
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
        int result;
        std::size_t units;  // one unit (id 3) was there before
        bool box;
        bool keptAside;
    };
    // After the 8-byte start a unit takes 16 bytes, so 24 bytes hold one unit and 20 cut into it.
    // The start alone is a valid profile with no units and clears the one held, giving 0. Seven
    // bytes are logged like a missing file and raise no box, yet are kept aside; an empty file
    // does raise the box.
    const Case cases[] = {
        {"missing", false, "", -1, 1, false, false},
        {"start only", true, start, 0, 0, false, false},
        {"one unit", true, golden.substr(0, 24), 0, 1, false, false},
        {"two units", true, golden, 0, 2, false, false},
        {"cut unit", true, golden.substr(0, 20), -1, 1, true, true},
        {"seven bytes", true, start.substr(0, 7), -1, 1, false, true},
        {"empty", true, "", -1, 1, true, true},
        {"other mark", true, badMark, -1, 1, true, true},
    };
    fs::path file = routing / "MiniRoutingTBL.bin";
    for (const Case& c : cases) {
        // Both the unit store and the leftover files are reset here, since a failed case leaves a
        // new profile and perhaps a .damaged file behind.
        db->CloseAllGUConnectionsAndClearGUDB();
        AddUnit(3, HostToNet32(0x0A000003));
        fs::remove(file);
        fs::remove(file.string() + ".damaged");
        if (c.present)
            WriteFile(file, c.bytes);
        boxes->Clear();
        capture->Clear();
        EXPECT_EQ(db->ReadMiniRoutingTblBinFile(), c.result) << c.what;
        EXPECT_EQ(db->GetGUDBSize(), c.units) << c.what;
        EXPECT_EQ(BoxTexts(), c.box ? inconsistency : std::vector<std::string>{}) << c.what;
        std::string expected = c.result == -1 ? start : c.bytes;  // a bad file is replaced by a valid empty profile
        EXPECT_EQ(ReadFile(file), expected) << c.what;
        EXPECT_EQ(fs::exists(file.string() + ".damaged"), c.keptAside) << c.what;
        // The copy must hold the original bytes exactly, because the file itself has been
        // overwritten by now.
        if (c.keptAside) {
            EXPECT_EQ(ReadFile(file.string() + ".damaged"), c.bytes) << c.what;
        }
        if (!c.present || c.bytes.size() == 7) {
            EXPECT_TRUE(capture->Has("Mini Resource Data does not exist.")) << c.what;
        }
    }
}

TEST_F(DataFiles, SystemParametersFileCases)
{
    // Written: the held record as it is, owner-only (it holds the sites' pre-shared keys).
    sSystemParamsRecord held;
    SetDefaultSystemParams(held);
    // The version gives the record a value chosen by the test, so the file comparison does not
    // rest on defaults alone.
    held.versionNumber = Stored16(12);
    db->SetSystemParams(held);
    ASSERT_EQ(db->CreateMiniSystemParamsFile(files, 1), 0);
    fs::path file = technician / "MiniSystemParams.bin";
    EXPECT_EQ(ReadFile(file), std::string(reinterpret_cast<const char*>(&held), sizeof(held)));
    // Octal: read and write for the owner, nothing for the group or others.
    EXPECT_EQ(FileMode(file), 0600u);

    std::string golden = Fixture("MiniSystemParams.bin");
    struct Case {
        const char* what;
        bool present;
        std::string bytes;
        int result;
        bool set;
    };
    // The limit is 56 bytes: 55 is refused and 56 is accepted, and anything beyond is not
    // required. The first case runs while the record set above is still held, so its false result
    // shows that a failed read also drops the earlier parameters.
    const Case cases[] = {
        {"missing", false, "", -1, false},
        {"empty", true, "", -1, false},
        {"too short for the kept fields", true, golden.substr(0, 55), -1, false},
        {"just the kept fields", true, golden.substr(0, 56), 0, true},
        {"whole record", true, golden, 0, true},
    };
    for (const Case& c : cases) {
        fs::remove(file);
        if (c.present)
            WriteFile(file, c.bytes);
        EXPECT_EQ(db->ReadMiniSystemParamsFile(), c.result) << c.what;
        sSystemParamsRecord out;
        EXPECT_EQ(db->GetSystemParams(out), c.set) << c.what;
        sSystemParamsRecord defaults;
        SetDefaultSystemParams(defaults);
        const BYTE* o = reinterpret_cast<const BYTE*>(&out);
        const BYTE* d = reinterpret_cast<const BYTE*>(&defaults);
        // Bytes 6 to 41 always keep the defaults.
        EXPECT_EQ(std::memcmp(o + 6, d + 6, 36), 0) << c.what;
        if (c.set) {
            // The first six bytes come from the file, and just after a successful read.
            EXPECT_EQ(std::memcmp(o, golden.data(), 6), 0) << c.what;
        }
    }
}

TEST_F(DataFiles, AudioKeyFileCases)
{
    std::string golden = Fixture("MiniAudioKey.bin");
    fs::path file = technician / "MiniAudioKey.bin";
    WriteFile(file, golden);
    ASSERT_EQ(db->ReadMiniAudioKeyFile(), 0);
    sAudioKeyBlock key;
    db->GetAudioKey(key);
    EXPECT_EQ(std::memcmp(&key, golden.data(), sizeof(key)), 0);

    // Removed first, so the comparison below sees what the writer produced from the key in memory.
    fs::remove(file);
    ASSERT_EQ(db->CreateMiniAudioKeyFile(files, 1), 0);
    EXPECT_EQ(ReadFile(file), golden);
    EXPECT_EQ(FileMode(file), 0600u);

    // A short key file is accepted. Its 10 bytes are taken and the other 50 of the 60-byte block
    // become zero; the full key read earlier must not show through in the tail.
    WriteFile(file, golden.substr(0, 10));
    ASSERT_EQ(db->ReadMiniAudioKeyFile(), 0);
    db->GetAudioKey(key);
    EXPECT_EQ(std::memcmp(&key, golden.data(), 10), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&key) + 10, 50), std::string(50, '\0'));

    // A missing file returns -1 and also clears the key held from the previous read.
    fs::remove(file);
    EXPECT_EQ(db->ReadMiniAudioKeyFile(), -1);
    db->GetAudioKey(key);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&key), sizeof(key)), std::string(sizeof(key), '\0'));
    EXPECT_TRUE(capture->Has("Mini Audio Key File does not exist."));
}

// Lines have the form id, name, privilege, then member ids, separated by blanks. Bad lines and
// unknown members are logged and skipped without failing the load; a missing file does fail it.
TEST_F(DataFiles, GroupFileCases)
{
    LoadGoldenSystem();
    std::string golden = Fixture("Group.txt");

    // Groups alone are cleared. The resources stay, since members are accepted by looking them up
    // there.
    db->ClearGroupDB();
    // Numbers in the file are the stored network-order values read as plain integers: 50331648 is
    // 0x03000000, group 3, and 1536 is 0x0600, resource 6. The first three lines lack a field, the
    // second line for group 3 comes after the golden one, and the last line mixes one known member
    // with two unknown ones.
    WriteFile(routing / "Group.txt",
              "   \r\n12\n12 OnlyName\n" + golden + "50331648   Again  7 1280\n33 Unknown 4 999 1536 0998\n");
    capture->Clear();
    ASSERT_EQ(db->LoadRoutingTblFiles(files), 0);
    EXPECT_TRUE(capture->Has("1 Invalid line <   > in groups file"));
    EXPECT_TRUE(capture->Has("2 Invalid line <12> in groups file"));
    EXPECT_TRUE(capture->Has("3 Invalid line <12 OnlyName> in groups file"));
    EXPECT_TRUE(capture->Has("The resource 999 will be not added to group Unknown"));
    EXPECT_TRUE(capture->Has("The resource 0998 will be not added to group Unknown")) << "the token as written";
    // A second line with a known id is dropped; the first one stays whole.
    std::string name;
    db->GetGroupName(HostToNet32(3), name);
    EXPECT_EQ(name, "Fire_Dept");
    EXPECT_EQ(db->GetGroupById(HostToNet32(3))->head.privilege, 2);
    // Of the three members listed, 999 and 0998 match no resource, which leaves 1536.
    EXPECT_EQ(db->GetGroupById(33)->members.size(), 1u);

    fs::remove(routing / "Group.txt");
    capture->Clear();
    EXPECT_EQ(db->LoadRoutingTblFiles(files), -1);
    EXPECT_TRUE(capture->Has("Group Data does not exist."));
}

TEST_F(DataFiles, MissingOrIncompleteTerritoryFiles)
{
    LoadGoldenSystem();

    // A missing region file stops the county, state and PSAP files; the routing table and groups are still read.
    db->ClearAllDBs();
    notices.clear();
    fs::remove(data / "RegionData.txt");
    capture->Clear();
    // The overall load still returns 0 here, although the territory part stopped early. A missing
    // group file, by contrast, makes it return -1.
    EXPECT_EQ(db->LoadRoutingTblFiles(files), 0);
    EXPECT_TRUE(capture->Has("Failed to Read Region Data"));
    std::string county;
    db->GetCountyName(Stored16(0x22), county);
    EXPECT_NE(county, "Dallas");  // only made on demand for the resources' PSAP
    EXPECT_STREQ(db->GetPsapName(Stored16(0x11)), "unknown");
    // The state file comes after the region file, so its notice is not sent either.
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(db->GetResourceDBSize(), 3u);
    EXPECT_EQ(db->GetGroupDBSize(), 3u);

    // A missing agency file is passed over.
    CopyGolden("RegionData.txt", data);
    fs::remove(data / "OrganizationData.txt");
    db->ClearAllDBs();
    capture->Clear();
    // The agency file is optional: its absence is logged, and the files after it are read, as the
    // PSAP lookup shows.
    EXPECT_EQ(db->LoadTerritoryFiles(), 0);
    EXPECT_TRUE(capture->Has("Failed to Read Agency Data"));
    EXPECT_NE(db->GetPsapById(Stored16(0x11)), nullptr);

    // A state line with three numbers sends nothing; an empty state file neither.
    for (const char* text : {"9,Texas,1.5,2.5,3.5", ""}) {
        // The state record needs four bounds after the name. Too few, or no line at all, is no
        // failure, while a missing state file below gives -1.
        WriteFile(data / "StateData.txt", text);
        notices.clear();
        EXPECT_EQ(db->LoadTerritoryFiles(), 0) << text;
        EXPECT_TRUE(notices.empty()) << text;
    }
    fs::remove(data / "StateData.txt");
    capture->Clear();
    EXPECT_EQ(db->LoadTerritoryFiles(), -1);
    EXPECT_TRUE(capture->Has("Failed to Read State Data"));
}

TEST_F(DataFiles, FoldersInPlaceOfFilesReadAsMissingFiles)
{
    // A folder where a data file belongs is no file: every reader takes it as a missing file, logs it as such and
    // goes on.
    LoadGoldenSystem();
    struct Case {
        const char* what;
        fs::path file;
        std::function<int()> read;
        int result;
        const char* logged;
    };
    // Declared before the cases because one of the lambdas keeps a reference to it.
    BYTE table[PERMISSIONS_FILE_SIZE] = {};
    // The permissions reader reports failure as 0, since its result is a byte count; the others
    // use -1. Error 21 in the unit profile line is the system's number for a path that is a
    // directory.
    const Case cases[] = {
        {"group file", routing / "Group.txt", [this] { return db->LoadRoutingTblFiles(files); }, -1,
         "Group Data does not exist."},
        {"routing table", routing / "RoutingTBL.bin", [this] { return db->ReadRoutingTblBinFile(); }, -1,
         "Resource Data does not exist."},
        {"region file", data / "RegionData.txt", [this] { return db->LoadTerritoryFiles(); }, -1,
         "Failed to Read Region Data"},
        {"state file", data / "StateData.txt", [this] { return db->LoadTerritoryFiles(); }, -1,
         "Failed to Read State Data"},
        {"unit profile", routing / "MiniRoutingTBL.bin", [this] { return db->ReadMiniRoutingTblBinFile(); }, -1,
         "CBaseRoutingTbl::ReadMiniRoutingTblBinFile - GetFileSize failed, error 21"},
        {"system parameters", technician / "MiniSystemParams.bin", [this] { return db->ReadMiniSystemParamsFile(); },
         -1, "Mini System Params File does not exist."},
        {"audio key", technician / "MiniAudioKey.bin", [this] { return db->ReadMiniAudioKeyFile(); }, -1,
         "Mini Audio Key File does not exist."},
        {"temporary routing table", technician / "TempRoutingTBL.bin",
         [this] { return db->ReadTempMiniRoutingTblBinFile(); }, -1,
         "ReadTempMiniRoutingTblBinFile - failed to Open Temp Routing TBL File"},
        {"permissions", data / "PermissionsData.bin",
         [this, &table] { return db->ReadUserTypePermsDataToStruct(table); }, 0,
         "User Type Permissions File doesn't exist"},
    };
    for (const Case& c : cases) {
        // Restores what earlier cases removed. Otherwise the state case, for example, would stop
        // at the missing region file and never reach the state file.
        CopyGolden("RegionData.txt", data);
        CopyGolden("StateData.txt", data);
        CopyGolden("Group.txt", routing);
        fs::remove_all(c.file);
        fs::create_directories(c.file);
        capture->Clear();
        EXPECT_EQ(c.read(), c.result) << c.what;
        EXPECT_TRUE(capture->Has(c.logged)) << c.what;
        // The folder must survive the read. This matters most for the unit profile, whose reader
        // writes a new empty file when it finds none.
        EXPECT_TRUE(fs::is_directory(c.file)) << c.what;
        fs::remove_all(c.file);
    }

    // A unit profile that is not there logs the system's error number of a missing file.
    capture->Clear();
    EXPECT_EQ(db->ReadMiniRoutingTblBinFile(), -1);
    EXPECT_TRUE(capture->Has("CBaseRoutingTbl::ReadMiniRoutingTblBinFile - GetFileSize failed, error 2"));
}

TEST_F(DataFiles, MapPreferenceRemovalThatFailsIsLogged)
{
    CProfileManager manager;
    manager.SetUserName("alice");
    // Replaces the fixture's readers for this test, because the preference path needs a user name
    // from a profile manager. Declared after the manager, so it is destroyed first and does not
    // leave readers pointing at a dead object.
    ScopedService<ISettingsReaders> readers(std::make_shared<CSettingsReaders>(&settings, &manager));
    fs::path file = profile / "alice" / "MapPreference.txt";
    // With a zero filter and a zero area there is nothing to keep, and saving means deleting the
    // preference file.
    sResourceTerritory filter{};
    const double area[4] = {};
    const std::string failure =
        "SaveUserMapFiltersPreference, failed to remove " + file.string() + " file, System Error Num is 2";

    WriteFile(file, "1,2,3,4\r\n0,0,0,0\r\n");
    capture->Clear();
    db->SaveUserMapFiltersPreference(0, filter, 0, area);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(capture->Has("failed to remove"));

    // Nothing left to delete: the removal fails and says so.
    db->SaveUserMapFiltersPreference(0, filter, 0, area);
    // Error 2 is the system's number for a file that does not exist, which is the state the first
    // call left.
    EXPECT_TRUE(capture->Has(failure));
}

TEST_F(DataFiles, PermissionsFileCases)
{
    std::string golden = Fixture("PermissionsData.bin");
    BYTE table[PERMISSIONS_FILE_SIZE];
    std::memcpy(table, golden.data(), sizeof(table));
    // Both directions return the number of bytes moved, 342 for the whole table, and 0 for
    // failure.
    EXPECT_EQ(db->SaveUserTypePermsDataToFile(table), 342);
    EXPECT_EQ(ReadFile(data / "PermissionsData.bin"), golden);
    EXPECT_TRUE(capture->Has(
        Format("SaveUserTypePermsDataToFile: Written 342 bytes to file %s", (data / "PermissionsData.bin").c_str())));

    BYTE read[PERMISSIONS_FILE_SIZE] = {};
    EXPECT_EQ(db->ReadUserTypePermsDataToStruct(read), 342);
    EXPECT_EQ(std::memcmp(read, table, sizeof(read)), 0);

    // A longer file still holds the operator's table in its first 342 bytes.
    WriteFile(data / "PermissionsData.bin", golden + "trailing");
    BYTE fromLonger[PERMISSIONS_FILE_SIZE] = {};
    EXPECT_EQ(db->ReadUserTypePermsDataToStruct(fromLonger), 342);
    EXPECT_EQ(std::memcmp(fromLonger, table, sizeof(fromLonger)), 0);

    struct Case {
        const char* what;
        bool present;
        std::string bytes;
        const char* logged;
    };
    const Case cases[] = {
        {"missing", false, "", "User Type Permissions File doesn't exist"},
        {"empty", true, "", "ReadUserTypePermsDataToStruct: Read file  failed"},
        {"short", true, golden.substr(0, 100), "is damaged (100 bytes), not used"},
    };
    // The buffer is filled with ones before the read and must still hold 342 of them afterwards,
    // so a refused file leaves the caller's table untouched, with no partial copy of the 100-byte
    // file.
    for (const Case& c : cases) {
        fs::remove(data / "PermissionsData.bin");
        if (c.present)
            WriteFile(data / "PermissionsData.bin", c.bytes);
        BYTE kept[PERMISSIONS_FILE_SIZE];
        std::memset(kept, 1, sizeof(kept));
        capture->Clear();
        EXPECT_EQ(db->ReadUserTypePermsDataToStruct(kept), 0) << c.what;
        EXPECT_TRUE(capture->Has(c.logged)) << c.what;
        EXPECT_EQ(std::count(kept, kept + sizeof(kept), 1), 342) << c.what;
    }

    // With its folder gone the file cannot be created; the save returns 0 and logs the failure.
    fs::remove_all(data);
    capture->Clear();
    EXPECT_EQ(db->SaveUserTypePermsDataToFile(table), 0);
    EXPECT_TRUE(capture->Has("Failed to create User Type Permissions File"));
}

}  // namespace
