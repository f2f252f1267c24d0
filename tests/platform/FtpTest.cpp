// The FTP session against the simulated server: commands as written, active mode, byte-exact transfers, failures
// with their texts, cancel and a broken download that leave the earlier local file in place, hostile listings and
// stalled transfers that end by the listing cap, the time limits or a cancel; the listing parser.
#include "platform/Ftp.h"
#include "peers/FtpTestFiles.h"
#include "peers/SimulatedFtp.h"
#include "peers/SimulatedOmc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using peers::RandomBytes;
using peers::ReadAll;
using peers::WriteAll;

// Each test gets its own simulated server and directory tree. The server works out of
// m_base/server and the client's files lie under m_base/local, so a test can check both ends of a
// transfer on disk. The server is up before the test body starts, and the body opens its session
// through Connect.
class FtpSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The process id keeps two simultaneous runs of the same test apart; without it the
        // remove_all below would delete the other run's files.
        m_base = fs::path(KORLA_TEST_OUTPUT_DIR) / "ftp-session" / (name + "-" + std::to_string(getpid()));
        fs::remove_all(m_base);
        fs::create_directories(m_base / "server");
        fs::create_directories(m_base / "local");
        m_server = std::make_unique<peers::SimulatedFtp>(peers::LoopbackAddressFor("FtpSession" + name),
                                                         m_base / "server", "vxworks", "s3cret-pw");
        // A fatal failure here skips the test body but not TearDown, so m_server has to be set
        // before this check.
        ASSERT_TRUE(m_server->Listening());
    }
    void TearDown() override
    {
        // The server stops before the directory it works in is removed. The refusals test has
        // already stopped it by then, so Stop has to bear a second call.
        m_server->Stop();
        fs::remove_all(m_base);
    }

    FtpLogin Login(const std::string& password = "s3cret-pw") const
    {
        return FtpLogin{peers::AddressText(m_server->Address()), m_server->Port(), "vxworks", password, "test"};
    }
    // Reports a failed login through EXPECT, because the ASSERT macros need a function that
    // returns void. The test then goes on with a null pointer, so callers check the result with
    // ASSERT_NE before using it.
    std::unique_ptr<IFtpConnection> Connect()
    {
        std::string error;
        auto connection = FtpConnect(Login(), error);
        EXPECT_NE(connection, nullptr) << error;
        return connection;
    }

    fs::path m_base;
    std::unique_ptr<peers::SimulatedFtp> m_server;
};

TEST_F(FtpSessionTest, FilesTravelByteForByteInActiveModeWithTheDirectoryCommandsAsWritten)
{
    // Backslash and colon are ordinary characters in a POSIX file name, so this makes one
    // directory with that whole name, not a nested path.
    fs::create_directories(m_base / "server" / "NV_RAM_DEV:\\CommObj");
    // The size is 3,145,745 bytes: the 17 beyond 3 MiB leave a partial last block, which a
    // transfer counting in whole blocks would lose.
    std::string big = RandomBytes(3 * 1024 * 1024 + 17, 1);
    WriteAll(m_base / "local" / "Main.out", big);
    auto ftp = Connect();
    ASSERT_NE(ftp, nullptr);

    ASSERT_TRUE(ftp->SetCurrentDirectory("NV_RAM_DEV:\\CommObj"));
    ASSERT_TRUE(ftp->CreateDirectory("V2.1"));
    ASSERT_TRUE(ftp->SetCurrentDirectory("V2.1"));
    std::string pwd;
    ASSERT_TRUE(ftp->GetCurrentDirectory(pwd));
    EXPECT_EQ(pwd, "/NV_RAM_DEV:\\CommObj/V2.1");
    std::uint64_t lastProgress = 0;
    // No cancel flag is given. The callback keeps just the latest count, which has to end at the
    // full size of the file.
    FtpTransferControl control{[&](std::uint64_t done) { lastProgress = done; }, nullptr};
    ASSERT_TRUE(ftp->PutFile((m_base / "local" / "Main.out").string(), "Main.out", control));
    EXPECT_EQ(lastProgress, big.size());
    EXPECT_EQ(ReadAll(m_base / "server" / "NV_RAM_DEV:\\CommObj" / "V2.1" / "Main.out"), big);

    std::vector<FtpFileInfo> entries;
    ASSERT_TRUE(ftp->FindFiles("*.*", entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Main.out");
    EXPECT_EQ(entries[0].size, big.size());
    EXPECT_FALSE(entries[0].isDirectory);

    ASSERT_TRUE(ftp->GetFile("Main.out", (m_base / "local" / "copy").string(), FtpTransferControl{}));
    EXPECT_EQ(ReadAll(m_base / "local" / "copy"), big);
    EXPECT_FALSE(fs::exists(m_base / "local" / "copy.part"));

    std::vector<std::string> commands = m_server->Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "CWD NV_RAM_DEV:\\CommObj"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "STOR Main.out"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "RETR Main.out"), commands.end());
    // With passive mode and EPRT ruled out here, the PORT looked for after the loop shows that the
    // data connections were opened in active mode.
    for (const std::string& command : commands) {
        EXPECT_FALSE(command.starts_with("PASV") || command.starts_with("EPSV") || command.starts_with("EPRT"))
            << command;
        // libcurl never walks directories of its own: every CWD is one the caller asked for.
        if (command.starts_with("CWD ")) {
            EXPECT_TRUE(command == "CWD NV_RAM_DEV:\\CommObj" || command == "CWD V2.1") << command;
        }
    }
    EXPECT_NE(std::find_if(commands.begin(), commands.end(), [](const auto& c) { return c.starts_with("PORT "); }),
              commands.end());
}

// Two kinds of failure are kept apart: a missing directory is refused by the server, whose 550
// reaches the error text, while a malformed name is refused before any command leaves, which the
// cleared and still empty command log proves.
TEST_F(FtpSessionTest, RefusalsAndBadNamesFailWithoutSendingAnything)
{
    auto ftp = Connect();
    ASSERT_NE(ftp, nullptr);
    EXPECT_FALSE(ftp->SetCurrentDirectory("missing"));
    EXPECT_EQ(ftp->GetLastError(), ERROR_FTP_REFUSED);
    EXPECT_NE(ftp->GetLastErrorText().find("550"), std::string::npos) << ftp->GetLastErrorText();

    m_server->ClearCommands();
    // A line break inside a name would end the command early and make "DELE y" a command of its
    // own. The NUL case needs its explicit length of 4, or the string would stop at "n" and be a
    // valid name.
    for (const std::string& bad :
         {std::string("x\r\nDELE y"), std::string("a\nb"), std::string("n\0ul", 4), std::string()}) {
        EXPECT_FALSE(ftp->CreateDirectory(bad));
        EXPECT_EQ(ftp->GetLastError(), ERROR_FTP_BAD_ARGUMENT);
        // /dev/null can be opened for reading, so the refusal has to come from the remote name and
        // not from the local file.
        EXPECT_FALSE(ftp->PutFile("/dev/null", bad, FtpTransferControl{}));
    }
    EXPECT_TRUE(m_server->Commands().empty());

    std::string error;
    EXPECT_EQ(FtpConnect(Login("wrong"), error), nullptr);
    EXPECT_FALSE(error.empty());
    // The error text may reach a screen or a log, so it must repeat neither the password that was
    // tried nor the user name.
    EXPECT_EQ(error.find("wrong"), std::string::npos);
    EXPECT_EQ(error.find("vxworks"), std::string::npos);

    m_server->Stop();
    EXPECT_EQ(FtpConnect(Login(), error), nullptr);
    // Searching for the first part of the password also finds a text that holds it cut short.
    EXPECT_EQ(error.find("s3cret"), std::string::npos);
}

TEST_F(FtpSessionTest, BrokenOrCancelledDownloadKeepsTheEarlierLocalFile)
{
    WriteAll(m_base / "server" / "big.cfg", RandomBytes(2 * 1024 * 1024, 2));
    WriteAll(m_base / "local" / "big.cfg", "the good earlier copy");
    auto ftp = Connect();
    ASSERT_NE(ftp, nullptr);

    // The connection breaks after 100,000 of 2,097,152 bytes, so the download fails with part of
    // the data already received.
    m_server->DropTransferAfter("big.cfg", 100000);
    EXPECT_FALSE(ftp->GetFile("big.cfg", (m_base / "local" / "big.cfg").string(), FtpTransferControl{}));
    EXPECT_EQ(ReadAll(m_base / "local" / "big.cfg"), "the good earlier copy");
    EXPECT_FALSE(fs::exists(m_base / "local" / "big.cfg.part"));

    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // The hold is set before the download starts; otherwise the 2 MiB could arrive complete before
    // the other thread raises the flag.
    m_server->HoldTransfer("big.cfg");
    // The flag is raised before the transfer is released, so no further data can complete the
    // download first. The wait's result is not checked: even after its 5 seconds run out the
    // thread cancels and releases, and GetFile is not left waiting.
    std::thread canceller([&] {
        m_server->WaitForTransferStart("big.cfg", 5000);
        cancel->store(true);
        m_server->ReleaseTransfer();
    });
    EXPECT_FALSE(ftp->GetFile("big.cfg", (m_base / "local" / "big.cfg").string(), FtpTransferControl{{}, cancel}));
    canceller.join();
    EXPECT_EQ(ftp->GetLastError(), ERROR_FTP_CANCELLED);
    EXPECT_EQ(ReadAll(m_base / "local" / "big.cfg"), "the good earlier copy");
    EXPECT_FALSE(fs::exists(m_base / "local" / "big.cfg.part"));
}

// The time limits of the calls made while it lives.
class ScopedFtpTimeLimits {
public:
    explicit ScopedFtpTimeLimits(const FtpTimeLimits& limits) : m_earlier(SetFtpTimeLimits(limits)) {}
    // The limits are set by a free function and not on one connection, so without this they would
    // carry over into later calls and tests.
    ~ScopedFtpTimeLimits() { SetFtpTimeLimits(m_earlier); }

private:
    FtpTimeLimits m_earlier;
};

// A hostile server cannot hold a listing or a download for ever, nor make the listing fill the memory: a listing is
// refused at its cap, every call ends by its time limit, and a cancel stops a listing in any phase.
TEST_F(FtpSessionTest, HostileListingsEndAtTheCapTheTimeLimitOrTheOperatorsCancel)
{
    using Mode = peers::SimulatedFtp::ListingMode;
    constexpr long kShortLimitMs = 1500;
    // A case has either the short limit or the cancel, not both, so the expected error names the
    // one thing that ended the call. The cancelled cases run with the default limits.
    const struct {
        const char* what;
        Mode mode;
        bool shortLimit;
        bool cancel;
        DWORD error;
    } cases[] = {
        {"endless", Mode::Endless, false, false, ERROR_FTP_LISTING_TOO_LARGE},
        {"trickled", Mode::Trickle, true, false, ERROR_FTP_TIMEOUT},
        {"never answered", Mode::Silent, true, false, ERROR_FTP_TIMEOUT},
        {"trickled, cancelled", Mode::Trickle, false, true, ERROR_FTP_CANCELLED},
        {"never answered, cancelled", Mode::Silent, false, true, ERROR_FTP_CANCELLED},
    };
    // One connection serves all the cases, so each also shows that the session can still be used
    // after the failure before it.
    auto ftp = Connect();
    ASSERT_NE(ftp, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_server->SetListingMode(c.mode);
        m_server->ClearCommands();
        FtpTimeLimits limits;
        if (c.shortLimit)
            limits.commandMs = kShortLimitMs;
        ScopedFtpTimeLimits scoped(limits);
        FtpTransferControl control;
        control.cancel = std::make_shared<std::atomic<bool>>(false);
        std::chrono::steady_clock::time_point cancelledAt;
        std::thread operatorThread;
        if (c.cancel)
            operatorThread = std::thread([&] {
                // The flag must go up in the middle of FindFiles: the thread waits for the listing
                // to reach the server, then 300 ms more. The time is noted before the store, so
                // the measured delay covers the whole reaction.
                m_server->WaitForListing(10000);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                cancelledAt = std::chrono::steady_clock::now();
                control.cancel->store(true);
            });
        std::vector<FtpFileInfo> entries;
        EXPECT_FALSE(ftp->FindFiles("*.*", entries, control));
        // Taken before the join, so that waiting for the thread does not count as part of the
        // call. The join also makes cancelledAt, written by that thread, readable here without a
        // race.
        auto endedAt = std::chrono::steady_clock::now();
        if (operatorThread.joinable())
            operatorThread.join();
        EXPECT_EQ(ftp->GetLastError(), c.error) << ftp->GetLastErrorText();
        // Rows received before the failure are not handed out as if they were a complete listing.
        EXPECT_TRUE(entries.empty());
        if (c.cancel) {
            EXPECT_LT(endedAt - cancelledAt, std::chrono::seconds(2));
        }
    }
    // After five failed listings the same connection still has to deliver a normal one.
    m_server->SetListingMode(Mode::Normal);
    std::vector<FtpFileInfo> entries;
    EXPECT_TRUE(ftp->FindFiles("*.*", entries)) << ftp->GetLastErrorText();
}

TEST_F(FtpSessionTest, ADownloadThatStallsEndsByItsTimeLimitAndKeepsTheEarlierLocalFile)
{
    WriteAll(m_base / "server" / "big.cfg", RandomBytes(100000, 4));
    WriteAll(m_base / "local" / "big.cfg", "the good earlier copy");
    auto ftp = Connect();
    ASSERT_NE(ftp, nullptr);
    FtpTimeLimits limits;
    limits.fileMs = 1500;
    ScopedFtpTimeLimits scoped(limits);
    m_server->HoldTransfer("big.cfg");
    EXPECT_FALSE(ftp->GetFile("big.cfg", (m_base / "local" / "big.cfg").string(), FtpTransferControl{}));
    // Released after GetFile has returned, so the 1500 ms file limit is what ends the call and not
    // the arrival of the data.
    m_server->ReleaseTransfer();
    EXPECT_EQ(ftp->GetLastError(), ERROR_FTP_TIMEOUT) << ftp->GetLastErrorText();
    EXPECT_EQ(ReadAll(m_base / "local" / "big.cfg"), "the good earlier copy");
    EXPECT_FALSE(fs::exists(m_base / "local" / "big.cfg.part"));
}

TEST(FtpListingTest, UnixAndDosLinesAreRead)
{
    // Lines without a year are dated against this fixed moment. "Dec 16 10:30" lies 13.5 hours
    // before it and falls in 2026; "Dec 20 10:30" would lie more than three days ahead, so it is
    // taken as 2025, giving 1766226600.
    const std::int64_t now = 1797465600;  // 2026-12-17 00:00 UTC
    // The lines cover spaces in names, a missing group column, a size beyond 32 bits, a link whose
    // target is cut from the name, and DOS years of two and four digits. 01:05PM has to be read as
    // 13:05.
    struct Case {
        const char* line;
        bool parsed;
        const char* name;
        bool directory;
        std::uint64_t size;
        std::int64_t time;
    } cases[] = {
        {"-rw-r--r-- 1 ftp ftp 1234 Dec 16 10:30 unit 1.cfg", true, "unit 1.cfg", false, 1234, 1797417000},
        {"drwxr-xr-x 2 ftp ftp 4096 Jan  5  2025 V1.0", true, "V1.0", true, 4096, 1736035200},
        {"-rw-r--r-- 1 ftp 70000000000 Dec 20 10:30 old.bin", true, "old.bin", false, 70000000000ULL, 1766226600},
        {"lrwxrwxrwx 1 ftp ftp 7 Jan  5  2025 link -> target", true, "link", false, 7, 1736035200},
        {"12-16-26  10:30AM       <DIR>          V2", true, "V2", true, 0, 1797417000},
        {"12-16-2026  01:05PM   99 a.cfg", true, "a.cfg", false, 99, 1797426300},
        {"total 12", false, "", false, 0, 0},
        {"", false, "", false, 0, 0},
        {"garbage line here", false, "", false, 0, 0},
    };
    for (const Case& c : cases) {
        FtpFileInfo entry;
        ASSERT_EQ(ParseFtpListLine(c.line, now, entry), c.parsed) << c.line;
        if (!c.parsed)
            continue;
        EXPECT_EQ(entry.name, c.name) << c.line;
        EXPECT_EQ(entry.isDirectory, c.directory) << c.line;
        EXPECT_EQ(entry.size, c.size) << c.line;
        EXPECT_EQ(entry.lastWrite, c.time) << c.line;
    }
    // The entries for the directory itself and its parent parse as lines but are dropped from the
    // listing, and the CRLF line ends must not stick to the names, or "." would not be recognised.
    EXPECT_EQ(
        ParseFtpListing("drwxr-xr-x 2 a b 1 Jan  5  2025 .\r\ndrwxr-xr-x 2 a b 1 Jan  5  2025 ..\r\n", now).size(), 0u);
}

// A pattern has to cover the whole name, so "V1" does not match "V10". "*.*" matches every name,
// even "vxWorks" without a dot, as in Windows file searches.
TEST(FtpListingTest, PatternsMatchAsFileSearches)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.cfg", "unit.cfg", true}, {"*.cfg", "unit.cfg.bak", false},
        {"*.*", "vxWorks", true},    {"V1", "V1", true},
        {"V1", "V10", false},        {"?1", "V1", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FtpPatternMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

}  // namespace
