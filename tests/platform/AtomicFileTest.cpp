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
        dir = fs::temp_directory_path() / ("korla-atomic-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "data.bin").string();
    }
    void TearDown() override
    {
        SetAtomicFileFaultHook(nullptr);
        fs::remove_all(dir);
    }
    std::string Read() const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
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

}  // namespace

// A batch only moves the folder syncs: each file is in place at its own commit, and a failure in the middle leaves
// the files committed before it new and the failed one old, in nested batches too.
TEST_F(AtomicFileTest, FilesOfABatchAreInPlaceAtTheirOwnCommits)
{
    const std::string second = (dir / "second.bin").string();
    ASSERT_TRUE(WriteFileAtomically(path, std::string("old one")));
    ASSERT_TRUE(WriteFileAtomically(second, std::string("old two")));
    {
        CAtomicFileBatch outer;
        ASSERT_TRUE(WriteFileAtomically(path, std::string("new one")));
        EXPECT_EQ(Read(), "new one");
        {
            CAtomicFileBatch inner;
            SetAtomicFileFaultHook([second](const std::string& target) {
                return target == second ? AtomicFileFault::FailWrite : AtomicFileFault::None;
            });
            EXPECT_FALSE(WriteFileAtomically(second, std::string("new two")));
        }
        EXPECT_EQ(Read(), "new one");
    }
    std::ifstream in(second, std::ios::binary);
    std::string secondContent((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(secondContent, "old two");
    EXPECT_EQ(FilesInDir(), 2u);
}
