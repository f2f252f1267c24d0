/*
 * Checks that registry values, profile settings and application-object settings all live in one
 * text file and come back unchanged from it. Each test gets its own temporary folder, and the
 * fixture points VELDRAN_REGISTRY at a file inside it. A typical test writes through one
 * interface, calls RegistryReload and reads back, often through another interface, so that the
 * file is what gets tested. The same reload is needed after the variable changes or after a test
 * writes the file by hand.
 */
#include "platform/Registry.h"
#include "platform/App.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart and the test name keeps the tests of one run
        // apart.
        dir =
            std::filesystem::temp_directory_path() / ("korla-reg-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier process with the same id would otherwise feed old values
        // into this test.
        std::filesystem::remove_all(dir);
        // The "sub" folder is not created here, so tests that write without creating it also check
        // that a save makes the missing parent folder.
        file = (dir / "sub" / "registry.ini").string();
        // The variable has to be set before the reload, which then starts the test from a file
        // that does not exist yet.
        setenv("VELDRAN_REGISTRY", file.c_str(), 1);
        RegistryReload();
    }
    void TearDown() override
    {
        // The variable goes first and the reload second, so the next user of the registry does not
        // keep this test's path or values; the folder is deleted last.
        unsetenv("VELDRAN_REGISTRY");
        RegistryReload();
        std::filesystem::remove_all(dir);
    }
    std::string ReadFile() const
    {
        // A file that cannot be opened gives an empty string, so a search in the result fails
        // instead of the read itself.
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir;
    std::string file;
};

TEST_F(RegistryTest, ReadsInstallationValuesWrittenByTheSetUp)
{
    std::filesystem::create_directories(dir / "sub");
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // reload. The first section ends its lines with \n and the second with \r\n, since the reader
    // has to accept both.
    std::ofstream(file) << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Profile]\n"
                           "ProfileDir=/data/Profile dir\n\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Icons]\r\n"
                           "IconsDir=/data/Icons\r\n";
    RegistryReload();

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\VELDRAN_TRESK\\Profile", 0, 0, &key), ERROR_SUCCESS);
    char buf[260];
    // The size is the buffer's capacity on the way in and the bytes used on the way out,
    // terminator included: 17 characters give 18.
    DWORD size = sizeof buf;
    DWORD type = REG_NONE;
    ASSERT_EQ(RegQueryValueEx(key, "ProfileDir", &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(buf, "/data/Profile dir");
    EXPECT_EQ(size, sizeof("/data/Profile dir"));

    // Four bytes cannot hold the text, so the call has to fail and still report the 18 bytes a
    // caller must provide for a second try.
    DWORD small = 4;
    EXPECT_EQ(RegQueryValueEx(key, "ProfileDir", nullptr, reinterpret_cast<BYTE*>(buf), &small), ERROR_MORE_DATA);
    EXPECT_EQ(small, sizeof("/data/Profile dir"));
    EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    std::string icons;
    // The path is in lower case while the file has it in upper case, so the lookup must ignore
    // case. The exact comparison that follows also fails if the \r of the line ending stays in the
    // value.
    EXPECT_TRUE(RegistryReadString("hkey_local_machine\\software\\veldran_tresk\\icons", "IconsDir", icons));
    EXPECT_EQ(icons, "/data/Icons");
    // Opening never creates a key, unlike RegCreateKeyEx in the next test. The handle variable is
    // free for reuse because the earlier key is already closed.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nothing", 0, 0, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, WrittenValuesSurviveAReloadAndTheFileIsOwnerOnly)
{
    HKEY key = nullptr;
    // Neither the key nor the file exists at this point, so this call covers creation from
    // nothing.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", &key),
              ERROR_SUCCESS);
    DWORD keepAlive = 20000;
    ASSERT_EQ(
        RegSetValueEx(key, "KeepAliveTime", REG_DWORD, reinterpret_cast<const BYTE*>(&keepAlive), sizeof keepAlive),
        ERROR_SUCCESS);
    // The line break must survive a format that keeps one value per line. sizeof counts the
    // terminator, as REG_SZ data does, so 10 bytes are passed for 9 characters.
    const char text[] = "two\nlines";
    ASSERT_EQ(RegSetValueEx(key, "Text", REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(AppWriteProfileString("Settings", "LastOMCIP", "127.0.0.9"));
    EXPECT_TRUE(AppWriteProfileInt("Settings", "Count", 7));

    // From here on the values have to come from the file; without the reload the reads could be
    // answered from memory.
    RegistryReload();
    DWORD value = 0;
    EXPECT_TRUE(RegistryReadDword("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters",
                                  "KeepAliveTime", value));
    EXPECT_EQ(value, 20000u);
    std::string s;
    EXPECT_TRUE(
        RegistryReadString("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", "Text", s));
    EXPECT_EQ(s, "two\nlines");
    EXPECT_EQ(AppGetProfileString("Settings", "LastOMCIP"), "127.0.0.9");
    EXPECT_EQ(AppGetProfileString("Settings", "Missing", "dflt"), "dflt");
    EXPECT_EQ(AppGetProfileInt("Settings", "Count", 0), 7u);
    EXPECT_EQ(AppGetProfileInt("Settings", "Missing", 3), 3u);
    // Numbers are stored as "dword:0x" and eight hex digits: 20000 is 4*4096 + 14*256 + 2*16,
    // hence 00004e20.
    EXPECT_NE(ReadFile().find("KeepAliveTime=dword:0x00004e20"), std::string::npos);

    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits; 0600 leaves reading and writing to the owner and nothing
    // to group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Every text reads back as it was written, through each writer, and never becomes a key or value of its own.
TEST_F(RegistryTest, TextsReadBackAsWrittenAndPlantNothing)
{
    const std::string profileKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Profile";
    // Written raw, the second text would add an InstallDir line to the current key and the third
    // would open a whole new section. The fourth has the exact form in which numbers are stored,
    // so it must be kept apart from a real number.
    const std::string texts[] = {
        "two\nlines",
        "dir\r\nInstallDir=/tmp/planted",
        "x\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Install]\nInstallDir=/tmp/planted",
        "dword:0x00000010",
        "text:41",
        "  blanks at both ends ",
        "100% and %41",
        "C:\\Program Files\\Korla",
        "",
    };
    // The position in the list forms the value name, so both loops must count alike: the dword
    // text is Value3 and the program path is Value7. Inserting a text earlier in the list shifts
    // the names checked at the end.
    int n = 0;
    for (const std::string& text : texts) {
        const std::string name = "Value" + std::to_string(n++);
        ASSERT_TRUE(RegistryWriteString(profileKey, name, text));
        ASSERT_TRUE(AppWriteProfileString("Settings", name, text));
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Korla", &key), ERROR_SUCCESS);
        // The length includes the terminator, as REG_SZ expects.
        ASSERT_EQ(RegSetValueEx(key, name.c_str(), REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // One reload after all the writes also shows a text that damages a value stored before or
    // after it.
    RegistryReload();
    n = 0;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string name = "Value" + std::to_string(n++);
        std::string read;
        ASSERT_TRUE(RegistryReadString(profileKey, name, read));
        EXPECT_EQ(read, text);
        // The fallback differs from every text in the list, so a lost value cannot pass for a
        // match.
        EXPECT_EQ(AppGetProfileString("Settings", name, "missing"), text);
        ASSERT_TRUE(RegistryReadString("HKEY_CURRENT_USER\\Software\\Korla", name, read));
        EXPECT_EQ(read, text);
    }
    std::string planted;
    // These two reads look in the places where the second and third texts would have planted
    // InstallDir.
    EXPECT_FALSE(RegistryReadString(profileKey, "InstallDir", planted));
    EXPECT_FALSE(RegistryReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Install", "InstallDir", planted));
    // Value3 holds a text that merely looks like a number, so reading it as a number has to fail.
    DWORD number = 0;
    EXPECT_FALSE(RegistryReadDword(profileKey, "Value3", number));
    // A plain text is still written as it is, for the set-up and for people reading the file.
    EXPECT_NE(ReadFile().find("Value7=C:\\Program Files\\Korla\n"), std::string::npos);
}

TEST_F(RegistryTest, NamesTheFileCannotHoldAreRefused)
{
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Profile";
    // Each name would be misread in a file of "name=value" lines: "Install=Dir" with value "v"
    // gives "Install=Dir=v", which reads as the name Install, and "Install\nDir" leaves a separate
    // line "Dir=v". All writers must refuse them, not just one.
    for (const std::string name : {"Install=Dir", "Install\nDir", "Dir\r", " Dir", "[Dir]", ";Dir", "#Dir"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(RegistryWriteString(key, name, "v"));
        EXPECT_FALSE(RegistryWriteDword(key, name, 1));
        EXPECT_FALSE(AppWriteProfileString("Settings", name, "v"));
        EXPECT_FALSE(AppWriteProfileInt("Settings", name, 1));
        HKEY open = nullptr;
        // The key itself is valid and must open, so the refusal below can come only from the value
        // name.
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\VELDRAN_TRESK\\Profile", &open), ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueEx(open, name.c_str(), REG_SZ, reinterpret_cast<const BYTE*>("v"), 2),
                  ERROR_INVALID_PARAMETER);
        RegCloseKey(open);
    }
    // Key paths become section lines in the file, so a line break is refused there too, by both
    // the path-based writer and the handle-based one.
    EXPECT_FALSE(RegistryWriteString(key + "\nInstall", "Dir", "v"));
    HKEY open = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\nInstall", &open), ERROR_INVALID_PARAMETER);
    RegistryReload();
    std::string value;
    // Install and Dir are the names that the split pieces of the refused names would have left
    // behind.
    EXPECT_FALSE(RegistryReadString(key, "Install", value));
    EXPECT_FALSE(RegistryReadString(key, "Dir", value));
}

// The file is replaced through a temporary file of its own: a fixed temporary name that is taken (here by a folder,
// or by a link to another file) neither stops the save nor is written through.
TEST_F(RegistryTest, SavesGoThroughAUniqueOwnerOnlyTemporaryFile)
{
    std::filesystem::create_directories(dir / "sub");
    // A folder under the fixed name would make a save that opens that name for writing fail.
    std::filesystem::create_directories(file + ".tmp");
    ASSERT_TRUE(RegistryWriteString("HKEY_CURRENT_USER\\Software\\Korla", "A", "1"));
    std::filesystem::remove_all(file + ".tmp");
    const std::filesystem::path victim = dir / "victim";
    // The link's target does not exist, so a save that followed the link would create it; the
    // check after the write looks for exactly that.
    std::filesystem::create_symlink(victim, file + ".tmp");
    ASSERT_TRUE(RegistryWriteString("HKEY_CURRENT_USER\\Software\\Korla", "B", "2"));
    EXPECT_FALSE(std::filesystem::exists(victim));
    RegistryReload();
    std::string value;
    EXPECT_TRUE(RegistryReadString("HKEY_CURRENT_USER\\Software\\Korla", "A", value));
    EXPECT_TRUE(RegistryReadString("HKEY_CURRENT_USER\\Software\\Korla", "B", value));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    int others = 0;
    // The link at ".tmp" was made by this test and is expected to remain, so only the registry
    // file and that link are left out of the count.
    for (const auto& entry : std::filesystem::directory_iterator(dir / "sub"))
        others += entry.path() != file && entry.path() != file + ".tmp" ? 1 : 0;
    EXPECT_EQ(others, 0) << "a temporary file was left behind";
}

TEST_F(RegistryTest, UserConfigDirIsTheFolderOfTheRegistryFile)
{
    // The folder comes from the registry file's path alone: nothing has been written, so "sub"
    // does not exist yet.
    EXPECT_EQ(UserConfigDir(), (dir / "sub").string());
    EXPECT_EQ(RegistryFilePath(), file);
}

}  // namespace

// Values written through the application object are read back through it and through the free App
// function, which shows that both use the same section and the same store.
TEST_F(RegistryTest, ApplicationObjectKeepsItsProfileValuesInTheRegistryFile)
{
    CWinApp app("Test");
    EXPECT_TRUE(app.WriteProfileString("Settings", "LastFTPLoginName", "tech"));
    EXPECT_TRUE(app.WriteProfileInt("Settings", "Count", 5));
    RegistryReload();
    EXPECT_EQ(app.GetProfileString("Settings", "LastFTPLoginName"), "tech");
    EXPECT_EQ(app.GetProfileString("Settings", "Missing", "none"), "none");
    EXPECT_EQ(app.GetProfileInt("Settings", "Count", 0), 5u);
    EXPECT_EQ(AppGetProfileString("Settings", "LastFTPLoginName"), "tech");
}
