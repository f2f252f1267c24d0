/*
 * Checks how the application starts, reads its registry values, opens help and finds its
 * configuration file. Each test first builds a TempInstallation, which points VELDRAN_REGISTRY at
 * a fresh registry file and restores the variable when the test ends. Message boxes, dialogs, the
 * launcher and the file chooser are scripted or recorded in the process, so a test reads their
 * requests afterwards. The last test instead spawns the built program and judges it by its exit
 * status and the files it leaves in a probe folder.
 */
#include "AppTestSupport.h"
#include "app/AdminpnlApp.h"
#include "app/AdminpnlDlg.h"
#include "app/OpenAppDlg.h"
#include "platform/ProcessLauncher.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/RecordingLauncher.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

// The main window's template.
constexpr UINT kMainWindowTemplate = IDD_ADMINPNL_DIALOG;

TEST(AppStart, WithoutTheIconsFolderShowsOneBoxAndOpensNoWindow)
{
    // The flags are profile, icons and install in that order, so only the Icons section is left
    // out here.
    TempInstallation installation(InstallationValues{true, false, true});
    // Taken before the start, so the comparison at the end shows that a refused start leaves the
    // registry file as it was.
    const std::string registryBefore = TempInstallation::ReadFile(installation.RegistryFile());
    ScriptedMessageBoxes boxes;
    CAdminpnlApp app;
    EXPECT_FALSE(app.InitInstance());  // an unexpected dialog would fail the test
    ASSERT_EQ(boxes.Count(), 1u);
    // The InitMap prefix tells this box from the LoadProfile one in the next test; the rest of the
    // text is the same.
    EXPECT_EQ(boxes.Last().request.text, "InitMap:\nCan't read profile path from registry");
    EXPECT_EQ(boxes.Last().request.caption, "Profile Error");
    EXPECT_EQ(boxes.Last().Icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(app.GetMainDialogResult(), -1);
    EXPECT_EQ(TempInstallation::ReadFile(installation.RegistryFile()), registryBefore);
}

TEST(AppStart, RunsTheMainWindowAlsoWithoutAProfileFolder)
{
    TempInstallation installation(InstallationValues{false, true, true});
    ScriptedMessageBoxes boxes(IDOK);
    bool shown = false;
    // Both scripts must be queued before InitInstance, which runs the dialogs and returns only
    // after they have closed.
    ScriptNextModal(IDD_OPEN_APP, [](CDialog& splash) { splash.EndDialog(IDOK); });
    ScriptNextModal(kMainWindowTemplate, [&](CDialog& main) {
        shown = true;
        EXPECT_EQ(main.GetWindowText(), "VELDRAN Korla CT");
        EXPECT_EQ(static_cast<CWnd*>(AfxGetMainWnd()), &main);
        // A framework box that names no caption (the OMC disconnect question) carries the program's title.
        AfxMessageBox("Are you sure you want to disconnect from OMC?", MB_OKCANCEL | MB_ICONQUESTION);
        EXPECT_EQ(boxes.Last().request.caption, "VELDRAN Korla CT");
        SaveScreenshot(main, "main_window");
        main.SendMessage(WM_COMMAND, IDCANCEL, 0);  // Escape and the close box
    });
    CAdminpnlApp app;
    // FALSE comes back after a normal run as well as after a refused start, so the shown flag and
    // the dialog result tell the two apart.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(shown);
    bool told = false;
    // Searches all the boxes, because the disconnect question raised inside the window script is
    // recorded in the same list.
    for (const RecordedMessageBox& box : boxes.Requests())
        told = told || box.request.text == "LoadProfile:\nCan't read profile path from registry";
    EXPECT_TRUE(told);
    EXPECT_EQ(app.GetMainDialogResult(), IDCANCEL);
    EXPECT_EQ(static_cast<CWnd*>(app.m_pMainWnd), nullptr);
}

TEST(AppStart, RegistryReaderLogsWhatItCannotRead)
{
    TempInstallation installation(InstallationValues{true, false, true});
    LogCapture log;
    EXPECT_EQ(ReadRegistryString("SOFTWARE\\VELDRAN_TRESK\\Configuration", "InstallDir"), installation.InstallDir());
    EXPECT_EQ(GetIconsDirFromReg(), "");
    // Without its section the Icons key itself is missing, so the open fails. Further down the
    // Configuration key exists and only the value is missing, so the query fails instead.
    EXPECT_TRUE(log.Has("RegOpenKeyEx 2"));
    EXPECT_EQ(ReadRegistryString("SOFTWARE\\VELDRAN_TRESK\\Configuration", "NoSuchValue"), "");
    EXPECT_TRUE(log.Has("RegQueryValueEx 2"));
}

TEST(AppStart, HelpOpensTheInstalledFileWithoutAShell)
{
    TempInstallation installation;
    auto launcher = std::make_shared<RecordingLauncher>();
    ScopedService<IProgramLauncherService> scoped(launcher);
    ScriptedMessageBoxes boxes;
    CAdminpnlApp app;

    // Missing file: a clear message, nothing started.
    EXPECT_TRUE(app.OnCommand(ID_HELP_INDEX));
    ASSERT_EQ(boxes.Count(), 1u);
    const std::string path = installation.InstallDir() + "/VELDRAN-Korla-CT.chm";
    EXPECT_EQ(boxes.Last().request.text, "The help file " + path + " does not exist.");
    EXPECT_TRUE(launcher->requests.empty());

    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before the commands look for it.
    std::ofstream(path) << "help";
    for (UINT id : {ID_HELP_INDEX, ID_HELP_FINDER, ID_HELP, ID_DEFAULT_HELP})
        EXPECT_TRUE(app.OnCommand(id));
    // An id that is not a help command is reported as unhandled and starts nothing, which keeps
    // the count below at four, one for each id in the loop.
    EXPECT_FALSE(app.OnCommand(42914));
    ASSERT_EQ(launcher->requests.size(), 4u);
    for (const LaunchRequest& request : launcher->requests) {
        EXPECT_EQ(request.program, "xdg-open");
        // The path is one whole argument, so spaces in it need no quoting.
        EXPECT_EQ(request.arguments, std::vector<std::string>{path});
    }
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST(AppStart, HelpWithoutAnInstallationFolderSaysSo)
{
    TempInstallation installation(InstallationValues{true, true, false});
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(ShowHelpFile());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().request.text.find("installation folder"), std::string::npos);
}

TEST(AppStart, ConfigurationFileComesFromTheProfileOrTheOperator)
{
    TempInstallation installation;
    auto files = std::make_shared<ScriptedFileDialogs>();
    ScopedService<IFileDialogService> scoped(files);
    ScriptedMessageBoxes boxes;
    const std::string chosen = (installation.Root() / "site.cfg").string();
    // The file must really exist, since a remembered path is used without asking only while its
    // file is present.
    std::ofstream(chosen) << "cfg";

    // Nothing remembered: the operator chooses, and the choice is remembered.
    files->answers = {chosen};
    EXPECT_EQ(SelectConfigurationFile(), chosen);
    ASSERT_EQ(files->requests.size(), 1u);
    EXPECT_TRUE(files->requests[0].open);
    EXPECT_EQ(files->requests[0].defaultExt, "cfg");
    EXPECT_EQ(files->requests[0].filter, "Config File (*.cfg)|*.cfg| All Files (*.*)|*.*||");
    EXPECT_EQ(AppGetProfileString("CfgInit", "InitFileNameOMC"), chosen);

    // Remembered and present: no chooser.
    EXPECT_EQ(SelectConfigurationFile(), chosen);
    EXPECT_EQ(files->requests.size(), 1u);

    // Remembered but gone, and the operator cancels.
    std::filesystem::remove(chosen);
    // The first call used up the only queued answer, so the chooser now returns IDCANCEL.
    EXPECT_EQ(SelectConfigurationFile(), "");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text, "If you don't know where is Configuration File, why you open this App!!!");
    // The type combines several flags, so only the modality bit is compared.
    EXPECT_EQ(boxes.Last().request.type & MB_SYSTEMMODAL, static_cast<UINT>(MB_SYSTEMMODAL));
}

// Starts the real program as run.sh does (offscreen here), with a fresh installation, and has it record the windows
// it shows: the main window and the Connect to OMC dialog of the login.
TEST(AppStart, TheProgramOpensItsMainWindowAndTheConnectDialog)
{
    TempInstallation installation;
    const std::filesystem::path probe = installation.Root() / "probe";
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string variable = *entry;
        // A result of 0 from rfind with start 0 means the entry begins with that text.
        // QT_QPA_PLATFORM=xcb is dropped, while QT_QPA_PLATFORMTHEME=x stays because the equals
        // sign is part of the match. Dropping inherited entries leaves one value for each name set
        // below.
        if (variable.rfind("VELDRAN_REGISTRY=", 0) != 0 && variable.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
            variable.rfind("KORLA_START_PROBE=", 0) != 0)
            variables.push_back(variable);
    }
    variables.push_back("VELDRAN_REGISTRY=" + installation.RegistryFile());
    variables.push_back("QT_QPA_PLATFORM=offscreen");
    variables.push_back("KORLA_START_PROBE=" + probe.string());
    std::vector<char*> envp;
    // These pointers lead into the strings of variables, so that vector must not change until the
    // spawn is done.
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = KORLA_PROGRAM;
    char* argv[] = {program.data(), nullptr};

    pid_t child = 0;
    // posix_spawn returns the error number itself, and 0 on success.
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; waited < 1200 && ended == 0; ++waited) {  // up to 60 s
        // With WNOHANG the call gives 0 while the child still runs, so the loop makes up to 1200
        // checks 50 ms apart.
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        // Reaps the killed child, so it is gone before the installation's folder is removed.
        waitpid(child, &status, 0);
        FAIL() << "the program did not end";
    }
    // The exit status below has a meaning only if the program exited by itself and not through a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string main = std::to_string(kMainWindowTemplate);
    // Other windows (a splash) may come first; the connect dialog comes after the main window.
    const std::string windows = TempInstallation::ReadFile(probe / "windows.txt");
    const std::size_t mainLine = windows.find(main + "\tVELDRAN Korla CT\n");
    const std::size_t connectLine = windows.find("221\tConnect to OMC\n");
    ASSERT_NE(mainLine, std::string::npos) << windows;
    ASSERT_NE(connectLine, std::string::npos) << windows;
    // Both values are offsets into the same text, so the smaller one was recorded first.
    EXPECT_LT(mainLine, connectLine);
    for (const std::string& name : {"window-" + main + ".png", std::string("window-221.png")}) {
        ASSERT_TRUE(std::filesystem::exists(probe / name)) << name;
        EXPECT_GT(std::filesystem::file_size(probe / name), 100u) << name;
        std::filesystem::create_directories(TestOutputDir());
        // Copied out because the probe folder lies below the installation's root, which is deleted
        // when the test ends.
        std::filesystem::copy_file(probe / name, std::filesystem::path(TestOutputDir()) / ("program_" + name),
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

}  // namespace
