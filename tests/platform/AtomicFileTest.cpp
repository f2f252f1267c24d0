/*
 * Checks that a file is either replaced as a whole or keeps its old content, for single writes,
 * for uncommitted files and for batches. Each test has a folder of its own and judges by the
 * content read back and by the number of entries in the folder, which shows whether a temporary
 * file stayed behind. Failures are brought about by a fault hook that is asked with the target
 * path, or by targets that cannot be written or replaced.
 */
#include "platform/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep apart tests that run at the same time in several
        // processes. What an earlier run left under the same name is removed first.
        dir = fs::temp_directory_path() / ("korla-atomic-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "data.bin").string();
    }
    void TearDown() override
    {
        // A hook left set would make the writes of the next test fail.
        SetAtomicFileFaultHook(nullptr);
        fs::remove_all(dir);
    }
    std::string Read() const { return ReadFile(path); }
    static std::string ReadFile(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Counts hidden files and folders as well, but does not go down into subfolders.
    size_t FilesInDir() const
    {
        size_t n = 0;
        for ([[maybe_unused]] auto& e : fs::directory_iterator(dir))
            ++n;
        return n;
    }

    fs::path dir;
    std::string path;
};

TEST_F(AtomicFileTest, ReplacesTheWholeFileAndLeavesNoTemporaryFile)
{
    // Longer than the text that follows, so writing over it in place without cutting it would
    // leave a visible tail.
    ASSERT_TRUE(WriteFileAtomically(path, std::string("old content that is longer")));
    ASSERT_TRUE(WriteFileAtomically(path, std::string("new")));
    EXPECT_EQ(Read(), "new");
    EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(AtomicFileTest, FileModeIsTheOneAsked)
{
    ASSERT_TRUE(WriteFileAtomically(path, std::string("key"), 0600));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The file now exists with mode 0600, so 0644 afterwards shows that the mode comes from the
    // argument and not from the file replaced.
    ASSERT_TRUE(WriteFileAtomically(path, std::string("plain"), 0644));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(AtomicFileTest, FailuresKeepThePreviousFile)
{
    ASSERT_TRUE(WriteFileAtomically(path, std::string("good")));

    SetAtomicFileFaultHook([](const std::string&) { return AtomicFileFault::FailWrite; });
    EXPECT_FALSE(WriteFileAtomically(path, std::string("lost")));
    EXPECT_EQ(Read(), "good");
    // A failed write takes its temporary file away, unlike the crash below.
    EXPECT_EQ(FilesInDir(), 1u);

    SetAtomicFileFaultHook([](const std::string&) { return AtomicFileFault::CrashBeforeRename; });
    EXPECT_FALSE(WriteFileAtomically(path, std::string("half")));
    EXPECT_EQ(Read(), "good");
    EXPECT_EQ(FilesInDir(), 2u);  // the crashed save's temporary file is left, as after a real crash

    SetAtomicFileFaultHook(nullptr);
    EXPECT_TRUE(WriteFileAtomically(path, std::string("after")));
    EXPECT_EQ(Read(), "after");
}

TEST_F(AtomicFileTest, UncommittedFileIsDiscarded)
{
    ASSERT_TRUE(WriteFileAtomically(path, std::string("good")));
    {
        // Goes out of scope without Commit, so its destructor has to drop the temporary file.
        CAtomicFile file(path);
        ASSERT_TRUE(file.IsOpen());
        ASSERT_TRUE(file.Write(std::string("partial")));
    }
    EXPECT_EQ(Read(), "good");
    EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(AtomicFileTest, MissingFolderOrEmptyPathFails)
{
    EXPECT_FALSE(WriteFileAtomically((dir / "no" / "such.bin").string(), std::string("x")));
    EXPECT_FALSE(WriteFileAtomically("", std::string("x")));
    CAtomicFile file((dir / "no" / "such.bin").string());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_NE(file.Error(), 0);
}

// A batch puts its files in place when it finishes, in the order of their commits; a failure at a commit leaves
// that file old and the batch's other files still go in place. Nested batches wait for the outermost.
TEST_F(AtomicFileTest, ABatchPutsItsFilesInPlaceWhenItFinishes)
{
    const std::string second = (dir / "second.bin").string();
    const std::string third = (dir / "third.bin").string();
    ASSERT_TRUE(WriteFileAtomically(path, std::string("old one")));
    ASSERT_TRUE(WriteFileAtomically(second, std::string("old two")));
    {
        CAtomicFileBatch outer;
        ASSERT_TRUE(WriteFileAtomically(path, std::string("new one")));
        {
            CAtomicFileBatch inner;
            // Fails one target only, so the file committed after it shows that the batch carries
            // on.
            SetAtomicFileFaultHook([second](const std::string& target) {
                return target == second ? AtomicFileFault::FailWrite : AtomicFileFault::None;
            });
            EXPECT_FALSE(WriteFileAtomically(second, std::string("new two")));
            // Inside a batch, true means committed and waiting; the file does not exist under its
            // name yet.
            EXPECT_TRUE(WriteFileAtomically(third, std::string("new three")));
            // True although one write failed: that file was never committed, and Finish answers
            // for the committed ones.
            EXPECT_TRUE(inner.Finish());
        }
        EXPECT_EQ(Read(), "old one");  // not before the outermost batch finishes
        EXPECT_FALSE(fs::exists(third));
        EXPECT_TRUE(outer.Finish());
        EXPECT_EQ(Read(), "new one");
    }
    EXPECT_EQ(ReadFile(second), "old two");
    EXPECT_EQ(ReadFile(third), "new three");
    EXPECT_EQ(FilesInDir(), 3u);
}

// A file whose rename fails stays old, and so do the files committed after it; the ones before it are new.
TEST_F(AtomicFileTest, ABatchStopsAtTheFirstFileThatCannotGoInPlace)
{
    const std::string blocked = (dir / "blocked").string();
    const std::string last = (dir / "last.bin").string();
    fs::create_directories(fs::path(blocked) / "inside");  // a folder that is not empty: no file renames over it
    CAtomicFileBatch batch;
    ASSERT_TRUE(WriteFileAtomically(path, std::string("first")));
    // Succeeds even though the target is a folder, because the rename that cannot work is left to
    // Finish.
    ASSERT_TRUE(WriteFileAtomically(blocked, std::string("second")));
    ASSERT_TRUE(WriteFileAtomically(last, std::string("last")));
    // Goes through the files in commit order: the first is renamed, the folder stops the batch,
    // and last.bin is not put in place.
    EXPECT_FALSE(batch.Finish());
    EXPECT_EQ(batch.FailedPath(), blocked);
    EXPECT_NE(batch.Error(), 0);
    EXPECT_EQ(Read(), "first");
    EXPECT_TRUE(fs::is_directory(blocked));
    EXPECT_FALSE(fs::exists(last));
    // The two entries are data.bin and the folder.
    EXPECT_EQ(FilesInDir(), 2u);  // no temporary file is left behind
}

}  // namespace
