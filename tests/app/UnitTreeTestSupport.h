// A unit tree over a small system database: two regions with a county each, three PSAPs, and units whose
// resources are entered from their configuration records as the unit links enter them.
#pragma once

#include "UnitViewTestSupport.h"

#include "app/TreeMultiColumnDlg.h"
#include "support/PlainWindow.h"
#include "support/UpwardServiceDoubles.h"

namespace apptest {

// Gives a test a real tree dialog over a small territory database and lets it address rows by name
// instead of by number. SetUp enters the territories and constructs the dialog object, but its
// window exists only after Open, so tests normally enter their units first and have them in the
// first fill. RowOf turns a name into a visible row, and the other row helpers build on it. What
// the tree posts to the main window is read back through MenuState once the messages have been
// pumped.
class UnitTreeFixture : public unittest::UnitLinkFixture {
protected:
    void SetUp() override
    {
        UnitLinkFixture::SetUp();
        auto readers = std::make_shared<ScriptedSettingsReaders>();
        readers->stateName = [] { return std::string("Veldra"); };
        ServiceSlot<ISettingsReaders>::Install(readers);
        // Types 0 to 3 map to the row of the same number and others to 255, so Radio 301, recorded
        // with type 2, shows "Type 2".
        ServiceSlot<IRadioTypeTable>::Install(std::make_shared<ScriptedRadioTypeTable>(
            [](BYTE type) -> BYTE { return type < 4 ? type : 255; },
            [](int row) { return row >= 0 && row < 4 ? "Type " + std::to_string(row) : std::string(); }));
        // Parents go in before their children: the last argument of Head is the parent's id, as in
        // Harbour under county 11 under region 1.
        ASSERT_EQ(db->AddRegion(Head(1, "North Region", 0)), 0);
        ASSERT_EQ(db->AddRegion(Head(2, "South Region", 0)), 0);
        ASSERT_EQ(db->AddCounty(Head(11, "Lake County", 1)), 0);
        ASSERT_EQ(db->AddCounty(Head(21, "Bay County", 2)), 0);
        ASSERT_EQ(db->AddPsap(Head(101, "Harbour", 11)), 0);
        ASSERT_EQ(db->AddPsap(Head(102, "Hill", 11)), 0);
        ASSERT_EQ(db->AddPsap(Head(201, "Dock", 21)), 0);
        ASSERT_TRUE(AttachPlainWidget(parent));
        parent.MoveWindow(0, 0, 900, 640);
        manager = std::make_unique<CManageCardConfig>();
        tree = std::make_unique<CTreeMultiColumnDlg>(manager.get());
    }
    void TearDown() override
    {
        // The tree is uninstalled while it still exists, then destroyed before the manager whose
        // raw pointer it was given.
        InstallUnitTree(nullptr);
        tree.reset();
        manager.reset();
        UnitLinkFixture::TearDown();
        ServiceSlot<ISettingsReaders>::Install(nullptr);
        ServiceSlot<IRadioTypeTable>::Install(nullptr);
        ResetViewState();
    }

    // A unit record: two radio ports and a workstation in the PSAP, ids from base.
    static UnitRecord Record(WORD id, DWORD ipNet, const char* psap, WORD county, WORD region, WORD base,
                             bool localArea = false)
    {
        // Base 300 gives radios 300 and 301 and desk 309, so bases ten apart never share an id.
        UnitRecord r;
        r.Unit(id, ipNet).Territory(psap, county, region).LocalArea(localArea).Version("4.3_10");
        r.Port(0, base, ("Radio " + std::to_string(base)).c_str(), 1);
        r.Port(1, static_cast<WORD>(base + 1), ("Radio " + std::to_string(base + 1)).c_str(), 2);
        r.Workstation(static_cast<WORD>(base + 9), ("Desk " + std::to_string(base + 9)).c_str());
        return r;
    }

    // Enters a known unit with its resources, as its information reply does.
    void AddKnownUnit(const UnitRecord& r, BYTE online = RESOURCE_OFF_LINE)
    {
        WORD id = NetToHost16(unit_record::WordNet(r.record, unit_record::kUnitId));
        DWORD ipNet = unit_record::DWordNet(r.record, unit_record::kUnitIp);
        AddUnit(id, ipNet);
        std::string message = DbInfoMessage(r.record, std::string(4, '\0'));
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_TRUE(
            db->TreskInsertGuIntoRoutingTbl(reinterpret_cast<const BYTE*>(message.data()), message.size(), ipNet)
                .second);
        // Must follow the insert, which enters these resources; the id goes back to network order
        // for the lookup.
        db->SetResourcesOnLineStatus(db->GetGUResources(HostToNet16(id)), online);
    }

    void Open()
    {
        ASSERT_TRUE(tree->Create(IDD_UNIT_TREE, &parent));
        tree->MoveWindow(0, 0, 880, 600);
        tree->ShowWindow(SW_SHOW);
        InstallUnitTree(tree.get());
    }

    // The visible row whose column 0 begins with "0:" and name (-1 when none).
    int RowOf(const std::string& name)
    {
        CTreeMultiColumnCtrl& list = tree->Tree();
        // This is a prefix match and the topmost hit wins, so "Radio 30" would find Radio 300.
        // Rows under a collapsed parent are not found.
        for (int row = 0; row < list.GetVisibleItemCount(); ++row)
            if (list.GetItemText(row, 0).rfind("0:" + name, 0) == 0)
                return row;
        return -1;
    }
    // The key is the row's item data, not its position; name a visible row.
    int KeyOf(const std::string& name) { return static_cast<int>(tree->Tree().GetItemData(RowOf(name))); }
    UINT IconOf(const std::string& name) { return tree->GetRowIcon(KeyOf(name)); }
    std::string TextOf(const std::string& name) { return tree->Tree().GetItemText(RowOf(name), 0); }
    BOOL Enabled(int id) { return tree->GetDlgItem(id)->IsWindowEnabled(); }
    // Calls the click handler directly, without mouse input.
    void Click(const std::string& name) { tree->OnTreeItemClicked(RowOf(name)); }

    // The last state the tree posted for a main-menu command (-1: none).
    LPARAM MenuState(UINT command)
    {
        LPARAM state = -1;
        // Runs through all recorded messages so that the newest state wins.
        for (const auto& message : window.Of(WM_SET_MENU_ITEM_STATE))
            if (message.wParam == command)
                state = message.lParam;
        return state;
    }

    CWnd parent;
    std::unique_ptr<CManageCardConfig> manager;
    std::unique_ptr<CTreeMultiColumnDlg> tree;
};

}  // namespace apptest
