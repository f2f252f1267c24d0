// The runtime folder the toolkit wants: named in XDG_RUNTIME_DIR, this user's, mode 0700; provided before the
// application starts when the environment names none.
#include "platform/App.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies the value at once, because a later setenv may invalidate the pointer from getenv. An
// unset variable gives nullopt and stays distinct from an empty one, which Restore relies on.
std::optional<std::string> Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

// Uses lstat, so a symbolic link shows its own mode and not its target's. A failure gives 0, which
// matches no mode expected here.
unsigned Mode(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(RuntimeFolder, APrivateFolderIsNamedWhenTheEnvironmentHasNone)
{
    // Both variables affect the whole process, so they are saved here and put back at the end for
    // later tests.
    const auto savedRuntime = Env("XDG_RUNTIME_DIR");
    const auto savedTmp = Env("TMPDIR");
    const auto base = std::filesystem::temp_directory_path() / ("korla-runtime-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    ::setenv("TMPDIR", base.c_str(), 1);
    const std::string own = (base / "own").string();
    ::mkdir(own.c_str(), 0700);
    // The umask can narrow the mode given to mkdir; the chmod makes it exactly 0755.
    const std::string open = (base / "open").string();
    ::mkdir(open.c_str(), 0755);
    ::chmod(open.c_str(), 0755);

    struct Case {
        const char* name;
        std::optional<std::string> named;
        bool kept;  // the named folder stays
    };
    const Case cases[] = {
        {"unset", std::nullopt, false},
        {"empty", std::string(), false},
        {"a private folder of ours", own, true},
        {"a folder others may enter", open, false},
        {"a missing folder", (base / "missing").string(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case sets the variable anew, since the previous call left its own folder there.
        Restore("XDG_RUNTIME_DIR", c.named);
        const std::string folder = EnsurePrivateRuntimeFolder();
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(Env("XDG_RUNTIME_DIR"), folder);
        EXPECT_EQ(Mode(folder), 0700u);
        // A rejected name must lead to a new folder under TMPDIR; rfind from position 0 tests for
        // a prefix, as the rest of the name varies.
        if (c.kept)
            EXPECT_EQ(folder, *c.named);
        else
            EXPECT_EQ(folder.rfind((base / "korla-ct-runtime-").string(), 0), 0u) << folder;
    }
    EXPECT_EQ(Mode(open), 0755u) << "a folder named by others is left as it is";

    Restore("XDG_RUNTIME_DIR", savedRuntime);
    Restore("TMPDIR", savedTmp);
    std::filesystem::remove_all(base);
}

}  // namespace
