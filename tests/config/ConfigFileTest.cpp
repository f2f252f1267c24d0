// Configuration files: the complete form, the older forms, refused files and failed saves.
#include "config/ConfigFile.h"

#include "config/ConfigSamples.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary folder, so file names can repeat between tests and DirEntries
// sees only what the running test wrote.
class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/korla-cfg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string PathOf(const std::string& name) const { return (fs::path(m_dir) / name).string(); }

    // The bytes of a complete file, written by hand from the three blocks' images.
    static std::vector<std::uint8_t> CompleteFileBytes()
    {
        // The blocks lie back to back without headers: the record takes bytes 0 to 3968, the radio
        // block starts at 3969 and is 4556 long, and the buttons block starts at 3969 + 4556 =
        // 8525 and is 2754 long, which ends the file at 11279.
        GoldenBytes g(11279);
        g.Bytes(0, SampleRecordBytes().bytes());
        g.Bytes(3969, SampleRadioBytes().bytes());
        g.Bytes(8525, SampleButtonsBytes().bytes());
        return g.bytes();
    }

    // Writes only the first size bytes, which is how older forms and cut files are made from one
    // complete image. size must not exceed bytes.size(). The stream closes on return, so the
    // caller can open the path at once.
    std::string WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes, std::size_t size)
    {
        std::string path = PathOf(name);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
        return path;
    }

    static std::vector<std::uint8_t> ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    std::vector<std::string> DirEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Every byte starts as 0xEE so that a test can tell a byte the reader left alone from one it
    // set, even to zero.
    struct Blocks {
        DBConfigUpdate record = FilledWith<DBConfigUpdate>(0xEE);
        RadioDBConfigData radio = FilledWith<RadioDBConfigData>(0xEE);
        sGuRadioBtnsDescr buttons = FilledWith<sGuRadioBtnsDescr>(0xEE);
        std::size_t byteCount = 0;
    };

    // False means a file that did not open or one the reader refused; the first case also records
    // a test failure, so a test that expects a refusal cannot pass just because the file was
    // missing.
    static bool Read(const std::string& path, Blocks& blocks)
    {
        FilePtr file = OpenConfigFile(path);
        EXPECT_TRUE(file) << path;
        if (!file)
            return false;
        return ReadDBConfigAndTRCConfigFromFile(file.get(), blocks.record, blocks.radio, blocks.buttons,
                                                blocks.byteCount);
    }

    std::string m_dir;
};

TEST_F(ConfigFileTest, NameIsUnitIdDashIpDotCfgInTheFolder)
{
    EXPECT_EQ(GetConfigFileName(m_dir, 4660, "192.168.0.10"), m_dir + "/4660-192.168.0.10.cfg");
    EXPECT_EQ(GetConfigFileName("/x/Templates", 0, "10.0.0.1"), "/x/Templates/0-10.0.0.1.cfg");
}

TEST_F(ConfigFileTest, SaveWritesTheThreeBlocksAndReadsThemBack)
{
    std::string path = GetConfigFileName(m_dir, 4660, "192.168.0.10");
    ASSERT_TRUE(SaveConfigFile(path, SampleRecord(), SampleRadio(), SampleButtons()));

    EXPECT_TRUE(SameBytes(CompleteFileBytes(), ReadAll(path)));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);  // the record holds the sites' pre-shared keys
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"4660-192.168.0.10.cfg"});

    Blocks blocks;
    ASSERT_TRUE(Read(path, blocks));
    EXPECT_EQ(blocks.byteCount, 11279u);
    EXPECT_TRUE(SameBytes(SampleRecordBytes().bytes(), BytesOf(blocks.record)));
    EXPECT_TRUE(SameBytes(SampleRadioBytes().bytes(), BytesOf(blocks.radio)));
    EXPECT_TRUE(SameBytes(SampleButtonsBytes().bytes(), BytesOf(blocks.buttons)));
}

TEST_F(ConfigFileTest, WriterReportsTheBytesItWrote)
{
    FilePtr file(std::fopen(PathOf("direct.cfg").c_str(), "w+b"));
    ASSERT_TRUE(file);
    std::size_t count = 0;
    EXPECT_TRUE(WriteDBConfigAndTRCConfigToFile(file.get(), SampleRecord(), SampleRadio(), SampleButtons(), count));
    EXPECT_EQ(count, 11279u);
    file.reset();
    EXPECT_TRUE(SameBytes(CompleteFileBytes(), ReadAll(PathOf("direct.cfg"))));
}

TEST_F(ConfigFileTest, OlderFormsAreRead)
{
    const std::vector<std::uint8_t> complete = CompleteFileBytes();
    const std::vector<std::uint8_t> untouchedRadio(4556, 0xEE);
    const std::vector<std::uint8_t> untouchedButtons(2754, 0xEE);

    {
        SCOPED_TRACE("record only");
        Blocks blocks;
        ASSERT_TRUE(Read(WriteBytes("a.cfg", complete, 3969), blocks));
        EXPECT_EQ(blocks.byteCount, 3969u);
        EXPECT_TRUE(SameBytes(SampleRecordBytes().bytes(), BytesOf(blocks.record)));
        EXPECT_TRUE(SameBytes(untouchedRadio, BytesOf(blocks.radio)));
        EXPECT_TRUE(SameBytes(untouchedButtons, BytesOf(blocks.buttons)));
    }
    {
        SCOPED_TRACE("record and the older tone records");
        Blocks blocks;
        // 7233 is 3969 + 3264, and 3264 is the eight tone records of 408 bytes at the head of the
        // radio block. The rest of that block is absent from the file and must keep its 0xEE.
        ASSERT_TRUE(Read(WriteBytes("b.cfg", complete, 7233), blocks));
        EXPECT_EQ(blocks.byteCount, 7233u);
        EXPECT_TRUE(SameBytes(SampleRecordBytes().bytes(), BytesOf(blocks.record)));
        std::vector<std::uint8_t> radio = SampleRadioBytes().bytes();
        std::fill(radio.begin() + 3264, radio.end(), 0xEE);
        EXPECT_TRUE(SameBytes(radio, BytesOf(blocks.radio)));
        EXPECT_TRUE(SameBytes(untouchedButtons, BytesOf(blocks.buttons)));
    }
    {
        SCOPED_TRACE("record and radio block: buttons rebuilt");
        LogCapture log;
        Blocks blocks;
        ASSERT_TRUE(Read(WriteBytes("c.cfg", complete, 8525), blocks));
        EXPECT_EQ(blocks.byteCount, 8525u);
        EXPECT_TRUE(SameBytes(SampleRecordBytes().bytes(), BytesOf(blocks.record)));
        EXPECT_TRUE(SameBytes(SampleRadioBytes().bytes(), BytesOf(blocks.radio)));
        // Ports 1 and 2 of the sample are the programmable-button ports.
        std::vector<std::uint8_t> b = BytesOf(blocks.buttons);
        EXPECT_EQ(b[0], 0x00);
        EXPECT_EQ(b[1], 0x02);
        for (int k = 0; k < 2; ++k) {
            // An entry is port, button count and 18 buttons of 19 bytes, 2 + 18 * 19 = 344 bytes,
            // after the two-byte count of entries. The second one therefore starts at 346.
            const std::size_t entry = 2 + 344 * k;
            EXPECT_EQ(b[entry], k + 1);
            EXPECT_EQ(b[entry + 1], 5);
            const std::uint8_t ids[5] = {6, 3, 4, 1, 2};
            for (int j = 0; j < 5; ++j)
                EXPECT_EQ(b[entry + 2 + 19 * j], ids[j]);
        }
        // Slots 5 to 10 of the older data have no known button id, and each of these six is logged
        // for both ports: 2 * 6 = 12.
        EXPECT_EQ(log.Errors().size(), 12u);
    }
}

TEST_F(ConfigFileTest, OlderFormsBecomeCompleteWhenSavedAgain)
{
    const std::vector<std::uint8_t> complete = CompleteFileBytes();
    for (std::size_t size : {std::size_t(3969), std::size_t(7233), std::size_t(8525)}) {
        SCOPED_TRACE(size);
        Blocks blocks;
        // A short file fills only part of the blocks, so the rest gets a defined value for the
        // save to store. At 8525 bytes the read rebuilds the buttons over this fill.
        blocks.radio = FilledWith<RadioDBConfigData>(0);
        blocks.buttons = FilledWith<sGuRadioBtnsDescr>(0);
        std::string path = WriteBytes("old.cfg", complete, size);
        ASSERT_TRUE(Read(path, blocks));
        ASSERT_TRUE(SaveConfigFile(path, blocks.record, blocks.radio, blocks.buttons));

        Blocks again;
        ASSERT_TRUE(Read(path, again));
        EXPECT_EQ(again.byteCount, 11279u);
        EXPECT_TRUE(SameBytes(BytesOf(blocks.record), BytesOf(again.record)));
        EXPECT_TRUE(SameBytes(BytesOf(blocks.radio), BytesOf(again.radio)));
        EXPECT_TRUE(SameBytes(BytesOf(blocks.buttons), BytesOf(again.buttons)));
    }
}

TEST_F(ConfigFileTest, DamagedOrShortFilesAreRefusedAndLeaveTheBlocksUntouched)
{
    struct Case {
        std::size_t size;
        const char* error;
    };
    const char* afterRecord = "ReadDBConfigAndTRCConfigFromFile: fread failed after DBConfigUpdate";
    const char* afterRadio = "ReadDBConfigAndTRCConfigFromFile: fread failed after RadioDBConfigData";
    const char* afterButtons = "ReadDBConfigAndTRCConfigFromFile: fread failed after sGuRadioBtnsDescr";
    // The sizes lie around the accepted ones 3969, 7233, 8525 and 11279. 3969 + 3263 and 3969 +
    // 3265 are one byte either side of the older tone form, which must match exactly. The message
    // names the block that was incomplete.
    const Case cases[] = {
        {0, afterRecord},         {100, afterRecord},         {3968, afterRecord},
        {3969 + 100, afterRadio}, {3969 + 3263, afterRadio},  {3969 + 3265, afterRadio},
        {8524, afterRadio},       {8525 + 100, afterButtons}, {11278, afterButtons},
    };
    std::vector<std::uint8_t> complete = CompleteFileBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        LogCapture log;
        Blocks blocks;
        EXPECT_FALSE(Read(WriteBytes("bad.cfg", complete, c.size), blocks));
        EXPECT_EQ(log.Errors(), std::vector<std::string>{c.error});
        // At 11278 bytes the record and the radio block are complete in the file, yet they must
        // not reach the caller either: a refused file changes none of the outputs.
        EXPECT_TRUE(SameBytes(std::vector<std::uint8_t>(3969, 0xEE), BytesOf(blocks.record)));
        EXPECT_TRUE(SameBytes(std::vector<std::uint8_t>(4556, 0xEE), BytesOf(blocks.radio)));
        EXPECT_TRUE(SameBytes(std::vector<std::uint8_t>(2754, 0xEE), BytesOf(blocks.buttons)));
    }
}

TEST_F(ConfigFileTest, AFailedSaveLeavesThePreviousFileIntact)
{
    std::string path = GetConfigFileName(m_dir, 7, "10.0.0.7");
    ASSERT_TRUE(SaveConfigFile(path, SampleRecord(), SampleRadio(), SampleButtons()));

    // The disk fills up after 6000 bytes of the new file.
    DBConfigUpdate changed = SampleRecord();
    changed.audioLevel = 99;
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, much as on a full disk.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, so the process can raise it again without privileges. 6000
    // lies inside the radio block, after the complete record.
    limited.rlim_cur = 6000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked later because limit and handler apply to the whole process
    // and must be restored before an assertion could write output or leave the test.
    bool saved_ok = SaveConfigFile(path, changed, SampleRadio(), SampleButtons());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_TRUE(SameBytes(CompleteFileBytes(), ReadAll(path)));
    EXPECT_EQ(DirEntries(), std::vector<std::string>{"7-10.0.0.7.cfg"});  // no half file left beside it
}

TEST_F(ConfigFileTest, AWriteThatCannotBeStoredIsReportedAsFailure)
{
    // This Linux device opens normally but fails writes with no space left, and with buffered
    // output the error may appear only at the flush.
    FilePtr full(std::fopen("/dev/full", "w+b"));
    if (!full)
        GTEST_SKIP() << "/dev/full is not available";
    LogCapture log;
    std::size_t count = 0;
    EXPECT_FALSE(WriteDBConfigAndTRCConfigToFile(full.get(), SampleRecord(), SampleRadio(), SampleButtons(), count));
    EXPECT_FALSE(log.Errors().empty());
}

TEST_F(ConfigFileTest, SavingIntoAMissingFolderFails)
{
    EXPECT_FALSE(SaveConfigFile(PathOf("missing/1-10.0.0.1.cfg"), SampleRecord(), SampleRadio(), SampleButtons()));
    EXPECT_FALSE(OpenConfigFile(PathOf("missing/1-10.0.0.1.cfg")));
    EXPECT_TRUE(DirEntries().empty());
}

}  // namespace
