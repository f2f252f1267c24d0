// The configuration upload and technician-profile dialog against the simulated OMC FTP server: uploads and downloads
// byte for byte, hostile server names, a server that drops and a cancel in the middle leaving the earlier folder.
#include "FtpSiteFixture.h"

#include "platform/Messages.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"
#include "sysload/UploadGUConfFiles.h"

#include <chrono>
#include <thread>

namespace ftptest {
namespace {

// Moves the file's write time back by the given age, counted from now. The update test uses it to
// decide which of two copies with the same name is the newer one.
void SetAge(const fs::path& path, std::chrono::hours age)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// Joins one dialog to the simulated server, the recorded message boxes, the log and the base
// folder that come from FtpSiteFixture. A test lays out files under base, calls Open, then hands
// RunModal a script that presses the dialog's buttons. Googletest builds a new fixture object for
// each test, so neither selections nor transfer state carry over.
class UploadDialog : public FtpSiteFixture {
protected:
    // Only prepares the dialog; RunModal is what shows it, so this has to come first. In these
    // tests mode 0 uploads and mode 1 downloads, while step 0 handles configurations and step 1
    // versions. Files already in localDir stay, because create_directories leaves an existing
    // folder alone.
    void Open(int mode, int step, const fs::path& localDir)
    {
        dialog.SetTransferMode(mode, step);
        dialog.m_strLocalDir = localDir.string();
        fs::create_directories(localDir);
    }
    // Closes the progress window from another thread's point of view once the server holds the named transfer.
    std::thread CancelWhenHeld(const std::string& fileName)
    {
        // The name is captured by value because the thread outlives this call. It also uses the
        // fixture through this, so the caller must join the returned thread before the test ends;
        // destroying a joinable std::thread terminates the program.
        return std::thread([this, fileName] {
            server->WaitForTransferStart(fileName, 10000);
            // The check and the close run in one task on the GUI thread, the thread that owns the
            // window.
            RunOnGuiThread([this] {
                if (dialog.m_transfer.HasProgressWindow())
                    dialog.m_transfer.SendMessage(WM_CLOSE, 0, 0);
            });
            // The server is let go only after the close was handed over. Released earlier, the
            // file could arrive completely and there would be nothing left to cancel.
            server->ReleaseTransfer();
        });
    }

    // As a member of the derived class, the dialog is destroyed before the members of
    // FtpSiteFixture it works against.
    CUploadGUConfFiles dialog;
};

TEST_F(UploadDialog, UploadPutsTheSelectedFilesAndAsksOnceForTheOneTheServerHas)
{
    fs::path local = base / "local" / "SuccessfulConfigurations";
    WriteAll(local / "a.cfg", RandomBytes(300000, 1));
    WriteAll(local / "b.cfg", "new b");
    WriteAll(local / "c.cfg", RandomBytes(1000, 3));
    WriteAll(local / "notes.txt", "not a configuration");
    // A directory whose name matches the configuration extension, to show that the name alone does
    // not put an entry in the list.
    fs::create_directories(local / "dir.cfg");
    WriteAll(base / "server" / "configurations" / "b.cfg", "old b");
    Open(0, 0, local);
    std::string screenshot;
    bool progressShown = false;

    RunModal(dialog, [&] {
        // Three rows are a.cfg, b.cfg and c.cfg: notes.txt has the wrong extension and dir.cfg is
        // a directory.
        EXPECT_EQ(dialog.m_localList.GetItemCount(), 3);
        EXPECT_EQ(dialog.m_remoteList.GetItemCount(), 1);
        EXPECT_EQ(dialog.m_btnTransfer.GetWindowText(), "Transfer files to OMC server");
        EXPECT_FALSE(dialog.GetDlgItem(IDC_UPLOAD_UPDATE)->IsWindowVisible());
        // Nothing selected: the operator is told.
        ClickButton(dialog, IDOK);
        EXPECT_EQ(boxes->Last().request.text, "Please select GU configuration files from left list!");
        for (int row = 0; row < dialog.m_localList.GetItemCount(); ++row)
            dialog.m_localList.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        // The answer is set before the click, since the replace question for b.cfg comes up while
        // the click is still being handled.
        boxes->Answer(IDNO);
        // Uploads are held by the bare file name, whereas the download tests name the path
        // "./configurations/u1.cfg".
        server->HoldTransfer("c.cfg");
        // The click below is busy with the transfer, so a second thread waits for the held c.cfg
        // and has the GUI thread look at the progress window while it must still be up.
        std::thread watcher([&] {
            server->WaitForTransferStart("c.cfg", 10000);
            RunOnGuiThread([&] {
                progressShown = dialog.m_transfer.HasProgressWindow();
                if (progressShown)
                    screenshot = SaveScreenshot(dialog.m_transfer, "ftp-transfer-progress");
            });
            server->ReleaseTransfer();
        });
        ClickButton(dialog, IDOK);
        // The watcher writes progressShown and screenshot through references, so it has to finish
        // before they are read or go out of scope.
        watcher.join();
        ClickButton(dialog, IDCANCEL);
    });

    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(screenshot.empty());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing 300000 random bytes.
    EXPECT_TRUE(ReadAll(base / "server" / "configurations" / "a.cfg") == ReadAll(local / "a.cfg"));
    EXPECT_TRUE(ReadAll(base / "server" / "configurations" / "c.cfg") == ReadAll(local / "c.cfg"));
    EXPECT_EQ(ReadAll(base / "server" / "configurations" / "b.cfg"), "old b");
    int questions = 0;
    // Counts the question for b.cfg over all recorded boxes. The server started with only that
    // name, so one question is expected, and answering No must leave "old b" in place.
    for (const RecordedMessageBox& box : boxes->Requests())
        questions += box.request.text.starts_with("b.cfg file already exists.\nWould you like to replace") ? 1 : 0;
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(HasBox("GU configuration files successfully transfered to OMC server."));
}

TEST_F(UploadDialog, FullDownloadReplacesTheFolderOnlyWhenEveryFileCameAndNeverWritesOutsideIt)
{
    fs::path local = base / "local" / "TechnicianCDROM" / "Configurations";
    WriteAll(local / "old.cfg", "the earlier profile");
    WriteAll(base / "server" / "configurations" / "u1.cfg", RandomBytes(2 * 1024 * 1024, 11));
    WriteAll(base / "server" / "configurations" / "u2.cfg", RandomBytes(5000, 12));
    WriteAll(base / "server" / "configurations" / "readme.txt", "not a configuration");
    fs::create_directories(base / "server" / "configurations" / "sub.cfg");
    // These entries exist only in the listing text, with no file behind them. They cover parent
    // steps, both kinds of separator, an absolute path, a drive prefix, a control character and
    // the two dot entries.
    for (const char* hostile :
         {"../evil.cfg", "../../evil.cfg", "a\\evil.cfg", "/tmp/evil.cfg", "c:evil.cfg", "ctl\x01evil.cfg", "..", "."})
        server->AddListingLine(std::string("-rw-r--r-- 1 ftp ftp 4 Jan  5  2025 ") + hostile);
    Open(1, 0, local);
    // Snapshot holding just old.cfg, which both failed attempts below are compared with.
    const auto earlier = FolderContents(local);

    RunModal(dialog, [&] {
        // Only u1.cfg and u2.cfg remain: readme.txt has another extension, sub.cfg is a directory
        // and the added names are unusable.
        EXPECT_EQ(dialog.m_remoteList.GetItemCount(), 2);
        // The server drops in the middle of the big file.
        server->DropTransferAfter("./configurations/u1.cfg", 200000);
        boxes->Answer(IDYES);
        ClickButton(dialog, IDOK);
        EXPECT_TRUE(HasBox("Failed to transfer file u1.cfg."));
        EXPECT_TRUE(HasBox("Error encountered during configuration files transfer."));
        EXPECT_TRUE(SameFiles(FolderContents(local), earlier));

        // The operator closes the progress window in the middle of the big file.
        boxes->Clear();
        server->HoldTransfer("./configurations/u1.cfg");
        std::thread canceller = CancelWhenHeld("./configurations/u1.cfg");
        boxes->Answer(IDYES);
        ClickButton(dialog, IDOK);
        canceller.join();
        EXPECT_TRUE(SameFiles(FolderContents(local), earlier));

        // Boxes from the earlier attempts would otherwise still be on record. This third attempt
        // uses the same dialog, so it also shows that a drop and a cancel leave it able to
        // transfer again.
        boxes->Clear();
        boxes->Answer(IDYES);
        ClickButton(dialog, IDOK);
        EXPECT_TRUE(HasBox("GU configuration files successfully downloaded.")) << boxes->Last().request.text;
        EXPECT_EQ(dialog.m_localList.GetItemCount(), 2);
        boxes->Answer(IDOK);
        ClickButton(dialog, IDCANCEL);
    });

    // The folder must hold exactly these two files. A leftover old.cfg would mean the download was
    // merged into the earlier folder instead of replacing it.
    std::map<std::string, std::string> expected = {{"u1.cfg", ReadAll(base / "server" / "configurations" / "u1.cfg")},
                                                   {"u2.cfg", ReadAll(base / "server" / "configurations" / "u2.cfg")}};
    EXPECT_TRUE(SameFiles(FolderContents(local), expected));
    // Searches from base, not from the target folder: "../evil.cfg" would land in TechnicianCDROM
    // and "../../evil.cfg" in base/local, both above Configurations.
    for (const auto& [path, bytes] : FolderContents(base))
        EXPECT_EQ(path.find("evil"), std::string::npos) << path;
    EXPECT_FALSE(fs::exists(local.string() + ".download"));
    EXPECT_TRUE(log.Has("server entry with an unusable name"));
    EXPECT_TRUE(
        HasBox("\"TechnicianCDROM\" directory for technician profile was successfully\ncreated and can be found "
               "at ."));
}

TEST_F(UploadDialog, UpdateFetchesOnlyFilesNewerThanTheLocalCopyOfTheSameName)
{
    fs::path local = base / "local" / "Configurations";
    WriteAll(local / "same.cfg", "local is current");
    WriteAll(local / "stale.cfg", "local is stale");
    WriteAll(local / "V10.cfg", "newer local V10");
    WriteAll(base / "server" / "configurations" / "same.cfg", "server same");
    WriteAll(base / "server" / "configurations" / "stale.cfg", "server newer");
    WriteAll(base / "server" / "configurations" / "V1.cfg", "server V1");
    // The server's same.cfg becomes two days older than the local one, so it must not be fetched.
    // The next line does the reverse for stale.cfg, whose server copy is then the newer.
    SetAge(base / "server" / "configurations" / "same.cfg", std::chrono::hours(48));
    SetAge(local / "stale.cfg", std::chrono::hours(48));
    // V1.cfg has no local copy and must come even though it is a day old. Matching by prefix would
    // pair it with the newer local V10.cfg and wrongly skip it.
    SetAge(base / "server" / "configurations" / "V1.cfg", std::chrono::hours(24));
    Open(1, 0, local);

    RunModal(dialog, [&] {
        boxes->Answer(IDYES);
        ClickButton(dialog, IDC_UPLOAD_UPDATE);
        boxes->Answer(IDOK);
        ClickButton(dialog, IDCANCEL);
    });

    EXPECT_EQ(ReadAll(local / "same.cfg"), "local is current");
    EXPECT_EQ(ReadAll(local / "stale.cfg"), "server newer");
    // "V10.cfg" is no copy of "V1.cfg".
    EXPECT_EQ(ReadAll(local / "V1.cfg"), "server V1");
    EXPECT_EQ(ReadAll(local / "V10.cfg"), "newer local V10");
}

TEST_F(UploadDialog, VersionsStepDownloadsEveryVersionDirectoryIntoItsOwnFolder)
{
    fs::path versions = base / "server" / "versions";
    WriteAll(versions / "V1" / "vxWorks", RandomBytes(700000, 21));
    WriteAll(versions / "V1" / "Main.out", RandomBytes(1234, 22));
    // Both versions contain a vxWorks of different size and content, so files put into the wrong
    // version folder would show up in the final comparison.
    WriteAll(versions / "V2.0" / "vxWorks", RandomBytes(800, 23));
    WriteAll(versions / "V2.0" / "nested" / "inner.bin", "left on the server");
    WriteAll(versions / "loose-file", "not a version");
    fs::path local = base / "local" / "TechnicianCDROM" / "Versions";
    WriteAll(local / "Vold" / "vxWorks", "earlier");
    Open(1, 1, local);

    RunModal(dialog, [&] {
        // The rows are V1 and V2.0; loose-file is not a directory and is not listed.
        EXPECT_EQ(dialog.m_remoteList.GetItemCount(), 2);
        EXPECT_EQ(dialog.m_remoteList.GetItemText(0, 2), "<DIR>");
        EXPECT_EQ(dialog.GetDlgItem(IDC_UPLOAD_NEXT)->GetWindowText(), "Finish>");
        boxes->Answer(IDYES);
        ClickButton(dialog, IDOK);
        EXPECT_TRUE(HasBox("GU software versions successfully downloaded."));
        boxes->Answer(IDOK);
        ClickButton(dialog, IDC_UPLOAD_NEXT);
    });

    // The expectation is the server tree without the loose file and without the nested directory's
    // content, as only files directly inside a version directory are fetched. The earlier Vold
    // folder is absent from it, so it must be gone as well.
    std::map<std::string, std::string> expected = FolderContents(versions);
    expected.erase("loose-file");
    expected.erase("V2.0/nested/inner.bin");
    EXPECT_TRUE(SameFiles(FolderContents(local), expected));
}

TEST_F(UploadDialog, ClosingTheDialogDuringATransferStopsItFirstAndKeepsTheEarlierFolder)
{
    fs::path local = base / "local" / "Configurations";
    WriteAll(local / "old.cfg", "the earlier profile");
    WriteAll(base / "server" / "configurations" / "u1.cfg", RandomBytes(1024 * 1024, 31));
    Open(1, 0, local);
    INT_PTR result = RunModal(dialog, [&] {
        server->HoldTransfer("./configurations/u1.cfg");
        std::thread closer([&] {
            server->WaitForTransferStart("./configurations/u1.cfg", 10000);
            // The main window shuts down while the download waits.
            RunOnGuiThread([&] {
                // CloseDialog returns while the server still holds the file. The two checks after
                // it show that the transfer is still running and the window still exists at that
                // moment, so the dialog is not torn down underneath its own transfer.
                dialog.CloseDialog();
                EXPECT_TRUE(dialog.IsTransferRunning());
                EXPECT_NE(dialog.GetSafeHwnd(), NULL_HWND);
            });
            server->ReleaseTransfer();
        });
        boxes->Answer(IDYES);
        ClickButton(dialog, IDOK);
        closer.join();
    });
    // Ending through CloseDialog gives 0, which tells it apart from the IDCANCEL of a dialog that
    // was cancelled.
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(SameFiles(FolderContents(local), {{"old.cfg", "the earlier profile"}}));
    EXPECT_FALSE(fs::exists(local.string() + ".download"));
}

// A server whose listing does not end shows the progress window while the dialog opens; closing it stops the
// listing at once and the dialog opens with an empty server list.
TEST_F(UploadDialog, ClosingTheProgressWindowStopsAListingThatNeverEnds)
{
    using Mode = peers::SimulatedFtp::ListingMode;
    // With a real file on the server, an empty list can only come from the stopped listing and not
    // from an empty folder.
    WriteAll(base / "server" / "configurations" / "u1.cfg", "a configuration");
    for (Mode mode : {Mode::Silent, Mode::Trickle}) {
        SCOPED_TRACE(mode == Mode::Silent ? "never answered" : "trickled");
        // Both passes look for the same log line, so the first pass must not satisfy the second.
        log.Clear();
        server->ClearCommands();
        server->SetListingMode(mode);
        // The listing runs while a dialog opens, so each mode needs a dialog of its own.
        CUploadGUConfFiles opened;
        opened.SetTransferMode(1, 0);
        opened.m_strLocalDir = (base / "local" / "Configurations").string();
        std::chrono::steady_clock::time_point closedAt;
        std::thread operatorThread([&] {
            server->WaitForListing(10000);
            // Gives the progress window time to appear after the listing has started; if it is not
            // there yet, the close below is not sent.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            RunOnGuiThread([&] {
                closedAt = std::chrono::steady_clock::now();
                if (opened.m_transfer.HasProgressWindow())
                    opened.m_transfer.SendMessage(WM_CLOSE, 0, 0);
            });
        });
        std::chrono::steady_clock::time_point listedAt;
        RunModal(
            opened,
            [&] {
                // The script starts once the dialog has opened, so this marks the moment the
                // listing was given up.
                listedAt = std::chrono::steady_clock::now();
                EXPECT_EQ(opened.m_remoteList.GetItemCount(), 0);
                EXPECT_FALSE(opened.m_transfer.HasProgressWindow());
                EXPECT_FALSE(opened.GetDlgItem(IDOK)->IsWindowEnabled());
                ClickButton(opened, IDCANCEL);
            },
            20000);
        // closedAt is written on the GUI thread at the operator thread's request, so the join
        // comes before the subtraction.
        operatorThread.join();
        EXPECT_LT(listedAt - closedAt, std::chrono::seconds(2));
        EXPECT_TRUE(log.Has("FillRemoteDirContentList: the listing of ./configurations/*.cfg was cancelled"));
    }
}

// A listing past the cap is refused with a log line and the dialog shows nothing of it; a download whose listing is
// refused fails and leaves the earlier folder as it was (an unread listing is no empty folder).
TEST_F(UploadDialog, AnEndlessListingIsRefusedAtItsCapAndADownloadOfItReplacesNothing)
{
    using Mode = peers::SimulatedFtp::ListingMode;
    fs::path local = base / "local" / "Configurations";
    WriteAll(local / "old.cfg", "the earlier profile");
    WriteAll(base / "server" / "configurations" / "u1.cfg", "a configuration");
    const auto earlier = FolderContents(local);
    // The cap of 8388608 bytes is 8 * 1024 * 1024. The text is shared by two log checks that
    // differ only in the method name put in front.
    const char* refused =
        "the listing of ./configurations/*.cfg was refused: The listing holds more than 8388608 bytes.";

    server->SetListingMode(Mode::Endless);
    CUploadGUConfFiles opened;
    opened.SetTransferMode(1, 0);
    opened.m_strLocalDir = local.string();
    RunModal(
        opened,
        [&] {
            EXPECT_EQ(opened.m_remoteList.GetItemCount(), 0);
            ClickButton(opened, IDCANCEL);
        },
        20000);
    EXPECT_TRUE(log.Has(std::string("FillRemoteDirContentList: ") + refused));

    // The second dialog has to open on a normal listing so that there is something to download.
    // The mode turns endless only afterwards, so the refusal hits the listing made by the download
    // itself.
    server->SetListingMode(Mode::Normal);
    Open(1, 0, local);
    RunModal(
        dialog,
        [&] {
            EXPECT_EQ(dialog.m_remoteList.GetItemCount(), 1);
            server->SetListingMode(Mode::Endless);
            boxes->Answer(IDYES);
            ClickButton(dialog, IDOK);
            EXPECT_TRUE(HasBox("Error encountered during configuration files transfer."));
            server->SetListingMode(Mode::Normal);
            ClickButton(dialog, IDCANCEL);
        },
        20000);
    // The prefix separates this refusal from the one logged when the first dialog opened, as the
    // log is not cleared in between.
    EXPECT_TRUE(log.Has(std::string("ComputeRemoteTotal: ") + refused));
    EXPECT_TRUE(SameFiles(FolderContents(local), earlier));
    EXPECT_FALSE(fs::exists(local.string() + ".download"));
}

TEST_F(UploadDialog, UnreachableServerIsReportedAndTheDialogCloses)
{
    server->Stop();
    Open(1, 0, base / "local" / "Configurations");
    // The script presses nothing, so the IDCANCEL result has to come from the dialog closing
    // itself.
    INT_PTR result = RunModal(dialog, [] {});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(HasBox("Cannot create FTP connection to OMC Server you are currently connected."));
    EXPECT_EQ(boxes->Last().request.caption, "FTP to OMC Server");
    EXPECT_TRUE(log.Has("FTP Parameters not available"));
}

TEST_F(UploadDialog, ServerListNeverKeepsASelectionAndSizeSortsBothWays)
{
    // b.cfg gets 30 bytes and the others 10. Since a.cfg and c.cfg tie, only the row of b.cfg is
    // checked after sorting.
    for (const char* name : {"a.cfg", "b.cfg", "c.cfg"})
        WriteAll(base / "server" / "configurations" / name, std::string(std::string(name) == "b.cfg" ? 30 : 10, 'x'));
    Open(1, 0, base / "local" / "Configurations");
    RunModal(dialog, [&] {
        dialog.m_remoteList.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        // Setting the item state does not produce a mouse click, so the notification is sent by
        // hand; its handling must clear the selection.
        NMHDR click{dialog.m_remoteList.GetSafeHwnd(), IDC_UPLOAD_REMOTE_LIST, NM_CLICK};
        dialog.SendMessage(WM_NOTIFY, IDC_UPLOAD_REMOTE_LIST, reinterpret_cast<LPARAM>(&click));
        EXPECT_EQ(dialog.m_remoteList.GetSelectedCount(), 0);

        NMLISTVIEW column{};
        column.hdr = NMHDR{dialog.m_remoteList.GetSafeHwnd(), IDC_UPLOAD_REMOTE_LIST, LVN_COLUMNCLICK};
        column.iSubItem = 2;
        // The first click on the size column sorts ascending and puts b.cfg in the last row, 2.
        // The same message sent again reverses the order and brings it to row 0.
        dialog.SendMessage(WM_NOTIFY, IDC_UPLOAD_REMOTE_LIST, reinterpret_cast<LPARAM>(&column));
        EXPECT_EQ(dialog.m_remoteList.GetItemText(2, 0), "b.cfg");
        dialog.SendMessage(WM_NOTIFY, IDC_UPLOAD_REMOTE_LIST, reinterpret_cast<LPARAM>(&column));
        EXPECT_EQ(dialog.m_remoteList.GetItemText(0, 0), "b.cfg");
        boxes->Answer(IDOK);
        ClickButton(dialog, IDCANCEL);
    });
}

}  // namespace
}  // namespace ftptest
