// A request from outside to end the program (the terminal's Ctrl-C or hang-up, the system's terminate request)
// closes the main window in order: the real program started as run.sh starts it ends with 0, its log file cut at its
// last line and its technician profile written; a dialog open above the main window ends first and the OMC is left
// without a question nobody may be there to answer. And run.sh's VNC password always has 8 characters.
#include "AppTestSupport.h"
#include "MainWindowFixture.h"

#include "app/AboutDlg.h"
#include "app/AdminpnlApp.h"
#include "comm/OmcConnection.h"
#include "config/ManageCardConfig.h"
#include "peers/SimulatedOmc.h"
#include "platform/App.h"

#include <cctype>
#include <chrono>
#include <csignal>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The regular files below folder whose parent folder is named parentName.
std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& parentName)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().parent_path().filename() == parentName)
            files.push_back(entry.path());
    return files;
}

bool AnyTemporaryFileBelow(const fs::path& folder)
{
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.path().filename().string().find(".tmp") != std::string::npos)
            return true;
    return false;
}

// The real program with the installation's registry, offscreen, the termination signals at their defaults.
pid_t StartProgram(const TempInstallation& installation)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string variable = *entry;
        if (variable.rfind("VELDRAN_REGISTRY=", 0) != 0 && variable.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
            variable.rfind("KORLA_START_PROBE=", 0) != 0)
            variables.push_back(variable);
    }
    variables.push_back("VELDRAN_REGISTRY=" + installation.RegistryFile());
    variables.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = KORLA_PROGRAM;
    char* argv[] = {program.data(), nullptr};

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&defaults, signalNumber);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    int error = posix_spawn(&child, program.c_str(), nullptr, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? child : -1;
}

// Waits up to timeoutMs for the child; false (and the child killed) when it did not end.
bool WaitForChild(pid_t child, int* status, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (waitpid(child, status, WNOHANG) == child)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    waitpid(child, status, 0);
    return false;
}

struct SignalCase {
    int signalNumber;
    const char* name;
};

class ProgramTermination : public ::testing::TestWithParam<SignalCase> {};

TEST_P(ProgramTermination, TheRunningProgramClosesInOrderAndEndsWithZero)
{
    TempInstallation installation;
    const pid_t child = StartProgram(installation);
    ASSERT_GT(child, 0);

    // The main window is up (its start-up opened the log file and wrote its lines) before the signal comes.
    const fs::path logs = installation.Root();
    std::string started;
    for (int waited = 0; waited < 60000; waited += 50) {
        std::vector<fs::path> files = FilesIn(logs, "Logs");
        started = files.size() == 1 ? TempInstallation::ReadFile(files[0]) : std::string();
        if (started.find('\n') != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(started.find('\n'), std::string::npos) << "the program wrote no log line";
    ASSERT_EQ(kill(child, GetParam().signalNumber), 0);

    int status = 0;
    ASSERT_TRUE(WaitForChild(child, &status, 60000)) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::vector<fs::path> files = FilesIn(logs, "Logs");
    ASSERT_EQ(files.size(), 1u);
    const std::string log = TempInstallation::ReadFile(files[0]);
    EXPECT_EQ(log.find('\0'), std::string::npos) << "the log file kept its zero tail";
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n');
    const std::size_t request = log.find("A request to end the program arrived: the main window closes");
    const std::size_t profile = log.find("CreateTechnicianProfile finished with result");
    ASSERT_NE(request, std::string::npos) << log;
    ASSERT_NE(profile, std::string::npos) << log;
    EXPECT_LT(request, profile);

    // The technician profile was written whole: its files are there and no temporary file is left.
    EXPECT_FALSE(FilesIn(fs::path(installation.InstallDir()) / "TechnicianCDROM", "technician").empty());
    EXPECT_FALSE(AnyTemporaryFileBelow(installation.Root()));
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramTermination,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGINT, "SIGINT"},
                                           SignalCase{SIGHUP, "SIGHUP"}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

// VNC passwords use at most 8 characters; run.sh's password always has all 8, also when the random bytes hold few
// letters and digits (a stand-in for head gives 64 bytes with only three of them).
TEST(RunScript, TheVncPasswordHasEightLettersAndDigits)
{
    const fs::path folder = fs::temp_directory_path() / ("korla-vnc-" + std::to_string(::getpid()));
    fs::create_directories(folder / "bin");
    {
        std::ofstream fake(folder / "bin" / "head");
        fake << "#!/bin/sh\nprintf '\\001\\002+-*a/.,;:b=!?#@c%%&()[]{}<>|~^_\\001\\002+-*/.,;:=!?#@%%&()[]{}<>|'\n";
    }
    fs::permissions(folder / "bin" / "head", fs::perms::owner_all);
    auto generate = [&](bool scarce) {
        const fs::path out = folder / "password";
        std::string command = std::string(scarce ? "PATH='" + (folder / "bin").string() + "':\"$PATH\" " : "") + "'" +
                              KORLA_VNC_PASSWORD_SCRIPT + "' > '" + out.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return TempInstallation::ReadFile(out);
    };
    EXPECT_EQ(generate(true), "abcabcab");
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string password = generate(false);
        EXPECT_EQ(password.size(), 8u) << password;
        for (char c : password)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << password;
        seen.insert(password);
    }
    EXPECT_GT(seen.size(), 15u);
    fs::remove_all(folder);
}

}  // namespace

namespace mainwindowtest {
namespace {

class TerminationRequestTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        StartTerminationRequests();
    }
    void TearDown() override
    {
        StopTerminationRequests(true);
        MainWindowFixture::TearDown();
    }
};

// Logged in to the OMC and the about box open over the main window when SIGTERM comes: the box ends, the window closes
// in order, the OMC gets the logout, and nothing asks whether to disconnect.
TEST_F(TerminationRequestTest, ADialogAboveTheMainWindowEndsAndTheOmcIsLeftWithoutAQuestion)
{
    peers::SimulatedOmc omc(peers::LoopbackAddressFor(TestName()));
    ASSERT_TRUE(omc.Listening());
    MakeWindow();
    OpenWindow();
    CAdminpnlApp app;
    app.m_pMainWnd = window.get();
    LogIn(omc.Address());
    ASSERT_TRUE(IsConnectedToOMC());
    boxes->Clear();

    INT_PTR aboutResult = 0;
    ScriptNextModal(IDD_ABOUTBOX, [&](CDialog&) { ASSERT_EQ(std::raise(SIGTERM), 0); });
    ASSERT_TRUE(PostWindowCall(Hwnd(), [&](CWnd&) { aboutResult = CAboutDlg(0, window.get()).DoModal(); }));
    ASSERT_TRUE(PumpUntil([&] { return aboutResult != 0; }));
    EXPECT_EQ(aboutResult, IDABORT);

    ASSERT_TRUE(PumpUntil([&] { return GetManageCardConfig() == nullptr; }, 20000));
    EXPECT_TRUE(window->IsTerminationRequested());
    EXPECT_FALSE(window->IsWindowVisible());
    EXPECT_FALSE(IsConnectedToOMC());
    EXPECT_TRUE(omc.WaitForFrame(12, 1));  // the logout
    for (const RecordedMessageBox& box : boxes->Requests())
        EXPECT_NE(box.request.text, "Are you sure you want to disconnect from OMC?");
    app.m_pMainWnd = nullptr;
}

}  // namespace
}  // namespace mainwindowtest
