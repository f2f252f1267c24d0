// The FTP session against a real FTP server on loopback (started once for the suite): its login, its directory
// replies, its listing form, active-mode data connections, byte-exact transfers both ways, its refusals, and a
// download the server breaks off or the caller cancels in the middle.
#include "peers/FtpServerLauncher.h"
#include "peers/FtpTestFiles.h"
#include "peers/SimulatedOmc.h"
#include "platform/Ftp.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUser = "unit-ftp";

using peers::RandomBytes;
using peers::ReadAll;
using peers::WriteAll;

// One server and one password serve the whole suite, so they are static, while SetUp gives each
// test empty folders. Tests may stop the server, because the next SetUp starts it again.
class RealFtpSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test processes running at the same time out of each other's
        // folders. remove_all clears what an earlier process with the same id may have left.
        s_base = fs::path(KORLA_TEST_OUTPUT_DIR) / ("ftp-real-session-" + std::to_string(getpid()));
        fs::remove_all(s_base);
        s_password = peers::MakeTestPassword();
        StartServer();
    }
    // The server goes first, so that it is no longer using the folder when that is deleted.
    static void TearDownTestSuite()
    {
        s_server.reset();
        fs::remove_all(s_base);
    }
    static void StartServer()
    {
        // Assignment alone would construct the new launcher while the old one still existed, with
        // both on the same address and folder.
        s_server.reset();
        s_server = std::make_unique<peers::FtpServerLauncher>(peers::LoopbackAddressFor("RealFtpSession"),
                                                              s_base / "server", kUser, s_password);
    }

    void SetUp() override
    {
        if (!s_server->Running())
            StartServer();
        ASSERT_TRUE(s_server->Running()) << s_server->Failure();
        // Only the entries are removed. The root itself must stay, since a running server is
        // serving it.
        for (const auto& entry : fs::directory_iterator(Server()))
            fs::remove_all(entry.path());
        fs::remove_all(Local());
        fs::create_directories(Local());
    }

    static fs::path Server() { return s_server->Root(); }
    static fs::path Local() { return s_base / "local"; }
    // The default argument is evaluated at each call, so it picks up the password made in
    // SetUpTestSuite.
    static FtpLogin Login(const std::string& password = s_password)
    {
        return FtpLogin{peers::AddressText(s_server->Address()), s_server->Port(), kUser, password, "test"};
    }
    // Returns null after recording a failure with the server's log. Callers must still ASSERT on
    // the result before using it.
    static std::unique_ptr<IFtpConnection> Connect()
    {
        std::string error;
        auto connection = FtpConnect(Login(), error);
        EXPECT_NE(connection, nullptr) << error << "\n" << s_server->Log();
        return connection;
    }

    static inline fs::path s_base;
    static inline std::string s_password;
    static inline std::unique_ptr<peers::FtpServerLauncher> s_server;
};

TEST_F(RealFtpSessionTest, DirectoriesListingsAndBinaryFilesBothWays)
{
    // Bytes a text-mode transfer would change: line ends of both kinds, a lone CR, a NUL.
    std::string tricky = std::string("a\r\nb\nc\rd\0e", 11) + RandomBytes(2 * 1024 * 1024 + 5, 1);
    // The length of 11 covers ten characters, the embedded NUL among them, and the literal's
    // terminator; without it the string would end at the first NUL. With the random part this
    // makes 11 + 2,097,157 = 2,097,168 bytes.
    WriteAll(Local() / "Main.out", tricky);
    auto ftp = Connect();
    ASSERT_NE(ftp, nullptr);

    ASSERT_TRUE(ftp->CreateDirectory("versions"));
    ASSERT_TRUE(ftp->SetCurrentDirectory("versions"));
    ASSERT_TRUE(ftp->CreateDirectory("V2.1 beta"));
    ASSERT_TRUE(ftp->SetCurrentDirectory("V2.1 beta"));
    std::string pwd;
    ASSERT_TRUE(ftp->GetCurrentDirectory(pwd));
    EXPECT_EQ(pwd, "/versions/V2.1 beta");
    ASSERT_TRUE(ftp->PutFile((Local() / "Main.out").string(), "Main.out", FtpTransferControl{}));
    ASSERT_TRUE(ftp->PutFile((Local() / "Main.out").string(), "unit 1.cfg", FtpTransferControl{}));
    ASSERT_TRUE(ftp->CreateDirectory("nested"));
    // Compared inside EXPECT_TRUE so that a mismatch does not print two megabytes of binary data.
    EXPECT_TRUE(ReadAll(Server() / "versions" / "V2.1 beta" / "Main.out") == tricky);

    // The server's own listing form: names with blanks, sizes, directories, times of today.
    std::vector<FtpFileInfo> entries;
    ASSERT_TRUE(ftp->FindFiles("*.*", entries));
    // Two files and one folder: "*.*" has to match "nested" as well, although it has no dot.
    ASSERT_EQ(entries.size(), 3u);
    std::map<std::string, FtpFileInfo> byName;
    for (const FtpFileInfo& entry : entries)
        byName[entry.name] = entry;
    // Asserted first because operator[] would quietly insert a blank entry for a missing name.
    ASSERT_EQ(byName.count("unit 1.cfg"), 1u);
    EXPECT_EQ(byName["unit 1.cfg"].size, tricky.size());
    EXPECT_FALSE(byName["unit 1.cfg"].isDirectory);
    EXPECT_TRUE(byName["nested"].isDirectory);
    EXPECT_TRUE(byName["Main.out"].hasTime);
    // The listed time must be within two minutes of now, which also catches a time zone shift of
    // an hour.
    EXPECT_LE(std::abs(byName["Main.out"].lastWrite - static_cast<std::int64_t>(std::time(nullptr))), 120);
    ASSERT_TRUE(ftp->FindFiles("*.cfg", entries));
    // The vector still held three entries before this call, so a size of one shows that results
    // replace old content.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "unit 1.cfg");
    // An absolute path ending in a slash lists that folder, although the session is still inside a
    // deeper one.
    ASSERT_TRUE(ftp->FindFiles("/versions/", entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "V2.1 beta");
    EXPECT_TRUE(entries[0].isDirectory);

    std::uint64_t lastProgress = 0;
    FtpTransferControl control{[&](std::uint64_t done) { lastProgress = done; }, nullptr};
    ASSERT_TRUE(ftp->GetFile("unit 1.cfg", (Local() / "copy.cfg").string(), control));
    EXPECT_TRUE(ReadAll(Local() / "copy.cfg") == tricky);
    EXPECT_FALSE(fs::exists(Local() / "copy.cfg.part"));

    // The folder is emptied and the session steps out of it before it is removed.
    ASSERT_TRUE(ftp->Remove("Main.out"));
    ASSERT_TRUE(ftp->Remove("unit 1.cfg"));
    ASSERT_TRUE(ftp->RemoveDirectory("nested"));
    ASSERT_TRUE(ftp->SetCurrentDirectory(".."));
    ASSERT_TRUE(ftp->RemoveDirectory("V2.1 beta"));
    EXPECT_TRUE(fs::is_empty(Server() / "versions"));
}

TEST_F(RealFtpSessionTest, RefusalsCarryTheServersReplyAndNoCredential)
{
    auto ftp = Connect();
    ASSERT_NE(ftp, nullptr);
    // The calls run one after another on a single session, so a refusal must also leave it usable
    // for the next case.
    struct Case {
        const char* what;
        std::function<BOOL()> call;
    } cases[] = {
        {"CWD missing", [&] { return ftp->SetCurrentDirectory("missing"); }},
        {"RMD missing", [&] { return ftp->RemoveDirectory("missing"); }},
        {"DELE missing", [&] { return ftp->Remove("missing.cfg"); }},
        {"MKD twice", [&] { return ftp->CreateDirectory("twice") && ftp->CreateDirectory("twice"); }},
        {"RETR missing", [&] { return ftp->GetFile("missing.cfg", (Local() / "m").string(), FtpTransferControl{}); }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(ftp->GetLastError(), ERROR_FTP_REFUSED) << c.what << ": " << ftp->GetLastErrorText();
        // 550 is the FTP reply for a request not carried out because the file or folder is
        // unavailable.
        EXPECT_NE(ftp->GetLastErrorText().find("550"), std::string::npos) << c.what << ": " << ftp->GetLastErrorText();
    }
    // A refused download must leave neither the target nor its partial file.
    EXPECT_FALSE(fs::exists(Local() / "m"));
    EXPECT_FALSE(fs::exists(Local() / "m.part"));
    // A missing folder lists as a refusal, never as an empty folder.
    std::vector<FtpFileInfo> entries;
    EXPECT_FALSE(ftp->FindFiles("missing/", entries));

    std::string error;
    EXPECT_EQ(FtpConnect(Login("wrong-password"), error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("wrong-password"), std::string::npos) << error;
    EXPECT_EQ(error.find(kUser), std::string::npos) << error;
}

TEST_F(RealFtpSessionTest, DownloadBrokenByTheServerOrCancelledKeepsTheEarlierLocalFile)
{
    // 25,165,824 bytes, large enough for the server to be paused while the file is still growing.
    const std::size_t size = 24 * 1024 * 1024;
    WriteAll(Server() / "big.bin", RandomBytes(size, 2));
    const fs::path target = Local() / "big.bin";
    WriteAll(target, "the good earlier copy");
    auto ftp = Connect();
    ASSERT_NE(ftp, nullptr);

    // Cancelled while the server is held in the middle of the file.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    std::thread canceller([&] {
        // The partial file's growth shows that the transfer is under way. The flag is set while
        // the server is held and before it resumes, so the download cannot finish ahead of the
        // cancellation.
        EXPECT_TRUE(s_server->PauseWhileGrowing(target.string() + ".part", size, 10000));
        cancel->store(true);
        s_server->Resume();
    });
    EXPECT_FALSE(ftp->GetFile("big.bin", target.string(), FtpTransferControl{{}, cancel}));
    // Joined before the results are checked, so the helper no longer touches the server or the
    // flag.
    canceller.join();
    EXPECT_EQ(ftp->GetLastError(), ERROR_FTP_CANCELLED) << ftp->GetLastErrorText();
    EXPECT_EQ(ReadAll(target), "the good earlier copy");
    EXPECT_FALSE(fs::exists(target.string() + ".part"));

    // The server goes away in the middle of the file.
    std::thread killer([&] {
        // This download uses the session that was just cancelled, so it also needs that session to
        // have stayed usable.
        EXPECT_TRUE(s_server->PauseWhileGrowing(target.string() + ".part", size, 10000));
        s_server->Stop();
    });
    EXPECT_FALSE(ftp->GetFile("big.bin", target.string(), FtpTransferControl{}));
    killer.join();
    EXPECT_EQ(ftp->GetLastError(), ERROR_FTP_TRANSFER) << ftp->GetLastErrorText();
    EXPECT_EQ(ReadAll(target), "the good earlier copy");
    EXPECT_FALSE(fs::exists(target.string() + ".part"));
    std::string error;
    // The server is stopped by now, so a new login must fail, and its message must not contain the
    // password.
    EXPECT_EQ(FtpConnect(Login(), error), nullptr);
    EXPECT_EQ(error.find(s_password), std::string::npos);
}

TEST_F(RealFtpSessionTest, UploadBrokenByTheServerIsATransferFailure)
{
    const std::size_t size = 24 * 1024 * 1024;
    WriteAll(Local() / "big.bin", RandomBytes(size, 3));
    auto ftp = Connect();
    ASSERT_NE(ftp, nullptr);
    std::thread killer([&] {
        // For an upload the growing file is the one in the server's folder, watched under its
        // final name. Stopping the server while it is held guarantees that the upload is cut
        // short.
        EXPECT_TRUE(s_server->PauseWhileGrowing(Server() / "big.bin", size, 10000));
        s_server->Stop();
    });
    EXPECT_FALSE(ftp->PutFile((Local() / "big.bin").string(), "big.bin", FtpTransferControl{}));
    killer.join();
    EXPECT_EQ(ftp->GetLastError(), ERROR_FTP_TRANSFER) << ftp->GetLastErrorText();
    EXPECT_EQ(ftp->GetLastErrorText().find(s_password), std::string::npos);
}

}  // namespace
