// Release installation, configuration files both ways and the technician profile against a real FTP server on
// loopback (one server for the suite, restarted only after a test stopped it): every file compared byte for byte
// with its source, and a download the server breaks off or the operator cancels in the middle leaving the earlier
// local folder, the texts of the failure, no half-written file and no thread behind.
#include "FtpSiteFixture.h"

#include "peers/FtpServerLauncher.h"
#include "platform/Messages.h"
#include "support/DialogDriver.h"
#include "sysload/FTPTransfer.h"
#include "sysload/UploadGUConfFiles.h"

#include <thread>

namespace ftptest {
namespace {

// Runs the transfer code against a real FTP server process and compares the folders on both sides
// byte for byte. The server, its password and the base folder are shared by the suite, while the
// service, the credentials and the boxes are made anew for each test. SetUp starts a server if
// none is running and empties both folders, so a test begins with nothing left from the one
// before. The dialogs run modally with a callback that clicks their buttons, and the scripted
// boxes must be given their answer before the click that asks for it.
constexpr const char* kRealUser = "omc-ftp";
const char kReleaseFiles[5][RELEASE_FILE_NAME_LEN] = {"dsp_app.mod", "dsp_iloader.mod", "fpgaload.hex", "Main.out",
                                                      "vxWorks"};

// The threads of the process that carry its own name: those the program starts with std::thread (the toolkit names
// its own). The main thread is one of them.
std::size_t UnnamedThreadCount()
{
    // The text is read from the same kind of file as the threads' names below, so both end in the
    // same line break and compare directly.
    std::string processName = ReadAll("/proc/self/comm");
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/task"))
        count += ReadAll(entry.path() / "comm") == processName ? 1 : 0;
    return count;
}

// Holds the shared server in static members and the client side in plain ones. The server is kept
// between tests because starting one is needed just once, or again after a test has stopped it.
class RealFtpSite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_base = fs::path(KORLA_TEST_OUTPUT_DIR) / ("ftp-real-sysload-" + std::to_string(getpid()));
        fs::remove_all(s_base);
        // Made once, since a server that goes on running from test to test keeps the password it
        // was started with.
        s_password = peers::MakeTestPassword();
    }
    static void TearDownTestSuite()
    {
        // The server goes before its root folder, which lies below the base, is removed.
        s_server.reset();
        fs::remove_all(s_base);
    }

    void SetUp() override
    {
        if (!s_server || !s_server->Running())
            s_server = std::make_unique<peers::FtpServerLauncher>(peers::LoopbackAddressFor("RealFtpSysload"),
                                                                  s_base / "server", kRealUser, s_password);
        ASSERT_TRUE(s_server->Running()) << s_server->Failure();
        // Empties the root but keeps the folder itself, since the running server goes on serving
        // it.
        for (const auto& entry : fs::directory_iterator(Server()))
            fs::remove_all(entry.path());
        fs::remove_all(Local());
        fs::create_directories(Local());
        service = std::make_unique<ScopedService<IFtpService>>(peers::MakeFtpServiceFor(*s_server));
        SetFtpSiteCredentials(s_server->Address(), kRealUser, s_password.c_str(), FTP_SITE_OMC);
        boxes = std::make_unique<ScriptedMessageBoxes>(IDOK);
    }
    void TearDown() override
    {
        // The password may appear in no log line and no box; this is checked before the boxes are
        // released. The server is left running for the next test.
        for (const std::string& line : log.Lines())
            EXPECT_EQ(line.find(s_password), std::string::npos) << line;
        for (const RecordedMessageBox& box : boxes->Requests())
            EXPECT_EQ(box.request.text.find(s_password), std::string::npos) << box.request.text;
        boxes.reset();
        service.reset();
        SetFtpSiteCredentials(0, "", "", FTP_SITE_OMC);
    }

    // Needs a started server, so SetUp calls it after the check that one is running.
    static fs::path Server() { return s_server->Root(); }
    static fs::path Local() { return s_base / "local"; }
    bool HasBox(const std::string& text) const
    {
        for (const RecordedMessageBox& box : boxes->Requests())
            if (box.request.text == text)
                return true;
        return false;
    }
    // Sets up a dialog before it is run. As the tests use it, mode 0 uploads and 1 downloads, and
    // step 0 is the configuration files and 1 the software versions. The local folder is created
    // if it is missing.
    void Open(CUploadGUConfFiles& dialog, int mode, int step, const fs::path& localDir)
    {
        dialog.SetTransferMode(mode, step);
        dialog.m_strLocalDir = localDir.string();
        fs::create_directories(localDir);
    }

    static inline fs::path s_base;
    static inline std::string s_password;
    static inline std::unique_ptr<peers::FtpServerLauncher> s_server;
    LogCapture log;
    std::unique_ptr<ScopedService<IFtpService>> service;
    std::unique_ptr<ScriptedMessageBoxes> boxes;
};

TEST_F(RealFtpSite, ReleaseIsInstalledIntoItsNestedDirectoryByteForByteAndRemovedAgain)
{
    fs::create_directories(Server() / "sw" / "versions");
    fs::path folder = Local() / "V4.2_1-b";
    // The last file, vxWorks, has 3 MiB and one byte, so its end falls on no round block size; the
    // others have 2000 to 2003 bytes.
    for (int i = 0; i < 5; ++i)
        WriteAll(folder / kReleaseFiles[i], RandomBytes(i == 4 ? 3 * 1024 * 1024 + 1 : 2000 + i, i + 40));
    CFTPTransfer transfer;
    transfer.m_pProgressDlg = &transfer;
    transfer.m_bTargetOMC = TRUE;
    // The remote folder is given relative, "./sw/versions", and comes out below as the absolute
    // "/sw/versions/V4.2_1-b".
    ASSERT_TRUE(transfer.StartReleaseInstall(folder.c_str(), TRUE, kReleaseFiles, 5, "./sw/versions"));
    std::string ip;
    std::string error;
    auto connection = CFTPTransfer::ConnectToSite(GetOMCFtpSite(), ip, error);
    ASSERT_NE(connection, nullptr) << error;
    ASSERT_TRUE(transfer.InstallRelease(connection.get()));
    EXPECT_EQ(transfer.m_strRemoteReleaseDir, "/sw/versions/V4.2_1-b");
    // The folder must hold the five files and no other.
    EXPECT_TRUE(SameFiles(FolderContents(Server() / "sw" / "versions" / "V4.2_1-b"), FolderContents(folder)));
    EXPECT_EQ(boxes->Count(), 0u);

    // A second install of the same name (a session of its own) finds it on the server; the removal takes it away
    // whole.
    connection = CFTPTransfer::ConnectToSite(GetOMCFtpSite(), ip, error);
    ASSERT_NE(connection, nullptr) << error;
    ASSERT_TRUE(transfer.StartReleaseInstall(folder.c_str(), TRUE, kReleaseFiles, 5, "./sw/versions"));
    EXPECT_FALSE(transfer.InstallRelease(connection.get()));
    EXPECT_TRUE(HasBox("This Release Directory Name V4.2_1-b already exists on FTP Server.\nYou can remove existing "
                       "Release from FTP Server and than install the new one."));
    // The removal is told its target through this member, so the test sets it itself after the
    // refused install.
    transfer.m_strRemoteReleaseDir = "/sw/versions/V4.2_1-b";
    EXPECT_TRUE(transfer.FtpRemoveRelease(connection.get()));
    // The release folder goes with its files, while the versions folder above it must stay, empty.
    EXPECT_TRUE(fs::is_empty(Server() / "sw" / "versions"));
    // A window may still be open for the transfer; it is destroyed before the object goes out of
    // scope.
    if (transfer.GetSafeHwnd() != NULL_HWND)
        transfer.DestroyWindow();
}

TEST_F(RealFtpSite, ConfigurationFilesGoUpAndComeBackByteForByte)
{
    fs::path successful = Local() / "SuccessfulConfigurations";
    WriteAll(successful / "unit 7.cfg", RandomBytes(1500000, 1));
    // The length 11 is given because the text ends in a zero byte, which a plain C string would
    // lose. Together with the mixed line ends it shows any transfer that changes text on the way.
    WriteAll(successful / "b.cfg", std::string("line\r\nend\n\0", 11));
    WriteAll(successful / "notes.txt", "not a configuration");
    // The expected set leaves out notes.txt, which lacks the .cfg ending and must be neither
    // listed nor sent.
    const auto uploaded = [&] {
        auto files = FolderContents(successful);
        files.erase("notes.txt");
        return files;
    }();

    CUploadGUConfFiles upload;
    Open(upload, 0, 0, successful);
    // The callback works while the dialog is open; it has to close the dialog at the end, or
    // RunModal would not return.
    RunModal(upload, [&] {
        EXPECT_EQ(upload.m_localList.GetItemCount(), 2);
        for (int row = 0; row < upload.m_localList.GetItemCount(); ++row)
            upload.m_localList.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        ClickButton(upload, IDOK);
        EXPECT_EQ(upload.m_remoteList.GetItemCount(), 2);
        ClickButton(upload, IDCANCEL);
    });
    EXPECT_TRUE(HasBox("GU configuration files successfully transfered to OMC server."));
    EXPECT_TRUE(SameFiles(FolderContents(Server() / "configurations"), uploaded));

    fs::path profile = Local() / "TechnicianCDROM" / "Configurations";
    // The download must replace the folder and not add to it, so this file has to be gone
    // afterwards for the sets to be equal.
    WriteAll(profile / "stale.cfg", "the earlier profile");
    CUploadGUConfFiles download;
    Open(download, 1, 0, profile);
    RunModal(download, [&] {
        EXPECT_EQ(download.m_remoteList.GetItemCount(), 2);
        // The download asks a question that needs Yes; OK is put back for the boxes that follow.
        boxes->Answer(IDYES);
        ClickButton(download, IDOK);
        boxes->Answer(IDOK);
        ClickButton(download, IDCANCEL);
    });
    EXPECT_TRUE(HasBox("GU configuration files successfully downloaded.")) << boxes->Last().request.text;
    EXPECT_TRUE(SameFiles(FolderContents(profile), uploaded));
    // The files are collected in a folder beside the target, which must not stay behind.
    EXPECT_FALSE(fs::exists(profile.string() + ".download"));
}

TEST_F(RealFtpSite, TechnicianProfileTakesEveryVersionDirectory)
{
    fs::path versions = Server() / "versions";
    WriteAll(versions / "V1" / "vxWorks", RandomBytes(900000, 21));
    WriteAll(versions / "V1" / "Main.out", RandomBytes(1234, 22));
    WriteAll(versions / "V2.0" / "vxWorks", RandomBytes(800, 23));
    // Files directly in a version folder are taken, a folder nested in it is not.
    WriteAll(versions / "V2.0" / "nested" / "inner.bin", "left on the server");
    WriteAll(versions / "loose-file", "not a version");
    fs::path local = Local() / "TechnicianCDROM" / "Versions";
    // An earlier version folder, which must be gone once the new set is in place.
    WriteAll(local / "Vold" / "vxWorks", "earlier");
    CUploadGUConfFiles dialog;
    Open(dialog, 1, 1, local);

    RunModal(dialog, [&] {
        // The two version folders are listed; the loose file beside them is not.
        EXPECT_EQ(dialog.m_remoteList.GetItemCount(), 2);
        boxes->Answer(IDYES);
        ClickButton(dialog, IDOK);
        boxes->Answer(IDOK);
        ClickButton(dialog, IDC_UPLOAD_NEXT);
    });

    EXPECT_TRUE(HasBox("GU software versions successfully downloaded.")) << boxes->Last().request.text;
    // The expected set is the server's own tree less the loose file and the nested one.
    std::map<std::string, std::string> expected = FolderContents(versions);
    expected.erase("loose-file");
    expected.erase("V2.0/nested/inner.bin");
    EXPECT_TRUE(SameFiles(FolderContents(local), expected));
}

// Runs last in the suite's order of declaration: it stops the server, and the next test starts another.
TEST_F(RealFtpSite, CancelOrAServerGoneInTheMiddleKeepsTheEarlierFolder)
{
    // Big enough for the server to be caught while the file is still growing; the second file is
    // small because the transfer should not get past the first.
    const std::size_t size = 24 * 1024 * 1024;
    WriteAll(Server() / "configurations" / "u1.cfg", RandomBytes(size, 31));
    WriteAll(Server() / "configurations" / "u2.cfg", "small");
    fs::path local = Local() / "TechnicianCDROM" / "Configurations";
    WriteAll(local / "old.cfg", "the earlier profile");
    const auto earlier = FolderContents(local);
    // The file under transfer has a name of its own in the collecting folder; its growth shows
    // when the download is in the middle.
    const fs::path part = fs::path(local.string() + ".download") / "u1.cfg.part";
    CUploadGUConfFiles dialog;
    Open(dialog, 1, 0, local);

    std::size_t threadsBefore = 0;
    std::size_t threadsAfter = 0;
    RunModal(dialog, [&] {
        // Counted with the dialog already open, so threads that come with the dialog are not taken
        // for leftovers.
        threadsBefore = UnnamedThreadCount();
        // The operator closes the progress window while the server is held in the middle of the big file.
        std::thread canceller([&] {
            // Must be true, or the file was not caught while growing and the cancel would not test
            // a broken transfer.
            EXPECT_TRUE(s_server->PauseWhileGrowing(part, size, 10000));
            // The window belongs to the GUI thread, so the close is handed over to it. The
            // progress window is looked for there too, as it may already be gone.
            RunOnGuiThread([&] {
                if (dialog.m_transfer.HasProgressWindow())
                    dialog.m_transfer.SendMessage(WM_CLOSE, 0, 0);
            });
            // Lets the held server go on after the close, so that it can serve the second half of
            // the test.
            s_server->Resume();
        });
        boxes->Answer(IDYES);
        // The helper thread is started before this click and joined after it: the close it hands
        // over needs the GUI thread to handle events, which it could not do while waiting in join.
        ClickButton(dialog, IDOK);
        canceller.join();
        EXPECT_TRUE(HasBox("Error encountered during configuration files transfer."));
        // A cancel is not a fault of the file, so the text naming the file must not appear; when
        // the server goes away below, it must.
        EXPECT_FALSE(HasBox("Failed to transfer file u1.cfg."));
        // The helper was joined first, as it would otherwise be counted too.
        EXPECT_EQ(UnnamedThreadCount(), threadsBefore);
        EXPECT_TRUE(SameFiles(FolderContents(local), earlier));
        EXPECT_FALSE(fs::exists(part.parent_path()));

        // The server goes away in the middle of the big file.
        boxes->Clear();
        std::thread killer([&] {
            // The server is stopped while held in the middle of the file, so the client is left
            // with a partial file and a lost connection.
            EXPECT_TRUE(s_server->PauseWhileGrowing(part, size, 10000));
            s_server->Stop();
        });
        boxes->Answer(IDYES);
        ClickButton(dialog, IDOK);
        killer.join();
        EXPECT_TRUE(HasBox("Failed to transfer file u1.cfg.")) << boxes->Last().request.text;
        EXPECT_TRUE(HasBox("Error encountered during configuration files transfer."));
        // Taken with the dialog still open, like the first count, so that the two can be compared.
        threadsAfter = UnnamedThreadCount();
        boxes->Answer(IDOK);
        ClickButton(dialog, IDCANCEL);
    });
    // Checked after the dialog has closed: neither the broken transfer nor the close may have
    // touched the earlier folder.
    EXPECT_TRUE(SameFiles(FolderContents(local), earlier));
    EXPECT_FALSE(fs::exists(part.parent_path()));
    EXPECT_EQ(threadsAfter, threadsBefore);
}

}  // namespace
}  // namespace ftptest
