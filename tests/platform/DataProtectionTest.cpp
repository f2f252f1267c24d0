/*
 * Checks that secrets can be turned into protected text and back, and that the key file behind
 * this is created, guarded and refused correctly. Each test works in its own temporary folder,
 * which environment variables make the home of the key. The first ProtectData call there creates
 * the key, and later calls depend on the same file. The tests therefore protect something first,
 * then alter the text or the key file and look at what the next call does.
 */
#include "platform/DataProtection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Points the key folder at a fresh temporary folder for one test and puts the environment back afterwards.
class DataProtectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "korla-dp-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern
        // holds the real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        // Both variables are saved before the first setenv. Otherwise TearDown would put back the
        // test's own path.
        Save("VELDRAN_REGISTRY", m_savedRegistry);
        Save("XDG_CONFIG_HOME", m_savedConfig);
        // Only the folder of this path matters here: registry.ini itself is never created, and the
        // key is expected beside it.
        setenv("VELDRAN_REGISTRY", (m_root / "registry.ini").c_str(), 1);
    }

    void TearDown() override
    {
        Restore("VELDRAN_REGISTRY", m_savedRegistry);
        Restore("XDG_CONFIG_HOME", m_savedConfig);
        fs::remove_all(m_root);
    }

    static void Save(const char* name, std::optional<std::string>& saved)
    {
        // The value is copied into a string because a later setenv may invalidate the pointer from
        // getenv. An unset variable leaves the optional empty, which differs from a variable set
        // to empty text.
        const char* value = std::getenv(name);
        if (value != nullptr)
            saved = value;
    }

    static void Restore(const char* name, const std::optional<std::string>& saved)
    {
        // A variable that was not set before is removed again, not set to an empty string.
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

    static unsigned Mode(const fs::path& path)
    {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        // The mask drops the file type bits and keeps the permission bits: a regular file with
        // st_mode 0100600 gives 0600.
        return st.st_mode & 07777;
    }

    fs::path m_root;
    std::optional<std::string> m_savedRegistry;
    std::optional<std::string> m_savedConfig;
};

}  // namespace

TEST_F(DataProtectionTest, SecretsRoundTripAsTextWithoutEqualsSignsOrBlanks)
{
    // The samples include an empty secret, one containing the blanks and equals sign that the
    // protected text must not have, and a long one.
    const std::string secrets[] = {"", "x", "Abcd1234", "with blank=and equals", std::string(300, 'q')};
    for (const std::string& secret : secrets) {
        std::string protectedText;
        ASSERT_TRUE(ProtectData(secret, protectedText));
        EXPECT_EQ(protectedText.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos)
            << protectedText;
        if (secret.size() >= 8) {  // a short text may turn up in the encoding by chance
            EXPECT_EQ(protectedText.find(secret), std::string::npos);
        }
        std::string back;
        ASSERT_TRUE(UnprotectData(protectedText, back));
        EXPECT_EQ(back, secret);
    }

    std::string first, second;
    ASSERT_TRUE(ProtectData("same", first));
    ASSERT_TRUE(ProtectData("same", second));
    EXPECT_NE(first, second) << "each protection uses a fresh nonce";
}

TEST_F(DataProtectionTest, KeyFileIsCreatedOwnerOnlyBesideTheRegistryFile)
{
    EXPECT_EQ(UserKeyFilePath(), m_root / "user.key");
    std::string protectedText;
    ASSERT_TRUE(ProtectData("secret", protectedText));
    ASSERT_TRUE(fs::is_regular_file(m_root / "user.key"));
    EXPECT_EQ(fs::file_size(m_root / "user.key"), 32u);
    EXPECT_EQ(Mode(m_root / "user.key"), 0600u);
    // One entry in the folder means that the key is the only thing ProtectData left there.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST_F(DataProtectionTest, WithoutRegistryVariableTheKeyLivesInAnOwnerOnlyConfigFolder)
{
    // SetUp has set this variable, so it must go before the path can come from XDG_CONFIG_HOME.
    // TearDown restores both.
    unsetenv("VELDRAN_REGISTRY");
    setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
    EXPECT_EQ(UserKeyFilePath(), m_root / "config" / "korla-ct" / "user.key");

    std::string protectedText;
    // Neither config nor korla-ct exists yet, so this call has to create the folders as well as
    // the key.
    ASSERT_TRUE(ProtectData("secret", protectedText));
    EXPECT_EQ(Mode(m_root / "config" / "korla-ct"), 0700u);
    EXPECT_EQ(Mode(m_root / "config" / "korla-ct" / "user.key"), 0600u);
}

TEST_F(DataProtectionTest, ChangedForeignOrMalformedTextsAreRefused)
{
    std::string protectedText;
    ASSERT_TRUE(ProtectData("secret", protectedText));

    std::string changed = protectedText;
    // One character in the middle is swapped for another from the same alphabet: 'A' becomes 'B',
    // anything else becomes 'A'. The text keeps its length and still looks well formed, so only a
    // check of its content can refuse it.
    changed[changed.size() / 2] = changed[changed.size() / 2] == 'A' ? 'B' : 'A';

    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"changed", changed},
        {"cut short", protectedText.substr(0, protectedText.size() - 4)},
        {"empty", ""},
        {"too short to hold a nonce", "AAAA"},
        {"not the encoding", "secret with blanks"},
        {"padded", protectedText + "=="},
    };
    for (const Case& c : cases) {
        // The output starts out filled to show that a refusal clears it, so a caller cannot
        // mistake old content for a decrypted secret.
        std::string secret = "left over";
        EXPECT_FALSE(UnprotectData(c.text, secret)) << c.what;
        EXPECT_TRUE(secret.empty()) << c.what;
    }

    // Another user's key (here: a new key after the old one is gone) cannot read the value.
    fs::remove(m_root / "user.key");
    std::string secret;
    EXPECT_FALSE(UnprotectData(protectedText, secret));
}

TEST_F(DataProtectionTest, DamagedKeyFileIsNeitherUsedNorReplaced)
{
    {
        // The inner block closes the stream, so the five bytes are in the file before ProtectData
        // looks at it.
        std::ofstream key(m_root / "user.key", std::ios::binary);
        key << "short";
    }
    std::string protectedText;
    EXPECT_FALSE(ProtectData("secret", protectedText));
    EXPECT_TRUE(protectedText.empty());
    // Still five bytes: a fresh key would have 32. Replacing a damaged key silently would end any
    // chance of reading texts protected with it.
    EXPECT_EQ(fs::file_size(m_root / "user.key"), 5u);
}

// A key that is not the user's own, or that other users may read or change, protects nothing: it is refused with an
// error naming the file and the reason, and works again once it is the user's own and 0600.
TEST_F(DataProtectionTest, KeyFileOfAnotherUserOrOpenToOthersIsRefusedWithAClearError)
{
    std::string protectedText;
    ASSERT_TRUE(ProtectData("secret", protectedText));
    const fs::path key = m_root / "user.key";
    struct Case {
        const char* what;
        mode_t mode;
        bool otherOwner;
        const char* says;
    };
    // Each mode adds one permission to the owner's 0600, such as 0040 for group read. The last row
    // keeps 0600 and changes only the owner, so that the owner check is tested alone.
    const Case cases[] = {
        {"readable by others", 0604, false, "other users (mode 0604)"},
        {"readable by the group", 0640, false, "other users (mode 0640)"},
        {"writable by the group", 0620, false, "other users (mode 0620)"},
        {"another user's", 0600, true, "belongs to user 65534"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherOwner && geteuid() != 0)
            continue;  // only the superuser can give a file away
        ASSERT_EQ(chmod(key.c_str(), c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(chown(key.c_str(), 65534, 65534), 0);
        }

        std::string again;
        // Protecting and unprotecting must both refuse the key and leave their output empty.
        EXPECT_FALSE(ProtectData("secret", again));
        EXPECT_TRUE(again.empty());
        std::string secret;
        EXPECT_FALSE(UnprotectData(protectedText, secret));
        EXPECT_TRUE(secret.empty());
        const std::string error = GetDataProtectionKeyError();
        EXPECT_NE(error.find(key.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;

        // The owner is put back before the mode, and the next case then starts from a good key.
        // Without superuser rights the chown changes nothing, since the file already belongs to
        // the user.
        ASSERT_EQ(chown(key.c_str(), geteuid(), getegid()), 0);
        ASSERT_EQ(chmod(key.c_str(), 0600), 0);
        // The text protected before the loop can be read again, which proves that the refusals
        // left the key's content alone. The success also clears the error text.
        EXPECT_TRUE(UnprotectData(protectedText, secret));
        EXPECT_EQ(secret, "secret");
        EXPECT_TRUE(GetDataProtectionKeyError().empty());
    }
}
