// The configuration manager's smaller members: the unsuccessful configuration saved and read back, the technician
// profile check, a fresh retrieval of the unit's properties, the monitoring target read from the unit record, the
// request words cleared, and the sheet and the statistics dialog closed.
#include "ConfigSamples.h"
#include "RecordingUnitTree.h"

#include "database/DbTestRecords.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"

#include "baselib/install_folders.h"
#include "comm/OmcGroups.h"
#include "comm/ProfileManager.h"
#include "comm/UnitLinkState.h"
#include "config/ConfigDevice.h"
#include "config/ConfigFile.h"
#include "config/ManageCardConfig.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnitIp = "127.6.1.12";

std::string RawBytes(const void* data, std::size_t size)
{
    return std::string(static_cast<const char*>(data), size);
}

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample record as unit 12 at its address, in network order as the manager keeps it.
DBConfigUpdate UnitRecord()
{
    DBConfigUpdate record = SampleRecord();
    record.unitId = HostToNet16(12);
    record.ipAddress = Ip(kUnitIp);
    return record;
}

class StatisticsWindow : public IActivityStatWindow {
public:
    BOOL HasWindow() override { return open ? TRUE : FALSE; }
    void PostReply(std::vector<BYTE>) override {}
    void OpenWithReply(const BYTE*) override {}
    void ShowNoReply() override {}
    void End() override { ++ended; }
    bool open = false;
    int ended = 0;
};

class ManageCardConfigMembersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "korla-members-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(::mkdtemp(buffer.data()), nullptr);
        root = buffer.data();
        fs::create_directories(root / "profile");
        fs::create_directories(root / "install");
        const std::string profile = (root / "profile").string();
        const std::string install = (root / "install").string();
        SetProfileFolderReader([profile] { return profile; });
        SetInstallFolderReader([install] { return install; });
        SetProfileManager(&profiles);
        db.InsertGuIntoGUDB(Unit(12, kUnitIp));
        SetCurrentGUIp(Ip(kUnitIp));
        manager = std::make_unique<CManageCardConfig>();
        const DBConfigUpdate record = UnitRecord();
        const RadioDBConfigData radio = SampleRadio();
        const sGuRadioBtnsDescr buttons = SampleButtons();
        ASSERT_TRUE(manager->SetGUConfigRecord(reinterpret_cast<const BYTE*>(&record), sizeof record));
        ASSERT_TRUE(manager->SetTRCConfigBlock(reinterpret_cast<const BYTE*>(&radio), sizeof radio));
        ASSERT_TRUE(manager->SetProgButtonsBlock(reinterpret_cast<const BYTE*>(&buttons), sizeof buttons));
    }
    void TearDown() override
    {
        manager.reset();
        SetActivityStatWindow(nullptr);
        ResetUnitLinkState();
        SetTerrConfigReplySeqNum(0);
        SetCurrentGUIp(0);
        SetProfileManager(nullptr);
        SetProfileFolderReader(nullptr);
        SetInstallFolderReader(nullptr);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path FailedFile() const { return root / "install" / "FailedConfigurations" / "12-127.6.1.12.cfg"; }

    fs::path root;
    ScriptedMessageBoxes boxes{IDOK};
    CProfileManager profiles;
    CRoutingTblIterator db;
    std::unique_ptr<CManageCardConfig> manager;
};

// The unit's configuration goes to "<unit id>-<unit IP>.cfg" of the failed-configurations folder as the three
// blocks one after the other; read back for the unit's address it gives the same blocks, and for another address
// it is refused.
TEST_F(ManageCardConfigMembersTest, AnUnsuccessfulConfigurationIsSavedAndReadBackForItsUnitOnly)
{
    const DBConfigUpdate record = UnitRecord();
    const RadioDBConfigData radio = SampleRadio();
    const sGuRadioBtnsDescr buttons = SampleButtons();
    ASSERT_TRUE(manager->SaveUnsuccessfulConf());
    EXPECT_EQ(FileBytes(FailedFile()),
              RawBytes(&record, sizeof record) + RawBytes(&radio, sizeof radio) + RawBytes(&buttons, sizeof buttons));

    auto loaded = std::make_unique<DBConfigUpdate>();
    auto loadedRadio = std::make_unique<RadioDBConfigData>();
    auto loadedButtons = std::make_unique<sGuRadioBtnsDescr>();
    ASSERT_TRUE(manager->LoadUnsuccessfulConf(Ip(kUnitIp), 12, *loaded, *loadedRadio, *loadedButtons));
    EXPECT_EQ(RawBytes(loaded.get(), sizeof record), RawBytes(&record, sizeof record));
    EXPECT_EQ(RawBytes(loadedRadio.get(), sizeof radio), RawBytes(&radio, sizeof radio));
    EXPECT_EQ(RawBytes(loadedButtons.get(), sizeof buttons), RawBytes(&buttons, sizeof buttons));

    LogCapture log;
    EXPECT_FALSE(manager->LoadUnsuccessfulConf(Ip("127.6.1.13"), 12, *loaded, *loadedRadio, *loadedButtons));
    EXPECT_TRUE(log.Has("LoadUnsuccessfulConf: board Ip from OMC differs from board IP"));
    EXPECT_FALSE(manager->LoadUnsuccessfulConf(Ip(kUnitIp), 13, *loaded, *loadedRadio, *loadedButtons));
    EXPECT_TRUE(log.Has("Unsuccessful Configuration for GU-13, ip 127.6.1.12 wasn't found"));
}

// Nothing is written when the folder cannot be made, nor while the sheet edits the buffers (they are then in host
// order and nothing of them was applied).
TEST_F(ManageCardConfigMembersTest, AnUnsuccessfulConfigurationThatCannotBeSavedIsLogged)
{
    {
        std::ofstream blocker(root / "install" / "FailedConfigurations", std::ios::binary);
        blocker << "not a folder";
    }
    LogCapture log;
    EXPECT_FALSE(manager->SaveUnsuccessfulConf());
    EXPECT_TRUE(log.Has("SaveUnsuccessfulConf: Can't create file"));
    fs::remove(root / "install" / "FailedConfigurations");

    CConfigDevice& sheet = manager->GetConfigSheet();
    sheet.SetConfigData(&manager->GUConfigRecord(), &manager->TRCConfigBlock(), 1, 0, 0, 0,
                        manager->GetOMCDeviceRecord(), manager->GetMessageModeFlag(), manager->GetGUSystemParams(),
                        manager.get());
    sheet.Create(nullptr, 0);
    ASSERT_NE(sheet.GetSafeHwnd(), NULL_HWND);
    EXPECT_FALSE(manager->SaveUnsuccessfulConf());
    EXPECT_TRUE(log.Has("SaveUnsuccessfulConf: the configuration is being edited, nothing saved"));
    EXPECT_FALSE(fs::exists(FailedFile()));
    sheet.DestroyWindow();
}

// Without the OMC and without a technician profile the operator is told, and a fresh retrieval still goes on; a
// retrieval while a configuration request is pending is refused with its box. Either way the unit's buffers are
// cleared and the unit tree's view emptied first.
TEST_F(ManageCardConfigMembersTest, TheTechnicianProfileCheckAndAFreshRetrieval)
{
    const std::string profileError =
        "Failed to load Technician profile.\nTechnician profile does not exist or is corrupted.\nPlease connect to "
        "OMC server and create new Technician profile.";
    EXPECT_FALSE(manager->CheckTechnicianProfileLoaded());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Technician Profile Error");
    EXPECT_EQ(boxes.Last().request.text, profileError);
    EXPECT_EQ(boxes.Last().Icon(), static_cast<UINT>(MB_ICONEXCLAMATION));

    struct Case {
        const char* name;
        DWORD pendingTime;
        const char* lastBox;
        BYTE requestType;  // of the unit request prepared, 0 when none
    };
    const Case cases[] = {
        {"request pending", 0x5A0F0001, "Waiting for GU properties from 127.6.1.12 - please try later", 0},
        {"nothing pending", 0, nullptr, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RadioDBConfigData radio = SampleRadio();
        ASSERT_TRUE(manager->SetTRCConfigBlock(reinterpret_cast<const BYTE*>(&radio), sizeof radio));
        manager->SetTRCConfigReceived();
        ScopedRecordingUnitTree tree;
        SetPendingGUConfigRequestTime(c.pendingTime);
        boxes.Clear();
        manager->RequestGUProperties();
        EXPECT_EQ(tree->calls, std::vector<std::string>{"clear view"});
        EXPECT_EQ(manager->GetPresence().trcPresent, 0);
        const RadioDBConfigData empty = FilledWith<RadioDBConfigData>(0);
        EXPECT_EQ(RawBytes(&manager->GetTRCConfigBlock(), sizeof radio), RawBytes(&empty, sizeof empty));
        ASSERT_GE(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].request.text, profileError);
        if (c.lastBox != nullptr) {
            ASSERT_EQ(boxes.Count(), 2u);
            EXPECT_EQ(boxes.Last().request.text, c.lastBox);
            EXPECT_EQ(boxes.Last().request.caption, "VELDRAN Vinta CT");
            EXPECT_EQ(boxes.Last().Icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
        }
        const BYTE* request = manager->GetGURequest();
        EXPECT_EQ(request[1], c.requestType);
        if (c.requestType != 0) {
            EXPECT_EQ(request[0], 5) << "the DB information request is of group 5";
            DWORD stamp = 0;
            std::memcpy(&stamp, request + 8, sizeof stamp);
            EXPECT_NE(stamp, 0u);
        }
    }
}

// The monitoring target from the unit record: the selected resource's name (a name-less workstation is "port 8",
// a name-less radio port "port <index>"), the record's SIP proxy and PSAP name, the current unit.
TEST_F(ManageCardConfigMembersTest, TheMonitoringTargetIsReadFromTheUnitRecord)
{
    DBConfigUpdate record = UnitRecord();
    std::strcpy(record.sipProxy, "10.1.2.3");
    std::strcpy(record.psapName, "Harbour");
    record.workstation.resourceId = HostToNet16(900);
    std::strcpy(record.workstation.name, "ws-desk");
    for (int i = 0; i < GU_RADIO_PORTS_NUM; ++i)
        record.radioPorts[i].resourceId = HostToNet16(static_cast<WORD>(300 + i));
    std::strcpy(record.radioPorts[2].name, "Radio-302");
    std::memset(record.radioPorts[5].name, 0, sizeof record.radioPorts[5].name);
    struct Case {
        const char* name;
        int selected;  // host-order id, -1 none
        bool workstationNamed;
        const char* expected;
    };
    const Case cases[] = {
        {"named workstation", 900, true, "ws-desk"},  {"unnamed workstation", 900, false, "port 8"},
        {"named radio port", 302, true, "Radio-302"}, {"unnamed radio port", 305, true, "port 5"},
        {"nothing selected", -1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DBConfigUpdate shown = record;
        if (!c.workstationNamed)
            std::memset(shown.workstation.name, 0, sizeof shown.workstation.name);
        ASSERT_TRUE(manager->SetGUConfigRecord(reinterpret_cast<const BYTE*>(&shown), sizeof shown));
        ScopedRecordingUnitTree tree;
        tree->selectedResource = c.selected == -1 ? -1 : HostToNet16(static_cast<WORD>(c.selected));
        const AudioMonitoringTarget target = manager->GetMonitoringTargetFromRecord();
        EXPECT_EQ(target.ipNet, Ip(kUnitIp));
        EXPECT_EQ(target.resourceName, c.expected);
        EXPECT_EQ(target.resourceIdNet, c.selected == -1 ? 0 : HostToNet16(static_cast<WORD>(c.selected)));
        EXPECT_EQ(target.proxyName, "10.1.2.3");
        EXPECT_EQ(target.psapName, "Harbour");
    }
}

// The four request words go back to 0: the pending configuration request, the awaited removal, the current unit's
// audio-monitoring flag and the pending territory request.
TEST_F(ManageCardConfigMembersTest, ThePendingRequestsAreCleared)
{
    SetPendingGUConfigRequestTime(0x5A0F0001);
    manager->SetRemoveCardConfigMsgFlag(0x5A0F0002, 0);
    ASSERT_EQ(db.SetAudioMonitoringFlag(Ip(kUnitIp), 1), 0);
    SetTerrConfigReplySeqNum(77);
    manager->ResetPendingRequests();
    EXPECT_EQ(GetPendingGUConfigRequestTime(), 0u);
    EXPECT_EQ(manager->GetRemoveCardConfigMsgFlag(), 0u);
    EXPECT_EQ(db.GetAudioMonitoringFlag(Ip(kUnitIp)), 0u);
    EXPECT_EQ(GetTerrConfigReplySeqNum(), 0u);
}

// The open sheet ends (without Apply) and an open statistics dialog is ended; a closed one is left alone.
TEST_F(ManageCardConfigMembersTest, CloseDialogsEndsTheSheetAndTheStatisticsDialog)
{
    StatisticsWindow statistics;
    SetActivityStatWindow(&statistics);
    manager->CloseDialogs();
    EXPECT_EQ(statistics.ended, 0) << "nothing open, nothing ended";

    statistics.open = true;
    CConfigDevice& sheet = manager->GetConfigSheet();
    sheet.SetConfigData(&manager->GUConfigRecord(), &manager->TRCConfigBlock(), 1, 0, 0, 0,
                        manager->GetOMCDeviceRecord(), manager->GetMessageModeFlag(), manager->GetGUSystemParams(),
                        manager.get());
    const INT_PTR result = RunModal(
        sheet, [&] { manager->CloseDialogs(); }, 20000);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(statistics.ended, 1);
}

}  // namespace
