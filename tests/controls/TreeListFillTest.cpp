// The unit tree's tree list filled from the system database.
#include "controls/TColumnBitmap.h"
#include "controls/TreeMultiColumnCtrl.h"
#include "database/RoutingTblIterator.h"
#include "platform/Format.h"
#include "support/PlainWindow.h"
#include "support/Screenshot.h"
#include "support/UpwardServiceDoubles.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

WORD Id(WORD host)
{
    return HostToNet16(host);
}

DWORD Ip(const char* dotted)
{
    in_addr address{};
    inet_pton(AF_INET, dotted, &address);
    return address.s_addr;
}

sTerritoryHead Head(WORD idNet, const char* name, WORD parentNet)
{
    sTerritoryHead head;
    std::memset(&head, 0, sizeof head);
    head.idNet = idNet;
    CopyText(head.name, sizeof head.name, name);
    head.parentIdNet = parentNet;
    head.latitude = 26.0;
    head.longitude = -80.0;
    return head;
}

sGuDbRecord Unit(WORD idHost, const char* ip)
{
    sGuDbRecord record;
    record.head.guIdNet = Id(idHost);
    record.head.guIpNet = Ip(ip);
    return record;
}

// Region North (3) > county Lake (2) > PSAPs Alpha (1: radio-a of radio type 5 and the workstation ws-b, both on
// the online unit 10) and Bravo (7: radio-c on the offline unit 11, radio-x on unit 12, which is not in the GU
// DB); North's county Polk (6) holds the empty PSAP Charlie (8). Region South (5) has no resources; the default
// region and county (0xFFFE) have none either.
class TreeListFillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AttachPlainWidget(parent);
        parent.MoveWindow(0, 0, 560, 320);
        parent.ShowWindow(SW_SHOW);
        ASSERT_TRUE(
            treeList.Create(WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 560, 320}, &parent, 1));
        const char* titles[] = {"GU", "ID", "Radio Type", "GU IP"};
        for (int column = 0; column < 4; ++column)
            treeList.InsertColumn(column, titles[column], LVCFMT_LEFT, column == 0 ? 220 : 100);

        db.AddRegion(Head(Id(3), "North", 0));
        db.AddRegion(Head(Id(5), "South", 0));
        db.AddRegion(Head(DEFAULT_REGION_ID_RAW, "Default", 0));
        db.AddCounty(Head(Id(2), "Lake", Id(3)));
        db.AddCounty(Head(Id(6), "Polk", Id(3)));
        db.AddCounty(Head(DEFAULT_COUNTY_ID_RAW, "Default", DEFAULT_REGION_ID_RAW));
        db.AddPsap(Head(Id(1), "Alpha", Id(2)));
        db.AddPsap(Head(Id(7), "Bravo", Id(2)));
        db.AddPsap(Head(Id(8), "Charlie", Id(6)));

        auto online = db.InsertGuIntoGUDB(Unit(10, "127.6.0.10"));
        db.SetGUSocket(online.first, 41);
        db.SetGUThreadHandle(online.first, CreateEvent(TRUE, FALSE));
        db.InsertGuIntoGUDB(Unit(11, "127.6.0.11"));
        AddResource(101, 10, "radio-a", "127.6.0.10", RESOURCE_TYPE_RADIO, 1, 5);
        AddResource(102, 10, "ws-b", "127.6.0.10", RESOURCE_TYPE_WS, 1, RADIO_TYPE_NONE);
        AddResource(103, 11, "radio-c", "127.6.0.11", RESOURCE_TYPE_RADIO, 7, RADIO_TYPE_NONE);
        AddResource(104, 12, "radio-x", "127.6.0.12", RESOURCE_TYPE_RADIO, 7, 5);
        ServiceSlot<IRadioTypeTable>::Install(std::make_shared<ScriptedRadioTypeTable>(
            [](BYTE type) -> BYTE { return type == 5 ? 0 : RADIO_TYPE_NO_ROW; },
            [](int row) { return row == 0 ? std::string("Type five") : std::string(); }));
    }
    void TearDown() override { ServiceSlot<IRadioTypeTable>::Install(nullptr); }

    void AddResource(WORD idHost, WORD unitHost, const char* name, const char* ip, BYTE type, WORD psapHost,
                     BYTE radioType)
    {
        sRoutingTblBinRecord record;
        std::memset(&record, 0, sizeof record);
        record.resourceIdNet = Id(idHost);
        record.guIdNet = Id(unitHost);
        CopyText(record.resourceName, sizeof record.resourceName, name);
        record.guIpNet = Ip(ip);
        record.resourceType = type;
        record.latitude = 26.5;
        record.longitude = -80.5;
        record.territory = {Id(psapHost), Id(psapHost == 8 ? 6 : 2), Id(3), Id(4)};
        record.radioSettings.radioType = radioType;
        ASSERT_TRUE(db.InsertResourceRecord(record).second);
    }

    // Each key as "texts of its four columns|parent key|bitmap", in key order, with the whole tree open.
    std::vector<std::string> Rows()
    {
        treeList.ExpandAllItems();
        std::vector<std::string> rows(static_cast<size_t>(treeList.GetItemCount()));
        for (int row = 0; row < treeList.GetVisibleItemCount(); ++row) {
            int key = static_cast<int>(treeList.GetItemData(row));
            CTColumnBitmap* bitmap = treeList.GetCellBitmap(key, 0);
            rows[static_cast<size_t>(key)] =
                Format("%s,%s,%s,%s|%d|%u", treeList.GetItemText(row, 0).c_str(), treeList.GetItemText(row, 1).c_str(),
                       treeList.GetItemText(row, 2).c_str(), treeList.GetItemText(row, 3).c_str(),
                       treeList.GetParentItem(key), bitmap != nullptr ? bitmap->GetBitmapId() : 0U);
        }
        return rows;
    }

    CWnd parent;
    CTreeMultiColumnCtrl treeList;
    CRoutingTblIterator db;
};

TEST_F(TreeListFillTest, RowsOfRegionsCountiesPsapsAndResourcesOfKnownUnits)
{
    int state = treeList.InsertItem(0, "0:State");
    treeList.SetCellBitmap(state, 0, 267, 18, 18, 0);
    db.FillRegionTreeList(treeList, state);
    const std::vector<std::string> expected = {
        "0:State,,,|-1|267",
        "0:North{3/2},,,|0|269",  // radio-x's unit is not in the GU DB; radio-c is offline
        "0:Lake{3/2},,,|1|271",   // Polk has no resources and is left out
        "0:Alpha{2/2},,,|2|273",
        "0:radio-a,101,Type five,127.6.0.10|3|277",
        "0:ws-b,102,N/A,127.6.0.10|3|281",
        "0:Bravo{1/0},,,|2|273",
        "0:radio-c,103,,127.6.0.11|6|275",  // no row of the radio-type table: empty
        "0:Default{0/0},,,|0|269",          // South is left out; the default region is not
        "0:Default{0/0},,,|8|271",
    };
    EXPECT_EQ(Rows(), expected);

    int offline = 0;
    EXPECT_EQ(db.CountResourcesAndOffline(offline), 3);
    EXPECT_EQ(offline, 1);
    EXPECT_FALSE(SaveScreenshot(parent, "tree-list-filled").empty());
}

TEST_F(TreeListFillTest, AUnitHeldByAnotherToolShowsItsResourcesOffline)
{
    db.SetGUConnectedToOtherCTByIp(Ip("127.6.0.10"), 1);
    db.FillRegionTreeList(treeList, -1);
    std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 9U);
    EXPECT_EQ(rows[0], "0:North{3/2},,,|-1|269") << "the counters follow the unit's link only";
    EXPECT_EQ(rows[3], "0:radio-a,101,Type five,127.6.0.10|2|275");
    EXPECT_EQ(rows[4], "0:ws-b,102,N/A,127.6.0.10|2|279");
}

}  // namespace
