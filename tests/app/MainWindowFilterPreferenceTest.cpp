// The main window's territory-filter preference: its two messages (stored and saved, or only kept when the profile
// loads it; 0 when the save failed), the two menu commands, the filters reading it through the preference source,
// and the in-memory clear when the OMC session ends without reconnecting.
#include "MainWindowFixture.h"

#include "app/TerrFiltersPreferences.h"
#include "app/TerritoryFilterPreference.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "database/DataFileIO.h"
#include "database/MapPreferenceFile.h"
#include "platform/Services.h"
#include "support/UpwardServiceDoubles.h"

#include <arpa/inet.h>
#include <cstring>
#include <fstream>

namespace mainwindowtest {
namespace {

sResourceTerritory Preference(WORD psap, WORD county, WORD region, WORD agency)
{
    sResourceTerritory preference{};
    preference.psapIdNet = htons(psap);
    preference.countyIdNet = htons(county);
    preference.regionIdNet = htons(region);
    preference.agencyIdNet = htons(agency);
    return preference;
}

bool Same(const sResourceTerritory& a, const sResourceTerritory& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class MainWindowFilterPreferenceTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The technician's profile is whole (its group file is there): it loads at start-up, and it is not loaded
        // again, with the preference in its file, when the OMC session ends.
        std::filesystem::create_directories(installDir / "TechnicianCDROM" / "technician");
        std::ofstream(installDir / "TechnicianCDROM" / "technician" / "Group.txt").close();
        MakeWindow();
        OpenWindow();
        // The profile's file, as the window's profile manager names it.
        file = ServiceSlot<ISettingsReaders>::Get()->ReadMapPreferencePath();
        ASSERT_FALSE(file.empty());
    }

    LRESULT SendPreference(const sResourceTerritory& preference, int saveFlag)
    {
        return window->SendMessage(WM_SET_TERRITORY_FILTER_PREFERENCE, reinterpret_cast<WPARAM>(&preference), saveFlag);
    }
    // The preference in the file; false when the file is not there or holds no filter.
    bool FileHolds(const sResourceTerritory& expected) const
    {
        std::string content;
        if (!ReadDataFile(file.string().c_str(), content))
            return false;
        MapPreference stored = ParseMapPreference(content);
        return stored.territoryValid && Same(stored.territory, expected);
    }
    // What the main window and the filters' preference source give: the flag, and the ids when set.
    int Current(sResourceTerritory& out) { return window->GetTerritoryFilterPreferences(out); }
    int SourceSays(sResourceTerritory& out)
    {
        return ServiceSlot<ITerritoryFilterPreferenceSource>::Get()->GetTerritoryFilterPreferences(out);
    }

    std::filesystem::path file;
};

TEST_F(MainWindowFilterPreferenceTest, TheMessagesKeepOrSaveThePreferenceAndTellWhetherTheSaveWorked)
{
    const sResourceTerritory birch = Preference(101, 11, 1, 3);
    sResourceTerritory out{};

    // The profile's loader: kept, not written again; the filters see it.
    EXPECT_EQ(SendPreference(birch, 0), 1);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(Current(out), 1);
    EXPECT_TRUE(Same(out, birch));
    sResourceTerritory fromSource{};
    EXPECT_EQ(SourceSays(fromSource), 1);
    EXPECT_TRUE(Same(fromSource, birch));

    // The filter's Save: kept and written.
    EXPECT_EQ(SendPreference(birch, 1), 1);
    EXPECT_TRUE(FileHolds(birch));

    // Reset: no preference, and the file goes.
    EXPECT_EQ(window->SendMessage(WM_RESET_TERRITORY_FILTER_PREFERENCE, 0, 0), 1);
    EXPECT_EQ(Current(out), 0);
    EXPECT_FALSE(std::filesystem::exists(file));

    // All four on "All" is no preference.
    EXPECT_EQ(SendPreference(Preference(0, 0, 0, 0), 1), 1);
    EXPECT_EQ(Current(out), 0);

    // The profile folder is gone: the save fails and the sender hears 0.
    file = profileDir / "gone" / "MapPreference.txt";
    auto gone = std::make_shared<ScriptedSettingsReaders>();
    gone->mapPreferencePath = [this] { return file.string(); };
    ScopedService<ISettingsReaders> installed(gone);
    EXPECT_EQ(SendPreference(birch, 1), 0);
}

TEST_F(MainWindowFilterPreferenceTest, TheMenuOpensThePreferencesDialogAndResetsToDefault)
{
    int opened = 0;
    ScriptNextModal(IDD_TERR_FILTERS_PREFERENCES, [&](CDialog& dialog) {
        ++opened;
        dialog.EndDialog(IDCANCEL);
    });
    Command(cmd::FilterPreferences);
    EXPECT_EQ(opened, 1);

    const sResourceTerritory birch = Preference(101, 11, 1, 3);
    ASSERT_EQ(SendPreference(birch, 1), 1);
    ASSERT_TRUE(FileHolds(birch));
    Command(cmd::FilterDefaults);
    sResourceTerritory out{};
    EXPECT_EQ(Current(out), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(boxes->Last().request.text, "Default territory filter preferences were restored.");
    EXPECT_EQ(boxes->Last().request.caption, "Territory Filter Preferences");
}

// The OMC client task ends: while the window reconnects the preference stays; when it gives up, the preference
// is forgotten in memory only (the file keeps it for the next profile load).
TEST_F(MainWindowFilterPreferenceTest, TheSessionsEndClearsThePreferenceInMemoryOnly)
{
    const sResourceTerritory birch = Preference(101, 11, 1, 3);
    ASSERT_EQ(SendPreference(birch, 1), 1);
    sResourceTerritory out{};

    SetACPLoop(1);
    window->SendMessage(WM_TCP_TASK_EXIT, 1, 0);
    EXPECT_EQ(Current(out), 1) << "reconnecting keeps it";

    SetACPLoop(0);
    window->SendMessage(WM_TCP_TASK_EXIT, 1, 0);
    EXPECT_EQ(Current(out), 0);
    EXPECT_EQ(SourceSays(out), 0);
    EXPECT_TRUE(FileHolds(birch));
}

}  // namespace
}  // namespace mainwindowtest
