// The combo, list-box and list-control fillers over a small territory: contents in order, item data, and the
// enabled and selected states they leave.
#include "TerritoryFixture.h"
#include "support/PlainWindow.h"

#include "database/RoutingTblIterator.h"
#include "platform/ComboBox.h"
#include "platform/ListBox.h"
#include "platform/ListCtrl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace fixture;

namespace {

using Items = std::vector<std::pair<std::string, DWORD_PTR>>;

// These tests run the fillers of the routing database against real Windows controls and read the
// result back from the controls themselves. SetUp builds a fresh territory and the three child
// controls for each test. A filler writes into a control, then ComboItems, ListBoxItems or direct
// item queries collect text and item data in index order for comparison. Controls are deliberately
// left with old content before a fill, so a filler that only appended would fail.
class ListFillersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildTerritory(db);
        // The parent must have a window before the controls are created as its children. A failed
        // ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(AttachPlainWidget(parent));
        // No sort style is given to any of the controls, so the order read back is the order in
        // which the filler added the items.
        ASSERT_TRUE(combo.Create(WC_COMBOBOX, "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 120, 200),
                                 &parent, 10));
        ASSERT_TRUE(listBox.Create(WC_LISTBOX, "", WS_CHILD | WS_VISIBLE, CRect(0, 30, 120, 200), &parent, 11));
        ASSERT_TRUE(
            list.Create(WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(130, 0, 400, 200), &parent, 12));
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
    }

    Items ComboItems() const
    {
        Items items;
        for (int i = 0; i < combo.GetCount(); ++i)
            items.emplace_back(combo.GetLBText(i), combo.GetItemData(i));
        return items;
    }
    Items ListBoxItems() const
    {
        Items items;
        for (int i = 0; i < listBox.GetCount(); ++i) {
            std::string text;
            listBox.GetText(i, text);
            items.emplace_back(text, listBox.GetItemData(i));
        }
        return items;
    }

    // Members are destroyed in reverse order, so the controls go before the parent window and the
    // database goes last.
    CRoutingTblIterator db;
    CWnd parent;
    CComboBox combo;
    CListBox listBox;
    CListCtrl list;
};

struct ComboCase {
    const char* name;
    std::function<void(CRoutingTblIterator&, CComboBox&)> fill;
    // Expected text and item data in control order; an empty list also means that a selecting
    // filler must leave the box disabled.
    Items items;
    bool selects;  // enabled with the first item selected, or disabled when empty
};

TEST_F(ListFillersTest, CombosHoldTheirEntitiesWithStoredIdsAndSelectWhereAsked)
{
    const ComboCase cases[] = {
        {"all PSAPs",
         [](auto& d, auto& c) { d.FillPsapCombo(c); },
         {{"Aspen", Id(kAspen)}, {"Birch", Id(kBirch)}, {"Cedar", Id(kCedar)}},
         false},
        {"PSAPs of Alpha",
         [](auto& d, auto& c) { d.FillPsapComboOfCounty(c, Id(kAlpha)); },
         {{"Aspen", Id(kAspen)}, {"Birch", Id(kBirch)}},
         true},
        {"PSAPs of Delta (none)", [](auto& d, auto& c) { d.FillPsapComboOfCounty(c, Id(kDelta)); }, {}, true},
        {"PSAPs of an unknown county", [](auto& d, auto& c) { d.FillPsapComboOfCounty(c, Id(99)); }, {}, true},
        {"all counties",
         [](auto& d, auto& c) { d.FillCountyCombo(c); },
         {{"Alpha", Id(kAlpha)}, {"Delta", Id(kDelta)}, {"Gamma", Id(kGamma)}},
         false},
        {"counties of North",
         [](auto& d, auto& c) { d.FillCountyComboOfRegion(c, Id(kNorth)); },
         {{"Alpha", Id(kAlpha)}, {"Delta", Id(kDelta)}},
         true},
        {"counties of West (none)", [](auto& d, auto& c) { d.FillCountyComboOfRegion(c, Id(kWest)); }, {}, true},
        {"all regions",
         [](auto& d, auto& c) { d.FillRegionCombo(c); },
         {{"North", Id(kNorth)}, {"South", Id(kSouth)}, {"West", Id(kWest)}},
         false},
        {"all agencies",
         [](auto& d, auto& c) { d.FillAgencyCombo(c); },
         {{"Fire", Id(kFire)}, {"Police", Id(kPolice)}},
         false},
        {"agencies, selected",
         [](auto& d, auto& c) { d.FillAgencyComboAndSelect(c); },
         {{"Fire", Id(kFire)}, {"Police", Id(kPolice)}},
         true},
    };
    for (const ComboCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Leftovers of an earlier fill: an item, a selection, a disabled box.
        combo.ResetContent();
        combo.SetItemData(combo.AddString("stale"), 0xBEEF);
        combo.SetCurSel(0);
        // The box starts in the opposite of the state expected from a selecting filler. For Delta,
        // which has no PSAPs, it starts enabled and must end disabled; for Alpha it starts
        // disabled and must end enabled.
        combo.EnableWindow(c.items.empty() ? TRUE : FALSE);

        c.fill(db, combo);
        EXPECT_EQ(ComboItems(), c.items);
        if (!c.selects) {
            // Item 0 was selected before the fill, so CB_ERR shows that the old selection went
            // too. The enabled state is not checked for these fillers.
            EXPECT_EQ(combo.GetCurSel(), CB_ERR);
            continue;
        }
        EXPECT_EQ(combo.IsWindowEnabled(), c.items.empty() ? FALSE : TRUE);
        EXPECT_EQ(combo.GetCurSel(), c.items.empty() ? CB_ERR : 0);
    }
}

TEST_F(ListFillersTest, ListBoxesHoldGroupsAndResourcesWithTheFirstSelected)
{
    db.FillGroupsListBox(listBox);
    // Group ids are 32-bit values in network order, unlike the resource ids below, which go
    // through Id.
    EXPECT_EQ(ListBoxItems(), (Items{{"Dispatch", HostToNet32(kDispatchHost)}, {"Field", HostToNet32(kFieldHost)}}));
    EXPECT_EQ(listBox.GetCurSel(), 0);

    // The box still holds the two groups, so equality also proves that they were replaced. Desk8
    // between two radios shows that the order is not alphabetical.
    db.FillResourcesListBox(listBox);
    EXPECT_EQ(ListBoxItems(),
              (Items{{"Radio7.Aspen", Id(kRadio7)}, {"Desk8.Birch", Id(kDesk8)}, {"Radio9.Cedar", Id(kRadio9)}}));
    EXPECT_EQ(listBox.GetCurSel(), 0);

    db.ClearAllDBs();
    // With an empty database the fill must still remove the three resource rows and leave no
    // selection.
    db.FillGroupsListBox(listBox);
    EXPECT_EQ(listBox.GetCount(), 0);
    EXPECT_EQ(listBox.GetCurSel(), LB_ERR);
}

TEST_F(ListFillersTest, ListControlsHoldGroupsCheckedAndResourcesWithTheirTypeImage)
{
    list.InsertItem(0, "stale");
    db.FillGroupsCheckList(list);
    // Two rows, not three: the stale row must be gone. The ASSERT stops the test before rows that
    // may not exist are read.
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 0), "Dispatch");
    EXPECT_EQ(list.GetItemData(0), HostToNet32(kDispatchHost));
    EXPECT_EQ(list.GetItemText(1, 0), "Field");
    EXPECT_EQ(list.GetItemData(1), HostToNet32(kFieldHost));
    EXPECT_TRUE(list.GetCheck(0));
    EXPECT_FALSE(list.GetCheck(1));

    db.FillResourcesListCtrl(list);
    struct Row {
        const char* text;
        WORD idHost;
        int image;
    };
    // The resource type constant is itself the expected image index, so the image list must keep
    // the order of those constants.
    const Row rows[] = {{"Radio7.Aspen", kRadio7, RESOURCE_TYPE_RADIO},
                        {"Desk8.Birch", kDesk8, RESOURCE_TYPE_WS},
                        {"Radio9.Cedar", kRadio9, RESOURCE_TYPE_RADIO}};
    ASSERT_EQ(list.GetItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].text);
        LVITEM item{};
        // GetItem fills only the fields named in the mask; text is read separately because it
        // would need a buffer.
        item.mask = LVIF_IMAGE | LVIF_PARAM;
        item.iItem = i;
        ASSERT_TRUE(list.GetItem(&item));
        EXPECT_EQ(list.GetItemText(i, 0), rows[i].text);
        EXPECT_EQ(item.lParam, Id(rows[i].idHost));
        EXPECT_EQ(item.iImage, rows[i].image);
    }
}

}  // namespace
