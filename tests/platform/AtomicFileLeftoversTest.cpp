// What replacements that went wrong leave behind: the temporary files of interrupted ones, swept from a folder
// without touching a replacement that is being written, and the first failure of a batch, named with its file and
// its error.
#include "platform/AtomicFile.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AtomicFileLeftoversTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("korla-leftovers-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        SetAtomicFileFaultHook(nullptr);
        fs::remove_all(dir);
    }
    static void Put(const fs::path& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.insert(entry.path().filename().string());
        return names;
    }
    // The temporary files of replacements now in the folder.
    std::set<std::string> Temporaries() const
    {
        std::set<std::string> names;
        for (const std::string& name : Names())
            if (name.find(".tmp") != std::string::npos && name[0] == '.')
                names.insert(name);
        return names;
    }

    fs::path dir;
};

TEST_F(AtomicFileLeftoversTest, StaleTemporariesGoWhileLiveOnesAndEverythingElseStay)
{
    // Left by a crash before the rename, as the program itself leaves them, and two more of the same pattern.
    const std::string data = (dir / "RoutingTBL.bin").string();
    ASSERT_TRUE(WriteFileAtomically(data, std::string("good")));
    SetAtomicFileFaultHook([](const std::string&) { return AtomicFileFault::CrashBeforeRename; });
    EXPECT_FALSE(WriteFileAtomically(data, std::string(200000, 'x')));
    SetAtomicFileFaultHook(nullptr);
    ASSERT_EQ(Temporaries().size(), 1u);
    Put(dir / ".Group.txt.tmpAb12Cd", "stale");
    Put(dir / ".Date.dat.tmpZZZZZZ", "stale");

    // Not of the pattern, not a regular file, or in another folder: they stay.
    const std::string kept[] = {"notes.tmpABCDEF", ".RoutingTBL.bin.tmp12345", ".RoutingTBL.bin.tmpAB-123",
                                ".tmpABCDEF", ".Group.txt.tmpABCDEFG"};
    for (const std::string& name : kept)
        Put(dir / name, "not ours");
    fs::create_directories(dir / ".Folder.tmpABCDEF");
    fs::create_directories(dir / "sub");
    Put(dir / "sub" / ".Other.txt.tmpABCDEF", "another folder");
    Put(dir / "target", "linked");
    fs::create_symlink(dir / "target", dir / ".Link.txt.tmpABCDEF");

    // Replacements being written now: one on its own, one committed into a batch that has not finished.
    CAtomicFile live((dir / "Group.txt").string());
    ASSERT_TRUE(live.Write(std::string("live group")));
    std::string batchedPath = (dir / "Date.dat").string();
    {
        CAtomicFileBatch batch;
        CAtomicFile batched(batchedPath);
        ASSERT_TRUE(batched.Write(std::string("batched date")));
        ASSERT_TRUE(batched.Commit());

        EXPECT_EQ(RemoveStaleAtomicFileTemporaries(dir.string()), 3);
        EXPECT_TRUE(batch.Finish());
    }
    EXPECT_TRUE(live.Commit());
    EXPECT_EQ(Read(dir / "Group.txt"), "live group");
    EXPECT_EQ(Read(batchedPath), "batched date");
    EXPECT_EQ(Read(data), "good");

    std::set<std::string> expected = {"RoutingTBL.bin", "Group.txt",          "Date.dat", ".Folder.tmpABCDEF", "sub",
                                      "target",         ".Link.txt.tmpABCDEF"};
    expected.insert(std::begin(kept), std::end(kept));
    EXPECT_EQ(Names(), expected);
    EXPECT_TRUE(fs::exists(dir / "sub" / ".Other.txt.tmpABCDEF"));
    EXPECT_EQ(RemoveStaleAtomicFileTemporaries((dir / "missing").string()), 0);
}

// The batch names the first file of its save that failed, whether it failed to be created, written or committed, or
// a failure noted for a folder; the files committed without fault still go in place, and the next batch starts clean.
TEST_F(AtomicFileLeftoversTest, ABatchNamesTheFirstFailureOfItsSave)
{
    struct Case {
        const char* what;
        std::string failingPath;
        int error;
    };
    const std::string good = (dir / "Good.txt").string();
    const Case cases[] = {
        {"a file whose folder is missing", (dir / "missing" / "Date.dat").string(), ENOENT},
        {"a file whose commit fails as on a full disk", (dir / "RoutingTBL.bin").string(), ENOSPC},
        {"a folder that could not be made", (dir / "AllUserProfile").string(), ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(good);
        SetAtomicFileFaultHook([&c](const std::string& path) {
            return path == c.failingPath ? AtomicFileFault::FailWrite : AtomicFileFault::None;
        });
        CAtomicFileBatch batch;
        EXPECT_TRUE(WriteFileAtomically(good, std::string("good")));
        if (c.error == ENOTDIR)
            CAtomicFileBatch::NoteFailure(c.failingPath, c.error);
        else
            EXPECT_FALSE(WriteFileAtomically(c.failingPath, std::string("lost")));
        EXPECT_FALSE(WriteFileAtomically((dir / "missing" / "Later.txt").string(), std::string("later")));
        EXPECT_TRUE(batch.Finish()) << "every file committed went in place";
        EXPECT_EQ(batch.FailedPath(), c.failingPath);
        EXPECT_EQ(batch.Error(), c.error);
        EXPECT_EQ(Read(good), "good");
        EXPECT_EQ(Temporaries().size(), 0u);
    }
    SetAtomicFileFaultHook(nullptr);
    CAtomicFileBatch::NoteFailure("outside any batch", EIO);
    CAtomicFileBatch clean;
    EXPECT_TRUE(WriteFileAtomically(good, std::string("again")));
    EXPECT_TRUE(clean.Finish());
    EXPECT_EQ(clean.Error(), 0);
    EXPECT_EQ(clean.FailedPath(), "");
}

}  // namespace
