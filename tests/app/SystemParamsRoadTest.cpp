// The system parameters through the real program: the simulated OMC logs the user in, answers the get requests of
// the main window's holder (after login, Load System Parameters) and of the configuration manager's holder, and
// acknowledges or refuses the sets. The operator edits the record in the sheet. The test checks the frames the OMC
// receives byte for byte, the files in the all-users profile and what the operator is asked.
//
// The record is written byte by byte from the record layout (offsets, sizes, network byte order), not from the
// program's structures.
#include "MainWindowFixture.h"

#include "comm/LoginData.h"
#include "comm/OmcConnection.h"
#include "config/ManageCardConfig.h"
#include "config/SessionParamDlg.h"
#include "config/SystemParams.h"
#include "config/SystemParamsDlg.h"
#include "peers/SimulatedOmc.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sys/stat.h>

namespace mainwindowtest {
namespace {

std::string Be16(unsigned value)
{
    return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string Be32(std::uint32_t value)
{
    return Be16(value >> 16) + Be16(value & 0xFFFF);
}

std::string Text(const std::string& text, std::size_t size)
{
    std::string field = text;
    field.resize(size, '\0');
    return field;
}

std::string Raw32(std::uint32_t valueAsStored)
{
    return std::string(reinterpret_cast<const char*>(&valueAsStored), 4);
}

// One 98-byte regional site: region id (as stored), proxy text, firewall, pre-shared key, IKE and IP-Sec lifetimes,
// two carried values, 2 spare, encryption-domain network (as stored), prefix, enabled, name, 4 spare.
std::string Site(const std::string& regionRaw, const char* proxy, std::uint32_t firewall, const char* key,
                 const char* name)
{
    std::string site = regionRaw + Text(proxy, 24) + Be32(firewall) + Text(key, 20) + Be32(3600) + Be32(600);
    site += std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8) + std::string(2, '\0');
    site += std::string("\x0A\x01\x02\x00", 4) + std::string("\x18\x01", 2) + Text(name, 20) + std::string(4, '\0');
    return site;
}

// The 111-byte site block of an OMC: the site, its active flag, 4 spare, the OMC address (as stored), 4 spare.
std::string OmcSite(const std::string& site, int active, std::uint32_t omcNet)
{
    return site + std::string(1, static_cast<char>(active)) + std::string(4, '\0') + Raw32(omcNet) +
           std::string(4, '\0');
}

constexpr std::uint32_t kTimers[9] = {501, 4001, 32001, 50001, 60001, 32002, 10001, 300000, 32003};
constexpr int kRegionalSites = 3;
constexpr std::size_t kD2D = 42, kRadio = 44, kPstn = 54;

// The record as the OMC keeps it: A-law dispatcher, radio, conference and PSTN talk paths, three regional sites.
std::string GoldenRecord(std::uint32_t omcNet)
{
    std::string record = Be16(0x0203) + Be32(0x5F5E1000);
    for (std::uint32_t timer : kTimers)
        record += Be32(timer);
    record += std::string("\x08\x14\x08\x14\x08\x1E", 6);         // dispatcher, radio, conference: A-law 20/20/30
    record += std::string("\x00\x00\x01\x00\x00\x01", 6);         // IKE 3DES MD5, IP-Sec DES MD5 ESP, enabled
    record += std::string("\x08\x28", 2) + std::string(2, '\0');  // PSTN A-law 40
    record += OmcSite(Site(std::string(2, '\0'), "10.0.0.5", 0x0A000001, "main-key", ""), 1, omcNet);
    record += OmcSite(Site(std::string(2, '\0'), "10.0.1.5", 0, "main-key", ""), 0, htonl(0x7F000063));
    record += Be16(kRegionalSites) + std::string(4, '\0');
    record += Site(Be16(1), "10.1.0.5", 0, "main-key", "North");
    record += Site(Be16(2), "10.2.0.5", 0x0A020001, "main-key", "South");
    record += Site(std::string("\xFE\xFF", 2), "0.0.0.0", 0, "main-key", "Default");
    record.resize(2246, '\0');
    return record;
}

std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

unsigned FileMode(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

UINT SheetTemplateId()
{
    CSystemParamsDlg probe;
    return probe.GetTemplateId();
}

class SystemParamsRoadTest : public MainWindowFixture {
protected:
    void TearDown() override
    {
        CSystemParams::SetWaitInterval(5000);
        MainWindowFixture::TearDown();
    }

    // The OMC answers every get with the record it keeps (the requester echoed) and every set with setStatus.
    void ScriptOmc(peers::SimulatedOmc& omc)
    {
        omc.SetScript([this](const peers::ReceivedFrame& frame) -> std::vector<std::string> {
            if (frame.Group() != 5 || frame.body.size() < 10)
                return {};
            if (frame.Id() == 21 && answerGets)
                return {peers::Frame(peers::SimulatedOmc::SystemParamsMessage(
                    21, 0, static_cast<unsigned char>(frame.body[9]), OmcRecord()))};
            if (frame.Id() == 20)
                return {
                    peers::Frame(peers::SimulatedOmc::SystemParamsMessage(20, setStatus, 0, frame.body.substr(10)))};
            return {};
        });
    }

    std::string OmcRecord()
    {
        std::lock_guard<std::mutex> guard(lock);
        return omcRecord;
    }

    void LogInAndFinishDownload(peers::SimulatedOmc& omc)
    {
        std::uint32_t omcNet = omc.Address();
        SetConnectDialogRunner([omcNet](ConnectDialogResult* result) {
            result->address = peers::AddressText(omcNet);
            result->loginName = "alice";
            result->password = "secret";
            return true;
        });
        Command(cmd::Login);
        ASSERT_TRUE(PumpUntil([] { return GetLoggedInUserData().userType == 6; }, 10000));
        ASSERT_TRUE(omc.SendRaw(peers::Frame(std::string{3, 22, 3, 0, 0, 0, 0, 0})));  // end of update data
    }

    // The OMC keeps the record; the user logs in and the OMC's data ends; the main window's holder has the record.
    void StartAndLogIn(peers::SimulatedOmc& omc, const std::string& record)
    {
        ASSERT_TRUE(omc.Listening());
        omcRecord = record;
        ScriptOmc(omc);
        MakeWindow();
        OpenWindow();
        LogInAndFinishDownload(omc);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(PumpUntil([&] { return ReadFileBytes(AllUsers() / "SystemParameters.txt") == record; }, 15000));
    }

    // The group-5 frames the OMC received, in order.
    static std::vector<std::string> SystemParamsFrames(const peers::SimulatedOmc& omc)
    {
        std::vector<std::string> frames;
        for (const peers::ReceivedFrame& frame : omc.Frames())
            if (frame.Group() == 5)
                frames.push_back(frame.body);
        return frames;
    }

    std::filesystem::path AllUsers() const { return profileDir / "AllUserProfile"; }

    std::mutex lock;
    std::string omcRecord;
    std::atomic<bool> answerGets{true};
    std::atomic<int> setStatus{0};
};

const std::string kGetAfterLogin = std::string("\x05\x15\x03\x00\x00\x00\x00\x00\x00\x03", 10);
const std::string kGetForLoad = std::string("\x05\x15\x03\x00\x00\x00\x00\x00\x00\x00", 10);
const std::string kGetForUnitSheet = std::string("\x05\x15\x03\x00\x00\x00\x00\x00\x00\x04", 10);
const std::string kSetHead = std::string("\x05\x14\x03\x00\x00\x00\x00\x00\x00\x00", 10);

TEST_F(SystemParamsRoadTest, TheOmcsRecordIsFetchedEditedAndSetThroughTheMainWindow)
{
    peers::SimulatedOmc omc(peers::LoopbackAddressFor(TestName() + ".omc"));
    const std::string golden = GoldenRecord(omc.Address());
    StartAndLogIn(omc, golden);
    if (HasFatalFailure())
        return;

    // After login the main window asks with requester 3; its holder keeps the answer owner-only, and the OMC's own
    // site says that it is the active one.
    EXPECT_EQ(SystemParamsFrames(omc).at(0), kGetAfterLogin);
    EXPECT_EQ(FileMode(AllUsers() / "SystemParameters.txt"), 0600u);
    EXPECT_TRUE(PumpUntil([&] { return window->GetWindowText().ends_with(" (Active)"); }, 5000))
        << window->GetWindowText();

    // Load System Parameters: requester 0, the sheet on the OMC's record, the radio talk path set to G.729, OK.
    const UINT sheetTemplate = SheetTemplateId();
    bool sheetShown = false;
    ScriptNextModal(sheetTemplate, [&](CDialog& dialog) {
        auto& sheet = dynamic_cast<CSystemParamsDlg&>(dialog);
        CSessionParamDlg& page = sheet.TalkPathPage();
        EXPECT_EQ(sheet.GetWindowText(), "System Parameters");
        // Opening the sheet changes nothing, so there is nothing to apply.
        ASSERT_NE(sheet.GetDlgItem(ID_APPLY_NOW), nullptr);
        EXPECT_FALSE(sheet.GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled());
        auto* radioEncoding = static_cast<CComboBox*>(page.GetDlgItem(IDC_SP_RADIO_ENCODING));
        auto* pstnFrame = static_cast<CComboBox*>(page.GetDlgItem(IDC_SP_PSTN_FRAME));
        EXPECT_EQ(radioEncoding->GetLBText(radioEncoding->GetCurSel()), "G711 64 KBPS");
        EXPECT_EQ(pstnFrame->GetLBText(pstnFrame->GetCurSel()), "40");
        EXPECT_EQ(page.IsDlgButtonChecked(IDC_SP_ALAW), static_cast<UINT>(BST_CHECKED));
        EXPECT_TRUE(ChooseComboItem(page, IDC_SP_RADIO_ENCODING, 1));
        SaveScreenshot(sheet, "system_parameters_sheet_from_omc");
        // Advanced: the SIP timers; the first retransmission interval becomes 750 ms.
        sheet.SendMessage(WM_COMMAND, IDC_SPS_ADVANCED, 0);
        sheet.SetActivePage(&sheet.SipTimerPage());
        TypeText(sheet.SipTimerPage(), kSipTimerFields[0].controlId, "750");
        sheetShown = true;
        ClickButton(sheet, IDOK);
    });
    Command(cmd::LoadSystemParams);
    ASSERT_TRUE(PumpUntil([&] { return SystemParamsFrames(omc).size() == 3; }, 10000));
    EXPECT_TRUE(sheetShown);
    std::vector<std::string> frames = SystemParamsFrames(omc);
    EXPECT_EQ(frames[1], kGetForLoad);
    // The set: header, two zero bytes, the fixed part and the three used regional sites, as the OMC keeps them.
    std::string edited = golden;
    edited[kRadio] = 18;
    edited.replace(6, 4, std::string("\x00\x00\x02\xEE", 4));
    ASSERT_EQ(frames[2].size(), 10u + 286u + 98u * kRegionalSites);
    EXPECT_EQ(frames[2], kSetHead + edited.substr(0, 286 + 98 * kRegionalSites));
    EXPECT_EQ(frames[2].substr(10 + 6, 4), std::string("\x00\x00\x02\xEE", 4)) << "the edited timer, big-endian";
    EXPECT_EQ(frames[2].substr(10 + 6 + 7 * 4, 4), std::string("\x00\x04\x93\xE0", 4)) << "big-endian timers";
    EXPECT_EQ(frames[2].substr(10 + 280, 2), std::string("\x00\x03", 2)) << "big-endian count";
    // Accepted: the holder keeps the record it sent.
    EXPECT_TRUE(PumpUntil([&] { return ReadFileBytes(AllUsers() / "SystemParameters.txt") == edited; }, 5000));

    // Refused: the operator keeps the changes in the temporary file; the holder's record stays the OMC's.
    setStatus = 1;
    {
        std::lock_guard<std::mutex> guard(lock);
        omcRecord = golden;
    }
    boxes->Clear();
    boxes->Answer(IDYES);
    ScriptNextModal(sheetTemplate, [&](CDialog& dialog) {
        auto& sheet = dynamic_cast<CSystemParamsDlg&>(dialog);
        EXPECT_TRUE(ChooseComboItem(sheet.TalkPathPage(), IDC_SP_PSTN_ENCODING, 1));
        ClickButton(sheet, IDOK);
    });
    Command(cmd::LoadSystemParams);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 1; }, 10000));
    EXPECT_EQ(boxes->Last().request.text, "Failed setting the system parameters on OMC.\nDo you want to save the "
                                          "changes in the temporary file for future use?");
    EXPECT_EQ(boxes->Last().Buttons(), static_cast<UINT>(MB_YESNO));
    std::string refused = golden;
    refused[kPstn] = 18;
    EXPECT_EQ(ReadFileBytes(AllUsers() / "TempSystemParameters.txt"), refused);
    EXPECT_EQ(FileMode(AllUsers() / "TempSystemParameters.txt"), 0600u);
    EXPECT_EQ(ReadFileBytes(AllUsers() / "SystemParameters.txt"), golden);

    // The next Load offers the temporary file and shows its contents instead of asking the OMC; it is gone after.
    const std::size_t framesBefore = SystemParamsFrames(omc).size();
    boxes->Clear();
    boxes->Answer(IDYES);
    ScriptNextModal(sheetTemplate, [&](CDialog& dialog) {
        auto& sheet = dynamic_cast<CSystemParamsDlg&>(dialog);
        auto* pstnEncoding = static_cast<CComboBox*>(sheet.TalkPathPage().GetDlgItem(IDC_SP_PSTN_ENCODING));
        EXPECT_EQ(pstnEncoding->GetLBText(pstnEncoding->GetCurSel()), "G729 8 KBPS");
        ClickButton(sheet, IDCANCEL);
    });
    Command(cmd::LoadSystemParams);
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().request.text,
              "A temporary file with system parameters is found.\nWould you like to load the data from this file?");
    EXPECT_FALSE(std::filesystem::exists(AllUsers() / "TempSystemParameters.txt"));
    PumpEvents(100);
    EXPECT_EQ(SystemParamsFrames(omc).size(), framesBefore) << "nothing asked, nothing set";

    // The configuration manager's holder asks with requester 4 and takes the answer, without a sheet.
    LogCapture log;
    CSystemParams* unitHolder = GetManageCardConfig()->GetGUSystemParams();
    unitHolder->RequestSystemParams(SYSTEM_PARAMS_REQUESTER_UNIT_SHEET);
    ASSERT_TRUE(PumpUntil([&] { return !unitHolder->IsGetPending(); }, 10000));
    EXPECT_EQ(SystemParamsFrames(omc).back(), kGetForUnitSheet);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&unitHolder->GetRecord()), 2246), golden);
    EXPECT_TRUE(log.Has("Received GetSystemParameters() for GU, type is 4 "));

    // While its sheet is shown, "Load Data from OMC" (WM_USER+26) asks again with requester 1; the answer refreshes
    // the open sheet.
    std::string changed = golden;
    changed[kD2D] = 18;
    {
        std::lock_guard<std::mutex> guard(lock);
        omcRecord = changed;
    }
    sSystemParamsRecord hostCopy{};
    std::memcpy(&hostCopy, golden.data(), sizeof hostCopy);
    CSystemParams::ConvertByteOrder(hostCopy, SYSTEM_PARAMS_NETWORK_TO_HOST);
    ScriptNextModal(sheetTemplate, [&](CDialog& dialog) {
        auto& sheet = dynamic_cast<CSystemParamsDlg&>(dialog);
        ::PostMessage(Hwnd(), WM_REQUEST_SYSTEM_PARAMS_AGAIN, 0, 0);
        ASSERT_TRUE(PumpUntil(
            [&] {
                return !unitHolder->IsGetPending() &&
                       SystemParamsFrames(omc).back() == std::string(kGetForLoad).replace(9, 1, "\x01");
            },
            10000));
        auto* d2d = static_cast<CComboBox*>(sheet.TalkPathPage().GetDlgItem(IDC_SP_D2D_ENCODING));
        EXPECT_TRUE(PumpUntil([&] { return d2d->GetCurSel() == 1; }, 5000)) << "the open sheet took the answer";
        ClickButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(unitHolder->ShowDialog(&hostCopy, FALSE, FALSE, nullptr, FALSE, nullptr, FALSE), IDCANCEL);

    // The manager's holder sets: the acknowledge (requester 0) reaches it, not the main window's holder.
    setStatus = 0;
    boxes->Clear();
    hostCopy.pstnFrameDuration = 10;
    unitHolder->SetSystemParamsOnOMC(hostCopy);
    ASSERT_TRUE(PumpUntil([&] { return !unitHolder->IsSetPending(); }, 10000));
    EXPECT_EQ(unitHolder->GetRecord().pstnFrameDuration, 10);
    EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(SystemParamsRoadTest, AnOmcThatNeverAnswersGivesTheTimeOutAndALateAnswerIsIgnored)
{
    peers::SimulatedOmc omc(peers::LoopbackAddressFor(TestName() + ".omc"));
    const std::string golden = GoldenRecord(omc.Address());
    StartAndLogIn(omc, golden);
    if (HasFatalFailure())
        return;

    answerGets = false;
    CSystemParams::SetWaitInterval(300);
    boxes->Clear();
    boxes->Answer(IDNO);
    Command(cmd::LoadSystemParams);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 1; }, 10000));
    EXPECT_EQ(boxes->Last().request.text, "Failed retrieving the system parameters from OMC.\nWould you like to load "
                                          "the data from previously saved file?");
    EXPECT_EQ(boxes->Last().Icon(), static_cast<UINT>(MB_ICONWARNING));

    // The answer that comes after the time-out opens nothing and changes nothing.
    std::string late = golden;
    late[kD2D] = 18;
    ASSERT_TRUE(omc.SendRaw(peers::Frame(peers::SimulatedOmc::SystemParamsMessage(21, 0, 0, late))));
    PumpEvents(500);
    EXPECT_EQ(ReadFileBytes(AllUsers() / "SystemParameters.txt"), golden);
    EXPECT_EQ(boxes->Count(), 1u);

    // Without a saved file the operator is asked to reconnect.
    std::filesystem::remove(AllUsers() / "SystemParameters.txt");
    boxes->Clear();
    Command(cmd::LoadSystemParams);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 1; }, 10000));
    EXPECT_EQ(boxes->Last().request.text, "Failed retrieving the system parameters from OMC.\nPlease reconnect to OMC "
                                          "and then try to retrieve system parameters again.");
}

TEST_F(SystemParamsRoadTest, LoadWithoutAnOmcSaysSo)
{
    MakeWindow();
    OpenWindow();
    boxes->Clear();
    Command(cmd::LoadSystemParams);
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().request.text,
              "You are not connected to OMC.\nPlease connect to OMC and then try to retrieve system parameters again.");
}

}  // namespace
}  // namespace mainwindowtest
