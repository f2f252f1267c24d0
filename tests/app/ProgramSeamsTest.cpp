// The program's start-up as the user starts it: every seam that something in the program answers is installed once
// the main window is up, and back on its default after the shutdown; and the files of the profile reach the main
// window's own handlers through them.
#include "app/ProgramSeams.h"
#include "AppTestSupport.h"
#include "app/AdminpnlApp.h"
#include "app/AdminpnlDlg.h"
#include "app/OpenAppDlg.h"
#include "baselib/config_helpers.h"
#include "comm/IniParser.h"
#include "comm/ProfileManager.h"
#include "database/UpwardServices.h"
#include "platform/Services.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void CopyFixture(const std::string& name, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(fs::path(KORLA_FIXTURES_DIR) / "dbfiles" / name, to, fs::copy_options::overwrite_existing);
}

// Runs the program's start-up; whileUp runs with the main window up, before the operator closes it.
void RunProgram(const std::function<void(CAdminpnlDlg& main)>& whileUp)
{
    ScriptedMessageBoxes boxes(IDOK);
    bool shown = false;
    ScriptNextModal(IDD_OPEN_APP, [](CDialog& splash) { splash.EndDialog(IDOK); });
    ScriptNextModal(IDD_ADMINPNL_DIALOG, [&](CDialog& main) {
        shown = true;
        whileUp(static_cast<CAdminpnlDlg&>(main));
        main.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    CAdminpnlApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(shown);
}

std::vector<std::string> InstalledSeams()
{
    std::vector<std::string> installed;
    for (const SeamState& seam : ProgramSeamStates())
        if (seam.installed)
            installed.push_back(seam.name);
    return installed;
}

TEST(ProgramSeams, EverySeamWithAnAnswererIsInstalledWhileTheMainWindowIsUp)
{
    TempInstallation installation;
    ASSERT_EQ(InstalledSeams(), std::vector<std::string>{}) << "a test left a seam installed";
    RunProgram([](CAdminpnlDlg&) {
        EXPECT_EQ(SeamsLeftOnDefault(), std::vector<std::string>{});
        for (const SeamState& seam : ProgramSeamStates()) {
            if (seam.dormant) {
                EXPECT_FALSE(seam.installed) << seam.name << " has an answerer now: it is no longer dormant";
            }
        }
        // A missing installation is named.
        ScopedService<IUnitLinks> missing(nullptr);
        EXPECT_EQ(SeamsLeftOnDefault(), std::vector<std::string>{"unit links"});
    });
    EXPECT_EQ(InstalledSeams(), std::vector<std::string>{});
}

// Without the program every seam is on its default: each one with an answerer is logged as a missing installation.
TEST(ProgramSeams, TheLogNamesEachMissingInstallation)
{
    LogCapture log;
    LogSeamsOnDefault();
    for (const SeamState& seam : ProgramSeamStates()) {
        const std::string line =
            "Start-up: seam \"" + seam.name + "\" is still on its default: its installation is missing";
        EXPECT_EQ(log.Has(line), !seam.dormant) << seam.name;
    }
}

// The main window's state is answered by the main window: the local-connection address it keeps, the resource counter
// it posts to itself, and the data-file notices it handles.
TEST(ProgramSeams, TheMainWindowAnswersTheDatabasesQuestions)
{
    TempInstallation installation;
    RunProgram([](CAdminpnlDlg&) {
        std::shared_ptr<IMainWindowState> state = ServiceSlot<IMainWindowState>::Get();
        state->StoreLocalConnectionUnitIp(htonl(0x7F000101));
        EXPECT_EQ(GetLocalConnectionUnitIp(), htonl(0x7F000101));
        SetLocalConnectionUnitIp(0);
        ClearResourcesChangedFlag();
        state->RaiseResourcesChangedFlag();
        EXPECT_TRUE(GetResourcesChangedFlag());
        EXPECT_EQ(ServiceSlot<ISettingsReaders>::Get()->ReadStateName(), GetIniParser()->GetStateName());
    });
}

// Road: a profile holding StateData.txt and MapPreference.txt; the program starts, its profile loader reads them, and
// the main window's handlers take the state record (state name into the settings table, the map bounds) and the
// territory-filter preference.
TEST(StartUpRoad, TheProfilesStateRecordAndFilterPreferenceReachTheMainWindow)
{
    TempInstallation installation;
    const fs::path data = fs::path(installation.InstallDir()) / "TechnicianCDROM" / "AllUserProfile";
    for (const char* name : {"RegionData.txt", "CountyData.txt", "StateData.txt", "PSAPData.txt"})
        CopyFixture(name, data / name);
    // The start-up loads the technician's profile: the preference is the technician's.
    CProfileManager profiles;
    profiles.SetUserName(TECHNICIAN_USER_NAME);
    std::string preferenceFile = profiles.ProfileForMapPreference();
    ASSERT_FALSE(preferenceFile.empty());
    CopyFixture("MapPreference.txt", preferenceFile);

    RunProgram([](CAdminpnlDlg& main) {
        ASSERT_NE(GetIniParser(), nullptr);
        EXPECT_EQ(GetIniParser()->GetStateName(), "Texas");
        EXPECT_EQ(get_map_left_upper_latitude(), 36.5);
        EXPECT_EQ(get_map_left_upper_longitude(), -106.625);
        EXPECT_EQ(get_map_right_lower_latitude(), 25.875);
        EXPECT_EQ(get_map_right_lower_longitude(), -93.5);
        sResourceTerritory preference{};
        ASSERT_EQ(main.GetTerritoryFilterPreferences(preference), 1);
        EXPECT_EQ(preference.psapIdNet, htons(0x11));
        EXPECT_EQ(preference.countyIdNet, htons(0x22));
        EXPECT_EQ(preference.regionIdNet, htons(0x33));
        EXPECT_EQ(preference.agencyIdNet, htons(0x44));
        // The unit tree's state row reads the same name through the settings readers.
        EXPECT_EQ(ServiceSlot<ISettingsReaders>::Get()->ReadStateName(), "Texas");
    });
}

}  // namespace
