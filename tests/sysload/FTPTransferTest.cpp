// Installing a release on the simulated FTP server: byte-exact files, the texts of refused names and failures, and
// removal of only what the install made.
#include "FtpSiteFixture.h"

#include "platform/FolderDialog.h"
#include "support/DialogDriver.h"
#include "sysload/FTPTransfer.h"

namespace ftptest {
namespace {

// Rows of fixed size, so each name with its terminating zero must fit in RELEASE_FILE_NAME_LEN.
// The failed-put test names the second entry, so that one file comes before it.
const char kReleaseFiles[5][RELEASE_FILE_NAME_LEN] = {"dsp_app.mod", "dsp_iloader.mod", "fpgaload.hex", "Main.out",
                                                      "vxWorks"};

// Adds an empty versions folder on the server side and a transfer object that serves as its own
// progress dialog.
class ReleaseInstall : public FtpSiteFixture {
protected:
    void SetUp() override
    {
        // The parent's SetUp runs first because base is used right after it, and its TearDown runs
        // last for the same reason.
        FtpSiteFixture::SetUp();
        fs::create_directories(base / "server" / "versions");
        transfer.m_pProgressDlg = &transfer;
        transfer.m_bTargetOMC = TRUE;
    }
    void TearDown() override
    {
        // A finished install closes the window itself, so it is destroyed here only if it still
        // exists.
        if (transfer.GetSafeHwnd() != NULL_HWND)
            transfer.DestroyWindow();
        FtpSiteFixture::TearDown();
    }

    fs::path MakeRelease(const std::string& name)
    {
        fs::path folder = base / "local" / name;
        // The first four files have 1000 to 1003 bytes. The fifth has 1048576 + 3 = 1048579, an
        // odd size, so a copy in even-sized blocks must handle a short last one.
        for (int i = 0; i < 5; ++i)
            WriteAll(folder / kReleaseFiles[i], RandomBytes(i == 4 ? 1024 * 1024 + 3 : 1000 + i, i + 7));
        return folder;
    }
    std::unique_ptr<IFtpConnection> Connect()
    {
        std::string ip;
        std::string error;
        auto connection = CFTPTransfer::ConnectToSite(GetOMCFtpSite(), ip, error);
        // EXPECT and not ASSERT, since the fatal form returns without a value and this function
        // must return one. Callers get null when the connection fails.
        EXPECT_NE(connection, nullptr) << error;
        return connection;
    }

    CFTPTransfer transfer;
};

TEST_F(ReleaseInstall, InstallsEveryFileByteForByteAndClosesItsWindow)
{
    fs::path folder = MakeRelease("V2.1_7-a");
    ASSERT_TRUE(transfer.StartReleaseInstall(folder.c_str(), TRUE, kReleaseFiles, 5, "./versions"));
    EXPECT_TRUE(transfer.IsWindowVisible());
    auto connection = Connect();
    ASSERT_TRUE(transfer.InstallRelease(connection.get()));
    EXPECT_EQ(transfer.m_strInstallReleaseName, "V2.1_7-a");
    // The relative ./versions given at the start has become an absolute server path, which the
    // removal tests also use.
    EXPECT_EQ(transfer.m_strRemoteReleaseDir, "/versions/V2.1_7-a");
    EXPECT_TRUE(SameFiles(FolderContents(base / "server" / "versions" / "V2.1_7-a"), FolderContents(folder)));
    EXPECT_EQ(transfer.m_progress.GetPos(), 100);
    // The window may close after InstallRelease has returned, so messages are pumped until its
    // handle is gone.
    EXPECT_TRUE(PumpUntil([&] { return transfer.GetSafeHwnd() == NULL_HWND; }));
    EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(ReleaseInstall, RefusedNamesNameTheirFaultAndWriteNothing)
{
    // V1234567890123456789 is V and 19 digits, 20 characters and so one over the limit. In
    // bad\x01name the escape ends before the n, which is not a hexadecimal digit.
    struct Case {
        std::string folderName;
        std::string box;
    } cases[] = {
        {"My Release", "The Release Name [My Release] must NOT include spaces!"},
        {"V1234567890123456789", "Release Name V1234567890123456789 must be not longer than 19 characters."},
        {"V1$x", "The Release Name [V1$x] may hold only letters, digits, '.', '_' and '-'!"},
        {"bad\x01name", "The Release Name [bad\x01name] may hold only letters, digits, '.', '_' and '-'!"},
        {"..", "The Release Name [..] may hold only letters, digits, '.', '_' and '-'!"},
    };
    for (const Case& c : cases) {
        // Without this, HasBox could match a box left by an earlier case.
        boxes->Clear();
        // A folder cannot be created under the name "..", so this path merely ends in it; the last
        // component is what is judged as the release name.
        fs::path folder = c.folderName == ".." ? base / "local" / "inner" / ".." : MakeRelease(c.folderName);
        auto connection = Connect();
        BOOL started = transfer.StartReleaseInstall(folder.c_str(), TRUE, kReleaseFiles, 5, "./versions");
        // The refusal may come from either step, so the install is tried only when the start was
        // accepted. The box and the empty server folder are checked in both cases.
        if (started) {
            EXPECT_FALSE(transfer.InstallRelease(connection.get())) << c.folderName;
        }
        EXPECT_TRUE(HasBox(c.box)) << c.folderName << ": " << boxes->Last().request.text;
        EXPECT_TRUE(fs::is_empty(base / "server" / "versions")) << c.folderName;
    }
    // Nineteen characters are a name.
    fs::path folder = MakeRelease("V123456789012345678");
    ASSERT_TRUE(transfer.StartReleaseInstall(folder.c_str(), TRUE, kReleaseFiles, 5, "./versions"));
    auto connection = Connect();
    EXPECT_TRUE(transfer.InstallRelease(connection.get()));
}

TEST_F(ReleaseInstall, ExistingReleaseIsRefusedAndAnEarlierReleaseIsNeverRemoved)
{
    WriteAll(base / "server" / "versions" / "Old" / "vxWorks", "installed before");
    WriteAll(base / "server" / "versions" / "V3" / "vxWorks", "another release");
    // Plays the leftover of an earlier install. If it survived the refused one, the removal below
    // would delete Old.
    transfer.m_strRemoteReleaseDir = "/versions/Old";
    fs::path folder = MakeRelease("V3");
    ASSERT_TRUE(transfer.StartReleaseInstall(folder.c_str(), TRUE, kReleaseFiles, 5, "./versions"));
    auto connection = Connect();
    EXPECT_FALSE(transfer.InstallRelease(connection.get()));
    EXPECT_TRUE(HasBox("This Release Directory Name V3 already exists on FTP Server.\nYou can remove existing Release "
                       "from FTP Server and than install the new one."));
    EXPECT_EQ(ReadAll(base / "server" / "versions" / "V3" / "vxWorks"), "another release");
    // Nothing of this install was made, so nothing is removed afterwards.
    EXPECT_TRUE(transfer.m_strRemoteReleaseDir.empty());
    // With the remote path empty, removal must report failure and leave the server alone.
    EXPECT_FALSE(transfer.FtpRemoveRelease(nullptr));
    EXPECT_EQ(ReadAll(base / "server" / "versions" / "Old" / "vxWorks"), "installed before");

    boxes->Clear();
    // V3 still exists, but the box must now be about the home directory, so that step has to fail
    // before the name is looked up.
    transfer.m_strHomeDir = "./missing";
    EXPECT_FALSE(transfer.InstallRelease(connection.get()));
    EXPECT_TRUE(HasBox("Failed to set home directory ./missing on FTP Server."));
}

TEST_F(ReleaseInstall, FailedPutRemovesTheFilesAlreadyPutAndTheDirectory)
{
    fs::path folder = MakeRelease("V4");
    // Only the upload of the second file fails. The empty versions folder at the end shows that
    // the file put before it and the V4 directory are both gone.
    server->FailCommand("STOR", "dsp_iloader.mod");
    ASSERT_TRUE(transfer.StartReleaseInstall(folder.c_str(), TRUE, kReleaseFiles, 5, "./versions"));
    auto connection = Connect();
    EXPECT_FALSE(transfer.InstallRelease(connection.get()));
    EXPECT_TRUE(HasBox("Failed to put file " + (folder / "dsp_iloader.mod").string() + " on FTP Server."));
    EXPECT_TRUE(log.Has("Release Install FTP Error: PutFile(" + (folder / "dsp_iloader.mod").string() +
                        ") to dsp_iloader.mod, error"));
    EXPECT_TRUE(fs::is_empty(base / "server" / "versions"));
}

TEST_F(ReleaseInstall, RemovalStopsAtASubdirectoryOrAnEntryNamedOutsideTheRelease)
{
    WriteAll(base / "server" / "versions" / "V5" / "Main.out", "x");
    // The subdirectory must make the removal fail. Only the file inside it is checked afterwards;
    // the test leaves open whether Main.out was deleted first.
    WriteAll(base / "server" / "versions" / "V5" / "sub" / "f", "y");
    transfer.m_strRemoteReleaseDir = "/versions/V5";
    EXPECT_FALSE(transfer.FtpRemoveRelease(nullptr));
    EXPECT_TRUE(fs::exists(base / "server" / "versions" / "V5" / "sub" / "f"));

    WriteAll(base / "server" / "keep.txt", "keep");
    fs::create_directories(base / "server" / "versions" / "V6");
    // Seen from /versions/V6, this name climbs two levels and would reach /keep.txt, the file
    // written above.
    server->AddListingLine("-rw-r--r-- 1 ftp ftp 4 Jan  5  2025 ../../keep.txt");
    transfer.m_strRemoteReleaseDir = "/versions/V6";
    EXPECT_FALSE(transfer.FtpRemoveRelease(nullptr));
    EXPECT_EQ(ReadAll(base / "server" / "keep.txt"), "keep");
    // The file's survival is not enough: an attempt that the server turned down would leave it
    // whole too, but would show up among the commands.
    for (const std::string& command : server->Commands())
        EXPECT_EQ(command.find("keep.txt"), std::string::npos) << command;
}

// The folder browser offers OK only for folders that hold every release file.
class ScriptedFolderChooser : public IFolderDialogService {
public:
    // Acts as a user who tries each folder in turn and confirms the last one. The caller's
    // acceptable check runs on each and its verdicts are kept, but IDOK is returned even if the
    // last was refused. tried must not be empty, because back() needs an element.
    FolderDialogAnswer Show(const FolderDialogRequest& request) override
    {
        title = request.title;
        for (const std::string& folder : tried)
            accepted.push_back(request.acceptable(folder));
        return FolderDialogAnswer{IDOK, tried.back()};
    }
    std::vector<std::string> tried;
    std::vector<bool> accepted;
    std::string title;
};

TEST_F(ReleaseInstall, BrowserAcceptsOnlyCompleteReleaseFoldersAndTheTotalIsTheLastFolders)
{
    fs::path complete = MakeRelease("V7");
    fs::path partial = MakeRelease("V8");
    fs::remove(partial / "fpgaload.hex");
    auto chooser = std::make_shared<ScriptedFolderChooser>();
    // The complete folder is judged twice, so a total that kept adding up would be double.
    chooser->tried = {complete.string(), partial.string(), complete.string()};
    ScopedService<IFolderDialogService> installed(chooser);
    ASSERT_TRUE(transfer.StartReleaseInstall("", FALSE, kReleaseFiles, 5, "./versions"));
    EXPECT_EQ(chooser->title, "Please select the Release folder");
    EXPECT_EQ(chooser->accepted, (std::vector<bool>{true, false, true}));
    // The five files come to 1000 + 1001 + 1002 + 1003 + 1048579 = 1052585 bytes; summing both
    // visits would give 2105170.
    std::uint64_t total = 0;
    for (const auto& entry : fs::directory_iterator(complete))
        total += entry.file_size();
    EXPECT_EQ(transfer.m_dwTotalSize, total);

    // The chooser confirms a folder that its check refuses, so StartReleaseInstall must look at
    // the answer again itself.
    chooser->tried = {partial.string()};
    EXPECT_FALSE(transfer.StartReleaseInstall("", FALSE, kReleaseFiles, 5, "./versions"));
    EXPECT_TRUE(HasBox("The specified folder does NOT include necessary Release files!"));
}

}  // namespace
}  // namespace ftptest
