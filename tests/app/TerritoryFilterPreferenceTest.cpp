// The territory-filter preference kept by the main window: set and reset from the preferences dialog and from the
// menu, saved to MapPreference.txt (removed when no filter is set), failed saves reported, and the preference
// presetting the filters opened later.
#include "database/TerritoryFixture.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/PlainWindow.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/UpwardServiceDoubles.h"

#include "app/TerrFiltersPreferences.h"
#include "app/TerritoryFilterPreference.h"
#include "database/DataFileIO.h"
#include "database/MapPreferenceFile.h"
#include "database/RoutingTblIterator.h"
#include "platform/App.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// These are Qt key codes, not Windows virtual-key codes.
constexpr int kKeyEscape = 0x01000000;
constexpr int kKeyReturn = 0x01000004;
constexpr const char* kCaption = "Territory Filter Preferences";
constexpr const char* kRestored = "Default territory filter preferences were restored.";

// The main window's part in the preference: its two messages go to the store.
class PreferenceMainWindow : public CWnd {
public:
    // Shared ownership lets the fixture register this same object as the preference source, so
    // what the messages change is what new filters read.
    std::shared_ptr<CTerritoryFilterPreferenceStore> store = std::make_shared<CTerritoryFilterPreferenceStore>();

protected:
    // For the set message wParam is the address of the territory and lParam the save flag: 1
    // writes the file, 0 keeps the preference in memory. The sender's territory has to live until
    // the call returns. Other messages go to CWnd.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SET_TERRITORY_FILTER_PREFERENCE)
            return store->OnSetPreference(*reinterpret_cast<const sResourceTerritory*>(wParam),
                                          static_cast<int>(lParam));
        if (message == WM_RESET_TERRITORY_FILTER_PREFERENCE)
            return store->OnResetPreference();
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Finds the entry by its whole text, searching from the start of the list, and selects it as a
// user would. A failed ASSERT leaves this function but not the calling test, which goes on with
// the old selection.
void Choose(CTerritoryFilters& filter, int id, const char* text)
{
    auto* combo = static_cast<CComboBox*>(filter.GetDlgItem(id));
    ASSERT_NE(combo, nullptr);
    int index = combo->FindStringExact(-1, text);
    ASSERT_GE(index, 0) << text;
    ASSERT_TRUE(ChooseComboItem(filter, id, index)) << text;
}

// Gives each test its own folder, a main window that keeps the preference, and a settings reader
// that names the preference file. Member order matters: source is initialized from
// mainWindow.store, so mainWindow has to be declared before it.
class TerritoryFilterPreferenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildTerritory(db);
        folder = fs::path(TestOutputDir()) /
                 ("terr-prefs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Removes what an earlier run left behind; an old MapPreference.txt would spoil the checks
        // that no file exists.
        fs::remove_all(folder);
        fs::create_directories(folder);
        file = folder / "MapPreference.txt";
        auto readers = std::make_shared<ScriptedSettingsReaders>();
        // The lambda reads the member at the time of the call, so a test can assign file later and
        // redirect the next save or removal.
        readers->mapPreferencePath = [this]() { return file.string(); };
        ServiceSlot<ISettingsReaders>::Install(readers);
        ASSERT_TRUE(AttachPlainWidget(mainWindow));
        mainWindow.ShowWindow(SW_SHOW);
        app.m_pMainWnd = &mainWindow;
    }
    void TearDown() override
    {
        // app is declared before mainWindow and so outlives it; without this line it would keep a
        // pointer to a destroyed window.
        app.m_pMainWnd = nullptr;
        // The installed reader captures this fixture, so it has to leave the slot before the
        // fixture is destroyed.
        ServiceSlot<ISettingsReaders>::Install(nullptr);
    }

    // The preference in the file, or nullopt-like false when the file is not there or holds no filter.
    bool FileHolds(const sResourceTerritory& expected) const
    {
        std::string content;
        if (!ReadDataFile(file.string().c_str(), content))
            return false;
        MapPreference stored = ParseMapPreference(content);
        // memcmp compares the whole structure, padding included, so both sides must agree in
        // unused bytes as well as in their values.
        return stored.territoryValid && std::memcmp(&stored.territory, &expected, sizeof expected) == 0;
    }
    CTerritoryFilterPreferenceStore& Store() { return *mainWindow.store; }

    CWinApp app{"Test"};
    CRoutingTblIterator db;
    PreferenceMainWindow mainWindow;
    ScopedService<ITerritoryFilterPreferenceSource> source{mainWindow.store};
    fs::path folder;
    fs::path file;
};

TEST_F(TerritoryFilterPreferenceTest, TheDialogSavesTheFilterAndAllEverywhereRemovesTheFile)
{
    ScriptedMessageBoxes boxes;
    CTerrFiltersPreferences dialog(&mainWindow);
    // The arguments run from PSAP up to region and then agency, while the combos below are chosen
    // from the region down.
    const sResourceTerritory birch = Territory(kBirch, kAlpha, kNorth, kPolice);
    // The lambda runs while the dialog is modal. It has to close the dialog itself, here with
    // IDCANCEL, since IDOK saves and leaves it open.
    INT_PTR result = RunModal(dialog, [&]() {
        CTerritoryFilters& filter = dialog.Filter();
        ASSERT_NE(filter.GetSafeHwnd(), NULL_HWND);
        EXPECT_TRUE(filter.IsWindowVisible());
        EXPECT_EQ(filter.RegionCombo().GetLBText(filter.RegionCombo().GetCurSel()), "All");

        // Choices go from region to county to PSAP, the order in which the territory narrows.
        Choose(filter, IDC_FILTER_REGION, "North");
        Choose(filter, IDC_FILTER_COUNTY, "Alpha");
        Choose(filter, IDC_FILTER_PSAP, "Birch");
        Choose(filter, IDC_FILTER_AGENCY, "Police");
        EXPECT_FALSE(SaveScreenshot(dialog, "territory_filter_preferences").empty());
        ClickButton(dialog, IDOK);
        EXPECT_TRUE(dialog.IsWindowVisible()) << "Save leaves the dialog open";
        EXPECT_TRUE(Store().IsSet());
        EXPECT_TRUE(FileHolds(birch));
        EXPECT_EQ(boxes.Last().request.text, "Territory filter preferences were set successfully.");

        // County and PSAP are not touched here: the checks below expect that region "All" drops
        // them too. With agency "All" no filter is left, so saving removes the file instead of
        // writing an empty preference.
        Choose(filter, IDC_FILTER_REGION, "All");
        Choose(filter, IDC_FILTER_AGENCY, "All");
        ClickButton(dialog, IDOK);
        EXPECT_FALSE(Store().IsSet());
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(boxes.Last().request.text, "Territory filter preferences were set successfully.");
        ClickButton(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // One box for each of the two saves; Cancel adds none.
    EXPECT_EQ(boxes.Count(), 2u);
}

TEST_F(TerritoryFilterPreferenceTest, SetToDefaultInTheDialogAndTheMenuResetGiveTheSameResult)
{
    const sResourceTerritory birch = Territory(kBirch, kAlpha, kNorth, kPolice);
    // What a user can notice after a reset, gathered the same way for both routes so that the same
    // expectations apply to both.
    struct Outcome {
        BOOL isSet;
        bool fileThere;
        std::string text;
        UINT icon;
        std::string regionShown;
    };
    // Saves birch first, so both routes start with a preference in memory and a file to remove.
    // The boxes are created after that, so Last() is the box of the reset. A filter created
    // afterwards shows what later dialogs would start with.
    auto outcomeOf = [&](const std::function<void(ScriptedMessageBoxes&)>& reset) {
        EXPECT_EQ(Store().OnSetPreference(birch, 1), 1);
        EXPECT_TRUE(FileHolds(birch));
        ScriptedMessageBoxes boxes;
        reset(boxes);
        CTerritoryFilters later(&mainWindow);
        later.SetAllOption(TRUE);
        EXPECT_TRUE(later.Create(IDD_TERRITORY_FILTERS, &mainWindow));
        sResourceTerritory prefs = {};
        // 0 means that no preference is set.
        EXPECT_EQ(Store().GetTerritoryFilterPreferences(prefs), 0);
        return Outcome{Store().IsSet(), fs::exists(file), boxes.Last().request.text, boxes.Last().Icon(),
                       later.RegionCombo().GetLBText(later.RegionCombo().GetCurSel())};
    };

    Outcome fromDialog = outcomeOf([&](ScriptedMessageBoxes&) {
        CTerrFiltersPreferences dialog(&mainWindow);
        RunModal(dialog, [&]() {
            EXPECT_EQ(dialog.Filter().RegionCombo().GetLBText(dialog.Filter().RegionCombo().GetCurSel()), "North")
                << "the stored preference presets the dialog's filter";
            ClickButton(dialog, IDC_SET_DEFAULT_PREFERENCES);
            EXPECT_TRUE(dialog.IsWindowVisible());
            EXPECT_EQ(dialog.Filter().RegionCombo().GetLBText(dialog.Filter().RegionCombo().GetCurSel()), "All")
                << "the filter is refilled";
            ClickButton(dialog, IDCANCEL);
        });
    });
    // The menu route calls the store directly, without a dialog.
    Outcome fromMenu = outcomeOf([&](ScriptedMessageBoxes&) { Store().OnResetCommand(&mainWindow); });

    for (const Outcome& outcome : {fromDialog, fromMenu}) {
        EXPECT_FALSE(outcome.isSet);
        EXPECT_FALSE(outcome.fileThere);
        EXPECT_EQ(outcome.text, kRestored);
        EXPECT_EQ(outcome.icon, MB_ICONINFORMATION);
        EXPECT_EQ(outcome.regionShown, "All");
    }
}

TEST_F(TerritoryFilterPreferenceTest, AFailedSaveIsReportedNotCalledASuccess)
{
    ScriptedMessageBoxes boxes;
    LogCapture log;
    const sResourceTerritory birch = Territory(kBirch, kAlpha, kNorth, kPolice);

    // The profile folder is gone: nothing can be written.
    file = folder / "gone" / "MapPreference.txt";
    // The path reader now gives a file in a folder that does not exist. The choices are valid, so
    // the failure comes from the writing and not from the filter.
    CTerrFiltersPreferences dialog(&mainWindow);
    RunModal(dialog, [&]() {
        Choose(dialog.Filter(), IDC_FILTER_REGION, "North");
        Choose(dialog.Filter(), IDC_FILTER_COUNTY, "Alpha");
        Choose(dialog.Filter(), IDC_FILTER_PSAP, "Birch");
        Choose(dialog.Filter(), IDC_FILTER_AGENCY, "Police");
        ClickButton(dialog, IDOK);
        ClickButton(dialog, IDCANCEL);
    });
    EXPECT_EQ(boxes.Last().request.caption, kCaption);
    EXPECT_EQ(boxes.Last().request.text, "Territory filter preferences could not be saved.");
    EXPECT_EQ(boxes.Last().Icon(), MB_ICONEXCLAMATION);
    // The user sees a plain message, while the log names the function that failed.
    EXPECT_TRUE(log.Has("SaveUserMapFiltersPreference: Can't create/save file"));

    // The file cannot be removed (a folder stands in its place): the reset says so.
    file = folder / "MapPreference.txt";
    // The subfolder makes MapPreference.txt a folder that is not empty. An empty one could still
    // be removed, and the reset would then succeed.
    fs::create_directories(file / "inside");
    // The save flag 0 avoids the file, so the preference is set although the path is unusable, and
    // the reset has something to clear.
    EXPECT_EQ(Store().OnSetPreference(birch, 0), 1) << "kept in memory without saving";
    Store().OnResetCommand(&mainWindow);
    EXPECT_EQ(boxes.Last().request.text, "Default territory filter preferences could not be saved.");
    EXPECT_EQ(boxes.Last().Icon(), MB_ICONEXCLAMATION);
}

TEST_F(TerritoryFilterPreferenceTest, APreferenceLoadedWithoutSavingPresetsFiltersUntilTheSessionEnds)
{
    const sResourceTerritory cedar = Territory(kCedar, kGamma, kSouth, kPolice);
    // Goes through the window's message instead of the store, so the passing on of wParam and
    // lParam is tested as well.
    EXPECT_EQ(mainWindow.SendMessage(WM_SET_TERRITORY_FILTER_PREFERENCE, reinterpret_cast<WPARAM>(&cedar), 0), 1);
    EXPECT_FALSE(fs::exists(file)) << "a loaded preference is not written again";

    // Creates a new filter on each call, because the preference is applied when a filter is
    // opened. The result joins region and agency: cedar gives "South/Police", no preference gives
    // "All/All".
    auto regionOfANewFilter = [&]() {
        CTerritoryFilters filter(&mainWindow);
        filter.SetAllOption(TRUE);
        EXPECT_TRUE(filter.Create(IDD_TERRITORY_FILTERS, &mainWindow));
        return filter.RegionCombo().GetLBText(filter.RegionCombo().GetCurSel()) + "/" +
               filter.AgencyCombo().GetLBText(filter.AgencyCombo().GetCurSel());
    };
    EXPECT_EQ(regionOfANewFilter(), "South/Police");
    // Forgets the preference without a reset command, so new filters start at "All" again.
    Store().ClearInMemory();
    EXPECT_EQ(regionOfANewFilter(), "All/All");
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(TerritoryFilterPreferenceTest, EnterInTheFilterSavesNothingAndEscapeClosesTheDialog)
{
    ScriptedMessageBoxes boxes;
    CTerrFiltersPreferences dialog(&mainWindow);
    INT_PTR result = RunModal(dialog, [&]() {
        Choose(dialog.Filter(), IDC_FILTER_REGION, "South");
        // The key has to arrive while a control inside the embedded filter has the focus, since
        // that is where Enter could be passed on to the dialog's Save button. The wait below makes
        // sure the focus has really moved.
        ASSERT_TRUE(FocusControl(dialog.Filter(), IDC_FILTER_REGION));
        ASSERT_TRUE(
            PumpUntil([&]() { return CWnd::GetFocus() == dialog.Filter().GetDlgItem(IDC_FILTER_REGION); }, 2000));
        PressKey(dialog.Filter(), kKeyReturn);
        PumpEvents();
        EXPECT_TRUE(dialog.IsWindowVisible());
        // A save shows a box whether it succeeds or fails, so a count of 0 proves that none was
        // tried.
        EXPECT_EQ(boxes.Count(), 0u) << "Enter did not press Save";
        PressKey(dialog.Filter(), kKeyEscape);
        PumpUntil([&]() { return !dialog.IsWindowVisible(); }, 2000);
    });
    // Escape ends the dialog like Cancel, and the chosen "South" is dropped: neither the store nor
    // the file holds it.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(Store().IsSet());
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
