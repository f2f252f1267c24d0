// The unit configuration sheet opened on a unit record in the manager's buffers, driven offscreen: every page
// visited, Save to file and Read from file, the validation order with the box each bad value gives, the silent
// validation, a failed save, and the clone of a saved configuration.
#include "ConfigSamples.h"
#include "RecordingUnitTree.h"
#include "SystemParamsSamples.h"

#include "database/DbTestRecords.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include "baselib/config_helpers.h"
#include "baselib/install_folders.h"
#include "baselib/net_address.h"
#include "comm/IniParser.h"
#include "comm/ProfileManager.h"
#include "comm/UnitLinkState.h"
#include "config/AdvancedDlg.h"
#include "config/ConfigDevice.h"
#include "config/ConfigFile.h"
#include "config/ConfigPageHelpers.h"
#include "config/DlgControlPermission.h"
#include "config/KRDProgramBtnsDlg.h"
#include "config/ManageCardConfig.h"
#include "config/OMCDeviceRecord.h"
#include "config/VersionsDlg.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/FileDialog.h"

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string RawBytes(const void* data, std::size_t size)
{
    return std::string(static_cast<const char*>(data), size);
}

// The offset of the first byte that differs, -1 when the two are the same (short reports for 4 KB images).
long FirstDifference(const std::string& a, const std::string& b)
{
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

// Answers every file chooser with the next path given (then with Cancel) and records the requests.
class ScriptedFiles : public IFileDialogService {
public:
    std::vector<std::string> answers;
    std::vector<FileDialogRequest> requests;
    FileDialogAnswer Show(const FileDialogRequest& request) override
    {
        requests.push_back(request);
        if (answers.empty())
            return {IDCANCEL, {}};
        std::string path = answers.front();
        answers.erase(answers.begin());
        return {IDOK, path};
    }
};

// The edit tells its parent that it lost the focus, as it does when the user leaves it.
void LeaveEdit(CWnd& parent, int id)
{
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), EN_KILLFOCUS),
                       static_cast<LPARAM>(parent.GetDlgItem(id)->GetSafeHwnd()));
}

void Text(char* field, std::size_t size, const char* text)
{
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

// A port that passes the page's checks, in network order as a unit sends it.
void ValidPortNet(sResourceDbConfig& port, int k, BYTE on)
{
    port.portOn = on;
    port.resourceId = htons(static_cast<WORD>(1300 + k));
    Text(port.name, sizeof port.name, ("radio-12-" + std::to_string(k + 1)).c_str());
    port.radioType = 0;
    port.controlProtocol = 0;
    port.pttMode = 0;
    port.rfMode = 0;
    port.warmUpBuffer = htons(0);
    SetAcceptablePortSettingsNet(port);
}

// Unit 12 at 127.6.1.12, a WS-GU with port 1 on, in PSAP Alpha (county Lake, region North, agency Police), every
// field set, in network order.
DBConfigUpdate ValidRecordNet()
{
    DBConfigUpdate r{};
    r.unitFlags = GU_FLAG_STAND_ALONE | 0x01;
    r.unitId = htons(12);
    r.ipAddress = Ip("127.6.1.12");
    r.subnetMask = htonl(0xFFFFFF00);
    r.defaultGateway = Ip("127.6.1.1");
    std::memset(r.notInterpreted15, 0x15, sizeof r.notInterpreted15);
    r.lanJitterBuffer = htons(200);
    r.wanJitterBuffer = htons(120);
    r.notInterpreted31 = 0x31;
    r.audioLevel = 7;
    r.notInterpreted33[0] = 0x33;
    r.notInterpreted33[1] = 0x34;
    Text(r.psapName, sizeof r.psapName, "Alpha");
    r.countyIdNet = Id(2);
    r.regionIdNet = Id(3);
    r.agencyIdNet = Id(4);
    r.psapLatitude = 27.5;
    r.psapLongitude = -81.25;
    Text(r.sipProxy, sizeof r.sipProxy, "10.0.0.9");
    Text(r.versions.releaseName, sizeof r.versions.releaseName, "R-7");
    Text(r.versions.bspVersion, sizeof r.versions.bspVersion, "2.1");
    Text(r.versions.appVersion, sizeof r.versions.appVersion, "4.3_10");
    Text(r.versions.sipVersion, sizeof r.versions.sipVersion, "1.8");
    r.versions.dbVersion = 9;
    r.omcConnectionMode = 1;
    r.sipConnectionMode = 1;
    r.hardwareType = GU_HW_ZEV_80;
    r.audioEncryptionVersion = htons(3);
    r.audioEncryptionExpiration = htonl(1700000000);
    r.audioEncrypted = 1;
    sDBConfigWorkstation& ws = r.workstation;
    ws.wsOn = 1;
    ws.resourceId = htons(1201);
    Text(ws.name, sizeof ws.name, "ws-twelve");
    Text(ws.sipPhone, sizeof ws.sipPhone, "5550112");
    ws.groupCount = htonl(1);
    ws.groupIdsNet[0] = htonl(5);
    ws.agcOn = 1;
    ws.fixedValue1 = 1;
    ws.fixedValue27 = 27;
    ws.fixedValue8192 = 8192;
    ws.fixedValue4 = 4;
    ws.vadThreshold = htons(40);
    ws.voiceDecayTime = htons(1000);
    ws.audioPanelSelection = htons(1);
    std::memset(ws.audioPanelBlockA, 0xA1, sizeof ws.audioPanelBlockA);
    std::memset(ws.audioPanelBlockB, 0xB1, sizeof ws.audioPanelBlockB);
    ws.audioDetectionMode = AUDIO_DETECTION_VAD;
    for (int k = 0; k < GU_RADIO_PORTS_NUM; ++k)
        ValidPortNet(r.radioPorts[k], k, k == 0 ? 1 : 0);
    std::vector<std::uint8_t> params = NetworkImage(SampleSystemParamsHost()).bytes();
    std::memcpy(&r.systemParams, params.data(), sizeof r.systemParams);
    // The unit's copy holds its own region's site only.
    r.systemParams.regionalSitesNum = htons(1);
    return r;
}

}  // namespace

class ConfigDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "korla-sheet-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(::mkdtemp(buffer.data()), nullptr);
        root = buffer.data();
        fs::create_directories(root / "profile");
        fs::create_directories(root / "install" / "Templates");
        const std::string profile = (root / "profile").string();
        const std::string install = (root / "install").string();
        SetProfileFolderReader([profile] { return profile; });
        SetInstallFolderReader([install] { return install; });
        SetProfileManager(&profiles);
        bounds = {get_map_left_upper_latitude(), get_map_right_lower_latitude(), get_map_left_upper_longitude(),
                  get_map_right_lower_longitude()};
        set_map_left_upper_latitude(30.0);
        set_map_right_lower_latitude(20.0);
        set_map_left_upper_longitude(-90.0);
        set_map_right_lower_longitude(-70.0);
        settings.ParseOneLine("GU_CONFIG_ADVANCED=TRUE\n");
        SetIniParser(&settings);
        previousFiles = SetFileDialogService(files);
        db.AddRegion(Head(Id(3), "North"));
        db.AddCounty(Head(Id(2), "Lake", Id(3)));
        sTerritoryHead alpha = Head(Id(1), "Alpha", Id(2));
        alpha.latitude = 27.5;
        alpha.longitude = -81.25;
        db.AddPsap(alpha);
        db.AddAgency(Head(Id(4), "Police"));
        db.InsertGuIntoGUDB(Unit(10, "127.6.1.10"));
        db.InsertGuIntoGUDB(Unit(12, "127.6.1.12"));
        ASSERT_TRUE(db.InsertResourceRecord(
                          Resource(101, 10, "radio-a", "127.6.1.10", RESOURCE_TYPE_RADIO, Territory(1, 2, 3, 4)))
                        .second);
        SetCurrentGUIp(Ip("127.6.1.12"));
        original = ValidRecordNet();
    }
    void TearDown() override
    {
        manager.reset();
        SetCurrentGUIp(0);
        SetFileDialogService(previousFiles);
        SetIniParser(nullptr);
        SetProfileManager(nullptr);
        SetProfileFolderReader(nullptr);
        SetInstallFolderReader(nullptr);
        set_map_left_upper_latitude(bounds[0]);
        set_map_right_lower_latitude(bounds[1]);
        set_map_left_upper_longitude(bounds[2]);
        set_map_right_lower_longitude(bounds[3]);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // A new manager holding the record (network order, as received), the sample radio and buttons blocks; its
    // sheet handed the buffers in the mode given.
    CConfigDevice& Prepare(const DBConfigUpdate& record, int mode)
    {
        manager.reset();
        manager = std::make_unique<CManageCardConfig>();
        EXPECT_TRUE(manager->SetGUConfigRecord(reinterpret_cast<const BYTE*>(&record), sizeof record));
        RadioDBConfigData radio = SampleRadio();
        sGuRadioBtnsDescr buttons = SampleButtons();
        EXPECT_TRUE(manager->SetTRCConfigBlock(reinterpret_cast<const BYTE*>(&radio), sizeof radio));
        EXPECT_TRUE(manager->SetProgButtonsBlock(reinterpret_cast<const BYTE*>(&buttons), sizeof buttons));
        CConfigDevice& sheet = manager->GetConfigSheet();
        sheet.SetConfigData(&manager->GUConfigRecord(), &manager->TRCConfigBlock(), mode, 0, 0, 0,
                            manager->GetOMCDeviceRecord(), manager->GetMessageModeFlag(), manager->GetGUSystemParams(),
                            manager.get());
        return sheet;
    }
    // Runs the sheet modally with the script; afterwards the record is back in network order, as the manager
    // leaves it after a sheet that ended without Apply.
    INT_PTR Run(CConfigDevice& sheet, const std::function<void()>& script)
    {
        INT_PTR result = RunModal(sheet, script, 20000);
        if (result != CONFIG_SHEET_APPLIED)
            sheet.ConvertHost2Network();
        return result;
    }
    std::string RecordBytes() { return RawBytes(&manager->GUConfigRecord(), sizeof(DBConfigUpdate)); }
    std::string Templates(const char* name) { return (root / "install" / "Templates" / name).string(); }

    fs::path root;
    std::array<double, 4> bounds{};
    CProfileManager profiles;
    IniParser settings;
    std::shared_ptr<ScriptedFiles> files = std::make_shared<ScriptedFiles>();
    std::shared_ptr<IFileDialogService> previousFiles;
    CRoutingTblIterator db;
    DBConfigUpdate original{};
    std::unique_ptr<CManageCardConfig> manager;
};

// Every page is visited and shown; Save to file writes the record, the radio block and the buttons block at 0,
// 3969 and 8525 (11279 bytes) exactly as the unit sent them; Read from file of that file gives the same record.
TEST_F(ConfigDeviceTest, SaveToFileWritesTheUnitsBlocksAndReadFromFileReadsThemBack)
{
    CConfigDevice& sheet = Prepare(original, 1);
    const std::string path = Templates("unit12");
    files->answers = {path, path + ".cfg"};
    ScriptedMessageBoxes boxes;
    std::string shownTitle;
    Run(sheet, [&] {
        sheet.GetWindowText(shownTitle);
        const char* names[] = {"config-general-page", "config-ws-page", "config-radio-page",
                               "config-system-params-page", "config-ip-page"};
        for (int page = 0; page < CONFIG_SHEET_PAGES; ++page) {
            sheet.SetActivePage(page);
            EXPECT_FALSE(SaveScreenshot(sheet, names[page]).empty());
        }
        ClickButton(sheet, IDC_CFG_SAVE_TO_FILE);
        // A changed WAN jitter is replaced by the file's record.
        sheet.SetActivePage(0);
        TypeText(*sheet.GetGeneralPage(), IDC_GEN_WAN_JITTER, "300");
        ClickButton(sheet, IDC_CFG_READ_FROM_FILE);
        EXPECT_EQ(ControlText(*sheet.GetGeneralPage(), IDC_GEN_WAN_JITTER), "120");
        ClickButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(shownTitle, "Modify Gateway Unit Configuration");
    EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().request.text;
    ASSERT_EQ(files->requests.size(), 2u);
    EXPECT_FALSE(files->requests[0].open);
    EXPECT_EQ(files->requests[0].filter, "Configuration File (*.cfg)|*.cfg|");
    EXPECT_TRUE(files->requests[1].open);
    EXPECT_EQ(files->requests[1].filter, "Configuration Files (*.cfg)|*.cfg| All Files (*.*)|*.*||");

    const std::string saved = ReadAll(path + ".cfg");
    ASSERT_EQ(saved.size(), CONFIG_FILE_SIZE_COMPLETE);
    EXPECT_EQ(FirstDifference(saved.substr(0, 3969), RawBytes(&original, sizeof original)), -1)
        << "the record as the unit sent it";
    const std::vector<std::uint8_t> radio = SampleRadioBytes().bytes();
    const std::vector<std::uint8_t> buttons = SampleButtonsBytes().bytes();
    EXPECT_EQ(FirstDifference(saved.substr(3969, 4556), std::string(radio.begin(), radio.end())), -1);
    EXPECT_EQ(FirstDifference(saved.substr(8525), std::string(buttons.begin(), buttons.end())), -1);
    // Fields at their offsets, in network order.
    GoldenBytes unit(3969);
    unit.U8(0, 0x81).U16BE(1, 12).Raw(3, {127, 6, 1, 12}).U32BE(7, 0xFFFFFF00).Raw(11, {127, 6, 1, 1});
    unit.U16BE(27, 200).U16BE(29, 120).U16BE(418, 1201).U32BE(460, 1).U16BE(550, 40).U16BE(552, 1000);
    unit.U16BE(571 + 1, 1300).U16BE(571 + 136, 0);
    for (std::size_t offset : {0u,  1u,   2u,   3u,   6u,   7u,   10u,  11u,  14u,  27u,  28u, 29u,
                               30u, 418u, 419u, 460u, 463u, 550u, 551u, 552u, 553u, 572u, 573u})
        EXPECT_EQ(static_cast<std::uint8_t>(saved[offset]), unit.bytes()[offset]) << "offset " << offset;

    EXPECT_EQ(FirstDifference(RecordBytes(), RawBytes(&original, sizeof original)), -1)
        << "read back to the same record";
}

// The configuration is checked page by page in the sheet's order; the first bad value stops it with its box and
// its page active.
TEST_F(ConfigDeviceTest, TheOmcRecordOfAnAddOrModifyIsHeadedAndStampedAndAFailedSendIsLogged)
{
    CConfigDevice& sheet = Prepare(original, 1);
    SetPendingGUConfigRequestTime(0x01020304);
    struct Case {
        int kind;
        BYTE id;
    };
    for (const Case c : {Case{0, 2}, Case{1, 1}}) {
        sAddDeviceRecord record{};
        record.entriesNum = 1;
        LogCapture log;
        EXPECT_EQ(sheet.SendAddModifyDeviceConfMsgToOmc(c.kind, reinterpret_cast<BYTE*>(&record)), -1);
        EXPECT_EQ(record.msgHeader[0], 15);
        EXPECT_EQ(record.msgHeader[1], c.id);
        const DWORD stamp = record.requestTime;  // a packed field: read by value
        EXPECT_EQ(stamp, 0x01020304u);
        EXPECT_TRUE(log.Has("SendAddModifyDeviceConfMsgToOmc: couldn't send message to OMC"));
    }
    SetPendingGUConfigRequestTime(0);
}

TEST_F(ConfigDeviceTest, ApplyStopsAtTheFirstBadValueWithItsBox)
{
    struct Case {
        const char* what;
        std::function<void(DBConfigUpdate&)> spoil;
        const char* box;
        int page;
    };
    const Case cases[] = {
        {"no unit type",
         [](DBConfigUpdate& r) {
             r.workstation.wsOn = 0;
             r.radioPorts[0].portOn = 0;
         },
         "Select at least one Gateway Unit type!", 0},
        {"WAN jitter", [](DBConfigUpdate& r) { r.wanJitterBuffer = htons(700); },
         "Invalid WAN Jitter Buffer Value!\nPlease insert value between 10 and 600", 0},
        {"region", [](DBConfigUpdate& r) { r.regionIdNet = 0xFFFF; }, "Invalid Region!", 0},
        {"WS VAD threshold", [](DBConfigUpdate& r) { r.workstation.vadThreshold = htons(0); },
         "Invalid Threshold Value!\nPlease insert value between 1 and 45", 1},
        {"WS SIP phone", [](DBConfigUpdate& r) { Text(r.workstation.sipPhone, 20, "55a01"); },
         "Invalid SIP Phone!\nSIP Phone should be a number\n", 1},
        {"WS groups", [](DBConfigUpdate& r) { r.workstation.groupCount = 0; },
         "WS Resource is not a member in any group.\nUse \"Select Resource Group\" button to select its groups.", 1},
        {"subnet mask", [](DBConfigUpdate& r) { r.subnetMask = htonl(0xFF00FF00); }, "Invalid Subnet Mask!", 4},
        {"address of another unit", [](DBConfigUpdate& r) { r.ipAddress = Ip("127.6.1.10"); },
         "IP address 127.6.1.10 already belongs to another GU", 4},
        {"radio name of another unit", [](DBConfigUpdate& r) { Text(r.radioPorts[0].name, 20, "radio-a"); },
         "Radio Resource name radio-a already assigned to another resource.\nPlease assign another resource name.", -1},
        {"radio name twice",
         [](DBConfigUpdate& r) {
             r.radioPorts[3].portOn = 1;
             Text(r.radioPorts[3].name, 20, "radio-12-1");
         },
         "Radio Resource name radio-12-1 is assigned to more than one GU resource.\nPlease assign different names to "
         "all chosen GU resources.",
         -1},
        {"jitter sum before 4.2",
         [](DBConfigUpdate& r) {
             Text(r.versions.appVersion, 20, "4.0_3");
             r.wanJitterBuffer = htons(300);
             r.lanJitterBuffer = htons(200);
             r.radioPorts[2].portOn = 1;
             r.radioPorts[2].warmUpBuffer = htons(101);
         },
         "Sum of WAN, LAN and Warm-Up Buffer Values for Radio port 3 is 601:\n\n\tWAN Jitter Buffer Value\t300\n\tLAN "
         "Jitter Buffer Value\t200\n\tWarm-Up Buffer Value\t101\n\nPlease change these values so that its sum won't "
         "exeed 600",
         -1},
    };
    for (const Case& c : cases) {
        DBConfigUpdate record = ValidRecordNet();
        c.spoil(record);
        CConfigDevice& sheet = Prepare(record, 1);
        ScriptedMessageBoxes boxes;
        int activeAfter = -2;
        INT_PTR result = Run(sheet, [&] {
            sheet.GetGeneralPage()->MarkModified();
            ClickButton(sheet, ID_APPLY_NOW);
            activeAfter = sheet.GetActiveIndex();
            ClickButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL) << c.what;
        ASSERT_GE(boxes.Count(), 1u) << c.what;
        EXPECT_EQ(boxes.Requests()[0].request.text, c.box) << c.what;
        if (c.page >= 0) {
            EXPECT_EQ(activeAfter, c.page) << c.what;
        }
    }
}

// A version "4.2" or newer, or a 4.10 that sorts below "4.2" as text, skips the jitter sum.
TEST_F(ConfigDeviceTest, AValidConfigurationIsAppliedAndSentToTheUnit)
{
    DBConfigUpdate record = ValidRecordNet();
    Text(record.versions.appVersion, 20, "4.10_1");
    record.wanJitterBuffer = htons(300);
    record.lanJitterBuffer = htons(300);
    CConfigDevice& sheet = Prepare(record, 1);
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDYES);
    LogCapture log;
    INT_PTR result = Run(sheet, [&] {
        sheet.GetGeneralPage()->MarkModified();
        ClickButton(sheet, ID_APPLY_NOW);
    });
    EXPECT_EQ(result, CONFIG_SHEET_APPLIED);
    ASSERT_EQ(boxes.Count(), 1u) << boxes.Last().request.text;
    EXPECT_EQ(boxes.Last().request.text, "Are you sure you want to apply current configuration?");
    // Building the unit's message puts the first regional site's proxy into the record.
    std::memcpy(record.sipProxy, manager->GUConfigRecord().sipProxy, sizeof record.sipProxy);
    EXPECT_EQ(FirstDifference(RecordBytes(), RawBytes(&record, sizeof record)), -1) << "sent in network order";
    EXPECT_TRUE(log.Has("CConfigDevice::OnApply() _LOCAL_MODE: sending DBConfigUpdate to 127.6.1.12 -- 127.6.1.12"));
    const BYTE* omc = manager->GetOMCDeviceRecord();
    EXPECT_EQ(LoadRaw16(omc + 135), Id(1)) << "the chosen PSAP";
}

// Hidden and silent, the sheet shows nothing and stops at the first failing page.
TEST_F(ConfigDeviceTest, SilentValidationShowsNothing)
{
    DBConfigUpdate record = ValidRecordNet();
    record.subnetMask = htonl(0x80000000);
    CConfigDevice& sheet = Prepare(record, 0);
    sheet.SetConfigDataSilent(&manager->GUConfigRecord(), &manager->TRCConfigBlock(), manager->GetOMCDeviceRecord(),
                              manager->GetMessageModeFlag(), manager->GetGUSystemParams(), manager.get());
    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(sheet.Create(nullptr, WS_CHILD | WS_DISABLED));
    EXPECT_EQ(sheet.ValidatePages(), -1);
    EXPECT_EQ(sheet.GetIpPage()->GetPendingMessage(), "Invalid Subnet Mask!");
    EXPECT_EQ(boxes.Count(), 0u);
    sheet.ConvertHost2Network();
    sheet.DestroyWindow();
    SetConfigDlgMode(0);
    EXPECT_EQ(FirstDifference(RecordBytes(), RawBytes(&record, sizeof record)), -1);
}

// A save that cannot be written is reported and leaves the previous file as it was: a file that outgrows what the
// disk takes, and a folder that is not there.
TEST_F(ConfigDeviceTest, AFailedSaveIsReportedAndTheOldFileStays)
{
    const std::string path = Templates("kept.cfg");
    {
        std::ofstream old(path, std::ios::binary);
        old << "previous configuration";
    }
    CConfigDevice& sheet = Prepare(original, 1);
    files->answers = {path, Templates("missing/unit.cfg")};
    ScriptedMessageBoxes boxes;
    Run(sheet, [&] {
        struct rlimit previous {};
        ::getrlimit(RLIMIT_FSIZE, &previous);
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = previous;
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        ClickButton(sheet, IDC_CFG_SAVE_TO_FILE);
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, oldHandler);
        ClickButton(sheet, IDC_CFG_SAVE_TO_FILE);
        ClickButton(sheet, IDCANCEL);
    });
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[0].request.text, "Can't create file");
    EXPECT_EQ(boxes.Requests()[1].request.text, "Can't create file");
    EXPECT_EQ(ReadAll(path), "previous configuration");
    EXPECT_EQ(FirstDifference(RecordBytes(), RawBytes(&original, sizeof original)), -1) << "the record as it was";
}

// Clone takes the picked unit's saved configuration; the unit's id, addresses and resource names stay as chosen.
TEST_F(ConfigDeviceTest, CloneTakesTheSavedConfigurationOfThePickedUnit)
{
    // Unit 10's saved configuration: another WAN jitter, another workstation and port name.
    DBConfigUpdate source = ValidRecordNet();
    source.unitId = htons(10);
    source.ipAddress = Ip("127.6.1.10");
    source.subnetMask = htonl(0xFFFF0000);
    source.wanJitterBuffer = htons(250);
    Text(source.radioPorts[0].name, 20, "radio-ten");
    const std::string folder = profiles.ProfileForConfigurationFile();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(SaveConfigFile(GetConfigFileName(folder, 10, "127.6.1.10"), source, SampleRadio(), SampleButtons()));

    CConfigDevice& sheet = Prepare(original, 1);
    ScriptedMessageBoxes boxes;
    std::string shownJitter;
    std::string shownName;
    Run(sheet, [&] {
        ScriptNextModal(IDD_SYSTEM_TREE, [&](CDialog& shown) {
            auto& picker = static_cast<CSystemTreeDlg&>(shown);
            picker.m_preserveGuIp = TRUE;
            picker.m_preserveResourceNames = TRUE;
            picker.UpdateData(FALSE);
            picker.m_pickedGuIp = Ip("127.6.1.10");
            picker.m_pickedGuId = Id(10);
            picker.EndDialog(IDOK);
        });
        ClickButton(sheet, IDC_CFG_CLONE);
        sheet.SetActivePage(0);
        shownJitter = ControlText(*sheet.GetGeneralPage(), IDC_GEN_WAN_JITTER);
        sheet.SetActivePage(2);
        shownName = ControlText(*sheet.GetRadioPage(), IDC_RGU_RADIO_NAME);
        sheet.CollectPages();
        ClickButton(sheet, IDCANCEL);
    });
    // The picked unit's resource is a radio, its saved configuration a workstation unit's.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text,
              "Technician profile is not updated.\nYou are recommended to create technicial profile again.");
    EXPECT_EQ(shownJitter, "250");
    EXPECT_EQ(shownName, "radio-12-1") << "names preserved";
    const DBConfigUpdate& now = manager->GUConfigRecord();
    EXPECT_EQ(WORD{now.unitId}, htons(12));
    EXPECT_EQ(DWORD{now.ipAddress}, Ip("127.6.1.12"));
    EXPECT_EQ(DWORD{now.subnetMask}, htonl(0xFFFFFF00)) << "the unit's own mask kept";
    EXPECT_EQ(WORD{now.wanJitterBuffer}, htons(250));
}

TEST_F(ConfigDeviceTest, CloneOfAUnitWithoutSavedConfigurationChangesNothing)
{
    CConfigDevice& sheet = Prepare(original, 1);
    ScriptedMessageBoxes boxes;
    Run(sheet, [&] {
        ScriptNextModal(IDD_SYSTEM_TREE, [&](CDialog& shown) {
            auto& picker = static_cast<CSystemTreeDlg&>(shown);
            picker.m_pickedGuIp = Ip("127.6.1.10");
            picker.m_pickedGuId = Id(10);
            picker.EndDialog(IDOK);
        });
        ClickButton(sheet, IDC_CFG_CLONE);
        ClickButton(sheet, IDCANCEL);
    });
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text,
              "GU configuration file for GU ip 127.6.1.10 doesn't exist.\nGU configuration can not be cloned.");
    EXPECT_EQ(FirstDifference(RecordBytes(), RawBytes(&original, sizeof original)), -1);
}

TEST(GUIpProperties, UnitIpIsTheRecordsAddressInHostOrder)
{
    DBConfigUpdate record{};
    record.ipAddress = HostToNet32(0x7F06010D);
    CGUIpProperties page;
    page.SetPageData(&record, 1, nullptr);
    EXPECT_EQ(page.GetUnitIp(), 0x7F06010Du);
}

// The IP page takes a mask whose first octet is 255 and whose ones are contiguous, and shows a typed address on
// the general page at once.
TEST_F(ConfigDeviceTest, IpPageChecksTheMaskAndMirrorsTheAddress)
{
    struct Case {
        DWORD maskHost;
        bool valid;
    };
    const Case cases[] = {{0xFF000000, true},  {0xFFFFFF00, true},  {0xFFFFFFFC, true},
                          {0x00000000, false}, {0x80000000, false}, {0xFF00FF00, false}};
    CConfigDevice& sheet = Prepare(original, 1);
    std::string shownOnGeneral;
    Run(sheet, [&] {
        CGUIpProperties& ip = *sheet.GetIpPage();
        sheet.SetActivePage(4);
        auto* mask = static_cast<CIPAddressCtrl*>(ip.GetDlgItem(IDC_GUIP_SUBNET_MASK));
        for (const Case& c : cases) {
            mask->SetAddress(c.maskHost);
            EXPECT_EQ(ip.Validate() != FALSE, c.valid) << std::hex << c.maskHost;
            if (!c.valid) {
                EXPECT_EQ(ip.GetPendingMessage(), "Invalid Subnet Mask!");
            }
        }
        mask->SetAddress(0xFFFFFF00);
        auto* address = static_cast<CIPAddressCtrl*>(ip.GetDlgItem(IDC_GUIP_ADDRESS));
        address->SetAddress(0x7F06010D);
        ip.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_GUIP_ADDRESS, IPN_FIELDCHANGED),
                       static_cast<LPARAM>(address->GetSafeHwnd()));
        DWORD general = 0;
        static_cast<CIPAddressCtrl*>(sheet.GetGeneralPage()->GetDlgItem(IDC_GEN_IP_ADDRESS))->GetAddress(general);
        shownOnGeneral = UnitIpText(htonl(general));
        ClickButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(shownOnGeneral, "127.6.1.13");
}

// Jitter texts are shown rounded down to tens within the range and cut to three characters outside it; a typed
// value is rounded when the edit loses the focus.
TEST_F(ConfigDeviceTest, GeneralPageShowsJitterInTensAndRoundsTypedValues)
{
    for (auto [stored, shown] : {std::pair<WORD, const char*>{125, "120"}, {1000, "100"}, {600, "600"}}) {
        DBConfigUpdate record = ValidRecordNet();
        record.wanJitterBuffer = htons(stored);
        CConfigDevice& sheet = Prepare(record, 1);
        std::string text;
        std::string typed;
        Run(sheet, [&] {
            CGeneralBoardProperties& page = *sheet.GetGeneralPage();
            sheet.SetActivePage(0);
            text = ControlText(page, IDC_GEN_WAN_JITTER);
            TypeText(page, IDC_GEN_WAN_JITTER, "9");
            LeaveEdit(page, IDC_GEN_WAN_JITTER);
            typed = ControlText(page, IDC_GEN_WAN_JITTER);
            ClickButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(text, shown) << stored;
        EXPECT_EQ(typed, "0");
    }
}

// The Advanced dialog changes the record only on OK with values it accepts: Cancel keeps nothing, both
// connection modes off and a LAN jitter out of range are refused with their boxes.
TEST_F(ConfigDeviceTest, AdvancedDialogWritesOnlyAcceptedValuesOnOK)
{
    CConfigDevice& sheet = Prepare(original, 1);
    ScriptedMessageBoxes boxes;
    // Records which controls the dialog guards by which right.
    class RecordingRights : public IDlgControlPermissions {
    public:
        BOOL IsDlgControlPermitted(int, int) override { return TRUE; }
        void ApplyDlgControlPermission(CWnd*, int controlId, int right) override
        {
            guarded.emplace_back(controlId, right);
        }
        BOOL IsMenuCommandPermitted(UINT) override { return TRUE; }
        std::vector<std::pair<int, int>> guarded;
    };
    auto rights = std::make_shared<RecordingRights>();
    std::vector<std::pair<int, int>>& guarded = rights->guarded;
    ServiceSlot<IDlgControlPermissions>::Install(rights);
    WORD lanAfterCancel = 0;
    BYTE modesAfterCancel[2] = {};
    WORD lanAfterOK = 0;
    BYTE sipAfterOK = 1;
    Run(sheet, [&] {
        CGeneralBoardProperties& page = *sheet.GetGeneralPage();
        sheet.SetActivePage(0);
        ScriptNextModal(IDD_ADVANCED, [&](CDialog& dialog) {
            EXPECT_EQ(ControlText(dialog, IDC_ADV_LAN_JITTER), "200");
            ClickButton(dialog, IDC_ADV_OMC_MODE);
            TypeText(dialog, IDC_ADV_LAN_JITTER, "700");
            ClickButton(dialog, IDOK);
            EXPECT_TRUE(page.m_lanJitterError);
            ClickButton(dialog, IDCANCEL);
        });
        ClickButton(page, IDC_GEN_ADVANCED);
        lanAfterCancel = manager->GUConfigRecord().lanJitterBuffer;
        modesAfterCancel[0] = manager->GUConfigRecord().omcConnectionMode;
        modesAfterCancel[1] = manager->GUConfigRecord().sipConnectionMode;
        ScriptNextModal(IDD_ADVANCED, [&](CDialog& dialog) {
            EXPECT_FALSE(SaveScreenshot(dialog, "config-advanced-dialog").empty());
            ClickButton(dialog, IDC_ADV_OMC_MODE);
            ClickButton(dialog, IDC_ADV_SIP_MODE);
            ClickButton(dialog, IDOK);
            ClickButton(dialog, IDC_ADV_OMC_MODE);
            TypeText(dialog, IDC_ADV_LAN_JITTER, "305");
            LeaveEdit(dialog, IDC_ADV_LAN_JITTER);
            EXPECT_EQ(ControlText(dialog, IDC_ADV_LAN_JITTER), "300");
            ClickButton(dialog, IDOK);
        });
        ClickButton(page, IDC_GEN_ADVANCED);
        lanAfterOK = manager->GUConfigRecord().lanJitterBuffer;
        sipAfterOK = manager->GUConfigRecord().sipConnectionMode;
        ClickButton(sheet, IDCANCEL);
    });
    ServiceSlot<IDlgControlPermissions>::Install(nullptr);
    // "Modify System Parameters" is guarded by the user type's right 37 each time the dialog opens.
    EXPECT_EQ(guarded, (std::vector<std::pair<int, int>>{{IDC_ADV_MODIFY_SYSTEM_PARAMS, 37},
                                                         {IDC_ADV_MODIFY_SYSTEM_PARAMS, 37}}));
    EXPECT_EQ(lanAfterCancel, 200);
    EXPECT_EQ(modesAfterCancel[0], 1);
    EXPECT_EQ(modesAfterCancel[1], 1);
    EXPECT_EQ(lanAfterOK, 300);
    EXPECT_EQ(sipAfterOK, 0);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[0].request.caption, "Jitter buffer error");
    EXPECT_EQ(boxes.Requests()[0].request.text,
              "Invalid LAN Jitter Buffer Value!\nPlease insert value between 10 and 600");
    EXPECT_EQ(boxes.Requests()[0].Icon(), static_cast<UINT>(MB_ICONSTOP));
    EXPECT_EQ(boxes.Requests()[1].request.text, "Please select at least one connection mode");
}

// The Versions dialog shows the reported versions and the hardware type; an unknown type hides its row.
TEST_F(ConfigDeviceTest, VersionsDialogShowsTheUnitsVersions)
{
    for (BYTE hardware : {BYTE{GU_HW_ZEV_80}, BYTE{2}}) {
        DBConfigUpdate record = ValidRecordNet();
        record.hardwareType = hardware;
        CConfigDevice& sheet = Prepare(record, 1);
        bool rowShown = true;
        std::string type;
        std::string application;
        Run(sheet, [&] {
            sheet.SetActivePage(0);
            ScriptNextModal(IDD_VERSIONS, [&](CDialog& dialog) {
                rowShown = dialog.GetDlgItem(IDC_VER_HW_TYPE)->IsWindowVisible() != FALSE;
                type = ControlText(dialog, IDC_VER_HW_TYPE);
                application = ControlText(dialog, IDC_VER_APP_VERSION);
                if (hardware == GU_HW_ZEV_80) {
                    EXPECT_FALSE(SaveScreenshot(dialog, "config-versions-dialog").empty());
                }
                ClickButton(dialog, IDOK);
            });
            ClickButton(*sheet.GetGeneralPage(), IDC_GEN_VERSIONS);
            ClickButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(application, "4.3_10");
        EXPECT_EQ(rowShown, hardware == GU_HW_ZEV_80);
        if (hardware == GU_HW_ZEV_80) {
            EXPECT_EQ(type, "ZEV 80");
        }
    }
}

// Clearing Stand Alone asks; No sets it again. A territory the database lacks shows as "unknown(<id>)". Shift or
// Ctrl with a double-click switch the message mode, and the switch is logged.
TEST_F(ConfigDeviceTest, GeneralPageStandAloneUnknownRegionAndModeSwitch)
{
    DBConfigUpdate record = ValidRecordNet();
    record.regionIdNet = Id(9);
    CConfigDevice& sheet = Prepare(record, 1);
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDNO);
    LogCapture log;
    int standAlone = 0;
    std::string region;
    Run(sheet, [&] {
        CGeneralBoardProperties& page = *sheet.GetGeneralPage();
        sheet.SetActivePage(0);
        ClickButton(page, IDC_GEN_STAND_ALONE);
        standAlone = static_cast<CButton*>(page.GetDlgItem(IDC_GEN_STAND_ALONE))->GetCheck();
        region = ControlText(page, IDC_GEN_REGION);
        page.SendMessage(WM_LBUTTONDBLCLK, MK_SHIFT, 0);
        EXPECT_EQ(*manager->GetMessageModeFlag(), 1);
        page.SendMessage(WM_LBUTTONDBLCLK, MK_CONTROL, 0);
        EXPECT_EQ(*manager->GetMessageModeFlag(), 0);
        ClickButton(sheet, IDCANCEL);
    });
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Changing Stand Alone Mode");
    EXPECT_EQ(standAlone, 1);
    EXPECT_EQ(region, "unknown(2304)");
    EXPECT_TRUE(log.Has("message mode is OMC mode"));
    EXPECT_TRUE(log.Has("message mode is Local mode"));
}

// The workstation page rounds the voice decay on leaving the edit and puts the defaults in with Default.
TEST_F(ConfigDeviceTest, WorkstationPageRoundsDecayAndTakesDefaults)
{
    DBConfigUpdate record = ValidRecordNet();
    record.workstation.vadThreshold = htons(12);
    record.workstation.audioDetectionMode = AUDIO_DETECTION_CONTINUOUS;
    CConfigDevice& sheet = Prepare(record, 1);
    std::string decay;
    std::string vad;
    std::string mode;
    Run(sheet, [&] {
        CWSResourceProperties& page = *sheet.GetWSPage();
        sheet.SetActivePage(1);
        TypeText(page, IDC_WS_VOICE_DECAY, "1234");
        LeaveEdit(page, IDC_WS_VOICE_DECAY);
        decay = ControlText(page, IDC_WS_VOICE_DECAY);
        ClickButton(page, IDC_WS_DEFAULT);
        vad = ControlText(page, IDC_WS_VAD_THRESHOLD);
        mode = ControlText(page, IDC_WS_AUDIO_DETECTION);
        ClickButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(decay, "1230");
    EXPECT_EQ(vad, "40");
    EXPECT_EQ(mode, "VAD");
}

// The manager keeps one sheet for every configuration: it opens again with its radios and buttons.
TEST_F(ConfigDeviceTest, TheManagersSheetOpensAgain)
{
    CConfigDevice& sheet = Prepare(original, 1);
    for (int run = 0; run < 2; ++run) {
        sheet.SetConfigData(&manager->GUConfigRecord(), &manager->TRCConfigBlock(), 1, 0, 0, 0,
                            manager->GetOMCDeviceRecord(), manager->GetMessageModeFlag(), manager->GetGUSystemParams(),
                            manager.get());
        int wsgu = -1;
        std::string name;
        Run(sheet, [&] {
            wsgu = static_cast<CButton*>(sheet.GetDlgItem(IDC_CFG_WS_GU))->GetCheck();
            sheet.SetActivePage(1);
            name = ControlText(*sheet.GetWSPage(), IDC_WS_NAME);
            ClickButton(sheet, IDCANCEL);
        });
        EXPECT_EQ(wsgu, 1) << run;
        EXPECT_EQ(name, "ws-twelve") << run;
        EXPECT_EQ(FirstDifference(RecordBytes(), RawBytes(&original, sizeof original)), -1) << run;
    }
}

// A unit's reported configuration checked on a hidden sheet of its own: a valid one is taken silently; an invalid
// one is offered for configuration (the operator says No here), or only told when another tool holds the unit. The
// dialog mode of the program is what it was before, and the record is never changed.
TEST_F(ConfigDeviceTest, AReportedConfigurationIsCheckedOnTheSheetsPages)
{
    struct Case {
        const char* name;
        bool valid;
        bool otherTool;
        const char* text;  // the box, none when empty
        UINT type;
    };
    const Case cases[] = {
        {"valid", true, false, "", 0},
        {"bad subnet mask", false, false,
         "Gateway Unit is not configured properly.\nWould you like to configure it now?", MB_YESNO | MB_ICONERROR},
        {"bad subnet mask, held by another tool", false, true, "Gateway Unit 127.6.1.12 is not configured properly.",
         MB_ICONERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager = std::make_unique<CManageCardConfig>();
        DBConfigUpdate record = ValidRecordNet();
        if (!c.valid)
            record.subnetMask = htonl(0x00FFFF00);
        db.SetGUConnectedToOtherCTByIp(Ip("127.6.1.12"), c.otherTool ? 1 : 0);
        std::string message(12, '\0');
        message += RawBytes(&record, sizeof record);
        ScriptedMessageBoxes boxes(IDNO);
        SetConfigDlgMode(0);
        EXPECT_EQ(manager->CheckValidity(reinterpret_cast<const BYTE*>(message.data()), message.size()),
                  c.valid ? 0 : -1);
        EXPECT_EQ(manager->IsReceivedConfigValid(), c.valid ? 1 : 0);
        EXPECT_EQ(GetConfigDlgMode(), 0);
        if (c.text[0] == '\0') {
            EXPECT_EQ(boxes.Count(), 0u) << boxes.Last().request.text;
        } else {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().request.text, c.text);
            EXPECT_EQ(boxes.Last().request.caption, "View GU Properties");
            EXPECT_EQ(boxes.Last().Icon() | boxes.Last().Buttons(), c.type);
        }
        EXPECT_EQ(FirstDifference(message.substr(12), RawBytes(&record, sizeof record)), -1);
    }
    // A message shorter than its record is refused without a sheet.
    std::string shortMessage(12 + 100, '\0');
    EXPECT_EQ(manager->CheckValidity(reinterpret_cast<const BYTE*>(shortMessage.data()), shortMessage.size()), -1);
    db.SetGUConnectedToOtherCTByIp(Ip("127.6.1.12"), 0);
}

// The unit's own record checked on the hidden sheet stays as the unit reported it, byte for byte, valid or not:
// the general page's check of the system parameters cuts its copy to the unit's own regional site, which must not
// reach the record of a unit that reports more sites.
TEST_F(ConfigDeviceTest, TheUnitsRecordIsUnchangedByItsCheck)
{
    for (const bool valid : {true, false}) {
        SCOPED_TRACE(valid ? "valid" : "bad subnet mask");
        DBConfigUpdate record = ValidRecordNet();
        record.systemParams.regionalSitesNum = htons(2);
        if (!valid)
            record.subnetMask = htonl(0x00FFFF00);
        manager = std::make_unique<CManageCardConfig>();
        ASSERT_TRUE(manager->SetGUConfigRecord(reinterpret_cast<const BYTE*>(&record), sizeof record));
        std::vector<std::string> shown;
        {
            ScopedRecordingUnitTree tree;
            ScriptedMessageBoxes boxes(IDNO);
            EXPECT_EQ(manager->ValidateReceivedConfig(), valid ? 0 : -1);
            for (const DBConfigUpdate& r : tree->shownRecords)
                shown.push_back(RawBytes(&r, sizeof r));
        }
        EXPECT_EQ(manager->IsReceivedConfigValid(), valid ? 1 : 0);
        EXPECT_EQ(FirstDifference(RecordBytes(), RawBytes(&record, sizeof record)), -1);
        // The unit view is handed the record as the unit sent it, valid or not.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(FirstDifference(shown[0], RawBytes(&record, sizeof record)), -1);
        if (valid) {
            sAddDeviceRecord omc{};
            std::memcpy(&omc, manager->GetOMCDeviceRecord(), sizeof omc);
            EXPECT_EQ(WORD(omc.guIdNet), htons(12));
            EXPECT_EQ(WORD(omc.territory.psapIdNet), Id(1));
            EXPECT_EQ(+omc.entriesNum, 2);
        }
    }
}

// While the sheet is shown, the unit's radio-button replies go to its radio page (a command-button definition of
// the page's port opens the programmable-buttons dialog there), and the indications reach the unit view as well;
// once the sheet is closed, the replies go to the unit view.
TEST_F(ConfigDeviceTest, RadioButtonRepliesReachTheOpenSheetsRadioPage)
{
    CConfigDevice& sheet = Prepare(original, 1);
    ScopedRecordingUnitTree tree;
    const std::vector<std::string>& viewCalls = tree->calls;
    std::vector<BYTE> reply(RADIO_CMD_REPLY_SIZE, 0);  // port 0 at offset 12
    ASSERT_TRUE(manager->SetRadioCmdReply(reply.data(), reply.size()));
    bool buttonsOpened = false;
    ScriptedMessageBoxes boxes;
    Run(sheet, [&] {
        EXPECT_TRUE(manager->IsSheetShown());
        ScriptNextModal(IDD_KRD_PROGRAM_BTNS, [&](CDialog& shown) {
            buttonsOpened = true;
            shown.EndDialog(IDCANCEL);
        });
        manager->HandleGetRadioCmdBtnDef();
        manager->HandleSetDynamicButtonsInactive();
        manager->EnableProgButtons();
        ClickButton(sheet, IDCANCEL);
    });
    EXPECT_TRUE(buttonsOpened);
    EXPECT_EQ(viewCalls, std::vector<std::string>{"keys"});
    manager->HandleGetRadioCmdBtnDef();
    manager->HandleSetDynamicButtonsInactive();
    EXPECT_EQ(viewCalls, (std::vector<std::string>{"keys", "radio command", "inactive"}));
}
