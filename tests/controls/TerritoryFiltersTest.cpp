// The territory filter over a small territory: which resources pass, how the lists cascade, the change message
// to the owner, the stored preference presetting the lists and the storing of a new one.
#include "database/TerritoryFixture.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/PlainWindow.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include "controls/TerritoryFilters.h"
#include "database/RoutingTblIterator.h"
#include "platform/App.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace fixture;

namespace {

constexpr int kKeyEscape = 0x01000000;
constexpr int kKeyReturn = 0x01000004;

// The filter's owner, also the main window: records the change messages and commands it gets and answers the
// preference it is given with `answer`.
class FilterOwner : public CWnd {
public:
    // A count rather than a flag, so that a second message for a single choice shows up.
    int changes = 0;
    std::vector<WPARAM> commands;
    std::vector<sResourceTerritory> stored;
    std::vector<LPARAM> saveFlags;
    LRESULT answer = 1;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_TERRITORY_FILTER_CHANGED:
            // The message carries no data: the receiver has to ask the filter itself for its new
            // state. A failure here is reported in whichever test is running.
            EXPECT_EQ(wParam, 0u);
            EXPECT_EQ(lParam, 0);
            ++changes;
            return 0;
        case WM_COMMAND:
            commands.push_back(wParam);
            return 0;
        case WM_SET_TERRITORY_FILTER_PREFERENCE:
            // wParam holds the address of the sender's struct. The copy lets a test inspect it
            // after the call, when that struct may be gone.
            stored.push_back(*reinterpret_cast<const sResourceTerritory*>(wParam));
            saveFlags.push_back(lParam);
            // 0 plays a main window that could not save, and 1 one that could. The preference is
            // recorded before the answer, so a refused one counts in stored as well.
            return answer;
        default:
            return CWnd::WindowProc(message, wParam, lParam);
        }
    }
};

// Hands out the same preference on every call. prefs is written whatever isSet says, so the return
// value alone tells the filter whether a preference exists.
class FixedPreference : public ITerritoryFilterPreferenceSource {
public:
    FixedPreference(int isSet, sResourceTerritory prefs) : m_isSet(isSet), m_prefs(prefs) {}
    int GetTerritoryFilterPreferences(sResourceTerritory& prefs) override
    {
        prefs = m_prefs;
        return m_isSet;
    }

private:
    int m_isSet;
    sResourceTerritory m_prefs;
};

// The texts of a list, the selected one in brackets.
std::string Shown(const CComboBox& combo)
{
    // Three entries with the first selected read "[All] North South". GetCurSel gives -1 without a
    // selection, which matches no index, so no brackets appear; an empty list gives an empty text.
    std::string text;
    for (int i = 0; i < combo.GetCount(); ++i) {
        std::string item = combo.GetLBText(i);
        text += (text.empty() ? "" : " ") + (i == combo.GetCurSel() ? "[" + item + "]" : item);
    }
    return text;
}

// The four flags are the answers expected from IsInFilter for the four resources in
// ChooseAndExpect, in the same order.
struct FilterCase {
    const char* region;  // "" = no selection; "-" = leave as the cascade left it
    const char* county;
    const char* psap;
    const char* agency;
    bool radio7, desk8, radio9, otherPsapOfAlpha;
};

class TerritoryFiltersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The territory has to exist before the dialog does, because creating the dialog fills its
        // lists.
        BuildTerritory(db);
        ASSERT_TRUE(AttachPlainWidget(owner));
        owner.SetWindowPos(nullptr, 0, 0, 720, 200, SWP_NOZORDER);
        owner.ShowWindow(SW_SHOW);
        // The owner is both the filter's parent and the application's main window, so it receives
        // messages addressed to either.
        app.m_pMainWnd = &owner;
    }
    // app is declared before owner and therefore outlives it, so the pointer is cleared before the
    // window it points to is destroyed.
    void TearDown() override { app.m_pMainWnd = nullptr; }

    // Creates the dialog with the given preference, or with none by default. The preference source
    // and the All option must be in place before Create, which already fills and presets the lists
    // from them.
    void Open(BOOL allOption, int isSet = 0, sResourceTerritory prefs = {})
    {
        preference = std::make_unique<ScopedService<ITerritoryFilterPreferenceSource>>(
            std::make_shared<FixedPreference>(isSet, prefs));
        filter.SetAllOption(allOption);
        ASSERT_TRUE(filter.Create(IDD_TERRITORY_FILTERS, &owner));
        filter.ShowWindow(SW_SHOW);
    }

    // Chooses the entry with the text as the operator would; an empty text clears the selection.
    void Choose(int id, const char* text)
    {
        auto* combo = static_cast<CComboBox*>(filter.GetDlgItem(id));
        ASSERT_NE(combo, nullptr);
        if (*text == '\0') {
            // SetCurSel sends no selection message, so the cascade does not run and the lists
            // below keep their entries. Tests rely on this to reach states with a single list
            // cleared.
            combo->SetCurSel(-1);
            return;
        }
        // Starting after -1 searches the whole list. A text that is not there gives a negative
        // index, which stops here instead of reaching ChooseComboItem.
        int index = combo->FindStringExact(-1, text);
        ASSERT_GE(index, 0) << text;
        ASSERT_TRUE(ChooseComboItem(filter, id, index)) << text << " (is the list enabled?)";
    }

    // Chooses the case's entries (agency, region, county, PSAP; "-" leaves a list as it is) and checks which of four
    // resources pass.
    void ChooseAndExpect(const FilterCase& c)
    {
        SCOPED_TRACE(std::string(c.region) + "/" + c.county + "/" + c.psap + "/" + c.agency);
        // Region, county and PSAP must be chosen in this order, because a choice refills the lists
        // below it: a PSAP chosen before its county would be lost. The agency stands outside the
        // cascade and can go first.
        const std::pair<int, const char*> choices[] = {{IDC_FILTER_AGENCY, c.agency},
                                                       {IDC_FILTER_REGION, c.region},
                                                       {IDC_FILTER_COUNTY, c.county},
                                                       {IDC_FILTER_PSAP, c.psap}};
        for (const auto& [id, text] : choices)
            if (std::strcmp(text, "-") != 0)
                Choose(id, text);
        // With North, Alpha, Aspen and every agency only the first resource passes: the second
        // belongs to Birch, the third lies in the South, and the fourth has PSAP 999.
        EXPECT_EQ(filter.IsInFilter(Territory(kAspen, kAlpha, kNorth, kFire)), c.radio7);
        EXPECT_EQ(filter.IsInFilter(Territory(kBirch, kAlpha, kNorth, kPolice)), c.desk8);
        EXPECT_EQ(filter.IsInFilter(Territory(kCedar, kGamma, kSouth, kPolice)), c.radio9);
        // No list offers PSAP 999, so this resource passes only while the PSAP level is open. It
        // tells "All" apart from a list that merely admits the PSAPs it shows.
        EXPECT_EQ(filter.IsInFilter(Territory(999, kAlpha, kNorth, kFire)), c.otherPsapOfAlpha);
    }

    CWinApp app{"Test"};
    CRoutingTblIterator db;
    FilterOwner owner;
    // Takes the address of owner, so owner has to be declared above it. Members are destroyed in
    // reverse order, which makes the filter go first.
    CTerritoryFilters filter{&owner};
    std::unique_ptr<ScopedService<ITerritoryFilterPreferenceSource>> preference;
};

TEST_F(TerritoryFiltersTest, ResourcesPassWhenTheirTerritoryMatchesEveryLevelOrAll)
{
    Open(TRUE);
    // The rows share one open filter. Choosing a region refills county and PSAP, so a "-" there
    // stands for what that region cascades to: South selects Gamma and Cedar, and only the Cedar
    // resource passes. A level that has entries but no selection lets nothing through, as the rows
    // with an empty text show.
    const FilterCase cases[] = {
        {"All", "-", "-", "All", true, true, true, true},
        {"North", "All", "-", "All", true, true, false, true},
        {"North", "Alpha", "All", "All", true, true, false, true},
        {"North", "Alpha", "Aspen", "All", true, false, false, false},
        {"North", "Alpha", "Birch", "All", false, true, false, false},
        {"South", "-", "-", "All", false, false, true, false},  // one county, one PSAP: chosen by the cascade
        {"All", "-", "-", "Police", false, true, true, false},
        {"North", "Alpha", "Aspen", "Police", false, false, false, false},
        {"West", "-", "-", "All", false, false, false, false},
        {"", "-", "-", "All", false, false, false, false},
        {"All", "-", "-", "", false, false, false, false},
        {"North", "Alpha", "", "All", false, false, false, false},
    };
    for (const FilterCase& c : cases)
        ChooseAndExpect(c);
}

TEST_F(TerritoryFiltersTest, ResetCombosClearsEverySelectionAndEnablesOnlyTheTopListsAsAsked)
{
    Open(TRUE);
    Choose(IDC_FILTER_AGENCY, "Police");
    Choose(IDC_FILTER_REGION, "North");
    Choose(IDC_FILTER_COUNTY, "Alpha");
    Choose(IDC_FILTER_PSAP, "Aspen");
    // The choices above left county and PSAP enabled, so the FALSE pass shows the reset switching
    // them off. The TRUE pass then shows that just region and agency come back.
    for (BOOL enableTop : {FALSE, TRUE}) {
        SCOPED_TRACE(enableTop);
        filter.ResetCombos(enableTop);
        for (int id : {IDC_FILTER_REGION, IDC_FILTER_AGENCY, IDC_FILTER_COUNTY, IDC_FILTER_PSAP}) {
            auto* combo = static_cast<CComboBox*>(filter.GetDlgItem(id));
            EXPECT_EQ(combo->GetCurSel(), -1) << id;
            const bool top = id == IDC_FILTER_REGION || id == IDC_FILTER_AGENCY;
            EXPECT_EQ(combo->IsWindowEnabled() != FALSE, top && enableTop) << id;
        }
    }
}

// A database without agencies: the agency list stays empty (it gets no "All" when a stored preference presets the
// lists) and counts as "All", so the other levels alone decide.
TEST_F(TerritoryFiltersTest, WithoutAgenciesTheEmptyAgencyListCountsAsAll)
{
    // Has to come before Open, since the agency list is filled while the dialog is created.
    db.ClearAgencyDB();
    Open(TRUE, 1, Territory(0, kAlpha, kNorth, 0));
    ASSERT_EQ(Shown(filter.AgencyCombo()), "");
    ASSERT_EQ(Shown(filter.CountyCombo()), "All [Alpha] Delta");
    // The first row keeps the preset North and Alpha, so both PSAPs of Alpha and the unknown 999
    // pass. The second narrows this to Aspen, and the third opens every region, which lets Cedar
    // in. The agency stays "-" throughout because its list has no entry to choose.
    const FilterCase cases[] = {
        {"-", "-", "-", "-", true, true, false, true},
        {"-", "-", "Aspen", "-", true, false, false, false},
        {"All", "-", "-", "-", true, true, true, true},
    };
    for (const FilterCase& c : cases)
        ChooseAndExpect(c);
}

TEST_F(TerritoryFiltersTest, EveryChoicePostsOneChangeToTheOwner)
{
    Open(TRUE);
    // Lets messages posted while the lists were filled arrive now; otherwise they would be counted
    // against the first choice.
    PumpEvents();
    ASSERT_EQ(owner.changes, 0) << "filling the lists is no change";
    // The order follows the cascade, as a county can be chosen only after its region. Choosing
    // North refills two more lists and must still give one message.
    const std::pair<int, const char*> choices[] = {
        {IDC_FILTER_REGION, "North"}, {IDC_FILTER_COUNTY, "Alpha"}, {IDC_FILTER_PSAP, "Birch"},
        {IDC_FILTER_AGENCY, "Fire"},  {IDC_FILTER_COUNTY, "All"},   {IDC_FILTER_REGION, "All"},
    };
    int expected = 0;
    for (const auto& [id, text] : choices) {
        SCOPED_TRACE(text);
        Choose(id, text);
        ++expected;
        // The message is posted, so the count rises only once events are pumped. Waiting for "at
        // least" ends at the first message, and the PumpEvents after it lets a duplicate arrive
        // before the exact comparison.
        ASSERT_TRUE(PumpUntil([&]() { return owner.changes >= expected; }, 2000));
        PumpEvents();
        EXPECT_EQ(owner.changes, expected);
    }
}

// In this walk the county list opens once a region is chosen and the PSAP list once a county is.
// Going back to "All" closes the lists below and leaves "All" as their one entry.
TEST_F(TerritoryFiltersTest, WithTheAllOptionTheListsCascadeWithAllOnTop)
{
    Open(TRUE);
    EXPECT_EQ(Shown(filter.RegionCombo()), "[All] North South West");
    EXPECT_EQ(Shown(filter.CountyCombo()), "[All]");
    EXPECT_EQ(Shown(filter.PsapCombo()), "[All]");
    EXPECT_EQ(Shown(filter.AgencyCombo()), "[All] Fire Police");
    EXPECT_TRUE(filter.RegionCombo().IsWindowEnabled());
    EXPECT_TRUE(filter.AgencyCombo().IsWindowEnabled());
    EXPECT_FALSE(filter.CountyCombo().IsWindowEnabled());
    EXPECT_FALSE(filter.PsapCombo().IsWindowEnabled());

    Choose(IDC_FILTER_REGION, "North");
    EXPECT_EQ(Shown(filter.CountyCombo()), "[All] Alpha Delta");
    EXPECT_TRUE(filter.CountyCombo().IsWindowEnabled());
    EXPECT_EQ(Shown(filter.PsapCombo()), "[All]");
    EXPECT_FALSE(filter.PsapCombo().IsWindowEnabled());

    Choose(IDC_FILTER_COUNTY, "Alpha");
    EXPECT_EQ(Shown(filter.PsapCombo()), "[All] Aspen Birch");
    EXPECT_TRUE(filter.PsapCombo().IsWindowEnabled());

    // A county without PSAPs leaves the list empty, without even an "All", unlike the list under a
    // county set to "All".
    Choose(IDC_FILTER_COUNTY, "Delta");  // no PSAPs
    EXPECT_EQ(Shown(filter.PsapCombo()), "");
    EXPECT_FALSE(filter.PsapCombo().IsWindowEnabled());

    Choose(IDC_FILTER_COUNTY, "All");
    EXPECT_EQ(Shown(filter.CountyCombo()), "[All] Alpha Delta");
    EXPECT_EQ(Shown(filter.PsapCombo()), "[All]");
    EXPECT_FALSE(filter.PsapCombo().IsWindowEnabled());

    // A region with one county shows it without "All".
    Choose(IDC_FILTER_REGION, "South");
    // The only county is selected without the operator, and the cascade continues from it to its
    // only PSAP.
    EXPECT_EQ(Shown(filter.CountyCombo()), "[Gamma]");
    EXPECT_EQ(Shown(filter.PsapCombo()), "[Cedar]");

    // Back to every region: one "All" in each lower list, however often it is chosen.
    Choose(IDC_FILTER_REGION, "North");
    Choose(IDC_FILTER_REGION, "All");
    Choose(IDC_FILTER_REGION, "All");
    EXPECT_EQ(Shown(filter.CountyCombo()), "[All]");
    EXPECT_FALSE(filter.CountyCombo().IsWindowEnabled());
    EXPECT_EQ(Shown(filter.PsapCombo()), "[All]");

    // A second fill starts again from "All" everywhere.
    Choose(IDC_FILTER_REGION, "North");
    // Called while North is chosen, so "[All]" in the region list shows that the fill discards the
    // current choice.
    filter.FillCombos();
    EXPECT_EQ(Shown(filter.RegionCombo()), "[All] North South West");
    EXPECT_EQ(Shown(filter.CountyCombo()), "[All]");
    EXPECT_EQ(Shown(filter.PsapCombo()), "[All]");
}

TEST_F(TerritoryFiltersTest, WithoutTheAllOptionTheFirstRegionIsFilledButOnlyTheRegionEnabled)
{
    Open(FALSE);
    // Without "All" the first entry is selected at each level: North leads to Alpha, and Alpha to
    // Aspen. The lower lists are filled but stay disabled until EnableFilter(TRUE).
    EXPECT_EQ(Shown(filter.RegionCombo()), "[North] South West");
    EXPECT_EQ(Shown(filter.CountyCombo()), "[Alpha] Delta");
    EXPECT_EQ(Shown(filter.PsapCombo()), "[Aspen] Birch");
    EXPECT_EQ(Shown(filter.AgencyCombo()), "[Fire] Police");
    EXPECT_FALSE(filter.CountyCombo().IsWindowEnabled());
    EXPECT_FALSE(filter.PsapCombo().IsWindowEnabled());

    filter.EnableFilter(TRUE);
    EXPECT_TRUE(filter.CountyCombo().IsWindowEnabled());
    EXPECT_TRUE(filter.PsapCombo().IsWindowEnabled());

    // A county with two or more PSAPs gets "All" on top when a region is chosen, not when a county is.
    Choose(IDC_FILTER_REGION, "North");
    EXPECT_EQ(Shown(filter.PsapCombo()), "[All] Aspen Birch");
    // The item data holds the id the filter works with, and 0 is the id of "All", the same value a
    // stored preference has for an open level.
    EXPECT_EQ(filter.PsapCombo().GetItemData(0), 0u);
    Choose(IDC_FILTER_COUNTY, "Alpha");
    EXPECT_EQ(Shown(filter.PsapCombo()), "[Aspen] Birch");

    // West has no counties, so both lower lists become empty and disabled even though the filter
    // itself is enabled.
    Choose(IDC_FILTER_REGION, "West");
    EXPECT_EQ(Shown(filter.CountyCombo()), "");
    EXPECT_FALSE(filter.CountyCombo().IsWindowEnabled());
    EXPECT_EQ(Shown(filter.PsapCombo()), "");
    EXPECT_FALSE(filter.PsapCombo().IsWindowEnabled());

    filter.EnableFilter(FALSE);
    for (CComboBox* combo : {&filter.RegionCombo(), &filter.CountyCombo(), &filter.PsapCombo(), &filter.AgencyCombo()})
        EXPECT_FALSE(combo->IsWindowEnabled());
}

// A preference with the lists it must produce, written in the format of Shown.
struct PreferenceCase {
    const char* name;
    sResourceTerritory prefs;
    const char* region;
    const char* county;
    const char* psap;
    const char* agency;
};

TEST_F(TerritoryFiltersTest, AStoredPreferencePresetsTheLists)
{
    // Territory takes PSAP, county, region and agency. An id of 0 means "All", and an id no longer
    // found leaves its list without a selection. A lost region also keeps the stored agency from
    // being applied: kFire is given, yet the list stays on "All". In the last case county and PSAP
    // are 0, but South has one of each, so Gamma and Cedar are selected.
    const PreferenceCase cases[] = {
        {"whole", Territory(kBirch, kAlpha, kNorth, kPolice), "All [North] South West", "All [Alpha] Delta",
         "All Aspen [Birch]", "All Fire [Police]"},
        {"region 0: only the agency", Territory(0, 0, 0, kFire), "[All] North South West", "[All]", "[All]",
         "All [Fire] Police"},
        {"a region that is gone", Territory(0, 0, 77, kFire), "All North South West", "", "", "[All] Fire Police"},
        {"a PSAP that is gone", Territory(555, kAlpha, kNorth, 0), "All [North] South West", "All [Alpha] Delta",
         "All Aspen Birch", "[All] Fire Police"},
        {"an agency that is gone", Territory(0, 0, kSouth, 88), "All North [South] West", "[Gamma]", "[Cedar]",
         "All Fire Police"},
    };
    for (const PreferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the old source before the new one is built. Plain assignment would build the new
        // one first and destroy the old one afterwards, so the two would overlap.
        preference.reset();
        preference = std::make_unique<ScopedService<ITerritoryFilterPreferenceSource>>(
            std::make_shared<FixedPreference>(1, c.prefs));
        filter.SetAllOption(TRUE);
        // The dialog is created for the first case. Later cases refill it, which shows that
        // FillCombos reads the preference again and keeps nothing from the case before.
        if (filter.GetSafeHwnd() == NULL_HWND)
            ASSERT_TRUE(filter.Create(IDD_TERRITORY_FILTERS, &owner));
        else
            filter.FillCombos();
        EXPECT_EQ(Shown(filter.RegionCombo()), c.region);
        EXPECT_EQ(Shown(filter.CountyCombo()), c.county);
        EXPECT_EQ(Shown(filter.PsapCombo()), c.psap);
        EXPECT_EQ(Shown(filter.AgencyCombo()), c.agency);
    }
    // Without the All option the preference is not read.
    CTerritoryFilters plain(&owner);
    // The source of the last case, which names South, is still in place, so "[North]" shows that
    // it was not used.
    ASSERT_TRUE(plain.Create(IDD_TERRITORY_FILTERS, &owner));
    EXPECT_EQ(Shown(plain.RegionCombo()), "[North] South West");
}

TEST_F(TerritoryFiltersTest, StoringTheSelectionHandsItToTheMainWindowAndSaysHowItWent)
{
    Open(TRUE);
    ScriptedMessageBoxes boxes;
    LogCapture log;

    // Every list on "All": an empty preference.
    filter.SavePreferences();
    ASSERT_EQ(owner.stored.size(), 1u);
    sResourceTerritory none = {};
    // memcmp covers the whole struct, so a field the filter left unset would show up as well.
    EXPECT_EQ(std::memcmp(&owner.stored[0], &none, sizeof none), 0);
    EXPECT_EQ(owner.saveFlags[0], 1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Territory Filter Preferences");
    EXPECT_EQ(boxes.Last().request.text, "Territory filter preferences were set successfully.");
    EXPECT_EQ(boxes.Last().Icon(), MB_ICONINFORMATION);

    Choose(IDC_FILTER_REGION, "North");
    Choose(IDC_FILTER_COUNTY, "Alpha");
    Choose(IDC_FILTER_PSAP, "Birch");
    Choose(IDC_FILTER_AGENCY, "Police");
    filter.SavePreferences();
    ASSERT_EQ(owner.stored.size(), 2u);
    sResourceTerritory whole = Territory(kBirch, kAlpha, kNorth, kPolice);
    EXPECT_EQ(std::memcmp(&owner.stored[1], &whole, sizeof whole), 0);

    // The main window could not save it: the operator hears so, not "successfully".
    owner.answer = 0;
    // The selection is unchanged from the save before; only the owner's answer differs, and it
    // alone decides which text and icon the operator sees.
    filter.SavePreferences();
    EXPECT_EQ(boxes.Last().request.text, "Territory filter preferences could not be saved.");
    EXPECT_EQ(boxes.Last().Icon(), MB_ICONEXCLAMATION);
    owner.answer = 1;

    // A list without selection is stored as "All", and the operator is told which.
    filter.PsapCombo().SetCurSel(-1);
    filter.AgencyCombo().SetCurSel(-1);
    filter.SavePreferences();
    // Four, because the refused save was recorded too: all open, whole, refused, and now the
    // partial one at index 3.
    ASSERT_EQ(owner.stored.size(), 4u);
    sResourceTerritory partial = Territory(0, kAlpha, kNorth, 0);
    EXPECT_EQ(std::memcmp(&owner.stored[3], &partial, sizeof partial), 0);
    EXPECT_EQ(boxes.Last().request.text,
              "Territory filter preferences were not set whole: no selection in agency, PSAP, stored as \"All\".");
    EXPECT_EQ(boxes.Last().Icon(), MB_ICONEXCLAMATION);
    EXPECT_TRUE(log.Has("TerritoryFilters OnRButtonDblClk: No agency was selected."));
    EXPECT_TRUE(log.Has("TerritoryFilters OnRButtonDblClk: No psap was selected."));

    // Without a region nothing is stored or shown.
    boxes.Clear();
    // The county is still selected, as SetCurSel does not run the cascade, so it is the missing
    // region that stops the save.
    filter.RegionCombo().SetCurSel(-1);
    filter.SavePreferences();
    EXPECT_EQ(owner.stored.size(), 4u);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(log.Has("TerritoryFilters OnRButtonDblClk: No region was selected."));
}

TEST_F(TerritoryFiltersTest, CheckSelectionNamesTheFirstListWithoutSelection)
{
    Open(TRUE);
    struct Case {
        CComboBox* cleared;
        const char* text;
    };
    // The lists are cleared in the reverse of the order in which they are checked: region, agency,
    // county, PSAP. The newly cleared list is thus found before those cleared earlier. With the
    // region cleared first, every later case would report the region.
    const Case cases[] = {
        {&filter.PsapCombo(), "No PSAP was selected.\n Please select PSAP "},
        {&filter.CountyCombo(), "No county was selected.\n Please select county "},
        {&filter.AgencyCombo(), "No Agency was selected.\n Please select Agency "},
        {&filter.RegionCombo(), "No region was selected.\n Please select region "},
    };
    ScriptedMessageBoxes boxes;
    // "All" counts as a selection, so a freshly opened filter passes without a message box.
    EXPECT_TRUE(filter.CheckSelection());
    EXPECT_EQ(boxes.Count(), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.cleared->SetCurSel(-1);  // the lists cleared so far stay cleared: the check goes region, agency, ...
        EXPECT_FALSE(filter.CheckSelection());
        EXPECT_EQ(boxes.Last().request.caption, "Invalid data!");
        EXPECT_EQ(boxes.Last().request.text, c.text);
        EXPECT_EQ(boxes.Last().Icon(), MB_ICONEXCLAMATION);
    }
}

TEST_F(TerritoryFiltersTest, EnterDoesNothingAndEscapeCancelsTheOwner)
{
    Open(TRUE);
    // The focus goes into the dialog first, so the keys arrive as they would from an operator
    // working in a list.
    ASSERT_TRUE(FocusControl(filter, IDC_FILTER_REGION));
    ASSERT_TRUE(PumpUntil([&]() { return CWnd::GetFocus() == filter.GetDlgItem(IDC_FILTER_REGION); }, 2000));
    PressKey(filter, kKeyReturn);
    // No event marks that Enter was ignored, so pending events are run off before the check that
    // no command came.
    PumpEvents();
    EXPECT_TRUE(owner.commands.empty());
    PressKey(filter, kKeyEscape);
    ASSERT_TRUE(PumpUntil([&]() { return !owner.commands.empty(); }, 2000));
    // Comparing the whole vector asks for exactly one command, and for a wParam equal to IDCANCEL
    // with no notification code in its high word.
    EXPECT_EQ(owner.commands, std::vector<WPARAM>{IDCANCEL});
}

TEST_F(TerritoryFiltersTest, LaidOutInARowAndPictured)
{
    Open(TRUE);
    Choose(IDC_FILTER_REGION, "North");
    Choose(IDC_FILTER_COUNTY, "Alpha");
    filter.SetWindowPos(nullptr, 0, 0, 700, 120, SWP_NOZORDER);
    filter.LayoutInRow(CRect(10, 0, 690, 110), nullptr);
    CRect region, county, agency, regionLabel;
    filter.RegionCombo().GetWindowRect(&region);
    filter.CountyCombo().GetWindowRect(&county);
    filter.AgencyCombo().GetWindowRect(&agency);
    filter.GetDlgItem(IDC_FILTER_REGION_LABEL)->GetWindowRect(&regionLabel);
    // GetWindowRect gives screen coordinates, while the rectangle passed to LayoutInRow is in the
    // filter's client coordinates, so the results are converted before they are compared.
    filter.ScreenToClient(&region);
    filter.ScreenToClient(&county);
    filter.ScreenToClient(&agency);
    filter.ScreenToClient(&regionLabel);
    // The row starts at the rectangle's left edge with gaps of 6, and the agency takes the fourth
    // place. With lists 160 wide, the county would start at 176 and the agency at 508. The lists
    // end 10 above the rectangle's bottom, at 100, and the label ends 3 above its list.
    EXPECT_EQ(region.left, 10);
    EXPECT_EQ(county.left, 10 + region.Width() + 6);
    EXPECT_EQ(agency.left, 10 + 3 * (region.Width() + 6));
    EXPECT_EQ(region.bottom, 110 - 10);
    EXPECT_EQ(county.top, region.top);
    EXPECT_EQ(regionLabel.bottom, region.top - 3);
    EXPECT_FALSE(SaveScreenshot(owner, "territory_filter").empty());
}

}  // namespace
