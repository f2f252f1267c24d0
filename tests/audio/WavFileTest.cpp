/*
 * Checks how WAV recordings are read, validated, named, scaled for display and fetched over FTP.
 * Wav and Samples build file images in memory; these go straight to the reader through Read, or to
 * disk for the functions that take a path. Each function reports trouble in its own way, and the
 * tests follow that: the reader returns an error text, the calibration check shows a message box,
 * and the fetch writes a log line and returns false. The fetch tests use the fixture's server,
 * whose files lie below base/server, and receive into base/local.
 */
#include "audio/WavFile.h"
#include "WavBytes.h"
#include "audio/GenAudioMange.h"
#include "sysload/FtpSiteFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ftptest::ReadAll;
using ftptest::WriteAll;

// The default limit lies well above the few samples the in-memory tests use, so a cut appears only
// where a test passes a limit of its own.
RecordedSamples Read(const std::string& bytes, std::size_t limit = 1000)
{
    return ReadRecordedSamples(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), limit);
}

TEST(WavReading, ReadsSamplesAndTheirExtremes)
{
    RecordedSamples mixed = Read(Wav(Samples({100, -3000, 2500, 7})));
    EXPECT_EQ(mixed.error, "");
    EXPECT_EQ(mixed.samples, (std::vector<short>{100, -3000, 2500, 7}));
    // The extremes keep their sign, while Peak is the greater distance from zero: here 3000 from
    // the -3000, not 2500.
    EXPECT_EQ(mixed.largest, 2500);
    EXPECT_EQ(mixed.smallest, -3000);
    EXPECT_EQ(mixed.Peak(), 3000);

    // All below zero: the largest is a real sample, not a starting value.
    RecordedSamples negative = Read(Wav(Samples({-5, -20, -1})));
    EXPECT_EQ(negative.largest, -1);
    EXPECT_EQ(negative.smallest, -20);
    EXPECT_EQ(negative.Peak(), 20);

    // 32768 does not fit into a 16-bit sample, so the magnitude has to be taken in a wider type;
    // negating within a short would give -32768 again.
    EXPECT_EQ(Read(Wav(Samples({-32768}))).Peak(), 32768);
    EXPECT_EQ(Read(Wav("")).Peak(), 0);
}

TEST(WavReading, StopsAtTheLimitOrTheEndOfTheFile)
{
    // The limit counts samples, not bytes: 3 keeps three of the five, which are 6 bytes of data.
    EXPECT_EQ(Read(Wav(Samples({1, 2, 3, 4, 5})), 3).samples, (std::vector<short>{1, 2, 3}));
    // A limit beyond the end is no error; the reader returns what the file holds.
    EXPECT_EQ(Read(Wav(Samples({1, 2})), 80000).samples.size(), 2u);
    // A stereo or 8-bit file is read as pairs of bytes, as the units' files are.
    EXPECT_EQ(Read(Wav(std::string("\x01\x02\x03", 3), 2, 8000, 8)).samples, (std::vector<short>{0x0201}));
}

TEST(WavReading, RefusesHostileHeadersWithoutReadingPastTheBytes)
{
    // A valid image of 44 header bytes and 6 data bytes. The cases below cut it or change one
    // field of it, so each refusal has a single cause.
    std::string good = Wav(Samples({1, 2, 3}));
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"short header", good.substr(0, 43), "The file is shorter than a WAV header."},
        {"nothing", "", "The file is shorter than a WAV header."},
        {"no RIFF", "RIFX" + good.substr(4), "The file is not a WAV file."},
        {"no data tag", good.substr(0, 36) + "LIST" + good.substr(40), "The file is not a WAV file."},
        {"data size past the end",
         [&] {
             // The three samples take 6 bytes, so 7 is the smallest data size that reaches past
             // the end.
             auto b = good;
             PutDword(b, 40, 7);
             return b;
         }(),
         "The WAV header gives sizes larger than the file."},
        {"huge data size",
         [&] {
             // Added to the 44 header bytes in 32 bits, this size would wrap round to 43 and look
             // small enough, so the comparison must not depend on such a sum.
             auto b = good;
             PutDword(b, 40, 0xFFFFFFFF);
             return b;
         }(),
         "The WAV header gives sizes larger than the file."},
        {"huge chunk size",
         [&] {
             // The size at offset 4 covers the whole RIFF chunk. It is checked too, although the
             // data size at offset 40 is still right here.
             auto b = good;
             PutDword(b, 4, 0xFFFFFFF0);
             return b;
         }(),
         "The WAV header gives sizes larger than the file."},
        {"format chunk not 16",
         [&] {
             // The reader expects the data tag at offset 36, which holds only for a format chunk
             // of 16 bytes; any other size is refused with the same text as sizes that are too
             // large.
             auto b = good;
             PutDword(b, 16, 18);
             return b;
         }(),
         "The WAV header gives sizes larger than the file."},
    };
    for (const Case& c : cases) {
        // A buffer of exactly the file's size: the sanitizer stops any read past it.
        std::vector<unsigned char> exact(c.bytes.begin(), c.bytes.end());
        RecordedSamples read = ReadRecordedSamples(exact.data(), exact.size(), 1000);
        EXPECT_EQ(read.error, c.error) << c.what;
        // A refused file must not leave samples behind that a caller could use without looking at
        // the error.
        EXPECT_TRUE(read.samples.empty()) << c.what;
    }
}

// Fills in the path by plain replacement, so a percent sign in the path has no meaning. The
// message must contain %s: without it find returns npos and replace throws.
std::string WithPath(std::string message, const std::string& path)
{
    return message.replace(message.find("%s"), 2, path);
}

// Gives each test a folder of its own, named after the test and emptied before it starts.
class AudioFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::path(KORLA_TEST_OUTPUT_DIR) / "audio-files" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files of an earlier run have to go: the naming test uses a fixed time, and a leftover
        // recording would turn its first expected name into the one ending in _2.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    fs::path folder;
};

TEST_F(AudioFiles, ReadsAFileOnlyAsFarAsTheLimitNeedsAndChecksItsSizesAgainstTheWholeFile)
{
    std::vector<short> many(20000, 5);
    // Only the very last sample is loud, so a peak of 9000 proves that the reader reached the end
    // of the 40000 data bytes.
    many[19999] = -9000;
    WriteAll(folder / "long.wav", Wav(Samples(many)));
    RecordedSamples head = ReadRecordedSamples((folder / "long.wav").string(), 100);
    EXPECT_EQ(head.error, "");
    EXPECT_EQ(head.samples.size(), 100u);
    EXPECT_EQ(ReadRecordedSamples((folder / "long.wav").string(), 80000).Peak(), 9000);

    WriteAll(folder / "cut.wav", Wav(Samples(many)).substr(0, 1000));  // a transfer that stopped early
    // The 100 samples asked for need only 244 bytes and are all there, yet the file is refused
    // because its header promises more data than the 1000 bytes can hold.
    EXPECT_EQ(ReadRecordedSamples((folder / "cut.wav").string(), 100).error,
              "The WAV header gives sizes larger than the file.");
    EXPECT_EQ(ReadRecordedSamples((folder / "missing.wav").string(), 100).error, "The file cannot be opened.");
}

TEST_F(AudioFiles, CalibrationCheckNamesTheReason)
{
    ScriptedMessageBoxes boxes(IDOK);
    // A file of 48 bytes. The size limit is inclusive: padded to 512000 bytes, which is 500 *
    // 1024, it still passes, and one byte more fails. The padding behind the data does not matter.
    std::string mono = Wav(Samples({1, 2}));
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;  // null: passes
    } cases[] = {
        {"ok.wav", mono, nullptr},
        {"max.wav", mono + std::string(512000 - mono.size(), '\0'), nullptr},
        {"big.wav", mono + std::string(512001 - mono.size(), '\0'),
         "File %s is too big.\nFile size should not exceed 500KB."},
        {"empty.wav", "", "File %s has illegal size."},
        {"short.wav", mono.substr(0, 43), "File %s is an empty file."},
        {"stereo.wav", Wav(Samples({1, 2}), 2), "File %s has an illegal format."},
        {"fast.wav", Wav(Samples({1, 2}), 1, 16000), "File %s has an illegal format."},
        {"8bit.wav", Wav("\x01\x02", 1, 8000, 8), "File %s has an illegal format."},
    };
    for (const Case& c : cases) {
        fs::path path = folder / c.name;
        WriteAll(path, c.bytes);
        // Boxes of the previous case would spoil the count and the last text.
        boxes.Clear();
        EXPECT_EQ(CheckCalibrationFile(path.string()), c.message == nullptr) << c.name;
        if (c.message == nullptr) {
            EXPECT_EQ(boxes.Count(), 0u) << c.name;
            continue;
        }
        ASSERT_EQ(boxes.Count(), 1u) << c.name;
        EXPECT_EQ(boxes.Last().request.text, WithPath(c.message, path.string()));
        EXPECT_EQ(boxes.Last().request.caption, "TX Calibration Error");
        EXPECT_TRUE(boxes.Last().request.type & MB_ICONSTOP);
    }
    // A file that does not exist is reported as one of illegal size; there is no separate text for
    // it.
    EXPECT_FALSE(CheckCalibrationFile((folder / "absent.wav").string()));
    EXPECT_EQ(boxes.Last().request.text, WithPath("File %s has illegal size.", (folder / "absent.wav").string()));
}

TEST_F(AudioFiles, LocalNamesCarryTheTimeAndNeverOverwriteEachOther)
{
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so 107 and 2 mean March 2007.
    when.tm_year = 107;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 3;
    when.tm_sec = 22;
    // With -1 mktime works out daylight saving itself; a fixed value could move the hour in some
    // time zones and change the expected name.
    when.tm_isdst = -1;
    std::time_t now = std::mktime(&when);
    std::string first = AudioLocalPath(folder.string(), "Radio1@Channel_A", now);
    EXPECT_EQ(first, (folder / "Radio1@Channel_A_05_Mar_2007_14-03-22.wav").string());
    // The first name must be taken on disk before the second call, which then adds _2 for the same
    // second.
    WriteAll(first, "x");
    std::string second = AudioLocalPath(folder.string(), "Radio1@Channel_A", now);
    EXPECT_EQ(second, (folder / "Radio1@Channel_A_05_Mar_2007_14-03-22_2.wav").string());
}

TEST(YScale, TakesLargerRangesAtOnceAndSmallerOnesAtTheSixthAsking)
{
    struct Step {
        int peak;
        int index;
    };
    // A peak that needs a larger range switches at once, but a smaller range must be asked for six
    // times running. After 20000 the index stays 4 for five peaks of 3000 and becomes 2 at the
    // sixth. The bound belongs to the smaller range: 2500 leads to index 1, 2501 to index 2.
    const std::vector<Step> steps = {
        {20000, 4}, {3000, 4},  {3000, 4}, {3000, 4}, {3000, 4}, {3000, 4}, {3000, 2},  // sixth 3000: 8192
        {3000, 2},  {30000, 4},                                                         // larger: at once
        {2500, 4},  {2500, 4},  {2500, 4}, {2500, 4}, {2500, 4}, {2500, 1},             // exactly 2500: 2500
        {2501, 2},  {40000, 4}, {1, 4},
    };
    // One object goes through all steps, because the count of askings lives in it.
    GenAudioMange scale;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        scale.SelectYScale(steps[i].peak);
        EXPECT_EQ(scale.m_nCurrentYRange, steps[i].index) << "step " << i << " peak " << steps[i].peak;
    }
}

class AudioFetch : public ftptest::FtpSiteFixture {};

TEST_F(AudioFetch, CopiesTheRecordingFromTheUnitsLogFolder)
{
    std::string recording = Wav(Samples({1, -2, 3}));
    WriteAll(base / "server" / "ata0" / "Log" / "chA.wav", recording);
    GenAudioMange fetch;
    std::string localPath;
    std::string ip = peers::AddressText(server->Address());
    ASSERT_TRUE(fetch.FTPGetAudioFile("chA.wav", localPath, (base / "local").string(), "Radio1@Channel_A", ip));
    EXPECT_EQ(fs::path(localPath).parent_path(), base / "local");
    // rfind from position 0 is a test for the prefix only; the rest of the name holds the current
    // time and cannot be predicted.
    EXPECT_EQ(fs::path(localPath).filename().string().rfind("Radio1@Channel_A_", 0), 0u);
    EXPECT_EQ(ReadAll(localPath), recording);
    EXPECT_TRUE(log.Has("FtpConnection was closed"));
}

// The local name is made from names the OMC or the unit sent (resource names): whatever they hold, the recording
// lands in the folder it was fetched to.
TEST_F(AudioFetch, HostileNamesStayOneFileInsideTheFolder)
{
    std::string recording = Wav(Samples({1, -2, 3}));
    WriteAll(base / "server" / "ata0" / "Log" / "chA.wav", recording);
    std::string ip = peers::AddressText(server->Address());
    fs::path folder = base / "local" / "recordings";
    fs::create_directories(folder);
    // The names mix both kinds of separators, dot names, an absolute path and control characters.
    // Unchanged, "a/b" would put the recording into a subfolder a.
    for (const std::string& name : {std::string("../../../tmp/x"), std::string("/abs"), std::string("a/b"),
                                    std::string(".."), std::string(""), std::string("."), std::string("..\\..\\x"),
                                    std::string("a\\b"), std::string("ctl\x01\x1f\x7f"), std::string("../")}) {
        SCOPED_TRACE(name);
        GenAudioMange fetch;
        std::string localPath;
        ASSERT_TRUE(fetch.FTPGetAudioFile("chA.wav", localPath, folder.string(), name + "@Channel_A", ip));
        EXPECT_EQ(fs::path(localPath).parent_path(), folder);
        EXPECT_EQ(ReadAll(localPath), recording);
    }
    // The check in the loop covers only the path that was returned; this walk also finds anything
    // written elsewhere below base.
    for (const auto& [path, bytes] : ftptest::FolderContents(base))
        EXPECT_TRUE(path.starts_with("server/") || path.starts_with("local/recordings/")) << path;
}

TEST_F(AudioFetch, LogsEachFailureAndReportsFalse)
{
    GenAudioMange fetch;
    std::string localPath;
    std::string ip = peers::AddressText(server->Address());
    // The server has no ata0/Log folder yet, so the fetch stops before it asks for the file.
    EXPECT_FALSE(fetch.FTPGetAudioFile("chA.wav", localPath, (base / "local").string(), "R", ip));
    EXPECT_TRUE(log.Has("Failed to set //ata0/Log directory on " + ip));

    fs::create_directories(base / "server" / "ata0" / "Log");
    EXPECT_FALSE(fetch.FTPGetAudioFile("none.wav", localPath, (base / "local").string(), "R", ip));
    // localPath is filled in even when the transfer fails, and the log line names it.
    EXPECT_TRUE(log.Has("Failed to get fileNameFrom none.wav, to file_nameTo " + localPath + " from " + ip));
    // A failed transfer must not leave an empty or partial file that looks like a recording.
    EXPECT_FALSE(fs::exists(localPath));

    // With a wrong password the fetch fails at the login, which shows in a different log line.
    SetFtpSiteCredentials(server->Address(), ftptest::kUser, "wrong", FTP_SITE_GU);
    EXPECT_FALSE(fetch.FTPGetAudioFile("none.wav", localPath, (base / "local").string(), "R", ip));
    EXPECT_TRUE(log.Has("InternetException!  "));
}

}  // namespace
