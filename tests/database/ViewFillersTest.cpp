// The territory and groups trees filled from the database, their counters, the counts and the log dumps.
#include "DbTestRecords.h"
#include "support/LogCapture.h"
#include "support/PlainWindow.h"
#include "support/Screenshot.h"
#include "support/UpwardServiceDoubles.h"

#include "baselib/config_helpers.h"
#include "baselib/log_core.h"
#include "database/RoutingTblIterator.h"
#include "platform/ImageList.h"
#include "platform/TreeCtrl.h"

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// The main window with the system tree's Show Info flag on.
std::shared_ptr<IMainWindowState> ShowInfoOn()
{
    // The state counts only while a test holds it in a ScopedService. Tests that install none
    // expect PSAP texts without the location part.
    auto window = std::make_shared<ScriptedMainWindowState>();
    window->showInfo = [] { return TRUE; };
    return window;
}

namespace fs = std::filesystem;

// A window holding a tree control, as the territory views hold theirs.
struct TreeWindow {
    // A constructor cannot use the ASSERT macros of Google Test, so the outcome of Create is kept
    // in created and SetUp checks it. The host needs its window first, because a WS_CHILD control
    // cannot be created without a parent.
    TreeWindow()
    {
        AttachPlainWidget(host);
        created = tree.Create(WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT,
                              RECT{0, 0, 300, 400}, &host, 1);
    }
    // Members are destroyed in reverse order, so the tree goes before the host that is its parent.
    // Keep host declared above tree.
    CWnd host;
    CTreeCtrl tree;
    BOOL created = FALSE;
};

// Every item below parent, depth first: "<indent><text> [image/selected] #<item data>".
void Describe(const CTreeCtrl& tree, HTREEITEM parent, int depth, std::vector<std::string>& lines)
{
    // A parent's line is written before the recursion into its children, and siblings follow in
    // the tree's own order, so the list reads like the fully expanded tree.
    for (HTREEITEM item = tree.GetChildItem(parent); item != nullptr; item = tree.GetNextSiblingItem(item)) {
        // Starting from -1 makes a call that sets no images visible as [-1/-1] instead of looking
        // like image 0.
        int image = -1;
        int selected = -1;
        tree.GetItemImage(item, image, selected);
        // Two spaces stand for one level, so an item at depth 2 starts with four. The item data is
        // printed as the tree holds it: id 3 in network order reads 768 (3 * 256) on a
        // little-endian machine.
        lines.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + tree.GetItemText(item) +
                        Format(" [%d/%d] #%lu", image, selected, static_cast<unsigned long>(tree.GetItemData(item))));
        Describe(tree, item, depth + 1, lines);
    }
}

// Starts the recursion at depth 0. With the default parent, the top-level items themselves are
// listed without indent.
std::vector<std::string> Describe(const CTreeCtrl& tree, HTREEITEM parent = TVI_ROOT)
{
    std::vector<std::string> lines;
    Describe(tree, parent, 0, lines);
    return lines;
}

// Looks at direct children only and returns the first match, or null. A prefix is compared because
// the fillers append counters, and sometimes location data, to the name: "Alpha" has to find
// "Alpha{2/2} - [...]".
HTREEITEM ChildWithText(const CTreeCtrl& tree, HTREEITEM parent, const std::string& prefix)
{
    for (HTREEITEM item = tree.GetChildItem(parent); item != nullptr; item = tree.GetNextSiblingItem(item)) {
        if (tree.GetItemText(item).rfind(prefix, 0) == 0)
            return item;
    }
    return nullptr;
}

// Ids are passed in host order and converted here. The bandwidth is a count of 64 units: 2 is
// shown as 128 and 1 as 64 in the item texts and in the PSAP dump.
sTerritoryHead PsapHead(WORD idHost, const char* name, WORD countyHost, double latitude, double longitude,
                        BYTE bandwidth)
{
    sTerritoryHead head = Head(Id(idHost), name, Id(countyHost));
    head.latitude = latitude;
    head.longitude = longitude;
    head.bandwidth = bandwidth;
    return head;
}

// Host order, unlike the ids in the database and in item data. HostToNet32 turns 40 (0x28) into
// 0x28000000 on a little-endian machine, which is the 671088640 seen in the expected texts.
constexpr DWORD kGroupDispatch = 40;
constexpr DWORD kGroupEmpty = 41;

// Region North (3) with counties Lake (2) and Polk (6); region South (5) without counties. Lake holds PSAPs
// Alpha (1: 27.5, -81.25, bandwidth 2) and Bravo (7); Polk holds Charlie (8), without resources. Unit 10
// (127.6.0.10) is online and has a configuration file; unit 11 (127.6.0.11) is offline and has none. Alpha holds
// radio-a (101) and the workstation ws-b (102) of unit 10, Bravo radio-c (103) of unit 11. Group "Dispatch/N{1}"
// (40, privilege 2) has radio-a and radio-c; group Empty (41) has no member.
class ViewFillersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.created);
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Whatever an earlier process with the same id left there is removed first, since
        // a stray .cfg file would change the counters.
        configFolder = fs::temp_directory_path() / Format("korla-fillers-%d", static_cast<int>(::getpid()));
        fs::remove_all(configFolder);
        fs::create_directories(configFolder);
        std::ofstream(configFolder / "10-127.6.0.10.cfg") << "configuration";
        db.SetConfigurationFolder(configFolder.string());
        // The map corners are global to the process, so the old values are kept for TearDown. The
        // order is top latitude, bottom latitude, left longitude, right longitude, and TearDown
        // reads them back by index.
        savedMap = {get_map_left_upper_latitude(), get_map_right_lower_latitude(), get_map_left_upper_longitude(),
                    get_map_right_lower_longitude()};
        // The new bounds, latitude 20 to 30 and longitude -90 to -70, enclose the positions of all
        // PSAPs and resources used below.
        set_map_left_upper_latitude(30.0);
        set_map_right_lower_latitude(20.0);
        set_map_left_upper_longitude(-90.0);
        set_map_right_lower_longitude(-70.0);

        // Built from the top down, so the parent id named in a county or PSAP head belongs to a
        // record that has already been added.
        db.AddRegion(Head(Id(3), "North"));
        db.AddRegion(Head(Id(5), "South"));
        db.AddCounty(Head(Id(2), "Lake", Id(3)));
        db.AddCounty(Head(Id(6), "Polk", Id(3)));
        db.AddPsap(PsapHead(1, "Alpha", 2, 27.5, -81.25, 2));
        db.AddPsap(PsapHead(7, "Bravo", 2, 28.125, -82.0, 1));
        db.AddPsap(PsapHead(8, "Charlie", 6, 26.0, -80.0, 0));
        db.AddAgency(Head(Id(4), "Fire"));

        // A socket number and a thread handle are what make unit 10 online; unit 11 gets neither.
        // 41 is just a number here, no socket is opened.
        auto online = db.InsertGuIntoGUDB(Unit(10, "127.6.0.10"));
        db.SetGUSocket(online.first, 41);
        db.SetGUThreadHandle(online.first, CreateEvent(TRUE, FALSE));
        db.InsertGuIntoGUDB(Unit(11, "127.6.0.11"));

        AddResource(101, 10, "radio-a", "127.6.0.10", RESOURCE_TYPE_RADIO, 1);
        AddResource(102, 10, "ws-b", "127.6.0.10", RESOURCE_TYPE_WS, 1);
        AddResource(103, 11, "radio-c", "127.6.0.11", RESOURCE_TYPE_RADIO, 7);

        db.AddGroup(HostToNet32(kGroupDispatch), "Dispatch/N{1}", 2);
        db.AddGroup(HostToNet32(kGroupEmpty), "Empty", 3);
        // AddResourceToGroups takes a count and a pointer to stored ids, so the converted id needs
        // a variable whose address can be passed. The resources must already be inserted, because
        // the membership is added through the iterator found for them.
        const DWORD dispatch = HostToNet32(kGroupDispatch);
        db.AddResourceToGroups(db.FindResourceById(Id(101)).first, 1, &dispatch);
        db.AddResourceToGroups(db.FindResourceById(Id(103)).first, 1, &dispatch);
    }
    void TearDown() override
    {
        set_map_left_upper_latitude(savedMap[0]);
        set_map_right_lower_latitude(savedMap[1]);
        set_map_left_upper_longitude(savedMap[2]);
        set_map_right_lower_longitude(savedMap[3]);
        // The overload with an error code does not throw, so a folder that cannot be deleted does
        // not make the test fail.
        std::error_code error;
        fs::remove_all(configFolder, error);
    }

    // Inserts a resource with fixed position and priority, which the resource dump later shows.
    // The ASSERT leaves only this helper: on a failed insert the failure is recorded, but the
    // calling test goes on.
    void AddResource(WORD idHost, WORD unitHost, const char* name, const char* ip, BYTE type, WORD psapHost)
    {
        // The county is derived from the PSAP: 8 (Charlie) lies in Polk (6), and the other PSAPs
        // used here, 1 and 7, lie in Lake (2). Region 3 and agency 4 are fixed, so a PSAP added
        // under another region needs a change here.
        sResourceTerritory territory = Territory(psapHost, psapHost == 8 ? 6 : 2, 3, 4);
        sRoutingTblBinRecord record = Resource(idHost, unitHost, name, ip, type, territory);
        record.latitude = 27.25;
        record.longitude = -81.5;
        record.priority = 3;
        ASSERT_TRUE(db.InsertResourceRecord(record).second);
    }

    // The territory view's fill: a root item above the regions.
    HTREEITEM FillTerritoryTree()
    {
        // The counters are typed in by hand to match the fixture: three resources, two of them
        // with a configuration file. Later updates add changes to this text, so a wrong start
        // would carry through to the final value.
        HTREEITEM root = window.tree.InsertItem("State{3/2}", 0, 1);
        db.FillRegionTree(window.tree, root);
        return root;
    }

    TreeWindow window;
    CRoutingTblIterator db;
    fs::path configFolder;
    std::array<double, 4> savedMap{};
};

// In {n/m}, n counts the resources below an item and m those with a configuration file. The sums
// go upwards: Alpha{2/2} and Bravo{1/0} give Lake{3/2}, and with Polk{0/0} North{3/2}.
TEST_F(ViewFillersTest, TerritoryTreeShowsRegionsCountiesPsapsAndResourcesWithTheirCounters)
{
    FillTerritoryTree();
    const std::vector<std::string> expected = {
        "State{3/2} [0/1] #0",
        "  North{3/2} [2/3] #768",         // id 3 as stored
        "    Lake{3/2} [4/5] #512",        // id 2
        "      Alpha{2/2} [6/7] #256",     // id 1: both resources have a configuration file
        "        radio-a [10/11] #25856",  // id 101: radio with a configuration file
        "        ws-b [14/15] #26112",     // id 102: workstation with a configuration file
        "      Bravo{1/0} [6/7] #1792",
        "        radio-c [8/9] #26368",  // id 103: radio without one
        "    Polk{0/0} [4/5] #1536",
        "      Charlie{0/0} [6/7] #2048",
        "  South{0/0} [2/3] #1280",  // a region without resources is shown with both counters 0
    };
    EXPECT_EQ(Describe(window.tree), expected);

    // This counts the opposite of the tree's second number: three resources less the two
    // configured ones leave radio-c. The variable is set back to 0 before each further call, so no
    // earlier result can carry over.
    int unconfigured = 0;
    EXPECT_EQ(db.CountResourcesAndUnconfigured(unconfigured), 3);
    EXPECT_EQ(unconfigured, 1);
    int total = 0;
    unconfigured = 0;
    EXPECT_EQ(db.CountPsapResourcesAndUnconfigured(*db.GetPsapById(Id(1)), total, unconfigured), 2);
    EXPECT_EQ(unconfigured, 0);

    // Files are looked for when counting, not when a resource is inserted: the same unchanged
    // records now give 3 unconfigured instead of 1.
    db.SetConfigurationFolder("");
    unconfigured = 0;
    db.CountResourcesAndUnconfigured(unconfigured);
    EXPECT_EQ(unconfigured, 3) << "without a configuration folder no resource has a file";
}

TEST_F(ViewFillersTest, AFilledTerritoryTreeOnScreen)
{
    // The territory view's image list: the bitmaps 267 to 286 as images 0 to 19, white transparent.
    CImageList images;
    // There is room for 10 images at first, and the list grows when the other ten are added.
    // ILC_MASK is needed for the colour given to Add to become transparent.
    ASSERT_TRUE(images.Create(18, 18, ILC_COLOR24 | ILC_MASK, 10, 200));
    for (UINT id = 267; id <= 286; ++id) {
        CBitmap bitmap;
        // A bitmap that cannot be loaded is replaced by a white one, which the mask makes fully
        // transparent. Skipping it would shift all later images, while tree items refer to images
        // by index.
        if (!bitmap.LoadBitmap(id)) {
            std::vector<DWORD> white(18 * 18, 0x00FFFFFF);
            bitmap.CreateBitmap(18, 18, 1, 32, white.data());
        }
        // Bitmap id and image index must stay 267 apart: bitmap 277, for example, is image 10, the
        // configured radio.
        ASSERT_EQ(images.Add(&bitmap, RGB(255, 255, 255)), static_cast<int>(id - 267));
    }
    window.tree.SetImageList(&images, TVSIL_NORMAL);
    // Installed before the fill, because the fill writes the item texts with the location part.
    ScopedService<IMainWindowState> showInfo(ShowInfoOn());
    window.host.MoveWindow(0, 0, 420, 300);
    window.tree.MoveWindow(0, 0, 420, 300);
    window.host.ShowWindow(SW_SHOW);
    HTREEITEM root = FillTerritoryTree();
    HTREEITEM region = ChildWithText(window.tree, root, "North");
    // EnsureVisible also opens the closed ancestors of an item, so the region and its counties
    // need no Expand of their own. The PSAPs are expanded to bring their resources into the
    // picture.
    for (HTREEITEM county = window.tree.GetChildItem(region); county != nullptr;
         county = window.tree.GetNextSiblingItem(county))
        for (HTREEITEM psap = window.tree.GetChildItem(county); psap != nullptr;
             psap = window.tree.GetNextSiblingItem(psap))
            window.tree.Expand(psap, TVE_EXPAND), window.tree.EnsureVisible(psap);
    // Selects ws-b below Alpha, so that the picture also holds an item in its selected state, with
    // image 15 instead of 14.
    window.tree.SelectItem(db.FindTreeChildItemById(
        window.tree, ChildWithText(window.tree, ChildWithText(window.tree, region, "Lake"), "Alpha"), Id(102)));
    // Checks only that a picture was saved; its content is not compared with anything.
    EXPECT_FALSE(SaveScreenshot(window.host, "territory-tree-filled").empty());
    // The image list is local and is destroyed before the fixture's tree, so the tree must let go
    // of it first.
    window.tree.SetImageList(nullptr, TVSIL_NORMAL);
}

TEST_F(ViewFillersTest, ShowInfoAddsLocationWithDegreeSignsAndBandwidthToPsapItems)
{
    ScopedService<IMainWindowState> showInfo(ShowInfoOn());
    HTREEITEM root = FillTerritoryTree();
    HTREEITEM county = ChildWithText(window.tree, ChildWithText(window.tree, root, "North"), "Lake");
    // Coordinates are written with three decimals, so 28.125 keeps all its digits and 27.5 gets
    // two zeros. The bandwidth is multiplied out: 2 * 64 = 128.
    EXPECT_EQ(window.tree.GetItemText(ChildWithText(window.tree, county, "Alpha")),
              "Alpha{2/2} - [Lat.=27.500\u00B0, Long.=-81.250\u00B0, BW=128]");
    EXPECT_EQ(window.tree.GetItemText(ChildWithText(window.tree, county, "Bravo")),
              "Bravo{1/0} - [Lat.=28.125\u00B0, Long.=-82.000\u00B0, BW=64]");
    EXPECT_EQ(window.tree.GetItemText(ChildWithText(window.tree, root, "North")), "North{3/2}")
        << "only PSAP items carry the information";
}

TEST_F(ViewFillersTest, CountersAreReadFromTheLastBracePairSoNamesMayHoldBracesAndSlashes)
{
    struct Case {
        const char* text;
        int dn;
        int dm;
        const char* expected;
    };
    // In "A/B{x}{3/1}" the change 1, 0 touches only the final pair and gives {4/1}. A text without
    // counters starts from 0/0 and gets a pair appended. Values are not held at zero: {0/0} with
    // -1 becomes {-1/0}.
    const Case cases[] = {
        {"Plain{3/1}", 1, 1, "Plain{4/2}"},           {"A/B{x}{3/1}", 1, 0, "A/B{x}{4/1}"},
        {"Name{1/2}{3/1}", -1, -1, "Name{1/2}{2/0}"}, {"Odd{7/}{5/5}", 0, -2, "Odd{7/}{5/3}"},
        {"NoCounters", 1, 0, "NoCounters{1/0}"},      {"Zero{0/0}", -1, 0, "Zero{-1/0}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HTREEITEM item = window.tree.InsertItem(c.text);
        // The return value is the change of the second counter. For these plain items it equals
        // the requested dm.
        EXPECT_EQ(db.UpdateTreeItemCounters(window.tree, item, c.dn, c.dm), c.dm);
        EXPECT_EQ(window.tree.GetItemText(item), c.expected);
    }
}

TEST_F(ViewFillersTest, APsapItemIsCountedAgainAndItsAncestorsFollowItsRealChange)
{
    HTREEITEM root = FillTerritoryTree();
    HTREEITEM region = ChildWithText(window.tree, root, "North");
    HTREEITEM county = ChildWithText(window.tree, region, "Lake");
    HTREEITEM bravo = ChildWithText(window.tree, county, "Bravo");

    // A configured resource of unit 10 comes to Bravo.
    AddResource(104, 10, "radio-d", "127.6.0.10", RESOURCE_TYPE_RADIO, 7);
    // Inserting the item leaves the counters to the separate call that follows. Both changes are 1
    // there because unit 10 has a configuration file: Bravo goes from 1/0 to 2/1 and Lake from 3/2
    // to 4/3.
    ASSERT_NE(db.InsertResourceTreeItem(Id(104), window.tree, bravo), nullptr);
    db.UpdateTreeCountersUpToRoot(window.tree, bravo, 1, 1);
    EXPECT_EQ(window.tree.GetItemText(bravo), "Bravo{2/1}");
    EXPECT_EQ(window.tree.GetItemText(county), "Lake{4/3}");
    EXPECT_EQ(window.tree.GetItemText(region), "North{4/3}");
    EXPECT_EQ(window.tree.GetItemText(root), "State{4/3}");

    // Unit 11's configuration file appears: the PSAP's own count finds it, and its ancestors take that change.
    std::ofstream(configFolder / "11-127.6.0.11.cfg") << "configuration";
    // The stream above is a temporary that closes at the end of its statement, so the file exists
    // by now. The 1 stands for radio-c's item, which changes from images 8/9 to 10/11.
    EXPECT_EQ(db.UpdateResourceTreeItemImage(Id(103), window.tree, bravo), 1);
    // No change is passed in, yet Bravo's recount goes from 2/1 to 2/2. That difference of 1 is
    // what its ancestors receive: Lake and State go from 4/3 to 4/4.
    db.UpdateTreeCountersUpToRoot(window.tree, bravo, 0, 0);
    EXPECT_EQ(window.tree.GetItemText(bravo), "Bravo{2/2}");
    EXPECT_EQ(window.tree.GetItemText(county), "Lake{4/4}");
    EXPECT_EQ(window.tree.GetItemText(root), "State{4/4}");
    int image = -1;
    int selected = -1;
    window.tree.GetItemImage(db.FindTreeChildItemById(window.tree, bravo, Id(103)), image, selected);
    EXPECT_EQ(image, 10);
    EXPECT_EQ(selected, 11);
    EXPECT_EQ(db.UpdateResourceTreeItemImage(Id(101), window.tree, bravo), 0) << "radio-a is not below Bravo";
}

TEST_F(ViewFillersTest, TerritoryLookUps)
{
    // A false answer does not tell a region without counties (5) from one that does not exist
    // (99). The county and PSAP queries also answer false for an unknown id.
    EXPECT_TRUE(db.RegionHasCounties(Id(3)));
    EXPECT_FALSE(db.RegionHasCounties(Id(5)));
    EXPECT_FALSE(db.RegionHasCounties(Id(99))) << "a region that does not exist";
    EXPECT_TRUE(db.CountyHasPsaps(Id(6)));
    EXPECT_FALSE(db.CountyHasPsaps(Id(99)));
    EXPECT_TRUE(db.PsapHasResources(Id(7)));
    EXPECT_FALSE(db.PsapHasResources(Id(8)));
    EXPECT_FALSE(db.PsapHasResources(Id(99)));
    // The result is the id as stored, or -1 when no name matches. Upper and lower case count as
    // different.
    EXPECT_EQ(db.FindPsapIdByName("Bravo"), Id(7));
    EXPECT_EQ(db.FindPsapIdByName("bravo"), -1);

    // The low 16 bits of 0x00030000 are zero, so a search that cut item data to 16 bits would take
    // this group for resource id 0. Group ids therefore have their own search over the full 32
    // bits.
    HTREEITEM group = window.tree.InsertItem(TVIF_TEXT | TVIF_PARAM, "g", 0, 0, 0, 0, 0x00030000, TVI_ROOT, TVI_LAST);
    window.tree.InsertItem(TVIF_TEXT | TVIF_PARAM, "r", 0, 0, 0, 0, 3, group, TVI_LAST);
    EXPECT_EQ(db.FindTreeChildItemByGroupId(window.tree, TVI_ROOT, 0x00030000), group);
    EXPECT_EQ(db.FindTreeChildItemById(window.tree, TVI_ROOT, 0), nullptr) << "a 32-bit item data is not a 16-bit id";
    EXPECT_NE(db.FindTreeChildItemById(window.tree, group, 3), nullptr);
}

TEST_F(ViewFillersTest, GroupsTreeCountsMembersAndOnlineOnesAndFollowsMembershipChanges)
{
    db.FillGroupsTree(window.tree, TVI_ROOT);
    // Here the second counter means online members, not configured resources as in the territory
    // tree. The images still follow the configuration file. The group name ends in {1} itself, so
    // the counters are the second brace pair.
    const std::vector<std::string> expected = {
        "Dispatch/N{1}{2/1} [16/17] #671088640",  // group 40 as stored; radio-a online, radio-c offline
        "  radio-a [10/11] #25856",
        "  radio-c [8/9] #26368",
        "Empty{0/0} [16/17] #687865856",
    };
    EXPECT_EQ(Describe(window.tree), expected);
    HTREEITEM dispatch = window.tree.GetRootItem();

    // An online resource joins the group: 2/1 becomes 3/2.
    AddResource(104, 10, "radio-d", "127.6.0.10", RESOURCE_TYPE_RADIO, 7);
    // The membership goes into the database first, because the tree call works from it: it is
    // given only the resource id and must find the groups there.
    const DWORD dispatchId = HostToNet32(kGroupDispatch);
    db.AddResourceToGroups(db.FindResourceById(Id(104)).first, 1, &dispatchId);
    db.AddResourceToGroupsTree(Id(104), window.tree);
    EXPECT_EQ(window.tree.GetItemText(dispatch), "Dispatch/N{1}{3/2}");
    EXPECT_NE(db.FindTreeChildItemById(window.tree, dispatch, Id(104)), nullptr);

    // A member already shown is not shown twice; the group text is counted afresh.
    window.tree.SetItemText(dispatch, "Dispatch/N{1}{9/9}");
    db.AddResourceToGroupsTree(Id(101), window.tree);
    EXPECT_EQ(window.tree.GetItemText(dispatch), "Dispatch/N{1}{3/2}");
    // Members 101, 103 and 104 make three items. A fourth would mean that radio-a had been
    // inserted again.
    int children = 0;
    for (HTREEITEM item = window.tree.GetChildItem(dispatch); item != nullptr;
         item = window.tree.GetNextSiblingItem(item))
        ++children;
    EXPECT_EQ(children, 3);

    // Leaving lowers the first counter, and the second only for an online member: radio-c takes
    // 3/2 to 2/2, then radio-a takes 2/2 to 1/1.
    db.RemoveResourceFromGroupsTree(Id(103), window.tree);
    EXPECT_EQ(window.tree.GetItemText(dispatch), "Dispatch/N{1}{2/2}") << "an offline member leaves";
    EXPECT_EQ(db.FindTreeChildItemById(window.tree, dispatch, Id(103)), nullptr);
    db.RemoveResourceFromGroupsTree(Id(101), window.tree);
    EXPECT_EQ(window.tree.GetItemText(dispatch), "Dispatch/N{1}{1/1}") << "an online member leaves";

    // Names are written into slots of 40 characters, so this buffer holds two and the second name
    // starts at names + 40.
    char names[2 * 40] = {};
    EXPECT_EQ(db.GetResourceGroupNames(Id(104), names, sizeof names), 1);
    EXPECT_STREQ(names, "Dispatch/N{1}");
    // The resource is already in this group. The repeated add creates no second membership:
    // together with Empty the count below is 2, not 3.
    db.AddResourceToGroups(db.FindResourceById(Id(104)).first, 1, &dispatchId);
    const DWORD empty = HostToNet32(kGroupEmpty);
    db.AddResourceToGroups(db.FindResourceById(Id(104)).first, 1, &empty);
    EXPECT_EQ(db.GetResourceGroupNames(Id(104), names, 40), 1) << "only as many names as fit";
    EXPECT_EQ(db.GetResourceGroupNames(Id(104), names, sizeof names), 2);
    EXPECT_STREQ(names + 40, "Empty");
}

TEST_F(ViewFillersTest, GroupsTreeChangesLogWhatTheyDoNotFind)
{
    LogCapture log;
    // The tree has not been filled, so neither of the next two calls finds an item for the group,
    // and each logs an error.
    const sGroupRecord& dispatch = *db.GetGroupById(HostToNet32(kGroupDispatch));
    db.AddResIdToAGroup(Id(101), dispatch, window.tree);
    db.RemoveResIdFromAGroup(Id(101), dispatch, window.tree);
    HTREEITEM item = window.tree.InsertItem(TVIF_TEXT | TVIF_PARAM, "Dispatch/N{1}{0/0}", 0, 0, 0, 0,
                                            HostToNet32(kGroupDispatch), TVI_ROOT, TVI_LAST);
    // Now the group item exists but has no child for radio-a, so the message names the resource
    // instead of the group.
    db.RemoveResIdFromAGroup(Id(101), dispatch, window.tree);
    db.AddResIdToAGroup(Id(102), dispatch, window.tree);  // not a member: nothing happens
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                                "AddResIdToAGroup: group of type 671088640 wasn't found at group tree",
                                "RemoveResIdFromAGroup: group of type 671088640 wasn't found at group tree",
                                "RemoveResIdFromAGroup: resource with id 25856 wasn't found at group type 671088640",
                            }));
    // A failed removal must not lower the counters or add an item.
    EXPECT_EQ(window.tree.GetItemText(item), "Dispatch/N{1}{0/0}");
    EXPECT_EQ(window.tree.GetChildItem(item), nullptr);
}

TEST_F(ViewFillersTest, TreeListCountsResourcesOfUnitsInTheUnitDatabaseAndTheOfflineOnes)
{
    // Unit 12 was never put into the unit database. The resource is still stored, but these counts
    // skip it: four resources give 3, and in Bravo only radio-c is counted, which is also the
    // offline one.
    db.InsertResourceRecord(Resource(105, 12, "radio-e", "127.6.0.12", RESOURCE_TYPE_RADIO, Territory(7, 2, 3, 4)));
    int offline = 0;
    EXPECT_EQ(db.CountResourcesAndOffline(offline), 3) << "radio-e's unit is not in the GU DB";
    EXPECT_EQ(offline, 1);
    int total = 0;
    offline = 0;
    EXPECT_EQ(db.CountPsapResourcesAndOffline(*db.GetPsapById(Id(7)), total, offline), 1);
    EXPECT_EQ(offline, 1);
}

TEST_F(ViewFillersTest, DumpsWriteTheDatabaseIntoTheLog)
{
    // The path runs from radio-a to radio-c. In the resource dump it appears only under radio-a,
    // with Call resrcs=1, while radio-c keeps 0.
    sConnectionRecord path;
    SetConnectionName(path, "tp-1");
    path.connTime = 86400;
    ResourceDBIter radioA = db.FindResourceById(Id(101)).first;
    ASSERT_TRUE(db.AddConnection(radioA, db.FindResourceById(Id(103)).first, path));
    db.SetResourceMode(db.FindResourceById(Id(102)).first, RESOURCE_MODE_BRIDGE);
    // The first line has no radio, so its dump entry leaves out the Radio-ID part and shows an
    // empty call ID.
    sSipCallRecord line{};
    line.lineState = SIP_LINE_CONNECTED;
    line.wsResourceIdNet = Id(102);
    line.radioResourceIdNet = SIP_NO_RADIO_ID_RAW;
    line.lineIndex = 0;
    CopyText(line.sipPhoneName, sizeof line.sipPhoneName, "phone-0");
    db.AddSipCall(Id(102), line);
    // The same record is changed and added again, keeping the phone name. The first line still
    // prints lineIx=0, so AddSipCall does not depend on the caller's record afterwards.
    line.lineIndex = 2;
    line.radioResourceIdNet = Id(101);
    CopyText(line.callId, sizeof line.callId, "call-2");
    db.AddSipCall(Id(102), line);

    struct Dump {
        const char* name;
        void (CRoutingTblIterator::*print)();
        std::vector<std::string> lines;
    };
    // Empty containers differ: a group without members prints no member line, but a PSAP or region
    // without entries prints an empty one. Group ids appear as stored (671088640), the other ids
    // in host order.
    const std::vector<Dump> dumps = {
        {"groups",
         &CRoutingTblIterator::PrintGroupsDB,
         {"Group={671088640-Dispatch/N{1}}, priv=2. Resources in Group:", "<radio-a> <radio-c>  Total 2.",
          "Group={687865856-Empty}, priv=3. Resources in Group:", "Total Groups Num is 2."}},
        {"PSAPs",
         &CRoutingTblIterator::PrintPsapsDB,
         {"PSAP=[1 - Alpha]. bandwidth=128, latitude=27.5000, longitude=-81.2500, Resources in Psap:",
          "<radio-a> <ws-b> ",
          "PSAP=[7 - Bravo]. bandwidth=64, latitude=28.1250, longitude=-82.0000, Resources in Psap:", "<radio-c> ",
          "PSAP=[8 - Charlie]. bandwidth=0, latitude=26.0000, longitude=-80.0000, Resources in Psap:", ""}},
        {"counties",
         &CRoutingTblIterator::PrintCountiesDB,
         {"COUNTY=[2 - Lake]. Psaps in County:", "[1 - Alpha] [7 - Bravo] ",
          "COUNTY=[6 - Polk]. Psaps in County:", "[8 - Charlie] "}},
        {"regions",
         &CRoutingTblIterator::PrintRegionsDB,
         {"REGION=[3- North]. Counties in Region:", "[2 - Lake] [6 - Polk] ",
          "REGION=[5- South]. Counties in Region:", ""}},
        {"agencies", &CRoutingTblIterator::PrintAgenciesDB, {"AGENCY=[4- Fire] "}},
        {"resources",
         &CRoutingTblIterator::PrintResourcesDB,
         {"id=101, priv=0, name={radio-a}, ip=127.6.0.10 priority=3 Call resrcs=1 type=Radio mode=NORMAL "
          "lat=2.725000e+01 longt=-8.150000e+01",
          "Connection : [radio-a->radio-c]",
          "id=102, priv=0, name={ws-b}, ip=127.6.0.10 priority=3 Call resrcs=0 type=WS-GU mode=BRIDGE_MODE "
          "lat=2.725000e+01 longt=-8.150000e+01",
          "id=103, priv=0, name={radio-c}, ip=127.6.0.11 priority=3 Call resrcs=0 type=Radio mode=NORMAL "
          "lat=2.725000e+01 longt=-8.150000e+01"}},
        {"unit resources",
         &CRoutingTblIterator::PrintGUResourcesDB,
         {"GU id=10, resourceId=101, name={radio-a}", "GU id=10, resourceId=102, name={ws-b}",
          "GU id=11, resourceId=103, name={radio-c}"}},
        {"SIP lines",
         &CRoutingTblIterator::PrintSipDB,
         {"WS-ID=102{ws-b}, lineIx=0, SipPhoneName={phone-0}, call ID={}",
          "WS-ID=102{ws-b}, Radio-ID=101{radio-a}, lineIx=2, SipPhoneName={phone-0}, call ID={call-2}"}},
        {"units",
         &CRoutingTblIterator::PrintLocalGUs,
         {"GU id =    10,  Gu Ip = 127.6.0.10", "GU id =    11,  Gu Ip = 127.6.0.11", "Number of Local GUs is: 2"}},
    };
    // Capturing starts after the setup above, and the log is cleared before each dump. The whole
    // list is compared, so an extra line fails as well as a missing one.
    LogCapture log;
    for (const Dump& dump : dumps) {
        SCOPED_TRACE(dump.name);
        log.Clear();
        (db.*dump.print)();
        EXPECT_EQ(log.Lines(), dump.lines);
    }

    std::string time;
    std::string name;
    EXPECT_TRUE(db.GetTalkPathNameAndTime(radioA, Id(103), time, name));
    // The expected text comes from the same moment through ctime_r, so the test does not depend on
    // the time zone. ctime_r ends its text with a line break, which the function's result lacks,
    // hence the added one.
    std::time_t created = 86400;
    char expected[32] = {};
    ctime_r(&created, expected);
    EXPECT_EQ(time + "\n", expected);
    EXPECT_EQ(name, "tp-1");
    // Without a path between the two resources the call returns false and clears both strings,
    // which still held the values from the successful call.
    EXPECT_FALSE(db.GetTalkPathNameAndTime(radioA, Id(102), time, name));
    EXPECT_EQ(time, "");
    EXPECT_EQ(name, "");
}

TEST_F(ViewFillersTest, ALongDumpListIsCutAtItsBuffer)
{
    // The order differs from counting up: on a little-endian machine 1024 (0x0400) is stored as 4
    // and comes first, while 1000 (0x03E8) is stored as 59395.
    std::map<WORD, std::string> inKeyOrder;  // resources are kept by their id as stored
    for (WORD id = 1000; id < 1250; ++id) {
        std::string name = Format("long-resource-%u", id);
        // PSAP 8 has no resources in the fixture, so its list consists of exactly these 250 names.
        AddResource(id, 12, name.c_str(), "127.6.0.12", RESOURCE_TYPE_RADIO, 8);
        inKeyOrder[Id(id)] = "<" + name + "> ";
    }
    std::string full;
    for (const auto& [idNet, piece] : inKeyOrder)
        full += piece;
    LogCapture log;
    db.PrintPsapsDB();
    const std::vector<std::string> lines = log.Lines();
    // Each of the three PSAPs gives a heading and a list line. Charlie comes last, so its list is
    // at index 5.
    ASSERT_EQ(lines.size(), 6U);
    // One piece such as "<long-resource-1000> " has 21 characters, so the full list would need
    // 5,250. The cut falls inside a name: 203 whole pieces make 4,263 characters, and 8 more fit.
    EXPECT_EQ(lines[5].size(), 4271U) << "a buffer of 4,272 characters with its end";
    EXPECT_EQ(lines[5], full.substr(0, 4271));
}

}  // namespace
