// The technician profile from the main window: "Create Technician profile" opens the transfer dialog's first step,
// its "Next>" reaches the main window, which opens the second step; the OMC's configurations and software versions
// travel from the simulated OMC's FTP server into the TechnicianCDROM folder byte for byte.
#include "MainWindowFixture.h"

#include "app/ConnectToDlg.h"
#include "comm/IniParser.h"
#include "comm/LoginData.h"
#include "comm/OmcConnection.h"
#include "peers/SimulatedFtp.h"
#include "peers/SimulatedOmc.h"
#include "support/LogCapture.h"
#include "sysload/UploadGUConfFiles.h"

#include <cstring>
#include <fstream>
#include <map>

namespace mainwindowtest {
namespace {

namespace fs = std::filesystem;

// The simulated server, the settings and the log search at the end share this constant, so the
// login matches on both sides and the search looks for the very text that was used.
constexpr const char* kFtpPassword = "ftp-Secret7";

// An ofstream does not create folders, so the parents come first. The unnamed stream is closed at
// the end of its statement, so the file is complete when the function returns.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Keys are paths relative to folder, so two trees under different roots compare with ==, and a
// missing, extra, misplaced or altered file makes them differ. A missing folder gives an empty map
// instead of an exception, and empty subfolders do not count.
std::map<std::string, std::string> Files(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), folder).string()] =
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return files;
}

// Byte i is (i * 31 + seed) mod 256: seed 1 gives 1, 32, 63 and so on. As 31 is odd, 256 bytes run
// through all values, zero and line ends included, so a text-mode transfer would show. Another
// seed changes each byte, so swapped files show too.
std::string Pattern(char seed, std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(seed)) & 0xFF);
    return bytes;
}

using TechnicianProfileRoadTest = MainWindowFixture;

TEST_F(TechnicianProfileRoadTest, CreateTechnicianProfileFetchesConfigurationsAndVersionsFromTheOmcsFtpServer)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName() + ".omc");
    peers::SimulatedOmc omc(omcNet);
    ASSERT_TRUE(omc.Listening());
    const fs::path served = root / "ftp";
    // Both versions hold a vxWorks with different bytes, so the comparison at the end fails if the
    // version folders are merged.
    WriteFile(served / "configurations" / "unit-10.cfg", Pattern(1, 4997));
    WriteFile(served / "configurations" / "unit-11.cfg", Pattern(2, 120000));
    WriteFile(served / "versions" / "V2.1" / "vxWorks", Pattern(3, 900001));
    WriteFile(served / "versions" / "V2.1" / "Main.out", Pattern(4, 3000));
    WriteFile(served / "versions" / "V3.0" / "vxWorks", Pattern(5, 70000));
    peers::SimulatedFtp ftp(omcNet, served, "ktrn", kFtpPassword);
    ASSERT_TRUE(ftp.Listening());
    // Declared after ftp and therefore destroyed before it, while the server it was made for still
    // exists.
    ScopedService<IFtpService> redirect(peers::MakeFtpServiceFor(ftp));

    MakeWindow();
    OpenWindow();
    SetConnectDialogRunner([omcNet](ConnectDialogResult* result) {
        result->address = peers::AddressText(omcNet);
        result->loginName = "alice";
        result->password = "secret";
        return true;
    });
    Command(cmd::Login);
    ASSERT_TRUE(PumpUntil([] { return GetLoggedInUserData().userType == 6; }, 10000));
    // The settings sheet gives the OMC's FTP login to the main window.
    ChangeableSettings settings = GetIniParser()->MakeChangeableSettings();
    // strncpy writes no terminator when the source fills its limit; the zeroed last byte, which
    // the copy leaves alone, ends the string in that case.
    std::memset(settings.primaryOmcFtpPassword, 0, sizeof settings.primaryOmcFtpPassword);
    std::strncpy(settings.primaryOmcFtpPassword, kFtpPassword, sizeof settings.primaryOmcFtpPassword - 1);
    window->SendMessage(WM_USER + 137, reinterpret_cast<WPARAM>(&settings), 1);

    LogCapture log;
    bool secondStepRan = false;
    // Both steps use the same dialog id. The second script is therefore registered inside the
    // first, when step 1 is already open and before its Next is clicked, so it can only meet step
    // 2.
    ScriptNextModal(IDD_UPLOAD_GU_CONF_FILES, [&](CDialog& dialog) {
        auto& upload = dynamic_cast<CUploadGUConfFiles&>(dialog);
        EXPECT_EQ(upload.GetWindowText(), "Create Technician Profile - Step 1 of 2 (Download GU Configuration Files)");
        EXPECT_EQ(upload.m_remoteList.GetItemCount(), 2);
        // The answer is queued before the click, because the question comes up while the click is
        // being handled.
        boxes->Answer(IDYES);
        ClickButton(upload, IDOK);
        ScriptNextModal(IDD_UPLOAD_GU_CONF_FILES, [&](CDialog& next) {
            auto& versions = dynamic_cast<CUploadGUConfFiles&>(next);
            EXPECT_EQ(versions.GetWindowText(),
                      "Create Technician Profile - Step 2 of 2 (Download GU Software Versions)");
            EXPECT_EQ(versions.m_remoteList.GetItemCount(), 2);
            boxes->Answer(IDYES);
            ClickButton(versions, IDOK);
            ClickButton(versions, IDC_UPLOAD_NEXT);
            secondStepRan = true;
        });
        ClickButton(upload, IDC_UPLOAD_NEXT);
    });
    boxes->Answer(IDYES);  // "Technician Profile already exists.\nDo you want to create new?"
    boxes->Answer(IDYES);  // "Would you like to download GU configuration files from OMC server?"
    Command(cmd::CreateTechnicianProfile);
    // The flag is set inside the second dialog's script, so the test pumps events until then. The
    // text after << is built on failure alone and lists the boxes shown and the captured log.
    ASSERT_TRUE(PumpUntil([&] { return secondStepRan; }, 20000)) << [&] {
        std::string t;
        for (auto& b : boxes->Requests())
            t += "BOX " + b.request.text + "\n";
        for (auto& l : log.Lines())
            t += l + "\n";
        return t;
    }();
    // The flag is set while the second dialog is still running its script; this lets the remaining
    // events run before the folders are compared.
    PumpEvents(20);

    const fs::path technician = installDir / "TechnicianCDROM";
    EXPECT_EQ(Files(technician / "Configurations"), Files(served / "configurations"));
    EXPECT_EQ(Files(technician / "Versions"), Files(served / "versions"));
    std::vector<std::string> texts;
    for (const RecordedMessageBox& box : boxes->Requests())
        texts.push_back(box.request.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "GU configuration files successfully downloaded."), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "GU software versions successfully downloaded."), texts.end());
    // The captured lines must not show the FTP password, nor a message that a step is not
    // available yet.
    for (const std::string& line : log.Lines()) {
        EXPECT_EQ(line.find(kFtpPassword), std::string::npos) << line;
        EXPECT_EQ(line.find("not available yet"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace mainwindowtest
