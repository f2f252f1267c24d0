#include "platform/App.h"
#include "platform/Registry.h"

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
        dir = std::filesystem::temp_directory_path() /
              ("korla-reg-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        file = (dir / "sub" / "registry.ini").string();
        setenv("VELDRAN_REGISTRY", file.c_str(), 1);
        RegistryReload();
    }
    void TearDown() override
    {
        unsetenv("VELDRAN_REGISTRY");
        RegistryReload();
        std::filesystem::remove_all(dir);
    }
    std::string ReadFile() const
    {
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
    std::ofstream(file) << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Profile]\n"
                           "ProfileDir=/data/Profile dir\n\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Icons]\r\n"
                           "IconsDir=/data/Icons\r\n";
    RegistryReload();

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\VELDRAN_TRESK\\Profile", 0, 0, &key), ERROR_SUCCESS);
    char buf[260];
    DWORD size = sizeof buf;
    DWORD type = REG_NONE;
    ASSERT_EQ(RegQueryValueEx(key, "ProfileDir", &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(buf, "/data/Profile dir");
    EXPECT_EQ(size, sizeof("/data/Profile dir"));

    DWORD small = 4;
    EXPECT_EQ(RegQueryValueEx(key, "ProfileDir", nullptr, reinterpret_cast<BYTE*>(buf), &small), ERROR_MORE_DATA);
    EXPECT_EQ(small, sizeof("/data/Profile dir"));
    EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    std::string icons;
    EXPECT_TRUE(RegistryReadString("hkey_local_machine\\software\\veldran_tresk\\icons", "IconsDir", icons));
    EXPECT_EQ(icons, "/data/Icons");
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nothing", 0, 0, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, WrittenValuesSurviveAReloadAndTheFileIsOwnerOnly)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", &key),
              ERROR_SUCCESS);
    DWORD keepAlive = 20000;
    ASSERT_EQ(RegSetValueEx(key, "KeepAliveTime", REG_DWORD, reinterpret_cast<const BYTE*>(&keepAlive),
                            sizeof keepAlive),
              ERROR_SUCCESS);
    const char text[] = "two\nlines";
    ASSERT_EQ(RegSetValueEx(key, "Text", REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(AppWriteProfileString("Settings", "LastOMCIP", "127.0.0.9"));
    EXPECT_TRUE(AppWriteProfileInt("Settings", "Count", 7));

    RegistryReload();
    DWORD value = 0;
    EXPECT_TRUE(RegistryReadDword("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters",
                                  "KeepAliveTime", value));
    EXPECT_EQ(value, 20000u);
    std::string s;
    EXPECT_TRUE(RegistryReadString("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters",
                                   "Text", s));
    EXPECT_EQ(s, "two lines");
    EXPECT_EQ(AppGetProfileString("Settings", "LastOMCIP"), "127.0.0.9");
    EXPECT_EQ(AppGetProfileString("Settings", "Missing", "dflt"), "dflt");
    EXPECT_EQ(AppGetProfileInt("Settings", "Count", 0), 7u);
    EXPECT_EQ(AppGetProfileInt("Settings", "Missing", 3), 3u);
    EXPECT_NE(ReadFile().find("KeepAliveTime=dword:0x00004e20"), std::string::npos);

    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, UserConfigDirIsTheFolderOfTheRegistryFile)
{
    EXPECT_EQ(UserConfigDir(), (dir / "sub").string());
    EXPECT_EQ(RegistryFilePath(), file);
}

}  // namespace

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
