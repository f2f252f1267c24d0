// The resource list over a small territory: the rows it fills (texts, images, item data), finding and changing
// rows by resource id, the selection and its neighbours, and which workstations count as connectable.
#include "ListTestWindow.h"
#include "database/TerritoryFixture.h"

#include "controls/UserListCtrlManagment.h"
#include "database/RoutingTblIterator.h"
#include "platform/ImageList.h"
#include "platform/Notifications.h"
#include "platform/Sync.h"
#include "support/UpwardServiceDoubles.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

using namespace fixture;

namespace {

using Row = std::array<std::string, CUserListCtrlManagment::COLUMN_COUNT>;

// GoogleTest builds a new fixture object for each test, so rows, selections and database changes
// made in one test don't reach the next. The list is declared after the window it is added to and
// is therefore destroyed before it; keep that order.
class UserListCtrlManagmentTest : public ::testing::Test {
protected:
    // The radio type table goes in first because filling a list turns a radio's type into text,
    // and the columns must exist before a test adds rows. If the list can't be added, the fatal
    // assertion leaves the rest of the setup undone.
    void SetUp() override
    {
        // A radio-type table of one row: radio 7's type.
        ServiceSlot<IRadioTypeTable>::Install(std::make_shared<ScriptedRadioTypeTable>(
            [](BYTE type) -> BYTE { return type == kRadio7Type ? 0 : RADIO_TYPE_NO_ROW; },
            [](int row) { return row == 0 ? std::string("Trunked-2") : std::string(); }));
        BuildTerritory(db);
        ASSERT_TRUE(window.AddList(list, LVS_SHOWSELALWAYS));
        manager.InitColumns(list);
        manager.InitImageList(list);
    }
    // The slot is static and outlives the fixture, so the table is taken out here to keep it from
    // leaking into later tests.
    void TearDown() override { ServiceSlot<IRadioTypeTable>::Install(nullptr); }

    // Reads the cells in column order (name, PSAP, type, IP, radio type), so a whole row can be
    // compared with one braced Row.
    Row RowTexts(int row) const
    {
        Row texts;
        for (int column = 0; column < CUserListCtrlManagment::COLUMN_COUNT; ++column)
            texts[static_cast<size_t>(column)] = list.GetItemText(row, column);
        return texts;
    }
    int Image(int row) const
    {
        LVITEM item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        list.GetItem(&item);
        return item.iImage;
    }
    // Drops the found flag of the lookup, so callers must pass an id that is in the database.
    ResourceDBIter Find(WORD idHost) { return db.FindResourceById(Id(idHost)).first; }
    // State and mask name only the selected bit, so the focus is left alone. Tests that select
    // repeatedly clear the earlier selection themselves.
    void Select(int row) { list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED); }

    CRoutingTblIterator db;
    ListTestWindow window;
    CListCtrl list;
    CUserListCtrlManagment manager;
};

TEST_F(UserListCtrlManagmentTest, FillListsEveryResourceWithItsTextsImageAndIdAndSelectsTheOneAsked)
{
    ASSERT_EQ(list.GetHeaderCtrl()->GetItemCount(), 5);
    std::vector<std::string> headers;
    for (int column = 0; column < 5; ++column) {
        LVCOLUMN description{};
        char text[64] = {};
        // The mask asks for the header text, which is copied into the local buffer; its size has
        // to be set along with the pointer.
        description.mask = LVCF_TEXT;
        description.pszText = text;
        description.cchTextMax = sizeof text;
        list.GetColumn(column, &description);
        headers.push_back(text);
    }
    EXPECT_EQ(headers, (std::vector<std::string>{"Resource Name", "PSAP Name", "Type", "IP", "Radio Type"}));
    ASSERT_NE(list.GetImageList(LVSIL_SMALL), nullptr);
    // One image for each pairing of radio or workstation with on line or off line.
    EXPECT_EQ(list.GetImageList(LVSIL_SMALL)->GetImageCount(), 4);

    manager.FillAllResources(list, Find(kDesk8));
    struct Expected {
        Row texts;
        int image;
        WORD idHost;
    };
    // The last column shows three outcomes: Radio7's type maps to table row 0 and gives
    // "Trunked-2", a workstation has "N/A", and Radio9's type has no table row, which leaves the
    // cell empty.
    const Expected rows[] = {
        {{"Radio7", "Aspen", "Radio", "127.4.0.1", "Trunked-2"}, RESOURCE_IMAGE_RADIO_ON_LINE, kRadio7},
        {{"Desk8", "Birch", "WS-GU", "127.4.0.1", "N/A"}, RESOURCE_IMAGE_WS_OFF_LINE, kDesk8},
        {{"Radio9", "Cedar", "Radio", "127.4.0.2", ""}, RESOURCE_IMAGE_RADIO_OFF_LINE, kRadio9},
    };
    ASSERT_EQ(list.GetItemCount(), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(rows[row].texts[0]);
        EXPECT_EQ(RowTexts(row), rows[row].texts);
        EXPECT_EQ(Image(row), rows[row].image);
        EXPECT_EQ(list.GetItemData(row), Id(rows[row].idHost));
    }
    // Desk8 was the resource passed to the fill and stands in row 1, which has to receive both the
    // selection and the focus.
    EXPECT_EQ(manager.GetSelectedIndex(list), 1);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 1);

    // A fresh set of columns drops the rows.
    manager.InitColumns(list);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 5);

    // A radio is passed, yet only the workstation is listed: the argument names the resource to
    // select, not the kind to list.
    manager.FillResourcesOfKind(list, Find(kRadio7));
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0, 0), "Desk8");
    EXPECT_EQ(manager.GetSelectedIndex(list), -1) << "the radio to select is not listed";
}

TEST_F(UserListCtrlManagmentTest, RowsAreFoundChangedAndRemovedByResourceId)
{
    // The end iterator asks for no selection.
    manager.FillAllResources(list, db.GetResourceDBEnd());
    EXPECT_EQ(manager.GetSelectedIndex(list), -1);

    // Deleting returns the row that was removed, or -1 with the rows untouched when the id isn't
    // listed. Removing Desk8 from row 1 moves Radio9 up from row 2 to row 1.
    EXPECT_EQ(manager.DeleteResource(list, Id(99)), -1);
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(manager.DeleteResource(list, Id(kDesk8)), 1);
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(1, 0), "Radio9");

    // An update rewrites the texts and the image, and keeps the item data.
    sResourceRecord changed = Find(kRadio9)->second;
    // The record is a copy, so the database keeps the old values and the new texts can come only
    // from the record passed in.
    CopyText(changed.routing.resourceName, sizeof changed.routing.resourceName, "Radio9b");
    changed.routing.onLineStatus = RESOURCE_ON_LINE;
    changed.routing.radioSettings.radioType = kRadio7Type;
    EXPECT_EQ(manager.UpdateResource(list, Id(kRadio9), changed), 1);
    EXPECT_EQ(RowTexts(1), (Row{"Radio9b", "Cedar", "Radio", "127.4.0.2", "Trunked-2"}));
    EXPECT_EQ(Image(1), RESOURCE_IMAGE_RADIO_ON_LINE);
    EXPECT_EQ(list.GetItemData(1), Id(kRadio9));

    // An update of a resource not listed inserts it; an id beyond the rows puts it at the end.
    sResourceRecord workstation = Find(kDesk8)->second;
    workstation.routing.onLineStatus = RESOURCE_ON_LINE;
    // Only Radio7 and Radio9b are listed at this point, so the inserted workstation lands in row
    // 2.
    EXPECT_EQ(manager.UpdateResource(list, Id(kDesk8), workstation), 2);
    EXPECT_EQ(Image(2), RESOURCE_IMAGE_WS_ON_LINE);
    EXPECT_EQ(list.GetItemText(2, 4), "N/A");
    EXPECT_EQ(manager.InsertResource(list, 1, Find(kRadio7)->second), 1);
    EXPECT_EQ(list.GetItemData(1), 1u) << "the item data is the position given";

    // A text row goes on top, without image and with item data 0.
    EXPECT_EQ(manager.InsertTextRow(list, "ip text", "type text", "Totals"), 0);
    EXPECT_EQ(RowTexts(0), (Row{"Totals", "N/A", "type text", "ip text", ""}));
    EXPECT_LT(Image(0), 0);
    EXPECT_EQ(list.GetItemData(0), 0u);
    EXPECT_FALSE(manager.GetResourceAtRow(list, 0).second);
    // This is the Radio7 row inserted at position 1, pushed to row 2 by the text row. Its item
    // data is that position, 1, and the lookup must still arrive at Radio7.
    auto radio = manager.GetResourceAtRow(list, 2);
    ASSERT_TRUE(radio.second);
    EXPECT_EQ(radio.first->first, Id(kRadio7));
    EXPECT_FALSE(manager.GetResourceAtRow(list, 9).second);
}

TEST_F(UserListCtrlManagmentTest, ArrowKeysMoveWithinTheRowsFromTheSelection)
{
    manager.FillAllResources(list, db.GetResourceDBEnd());
    struct Case {
        int selected;  // -1: none
        UINT key;
        int neighbour;
        const char* resource;  // at the neighbour; null when none
    };
    // Movement stops at the ends: down from row 2 stays at 2 and up from row 0 stays at 0. Another
    // key, such as Return, gives the selected row itself, and without a selection the answer is
    // -1.
    const Case cases[] = {
        {-1, VK_DOWN, -1, nullptr}, {0, VK_DOWN, 1, "Desk8"}, {2, VK_DOWN, 2, "Radio9"},
        {0, VK_UP, 0, "Radio7"},    {2, VK_UP, 1, "Desk8"},   {1, VK_RETURN, 1, "Desk8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selected " << c.selected << ", key " << c.key);
        // Index -1 addresses every row, so the selection of the previous case is gone before the
        // next one is set.
        list.SetItemState(-1, 0, LVIS_SELECTED);
        if (c.selected >= 0)
            Select(c.selected);
        EXPECT_EQ(manager.GetNeighbourIndex(list, c.key), c.neighbour);
        auto resource = manager.GetResourceByKey(list, c.key);
        // Fatal on purpose, so that the iterator is dereferenced below only when a resource was
        // found.
        ASSERT_EQ(resource.second, c.resource != nullptr);
        if (c.resource != nullptr) {
            EXPECT_EQ(TextFromField(resource.first->second.routing.resourceName, 20), c.resource);
        }
    }
    list.SetItemState(-1, 0, LVIS_SELECTED);
    Select(2);
    ASSERT_TRUE(manager.GetSelectedResource(list).second);
    EXPECT_EQ(manager.GetSelectedResource(list).first->first, Id(kRadio9));
}

TEST_F(UserListCtrlManagmentTest, SelectByNameSelectsScrollsAndCountsTheRows)
{
    // These rows are put in directly and belong to no resource, so the search has to work on the
    // row texts alone.
    for (int i = 0; i < 40; ++i) {
        std::string name = Format("Extra%02d", i);
        list.InsertItem(list.GetItemCount(), name.c_str());
    }
    // The return value is the row count whether or not the name was found; only the selection
    // tells whether there was a match.
    EXPECT_EQ(manager.SelectByName(list, "Nobody"), 40);
    EXPECT_EQ(manager.GetSelectedIndex(list), -1);
    EXPECT_EQ(manager.SelectByName(list, "extra30"), 40) << "the name must match exactly";
    EXPECT_EQ(manager.GetSelectedIndex(list), -1);

    EXPECT_EQ(manager.SelectByName(list, "Extra20"), 40);
    EXPECT_EQ(manager.GetSelectedIndex(list), 20);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 20);
    // Row 20 can be the top line only because enough rows follow it, 21 to 39, to fill the visible
    // part of the list.
    EXPECT_EQ(list.GetTopIndex(), 20) << "the row is scrolled to the first visible line";

    CListCtrl empty;
    ASSERT_TRUE(empty.Create(WC_LISTVIEW, "", WS_CHILD | LVS_REPORT, CRect(0, 0, 10, 10), &window, 101));
    EXPECT_EQ(manager.SelectByName(empty, "Extra30"), 0);
}

TEST_F(UserListCtrlManagmentTest, ConnectableResourcesAreOnLinePrivilegedWorkstationsNotJoinedBothWays)
{
    // Workstations on the same on-line unit: free, joined one way, joined both ways, of a lower privilege.
    auto unit = db.InsertGuIntoGUDB(Unit(3, "127.4.0.3"));
    // A real socket and event handle are set on the unit to make it count as on line; no traffic
    // is sent.
    int socketFd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(socketFd, 0);
    HANDLE thread = CreateEvent(TRUE, FALSE);
    db.SetGUSocket(unit.first, socketFd);
    db.SetGUThreadHandle(unit.first, thread);
    const sResourceTerritory cedar = Territory(kCedar, kGamma, kSouth, kPolice);
    const char* names[] = {"Free", "OneWay", "BothWays", "Lower"};
    // Hosts 20 to 23 differ only in name, id and privilege: "Lower" gets 2, the other three get 1.
    for (WORD i = 0; i < 4; ++i) {
        sRoutingTblBinRecord record = Resource(20 + i, 3, names[i], "127.4.0.3", RESOURCE_TYPE_WS, cedar);
        auto resource = db.InsertResourceRecord(record);
        ASSERT_TRUE(resource.second);
        db.SetResourcePriv(resource.first, i == 3 ? 2 : 1);
    }
    db.SetResourcePriv(Find(kDesk8), 1);  // privileged, but its unit is off line
    ResourceDBIter radio = Find(kRadio7);
    sConnectionRecord path;
    // Host 21 is joined from the radio only and stays connectable. Host 22 is joined in both
    // directions and must drop out.
    db.InsertConnection(radio, Find(21), path);
    db.InsertConnection(radio, Find(22), path);
    db.InsertConnection(Find(22), radio, path);

    manager.FillConnectableResources(list, radio);
    std::vector<std::string> listed;
    for (int row = 0; row < list.GetItemCount(); ++row)
        listed.push_back(list.GetItemText(row, 0));
    // "BothWays" is excluded by its two connections, "Lower" by its privilege, Desk8 by its
    // off-line unit, and the radios by their type.
    EXPECT_EQ(listed, (std::vector<std::string>{"Free", "OneWay"}));

    // The unit lets go of the socket and the thread handle before they are closed, so the database
    // never holds a closed one.
    db.SetGUSocket(unit.first, -1);
    db.SetGUThreadHandle(unit.first, nullptr);
    CloseHandle(thread);
    ::close(socketFd);
}

TEST_F(UserListCtrlManagmentTest, AutoSizeFitsEachColumnToItsWidestCellOrHeader)
{
    manager.FillAllResources(list, db.GetResourceDBEnd());
    manager.AutoSizeColumns(list);
    const int nameWidth = list.GetColumnWidth(0);
    const int typeWidth = list.GetColumnWidth(2);
    EXPECT_LT(nameWidth, 170);
    EXPECT_GT(nameWidth, 18) << "room for the image and the text";
    EXPECT_GT(list.GetColumnWidth(4), list.GetColumnWidth(2)) << "\"Radio Type\" is wider than \"WS-GU\"";

    sResourceRecord longName = Find(kRadio9)->second;
    CopyText(longName.routing.resourceName, sizeof longName.routing.resourceName, "AVeryLongResourceName");
    manager.UpdateResource(list, Id(kRadio9), longName);
    // Sizing again measures the rows as they are now: the longer name widens column 0, while the
    // Type column, whose texts didn't change, must keep its width.
    manager.AutoSizeColumns(list);
    EXPECT_GT(list.GetColumnWidth(0), nameWidth);
    EXPECT_EQ(list.GetColumnWidth(2), typeWidth);
    EXPECT_TRUE(list.GetExtendedStyle() & LVS_EX_FULLROWSELECT);
    EXPECT_TRUE(list.GetExtendedStyle() & LVS_EX_GRIDLINES);
}

}  // namespace
