// The system tree dialog and its territory view, driven offscreen: the tree filled from the database, Show Info,
// the clone picker's OK, resources coming and going, the territory replies applied to the tree, the search by name
// and the find dialog, and the editing dialogs' checks.
#include "database/DbTestRecords.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/MouseDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/UpwardServiceDoubles.h"

#include "baselib/config_helpers.h"
#include "comm/IniParser.h"
#include "comm/OmcGroups.h"
#include "config/AddModifyTerr.h"
#include "config/SystemTreeDlg.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// A null control reads as an empty text, so a control id the dialog lacks shows up as a failed
// comparison and not as a null dereference.
std::string ItemText(CWnd* control)
{
    std::string text;
    if (control != nullptr)
        control->GetWindowText(text);
    return text;
}

// The items below parent in display order: "<indent><text> [image/selected]".
void Describe(CTreeCtrl& tree, HTREEITEM parent, int depth, std::vector<std::string>& lines)
{
    // Walks depth first: an item's line comes before the lines of its children, and each level
    // indents by two more spaces. The images start at -1 so that a value GetItemImage does not
    // fill in stands out in the result.
    for (HTREEITEM item = tree.GetChildItem(parent); item != nullptr; item = tree.GetNextSiblingItem(item)) {
        int image = -1;
        int selected = -1;
        tree.GetItemImage(item, image, selected);
        lines.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + tree.GetItemText(item) + " [" +
                        std::to_string(image) + "/" + std::to_string(selected) + "]");
        Describe(tree, item, depth + 1, lines);
    }
}

// Regions North (3: counties Lake 2 and Polk 6), NORTH-EAST (4: county Bay 9) and Snow (5, empty). Lake holds the
// PSAPs Alpha (1) and Bravo (7), Polk holds Charlie (8), Bay holds Delta (10). Unit 10 (127.6.1.10) has radio-a
// (101) and ws-b (102) in Alpha; unit 11 (127.6.1.11) has radio-c (103) in Bravo and Radio-D (104) in Delta.
class TerritoryViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The map limits are global state shared with other tests, so they are kept here and
        // restored by TearDown. The index is the contract between the two: 0 upper latitude, 1
        // lower latitude, 2 upper longitude, 3 lower longitude.
        saved = {get_map_left_upper_latitude(), get_map_right_lower_latitude(), get_map_left_upper_longitude(),
                 get_map_right_lower_longitude()};
        // The latitudes 20 to 30 reappear in the error text that
        // AddingAPsapChecksNameLocationAndBandwidth expects, and its longitude -80 lies between
        // these two longitudes. Changing the limits means changing that test.
        set_map_left_upper_latitude(30.0);
        set_map_right_lower_latitude(20.0);
        set_map_left_upper_longitude(-90.0);
        set_map_right_lower_longitude(-70.0);
        settings.SetStateName("Florida");
        // The parser is handed over as a pointer to a fixture member, so TearDown has to reset it
        // before the fixture is destroyed. The state name set above becomes the text of the root
        // item.
        SetIniParser(&settings);
        // Records go in from the outside to the inside: regions, counties, PSAPs, units, then
        // resources, so the ids a record refers to are already there.
        db.AddRegion(Head(Id(3), "North"));
        db.AddRegion(Head(Id(4), "NORTH-EAST"));
        db.AddRegion(Head(Id(5), "Snow"));
        db.AddCounty(Head(Id(2), "Lake", Id(3)));
        db.AddCounty(Head(Id(6), "Polk", Id(3)));
        db.AddCounty(Head(Id(9), "Bay", Id(4)));
        // The last argument is the bandwidth as stored, in steps of 64: Alpha's 2 is shown as
        // BW=128 by Show Info.
        db.AddPsap(Psap(1, "Alpha", 2, 27.5, -81.25, 2));
        db.AddPsap(Psap(7, "Bravo", 2, 28.125, -82.0, 1));
        db.AddPsap(Psap(8, "Charlie", 6, 26.0, -80.0, 0));
        db.AddPsap(Psap(10, "Delta", 9, 25.0, -80.5, 3));
        db.InsertGuIntoGUDB(Unit(10, "127.6.1.10"));
        db.InsertGuIntoGUDB(Unit(11, "127.6.1.11"));
        // Territory names the place from the inside out, first PSAP, then county, then region: (1,
        // 2, 3, 0) is Alpha in Lake in North, and (10, 9, 4, 0) is Delta in Bay in NORTH-EAST.
        AddResource(101, 10, "radio-a", "127.6.1.10", RESOURCE_TYPE_RADIO, Territory(1, 2, 3, 0));
        AddResource(102, 10, "ws-b", "127.6.1.10", RESOURCE_TYPE_WS, Territory(1, 2, 3, 0));
        AddResource(103, 11, "radio-c", "127.6.1.11", RESOURCE_TYPE_RADIO, Territory(7, 2, 3, 0));
        AddResource(104, 11, "Radio-D", "127.6.1.11", RESOURCE_TYPE_RADIO, Territory(10, 9, 4, 0));
    }
    void TearDown() override
    {
        // The window goes first, while the settings, the map limits and the installed main window
        // it may use are still in place.
        if (dialog.GetSafeHwnd() != NULL_HWND)
            dialog.DestroyWindow();
        // The flag outlives the dialog and can only be toggled, so it is switched back only when a
        // test left it on. An unconditional toggle would turn it on for the next test.
        if (GetShowInfoFlag())
            ToggleShowInfoFlag();
        SetIniParser(nullptr);
        SetTerrConfigReplySeqNum(0);
        set_map_left_upper_latitude(saved[0]);
        set_map_right_lower_latitude(saved[1]);
        set_map_left_upper_longitude(saved[2]);
        set_map_right_lower_longitude(saved[3]);
    }

    static sTerritoryHead Psap(WORD id, const char* name, WORD county, double latitude, double longitude,
                               BYTE bandwidth)
    {
        sTerritoryHead head = Head(Id(id), name, Id(county));
        head.latitude = latitude;
        head.longitude = longitude;
        head.bandwidth = bandwidth;
        return head;
    }
    void AddResource(WORD id, WORD unit, const char* name, const char* ip, BYTE type, sResourceTerritory place)
    {
        // A failed ASSERT in a helper returns from the helper alone. The failure is recorded, but
        // the calling test or SetUp goes on with its next line.
        ASSERT_TRUE(db.InsertResourceRecord(Resource(id, unit, name, ip, type, place)).second);
    }
    void Open()
    {
        // May be called again after DestroyWindow: the same dialog object then gets a new window,
        // which the Show Info test relies on.
        ASSERT_TRUE(dialog.Create(IDD_SYSTEM_TREE));
        dialog.ShowWindow(SW_SHOW);
        PumpEvents();
    }
    CMyTreeCtrl& Tree() { return dialog.GetTerritoryView().Tree(); }
    CTerritoryView& View() { return dialog.GetTerritoryView(); }
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        // Starting at TVI_ROOT and not at GetRootItem makes the state item itself the first line,
        // at depth 0.
        Describe(Tree(), TVI_ROOT, 0, lines);
        return lines;
    }
    // Finds an item by the beginning of its text, with regard to case. A prefix is enough because
    // the counters follow the name: "Alpha" finds "Alpha{2/0}", and "North" does not hit
    // "NORTH-EAST{1/0}". Children are taken from the end of the stack, so the last sibling is
    // looked at first. Use a prefix that fits one item, or the result need not be the first one on
    // display.
    HTREEITEM ItemNamed(const std::string& prefix)
    {
        std::vector<HTREEITEM> stack{Tree().GetRootItem()};
        while (!stack.empty()) {
            HTREEITEM item = stack.back();
            stack.pop_back();
            if (Tree().GetItemText(item).rfind(prefix, 0) == 0)
                return item;
            for (HTREEITEM child = Tree().GetChildItem(item); child != nullptr;
                 child = Tree().GetNextSiblingItem(child))
                stack.push_back(child);
        }
        return nullptr;
    }
    void ExpandAll(HTREEITEM item)
    {
        Tree().Expand(item, TVE_EXPAND);
        for (HTREEITEM child = Tree().GetChildItem(item); child != nullptr; child = Tree().GetNextSiblingItem(child))
            ExpandAll(child);
    }
    // The "(none)" for a null item lets the search table compare a miss like any other result.
    std::string Text(HTREEITEM item) { return item != nullptr ? Tree().GetItemText(item) : std::string("(none)"); }

    std::array<double, 4> saved{};
    IniParser settings;
    CRoutingTblIterator db;
    // Stands in for the main window, which reports a removed resource to the dialog's view. The
    // lambda refers to dialog, declared further down, which works because it runs only once the
    // fixture is complete. The handle check skips the report while no tree window exists.
    std::shared_ptr<ScriptedMainWindowState> mainWindow = [this] {
        auto state = std::make_shared<ScriptedMainWindowState>();
        state->showInfo = [] { return GetShowInfoFlag(); };
        state->resourceRemoved = [this](TerritoryViewOwner owner, ResourceDBIter resource, WORD resIdNet) {
            if (owner == TerritoryViewOwner::SystemTreeDialog && dialog.GetSafeHwnd() != NULL_HWND)
                dialog.GetTerritoryView().HandleRemoveCardMsgAck(resource, resIdNet);
        };
        return state;
    }();
    ScopedService<IMainWindowState> mainWindowState{mainWindow};
    // Declared last and so destroyed first, while the main window double, the database and the
    // settings it works with still exist.
    CSystemTreeDlg dialog;
};

TEST_F(TerritoryViewTest, TheTreeShowsTheStateRegionsCountiesPsapsAndResourcesWithTheirImagesAndCounters)
{
    Open();
    // The first number in the braces counts the resources below an item at any depth: Lake's 3 is
    // Alpha's 2 plus Bravo's 1, and Florida's 4 is North's 3 plus NORTH-EAST's 1. NORTH-EAST
    // stands before North although it was added later and has the higher id, because capital 'O'
    // sorts before small 'o'. A comparison without regard to case would swap them.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Florida{4/0} [0/1]",
                           "  NORTH-EAST{1/0} [2/3]",
                           "    Bay{1/0} [4/5]",
                           "      Delta{1/0} [6/7]",
                           "        Radio-D [8/9]",
                           "  North{3/0} [2/3]",
                           "    Lake{3/0} [4/5]",
                           "      Alpha{2/0} [6/7]",
                           "        radio-a [8/9]",
                           "        ws-b [12/13]",
                           "      Bravo{1/0} [6/7]",
                           "        radio-c [8/9]",
                           "    Polk{0/0} [4/5]",
                           "      Charlie{0/0} [6/7]",
                           "  Snow{0/0} [2/3]",
                       }));
    EXPECT_EQ(Tree().GetItemData(Tree().GetRootItem()), static_cast<DWORD_PTR>(g_stateId.load()));
    EXPECT_EQ(View().GetCurrentItem(), Tree().GetRootItem());
    EXPECT_TRUE(View().IsViewActive());
    ASSERT_NE(Tree().GetImageList(TVSIL_NORMAL), nullptr);
    EXPECT_EQ(Tree().GetImageList(TVSIL_NORMAL)->GetImageCount(), 20) << "bitmaps 267 to 286";

    ExpandAll(Tree().GetRootItem());
    Tree().SelectItem(ItemNamed("ws-b"));
    EXPECT_FALSE(SaveScreenshot(dialog, "territory-tree").empty());

    dialog.DestroyWindow();
    EXPECT_FALSE(View().IsViewActive()) << "the framing dialog's window is gone";
}

TEST_F(TerritoryViewTest, ShowInfoAddsLocationAndBandwidthToPsapsAndTogglesBack)
{
    Open();
    EXPECT_EQ(ItemText(dialog.GetDlgItem(IDC_SHOW_INFO)), "Show Info");
    ClickButton(dialog, IDC_SHOW_INFO);
    EXPECT_EQ(ItemText(dialog.GetDlgItem(IDC_SHOW_INFO)), "Hide Info");
    // The bytes C2 B0 are the degree sign in UTF-8. Coordinates carry three decimals, and the
    // bandwidth is the stored 2 times 64.
    EXPECT_EQ(Text(ItemNamed("Alpha")), "Alpha{2/0} - [Lat.=27.500\xC2\xB0, Long.=-81.250\xC2\xB0, BW=128]");
    dialog.DestroyWindow();

    // The next system tree opens with the last choice.
    Open();
    EXPECT_EQ(ItemText(dialog.GetDlgItem(IDC_SHOW_INFO)), "Hide Info");
    ClickButton(dialog, IDC_SHOW_INFO);
    EXPECT_EQ(Text(ItemNamed("Alpha")), "Alpha{2/0}");
    EXPECT_EQ(ItemText(dialog.GetDlgItem(IDC_SHOW_INFO)), "Show Info");
}

TEST_F(TerritoryViewTest, ThePickerTakesTheUnitOfAClickedResourceOnly)
{
    ScriptedMessageBoxes boxes;
    // The lambda runs while the dialog is in its modal loop, and RunModal returns the dialog's
    // result after it closes. That is why the picked values are checked below and the message
    // boxes inside.
    INT_PTR result = RunModal(dialog, [&] {
        // The tree control gives a rectangle only for items that are visible, so the branches have
        // to be open before GetItemRect is asked for a place to click.
        ExpandAll(Tree().GetRootItem());
        PumpEvents();
        // A click on a PSAP picks nothing: OK says so and the dialog stays.
        RECT psap{};
        // TRUE asks for the rectangle of the text alone, not the whole row, so three pixels in
        // from its left edge is on the label.
        Tree().GetItemRect(ItemNamed("Alpha"), &psap, TRUE);
        MoveMouseTo(Tree(), POINT{psap.left + 3, (psap.top + psap.bottom) / 2});
        ClickAt(Tree(), POINT{psap.left + 3, (psap.top + psap.bottom) / 2});
        PumpEvents();
        ClickButton(dialog, IDOK);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().request.caption, "Clone GU Configuration!");
        EXPECT_EQ(boxes.Last().request.text, "No GU was selected.\n Please select GU.");
        EXPECT_EQ(boxes.Last().Icon(), static_cast<UINT>(MB_ICONEXCLAMATION));
        // A click on a resource's label picks its unit.
        RECT resource{};
        Tree().GetItemRect(ItemNamed("radio-c"), &resource, TRUE);
        POINT label{resource.left + 3, (resource.top + resource.bottom) / 2};
        MoveMouseTo(Tree(), label);
        ClickAt(Tree(), label);
        PumpEvents();
        EXPECT_EQ(Text(View().GetClickedResourceItem()), "radio-c");
        // One click leaves m_preserveGuIp FALSE, while the names option, not touched here, ends
        // TRUE: both options start out checked.
        ClickButton(dialog, IDC_PRESERVE_GU_IP);
        ClickButton(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // radio-c was added with unit 11, so the pick gives that unit's address and id, not the
    // resource's own.
    EXPECT_EQ(dialog.m_pickedGuIp, Ip("127.6.1.11"));
    EXPECT_EQ(dialog.m_pickedGuId, Id(11));
    EXPECT_EQ(dialog.m_preserveGuIp, FALSE);
    EXPECT_EQ(dialog.m_preserveResourceNames, TRUE);
}

TEST_F(TerritoryViewTest, ResourcesAddedAndRemovedFollowTheirPsapAndTheCounters)
{
    Open();
    LogCapture log;
    db.InsertGuIntoGUDB(Unit(12, "127.6.1.12"));
    AddResource(105, 12, "radio-e", "127.6.1.12", RESOURCE_TYPE_RADIO, Territory(8, 6, 3, 0));
    auto added = db.FindResourceById(Id(105));
    // AddResource changes the database alone. This call puts the item into the tree, raises the
    // counters of the PSAP and of everything above it, and selects the new item.
    View().HandleAddCardMsgAck(added.first, Id(105));
    EXPECT_EQ(Text(ItemNamed("Charlie")), "Charlie{1/0}");
    EXPECT_EQ(Text(ItemNamed("Polk")), "Polk{1/0}");
    EXPECT_EQ(Text(Tree().GetRootItem()), "Florida{5/0}");
    EXPECT_EQ(Text(Tree().GetSelectedItem()), "radio-e");
    // Added again: no second item.
    View().HandleAddCardMsgAck(added.first, Id(105));
    EXPECT_EQ(Text(Tree().GetRootItem()), "Florida{5/0}");
    // The 15 items of the fixture's tree plus radio-e.
    EXPECT_EQ(Tree().GetCount(), 16u);

    // The last resource of a PSAP goes with its unit: the PSAP reads 0.
    ASSERT_EQ(db.RemoveGUWithResources(Id(12)), 0);
    // The test calls no view method for this removal: it reaches the tree through the main window
    // double's resourceRemoved callback.
    PumpEvents();
    EXPECT_EQ(Text(ItemNamed("Charlie")), "Charlie{0/0}");
    EXPECT_EQ(Text(Tree().GetRootItem()), "Florida{4/0}");
    EXPECT_EQ(ItemNamed("radio-e"), nullptr);
    auto kept = db.FindResourceById(Id(101));
    // The item is taken out of the tree behind the view's back while the record stays in the
    // database, so the handler below has a valid resource but no item to remove.
    Tree().DeleteItem(ItemNamed("radio-a"));
    View().HandleRemoveCardMsgAck(kept.first, Id(101));
    EXPECT_TRUE(log.Has("HandleRemoveCardMsgAck: resource with id " + std::to_string(Id(101)) +
                        " wasn't found at system tree"));

    // A resource whose PSAP the tree does not hold.
    AddResource(106, 10, "radio-f", "127.6.1.10", RESOURCE_TYPE_RADIO, Territory(99, 6, 3, 0));
    // County 6 and region 3 exist in the tree and PSAP 99 does not, so the lookup fails at the
    // PSAP.
    View().HandleAddCardMsgAck(db.FindResourceById(Id(106)).first, Id(106));
    EXPECT_TRUE(
        log.Has("HandleAddCardMsgAck: PSAP with id " + std::to_string(Id(99)) + " wasn't found at system tree"));
}

TEST_F(TerritoryViewTest, TerritoryRepliesAddRenameAndRemoveItems)
{
    Open();
    // Builds a reply of 54 bytes with the reply id at 1, the territory id at 12 in network order
    // and the name at 14. The name gets 20 bytes including its terminator, so snprintf cuts it
    // after 19 characters.
    auto reply = [](BYTE id, WORD idHost, const char* name) {
        std::vector<BYTE> bytes(54, 0);
        bytes[0] = 15;
        bytes[1] = id;
        StoreNet16(bytes.data() + 12, idHost);
        std::snprintf(reinterpret_cast<char*>(bytes.data() + 14), 20, "%s", name);
        return bytes;
    };
    // Any value but 0 will do: applying the add reply has to put it back to 0, which is checked
    // below.
    SetTerrConfigReplySeqNum(12);
    // The reply built here fills in no parent, so the current item decides where a new county
    // goes. Without this line Marsh would not land under North.
    View().SetCurrentItem(ItemNamed("North"));
    // The vector is a temporary that lives until the end of this statement, so its data stays
    // valid during the call but must not be kept after it.
    View().ApplyTerritoryReply(reply(6, 12, "Marsh").data(), TERRITORY_REPLY_ADD);
    EXPECT_EQ(Text(Tree().GetSelectedItem()), "Marsh{0/0}");
    EXPECT_EQ(Tree().GetParentItem(ItemNamed("Marsh")), ItemNamed("North"));
    EXPECT_EQ(GetTerrConfigReplySeqNum(), 0u);

    // A region added: id at 9, name at 11.
    std::vector<BYTE> region(54, 0);
    // Reply id 9 has a layout of its own, with the id and the name three bytes earlier than in the
    // replies above, so the helper cannot build it.
    region[1] = 9;
    StoreNet16(region.data() + 9, 20);
    std::snprintf(reinterpret_cast<char*>(region.data() + 11), 20, "%s", "Coast");
    View().ApplyTerritoryReply(region.data(), TERRITORY_REPLY_ADD);
    EXPECT_EQ(Tree().GetParentItem(ItemNamed("Coast")), Tree().GetRootItem());
    EXPECT_EQ(Tree().GetItemData(ItemNamed("Coast")), static_cast<DWORD_PTR>(Id(20)));

    View().SetCurrentItem(ItemNamed("Lake"));
    // A rename replaces the name and keeps the counters: Lake{3/0} becomes Lakeside{3/0}.
    View().ApplyTerritoryReply(reply(8, 2, "Lakeside").data(), TERRITORY_REPLY_MODIFY);
    EXPECT_EQ(Text(ItemNamed("Lakeside")), "Lakeside{3/0}");

    View().SetCurrentItem(ItemNamed("Snow"));
    View().ApplyTerritoryReply(reply(10, 5, "Snow").data(), TERRITORY_REPLY_REMOVE);
    EXPECT_EQ(ItemNamed("Snow"), nullptr);
}

TEST_F(TerritoryViewTest, TheSearchFindsByTheBeginningOfTheNameWithoutRegardToCase)
{
    Open();
    struct Case {
        const char* what;
        int level;  // 1 region ... 4 resource
        const char* prefix;
        const char* from;  // the selected item (nullptr: the root)
        BOOL down;
        const char* found;  // nullptr: nothing
    };
    // An empty prefix fits every name, so those rows show the order of the walk alone. Going down
    // starts after the selection's own ancestor: from Alpha, Lake is passed over and Polk found.
    // Going up from a resource meets its own PSAP first, as that stands above it: radio-c gives
    // Bravo. Snow contains "no" but does not begin with it, so nothing is found after North.
    const Case cases[] = {
        {"whole name", 1, "Snow", nullptr, TRUE, "Snow{0/0}"},
        {"partial, lower case finds upper case", 1, "no", nullptr, TRUE, "NORTH-EAST{1/0}"},
        {"the next match after the selection, mixed case", 1, "NO", "NORTH-EAST", TRUE, "North{3/0}"},
        {"letters inside a name do not match", 1, "no", "North", TRUE, nullptr},
        {"up from the root finds nothing", 1, "s", nullptr, FALSE, nullptr},
        {"none", 2, "zz", nullptr, TRUE, nullptr},
        {"counties down from a PSAP skip its own county", 2, "", "Alpha", TRUE, "Polk{0/0}"},
        {"PSAPs down from a resource continue after its PSAP", 3, "", "radio-a", TRUE, "Bravo{1/0}"},
        {"PSAPs up from a resource test its own PSAP first", 3, "", "radio-c", FALSE, "Bravo{1/0}"},
        {"resources, case does not matter", 4, "RADIO-", nullptr, TRUE, "Radio-D"},
        {"resources down from a region", 4, "radio", "North", TRUE, "radio-a"},
        {"resources up", 4, "radio", "ws-b", FALSE, "radio-a"},
    };
    for (const Case& c : cases) {
        // The selection is the starting point of each search, so it is set anew in every round.
        Tree().SelectItem(c.from != nullptr ? ItemNamed(c.from) : Tree().GetRootItem());
        HTREEITEM found = nullptr;
        switch (c.level) {
        case 1:
            // The last argument is FALSE throughout the table: a search that reaches the end of
            // the tree gives null and does not start over.
            found = View().FindRegion(c.prefix, c.down, FALSE);
            break;
        case 2:
            found = View().FindCounty(c.prefix, c.down, FALSE);
            break;
        case 3:
            found = View().FindPsap(c.prefix, c.down, FALSE);
            break;
        default:
            found = View().FindResource(c.prefix, c.down, FALSE);
            break;
        }
        EXPECT_EQ(Text(found), c.found != nullptr ? c.found : "(none)") << c.what;
    }
    // Wrapping up starts at the last region.
    EXPECT_EQ(Text(View().FindRegion("", FALSE, TRUE)), "Snow{0/0}");
}

TEST_F(TerritoryViewTest, SearchStartsFromTheSelectionsAncestorsAndItemsAreFoundById)
{
    Open();
    // One slot for each level, in the order region, county, PSAP, resource.
    HTREEITEM cursors[4];
    Tree().SelectItem(Tree().GetRootItem());
    // With the root selected there is no ancestor to start from, so the slots are null in both
    // directions. The return value tells them apart: 1 means a search can go on, -1 that there is
    // nothing to search.
    EXPECT_EQ(View().GetRegionSearchStart(cursors, TRUE), 1);
    EXPECT_EQ(View().GetRegionSearchStart(cursors, FALSE), -1);  // nothing above the root
    for (HTREEITEM cursor : cursors)
        EXPECT_EQ(cursor, nullptr);

    Tree().SelectItem(ItemNamed("radio-a"));
    const std::vector<HTREEITEM> ancestors = {ItemNamed("North"), ItemNamed("Lake"), ItemNamed("Alpha"),
                                              ItemNamed("radio-a")};
    using Start = int (CTerritoryView::*)(HTREEITEM[4], BOOL);
    // The slots depend on the selection alone: all four functions give the same ancestors,
    // whatever level they search and in whichever direction.
    for (Start start : {&CTerritoryView::GetRegionSearchStart, &CTerritoryView::GetCountySearchStart,
                        &CTerritoryView::GetPsapSearchStart, &CTerritoryView::GetResourceSearchStart}) {
        for (BOOL down : {TRUE, FALSE}) {
            EXPECT_EQ((View().*start)(cursors, down), 1);
            EXPECT_EQ(std::vector<HTREEITEM>(cursors, cursors + 4), ancestors);
        }
    }

    // Bravo and Delta lie in different regions, so the lookup has to go through the whole tree and
    // not just one branch.
    EXPECT_EQ(View().FindPsapItemById(Id(7)), ItemNamed("Bravo"));
    EXPECT_EQ(View().FindPsapItemById(Id(10)), ItemNamed("Delta"));
    EXPECT_EQ(View().FindPsapItemById(Id(99)), nullptr);
    EXPECT_EQ(View().FindRegionItemById(Id(5)), ItemNamed("Snow"));
    EXPECT_EQ(View().FindRegionItemById(Id(2)), nullptr);  // a county's id

    EXPECT_EQ(Tree().GetLastChildItem(Tree().GetRootItem()), ItemNamed("Snow"));
    EXPECT_EQ(Tree().GetLastChildItem(ItemNamed("Snow")), nullptr);
    Tree().SetStyleBits(TVS_HASLINES, FALSE);
    EXPECT_EQ(Tree().GetStyle() & TVS_HASLINES, 0u);
    Tree().SetStyleBits(TVS_HASLINES, TRUE);
    EXPECT_EQ(Tree().GetStyle() & TVS_HASLINES, static_cast<DWORD>(TVS_HASLINES));
}

TEST_F(TerritoryViewTest, TheFindDialogSelectsWhatItFindsAndAsksToContinueAtTheBeginning)
{
    // The scripted answer Yes is what makes the search continue at the beginning further down.
    ScriptedMessageBoxes boxes(IDYES);
    Open();
    // SendMessage returns after the command was handled, so the find dialog exists on the next
    // line without pumping events.
    dialog.SendMessage(WM_COMMAND, ID_TERR_FIND, 0);
    CFindDlg* find = dialog.GetFindDlg();
    ASSERT_NE(find->GetSafeHwnd(), NULL_HWND);
    EXPECT_TRUE(find->IsWindowVisible());
    // The level to search follows the selection: with the root selected the dialog asks for a
    // region.
    EXPECT_EQ(ItemText(find->GetDlgItem(IDC_FIND_LABEL)), "Enter Region Name Prefix");
    EXPECT_FALSE(find->GetDlgItem(IDC_FIND_NEXT)->IsWindowEnabled()) << "no prefix yet";
    TypeText(*find, IDC_FIND_PREFIX, "no");
    ASSERT_TRUE(find->GetDlgItem(IDC_FIND_NEXT)->IsWindowEnabled());
    ClickButton(*find, IDC_FIND_NEXT);
    EXPECT_EQ(Text(Tree().GetSelectedItem()), "NORTH-EAST{1/0}");
    ClickButton(*find, IDC_FIND_NEXT);
    EXPECT_EQ(Text(Tree().GetSelectedItem()), "North{3/0}");
    // Nothing further down: asked, and Yes starts again at the first region.
    ClickButton(*find, IDC_FIND_NEXT);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Find");
    EXPECT_EQ(boxes.Last().request.text, "Finished searching System Tree. The search item was not found.\nDo you "
                                         "want to continue searching at the beginning?");
    EXPECT_EQ(Text(Tree().GetSelectedItem()), "NORTH-EAST{1/0}");

    // Up from North finds NORTH-EAST; closing sets the direction back to Down.
    Tree().SelectItem(ItemNamed("North"));
    ClickButton(*find, IDC_FIND_UP);
    ClickButton(*find, IDC_FIND_NEXT);
    EXPECT_EQ(Text(Tree().GetSelectedItem()), "NORTH-EAST{1/0}");
    EXPECT_EQ(find->Direction(), 0);
    // Closing hides the window and does not destroy it, so find can still be asked for its
    // direction, where 1 is down and 0 is up.
    ClickButton(*find, IDCANCEL);
    EXPECT_FALSE(find->IsWindowVisible());
    EXPECT_EQ(find->Direction(), 1);
}

TEST_F(TerritoryViewTest, AddingAPsapChecksNameLocationAndBandwidth)
{
    ScriptedMessageBoxes boxes;
    struct Case {
        const char* name;
        const char* latitude;
        const char* bandwidth;
        const char* text;  // nullptr: accepted
    };
    // The accepted rows show that the limits belong to the range: latitudes 20 and 30 both pass,
    // as do 128 and 16320, which is 255 times 64. The illegal name shows that replacing its
    // symbols is not yet an acceptance: the dialog warns and stays open.
    const Case cases[] = {
        {"", "25", "128", "Empty Name!\n"},
        {"Alpha Beta", "25", "128",
         "Warning! Name can contain only alphanumeric symbols, '-' and '.'.\nAll illegal symbols replaced with '-'.\n"},
        {"Gamma", "", "128", "Invalid latitude value!\nPlease insert number between 20.000000 and 30.000000."},
        {"Gamma", "30", "100",
         "Invalid bandwidth value!\nPlease insert number between 128 and 16320, divisible by 64."},
        {"Gamma", "20", "16320", nullptr},
        {"Gamma", "30", "128", nullptr},
    };
    CTerritoryView view;
    for (const Case& c : cases) {
        // Clears the boxes of the round before, so that a count of 1 belongs to this case.
        boxes.Clear();
        // A new PSAP starts with id 0 and no name, and its parent is already set to Lake, county
        // 2.
        sTerritoryHead record = Head(0, "", Id(2));
        CAddModifyTerr& add = view.AddModifyDialog();
        // The dialog works on the caller's record through this pointer, so record has to outlive
        // RunModal. After OK it holds the entered name.
        add.SetParams(TERR_ACTION_ADD, TERR_LEVEL_PSAP, &record, FROM_TREE, "Lake", &view);
        INT_PTR result = RunModal(add, [&] {
            EXPECT_EQ(add.Title(), "Add New PSAP to Lake County");
            TypeText(add, IDC_TERR_NAME, c.name);
            TypeText(add, IDC_TERR_LATITUDE, c.latitude);
            TypeText(add, IDC_TERR_LONGITUDE, "-80");
            TypeText(add, IDC_TERR_BANDWIDTH, c.bandwidth);
            ClickButton(add, IDOK);
            if (c.text != nullptr) {
                ASSERT_EQ(boxes.Count(), 1u) << c.name;
                EXPECT_EQ(boxes.Last().request.text, c.text) << c.name;
                EXPECT_EQ(boxes.Last().request.caption, "Add New PSAP to Lake County");
                // A rejected entry leaves the dialog open, so the test ends it here; otherwise
                // RunModal would not return.
                add.EndDialog(IDCANCEL);
            }
        });
        EXPECT_EQ(result, c.text != nullptr ? IDCANCEL : IDOK) << c.name;
        if (c.text == nullptr) {
            EXPECT_STREQ(record.name, "Gamma");
            EXPECT_EQ(record.parentIdNet, Id(2));
        }
    }
}

TEST_F(TerritoryViewTest, MovingACountyOffersEveryRegionButItsOwn)
{
    CTerritoryView view;
    // The third argument is the county's present region, North, which is the one the list has to
    // leave out.
    sTerritoryHead record = Head(Id(2), "Lake", Id(3));
    CAddModifyTerr& move = view.AddModifyDialog();
    move.SetParams(TERR_ACTION_MOVE, TERR_LEVEL_COUNTY, &record, FROM_TREE, "Lake");
    INT_PTR result = RunModal(move, [&] {
        EXPECT_EQ(move.Title(), "Move County Lake To Region");
        auto* combo = static_cast<CComboBox*>(move.GetDlgItem(IDC_TERR_COMBO));
        std::vector<std::string> offered;
        for (int i = 0; i < combo->GetCount(); ++i)
            offered.push_back(combo->GetLBText(i));
        EXPECT_EQ(offered, (std::vector<std::string>{"NORTH-EAST", "Snow"}));
        // Index 1 counts within the shortened list, NORTH-EAST and then Snow, so the county's
        // parent becomes region 5.
        ChooseComboItem(move, IDC_TERR_COMBO, 1);
        ClickButton(move, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(record.parentIdNet, Id(5));
}

}  // namespace
