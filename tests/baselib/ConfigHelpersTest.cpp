/*
 * Checks the small helpers behind configuration loading: file slots, file sizes, index and version
 * checks, lines of init.cfg, sounds, the local address and the keep-alive time. Many of them
 * report trouble only as log lines, so their tests run on the log fixture and read the lines back
 * from RelayCapture. Several helpers keep process-wide settings; the tests that change the sound
 * service, the keep-alive time or the local address put them back at the end, since later tests in
 * the same process would see them.
 */
#include "LogTestSupport.h"

#include "baselib/config_helpers.h"
#include "baselib/file_slot.h"
#include "platform/Format.h"
#include "platform/Socket.h"
#include "platform/Sound.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace fs = std::filesystem;

namespace {

using ConfigHelpersTest = LogCoreTest;

void SetSlotPath(sFileSlot& slot, const fs::path& path)
{
    CopyText(slot.path, sizeof slot.path, path.string().c_str());
}

// Plays nothing and keeps each path with its flags in call order, so a test can tell waiting from
// non-waiting playback.
class RecordingSoundService : public ISoundService {
public:
    BOOL Play(const std::string& path, UINT flags) override
    {
        played.emplace_back(path, flags);
        return result;
    }
    std::vector<std::pair<std::string, UINT>> played;
    // Success by default; a failure would make PlaySoundThread log a line at level 4.
    BOOL result = TRUE;
};

}  // namespace

TEST_F(ConfigHelpersTest, FileSlotOpensReadsAndCloses)
{
    // Lets lines up to level 4 through to the capture, so that an empty capture at the end really
    // means that nothing was logged.
    set_window_debug_level(4);
    TempDir dir;
    std::string longLine(1000, 'L');
    WriteWholeFile(dir.Path() / "data.txt", "first\n" + longLine + "\nlast");

    sFileSlot slot;
    SetSlotPath(slot, dir.Path() / "data.txt");
    ASSERT_TRUE(OpenFileSlot(slot, "r"));
    char line[FILE_SLOT_LINE_SIZE];
    std::vector<std::string> lines;
    while (ReadFileSlotLine(slot, line))
        lines.push_back(line);
    // Closing also clears the file pointer, which is how a closed slot is told from an open one.
    EXPECT_EQ(CloseFileSlot(slot), 0);
    EXPECT_EQ(slot.file, nullptr);

    // A line longer than 399 characters comes in several reads.
    std::vector<std::string> expected = {"first\n", std::string(399, 'L'), std::string(399, 'L'),
                                         std::string(202, 'L') + "\n", "last"};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(RelayCapture::Taken().empty());
}

TEST_F(ConfigHelpersTest, FileSlotOpenFailuresAreLoggedExceptForTheLogsFolder)
{
    set_window_debug_level(4);
    TempDir dir;
    struct Case {
        fs::path path;
        const char* logged;
    };
    // Only a path that itself ends in Logs fails silently. A missing file inside a Logs folder is
    // logged like any other.
    const Case cases[] = {
        {"", "  {} empty file name"},
        {dir.Path() / "missing" / "Logs", nullptr},
        {dir.Path() / "Logs" / "missing.txt", "is not a valid file name"},
        {dir.Path() / "folder", "is not a valid file name"},  // a folder is not a file, also for reading
    };
    // On Linux fopen can open a folder for reading and only the later read fails, so the slot has
    // to refuse a folder by itself.
    fs::create_directory(dir.Path() / "folder");
    for (const Case& c : cases) {
        // Makes the count of one line below speak for this case alone.
        RelayCapture::Clear();
        sFileSlot slot;
        SetSlotPath(slot, c.path);
        EXPECT_FALSE(OpenFileSlot(slot, "r")) << c.path;
        EXPECT_EQ(slot.file, nullptr);
        if (c.logged == nullptr) {
            EXPECT_TRUE(RelayCapture::Taken().empty()) << c.path;
        } else {
            ASSERT_EQ(RelayCapture::Taken().size(), 1u) << c.path;
            EXPECT_NE(RelayCapture::Taken()[0].find(c.logged), std::string::npos) << RelayCapture::Taken()[0];
            EXPECT_NE(RelayCapture::Taken()[0].find(Format("{%s}", c.path.c_str())), std::string::npos);
        }
    }
}

TEST_F(ConfigHelpersTest, FileSizeOfFilesAndMissingPaths)
{
    set_window_debug_level(4);
    TempDir dir;
    WriteWholeFile(dir.Path() / "five.bin", "12345");
    WriteWholeFile(dir.Path() / "empty.bin", "");
    EXPECT_EQ(GetFileSize((dir.Path() / "five.bin").c_str()), 5);
    EXPECT_EQ(GetFileSize((dir.Path() / "empty.bin").c_str()), 0);
    // A missing path gives -1, so it cannot be mistaken for an empty file with size 0, and it is
    // not logged even at level 4.
    EXPECT_EQ(GetFileSize((dir.Path() / "none.bin").c_str()), -1);
    EXPECT_EQ(GetFileSize(dir.Path().c_str()), -1);  // a folder has no file size
    EXPECT_TRUE(RelayCapture::Taken().empty());
    EXPECT_EQ(GetFileSize(""), 0);
    EXPECT_TRUE(RelayCapture::Contains("  GetFileSize: {} empty file name"));
}

TEST_F(ConfigHelpersTest, IndexRangeCheck)
{
    // The range includes 0 and excludes the count: with 3 entries, 2 is the last good index. With
    // a count of 0 no index is good.
    const std::tuple<int, int, BOOL> cases[] = {
        {0, 3, TRUE}, {2, 3, TRUE}, {3, 3, FALSE}, {-1, 3, FALSE}, {0, 0, FALSE},
    };
    for (const auto& [index, count, expected] : cases)
        EXPECT_EQ(CheckIndexRange(index, count), expected) << index << " " << count;
    // Only the failing cases log, in table order: index 3, index -1, and index 0 of an empty
    // range.
    std::vector<std::string> lines = RelayCapture::Taken();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "  ERROR: Index 3 is not in range =[0, 3)\r\n");
    EXPECT_EQ(lines[1], "  ERROR: Index -1 is not in range =[0, 3)\r\n");
}

TEST(ConfigHelpers, LocalAddressIsStoredOrResolvedOnceWhileItIsZero)
{
    SetLocalHostIp(0x0100007F);
    EXPECT_EQ(GetLocalIp(), 0x0100007Fu);
    // Zero means that no address is known yet, so the next request has to resolve one.
    SetLocalHostIp(0);
    EXPECT_EQ(GetLocalIp(), GetLocalHostIp());
    // Leaves the address unknown again for the tests that follow.
    SetLocalHostIp(0);
}

TEST(ConfigHelpers, VersionCheckComparesMajorMinorThenBuild)
{
    // Parts are compared as whole numbers, so 4.10 is newer than 4.3. With the same major and
    // minor the build must be greater than the given 9: build 10 passes, 9 does not. A newer major
    // or minor passes whatever the build is. A build that starts with digits counts up to the
    // first other character, as in 10b.
    const std::pair<const char*, BOOL> cases[] = {
        {"4.3_10", TRUE}, {"4.3_9", FALSE}, {"4.3_8", FALSE},  {"4.4_9", TRUE},   {"4.4_0", TRUE},   {"4.10_1", TRUE},
        {"5.0.1", TRUE},  {"5.0.12", TRUE}, {"4.2_99", FALSE}, {"3.9_99", FALSE}, {"4.3/10", TRUE},  {"4.3", FALSE},
        {"4", FALSE},     {"", FALSE},      {"x.3_10", FALSE}, {"4.3_b", FALSE},  {"4.3_10b", TRUE}, {"04.03_10", TRUE},
    };
    for (const auto& [version, expected] : cases)
        EXPECT_EQ(is_version_at_least(version, 4.3, 9), expected) << version;
    EXPECT_FALSE(is_version_at_least(nullptr, 4.3, 9));
    EXPECT_TRUE(is_version_at_least("4.0_1", 4.0, 0));
    // A high minor number does not outweigh the major: 3.99 stays below 4.0.
    EXPECT_FALSE(is_version_at_least("3.99_1", 4.0, 0));

    // A writable array shows whether parsing changes the caller's text, as strtok would by cutting
    // it at the separators.
    char text[] = "4.3_10";
    is_version_at_least(text, 4.3, 9);
    EXPECT_STREQ(text, "4.3_10");
}

TEST_F(ConfigHelpersTest, InitCfgLinesFillTheirSlots)
{
    struct Case {
        const char* line;
        int slot;
        const char* path;
        int result;
    };
    // A line may use = or a colon, single or double quotes or none, and blanks around the value; a
    // blank inside it is kept. The last two lines fail with -1 and leave the name of the key in
    // the slot, not a path.
    const Case cases[] = {
        {"groupFile = \"Group.txt\"\n", GROUP_FILE_SLOT, "Group.txt", 0},
        {"routingFile=RoutingTBL.txt\r\n", ROUTING_FILE_SLOT, "RoutingTBL.txt", 0},
        {"  psapData : 'C:\\data\\PSAPData.txt'  ", PSAP_FILE_SLOT, "C:\\data\\PSAPData.txt", 0},
        {"countyData=County Data.txt", COUNTY_FILE_SLOT, "County Data.txt", 0},
        {"regionData=RegionData.txt", REGION_FILE_SLOT, "RegionData.txt", 0},
        {"organizationData=Org.txt", AGENCY_FILE_SLOT, "Org.txt", 0},
        {"userIdFile=KTRN_ID.txt", USER_ID_FILE_SLOT, "KTRN_ID.txt", 0},
        {"something else", USER_ID_FILE_SLOT, "userIdFile", -1},
        {"groupFile = \"\"", GROUP_FILE_SLOT, "groupFile", -1},
    };
    for (const Case& c : cases) {
        RelayCapture::Clear();
        sRoutingTblFiles files;
        EXPECT_EQ(ParseInitCfgLine(c.line, files), c.result) << c.line;
        EXPECT_STREQ(files.slot[c.slot].path, c.path) << c.line;
        // The line break of the message is expected as a backslash and an n, because the log
        // escapes control characters inside a line. The message must appear for the failing lines
        // and for no others.
        EXPECT_EQ(
            RelayCapture::Contains("ERROR: Error Reading Routing Table Parameters\\nPlease check you \"init.cfg\" "
                                   "file and restart the application"),
            c.result == -1)
            << c.line;
    }

    sRoutingTblFiles files;
    std::string longValue = "groupFile=" + std::string(600, 'g');
    EXPECT_EQ(ParseInitCfgLine(longValue.c_str(), files), 0);
    // An overlong value is cut to leave room for the terminator, and the line still counts as
    // read.
    EXPECT_EQ(std::string(files.slot[GROUP_FILE_SLOT].path), std::string(MAX_PATH - 1, 'g'));
}

TEST_F(ConfigHelpersTest, SoundThreadWaitsOnlyForProfileSounds)
{
    auto sounds = std::make_shared<RecordingSoundService>();
    auto previous = SetSoundService(sounds);
    PlaySoundThread("/opt/korla/Sounds/Ding.wav");
    PlaySoundThread("/opt/korla/audio/record.wav");
    // Both calls have finished with the service by now, as PlaySoundThread is called directly here
    // and not started as a thread.
    ASSERT_EQ(sounds->played.size(), 2u);
    // The file under Sounds is played with SND_SYNC, so the call waits for its end; the one under
    // audio gets SND_ASYNC.
    EXPECT_EQ(sounds->played[0], std::make_pair(std::string("/opt/korla/Sounds/Ding.wav"), SND_FILENAME | SND_SYNC));
    EXPECT_EQ(sounds->played[1], std::make_pair(std::string("/opt/korla/audio/record.wav"), SND_FILENAME | SND_ASYNC));
    EXPECT_TRUE(RelayCapture::Taken().empty());

    SetSoundService(nullptr);  // the default plays nothing; the thread says so at level 4
    set_window_debug_level(4);
    PlaySoundThread("/opt/korla/Sounds/Ding.wav");
    EXPECT_TRUE(RelayCapture::Contains("PlaySoundThread: could not play /opt/korla/Sounds/Ding.wav"));
    SetSoundService(previous);
}

TEST(ConfigHelpers, KeepAliveSocketsProbeAfterTwentySecondsIdle)
{
    // The time applies to the whole process, so it is kept here and put back at the end.
    DWORD previous = GetSocketKeepAliveTime();
    SetTcpKeepAliveTime();
    // What the machine-wide setting meant: a socket that turns keep-alive on probes after 20 s of silence.
    SOCKET s = CreateTcpSocket();
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_EQ(SetSocketKeepAlive(s, TRUE), 0);
    int on = 0;
    int idleSeconds = 0;
    int intervalSeconds = 0;
    socklen_t size = sizeof(int);
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, &size), 0);
    ASSERT_EQ(getsockopt(s, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, &size), 0);
    ASSERT_EQ(getsockopt(s, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, &size), 0);
    EXPECT_EQ(on, 1);
    // Linux gives both values in seconds: the first probe comes after 20 s without traffic, the
    // next ones 1 s apart.
    EXPECT_EQ(idleSeconds, 20);
    EXPECT_EQ(intervalSeconds, 1);
    closesocket(s);
    SetSocketKeepAliveTime(previous);
}

TEST_F(ConfigHelpersTest, FileNamesOfASetAreLogged)
{
    sRoutingTblFiles files;
    CopyText(files.slot[GROUP_FILE_SLOT].path, MAX_PATH, "Group.txt");
    CopyText(files.slot[STATE_FILE_SLOT].path, MAX_PATH, "StateData.txt");
    PrintRoutingTblFileNames(files);
    std::vector<std::string> lines = RelayCapture::Taken();
    // One line for each of the eight names in a fixed order, group first and state last. Names
    // that were not set are printed too, with nothing between the braces.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "  group file= {Group.txt}");
    EXPECT_EQ(lines[1], "  routing file= {}");
    EXPECT_EQ(lines[7], "  state file= {StateData.txt}");
}
