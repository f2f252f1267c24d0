// A gateway unit's road through the real main window: added by its address with the add-unit dialog, its answer into
// the system database, the profile files and the unit tree; its restart with a changed port name; Reset GU to a
// silent unit; Remove GU; and a second unit whose resource names the first one holds, refused whole.
#include "MainWindowFixture.h"
#include "UnitViewTestSupport.h"

#include "app/AddNewResDlg.h"
#include "app/TreeMultiColumnDlg.h"
#include "baselib/omc_errors.h"
#include "comm/ReplyWaits.h"
#include "comm/UnitLinkState.h"
#include "config/ManageCardConfig.h"
#include "database/UpwardServices.h"
#include "peers/SimulatedUnit.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/UpwardServiceDoubles.h"

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace mainwindowtest {
namespace {

using apptest::DbInfoMessage;
using apptest::Head;
using apptest::UnitRecord;
using peers::SimulatedUnit;

// Two radio ports and a workstation in the PSAP "Harbour"; ids from base, names from the given texts.
UnitRecord Record(WORD id, DWORD ipNet, WORD base, const std::string& port0, const std::string& port1,
                  const std::string& desk)
{
    UnitRecord r;
    r.Unit(id, ipNet).Territory("Harbour", 11, 1).Version("4.3_10");
    r.Port(0, base, port0.c_str(), 1);
    r.Port(1, static_cast<WORD>(base + 1), port1.c_str(), 2);
    r.Workstation(static_cast<WORD>(base + 9), desk.c_str());
    return r;
}

// A file below the folder whose bytes hold the text.
bool SomeFileHolds(const std::filesystem::path& folder, const std::string& text)
{
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        std::ifstream file(it->path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.find(text) != std::string::npos)
            return true;
    }
    return false;
}

class UnitRoadTest : public QuickUnitLinksFixture {
protected:
    void ReleasePeers() override { units.clear(); }

    CTreeMultiColumnDlg& Tree() { return *window->GetUnitTreeDlg(); }

    void OpenWithTerritory()
    {
        MakeWindow();
        ServiceSlot<IRadioTypeTable>::Install(std::make_shared<ScriptedRadioTypeTable>(
            [](BYTE type) -> BYTE { return type < 4 ? type : 255; },
            [](int row) { return row >= 0 && row < 4 ? "Type " + std::to_string(row) : std::string(); }));
        AddHarbourTerritory();
        OpenWindow();
    }

    // A simulated unit that answers every information request with the record it holds at that time.
    struct Unit {
        std::unique_ptr<SimulatedUnit> peer;
        std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
        std::shared_ptr<DBConfigUpdate> record = std::make_shared<DBConfigUpdate>();
        void Answer(const UnitRecord& r)
        {
            std::lock_guard<std::mutex> guard(*lock);
            *record = r.record;
        }
    };
    Unit& StartUnit(int index, const UnitRecord& r)
    {
        Unit& unit = units[index];
        unit.peer = std::make_unique<SimulatedUnit>(unittest::UnitAddress(index));
        EXPECT_TRUE(unit.peer->Listening());
        unit.Answer(r);
        unit.peer->SetScript([lock = unit.lock, record = unit.record](const peers::ReceivedFrame& frame) {
            std::vector<std::string> replies;
            if (frame.Group() == 5 && frame.Id() == 22) {
                std::lock_guard<std::mutex> guard(*lock);
                replies.push_back(peers::Frame(DbInfoMessage(*record, SimulatedUnit::StampOf(frame.body))));
            }
            return replies;
        });
        return unit;
    }

    // The visible row whose column 0 is "0:" and the name (-1 when none).
    int RowOf(const std::string& name)
    {
        CTreeMultiColumnCtrl& list = Tree().Tree();
        for (int row = 0; row < list.GetVisibleItemCount(); ++row)
            if (list.GetItemText(row, 0) == "0:" + name)
                return row;
        return -1;
    }
    UINT IconOf(const std::string& name)
    {
        int row = RowOf(name);
        return row < 0 ? 0 : Tree().GetRowIcon(static_cast<int>(Tree().Tree().GetItemData(row)));
    }
    std::string Cell(const std::string& name, int column)
    {
        int row = RowOf(name);
        return row < 0 ? std::string() : Tree().Tree().GetItemText(row, column);
    }
    std::string StateRow() { return Tree().Tree().GetItemText(0, 0); }
    void Click(const std::string& name) { Tree().OnTreeItemClicked(RowOf(name)); }
    bool Connected(const std::string& name)
    {
        UINT icon = IconOf(name);
        return icon == IDB_RADIO_CONNECTED || icon == IDB_RADIO_CONNECTED + 1 || icon == IDB_WS_CONNECTED ||
               icon == IDB_WS_CONNECTED + 1;
    }

    std::map<int, Unit> units;
};

TEST_F(UnitRoadTest, AUnitAddedByAddressEntersTheDatabaseAndTheTreeFollowsItUntilItIsRemoved)
{
    OpenWithTerritory();
    const DWORD ipNet = unittest::UnitAddress(0);
    const std::string ipText = peers::AddressText(ipNet);
    Unit& unit = StartUnit(0, Record(7, ipNet, 300, "Radio 300", "Radio 301", "Desk 309"));
    EXPECT_FALSE(SaveScreenshot(*window, "unit-road-1-before-add").empty());

    AddByAddress(ipNet);
    ASSERT_TRUE(
        PumpUntil([&] { return Connected("Radio 300") && Connected("Radio 301") && Connected("Desk 309"); }, 10000));
    // The system database: the unit under its reported id, its three resources online.
    auto entry = Db().FindGUByIp(ipNet);
    ASSERT_TRUE(entry.second);
    EXPECT_EQ(Db().GetGUId(entry.first), htons(7));
    for (WORD id : {300, 301, 309}) {
        auto resource = Db().FindResourceById(htons(id));
        ASSERT_TRUE(resource.second) << id;
        EXPECT_EQ(Db().GetResourceGUId(resource.first), htons(7)) << id;
        EXPECT_EQ(Db().IsResourceOnLine(resource.first), 1) << id;
    }
    // The tree: ids, radio types and the unit's address per row; the counters count the three, all online.
    EXPECT_EQ(Cell("Radio 300", 1), "300");
    EXPECT_EQ(Cell("Radio 301", 2), "Type 2");
    EXPECT_EQ(Cell("Desk 309", 2), "N/A");
    EXPECT_EQ(Cell("Desk 309", 3), ipText);
    EXPECT_NE(StateRow().find("{3/3}"), std::string::npos) << StateRow();
    EXPECT_GE(RowOf("Harbour{3/3}"), 0);
    // The profile files (written while no OMC is connected) hold the unit's resources.
    EXPECT_TRUE(PumpUntil([&] { return SomeFileHolds(installDir, "Radio 301"); }));
    EXPECT_TRUE(PumpUntil([&] { return MenuState(cmd::AddGU) == 0; }));
    // The record is no valid configuration for the sheet's pages: the only box offered to configure the unit.
    ASSERT_EQ(boxes->Count(), 1u) << boxes->Last().request.text;
    EXPECT_EQ(boxes->Last().request.text,
              "Gateway Unit is not configured properly.\nWould you like to configure it now?");
    EXPECT_FALSE(SaveScreenshot(*window, "unit-road-2-after-add").empty());

    // Audio monitoring of a selected port: the target is the current unit and the database's view of the port.
    Click("Radio 301");
    CManageCardConfig& manager = *window->GetManageCardConfigObject();
    AudioMonitoringTarget target = manager.GetAudioMonitoringTarget();
    EXPECT_EQ(target.ipNet, ipNet);
    EXPECT_EQ(target.resourceIdNet, htons(301));
    EXPECT_EQ(target.resourceName, "Radio 301");
    EXPECT_EQ(target.psapName, "Harbour");
    EXPECT_TRUE(target.resource.second);
    EXPECT_EQ(manager.GetAudioSettingsPendingIp(), 0u);
    Db().SetAudioMonitoringFlag(ipNet, 1);
    EXPECT_EQ(manager.GetAudioSettingsPendingIp(), ipNet);
    Db().SetAudioMonitoringFlag(ipNet, 0);

    // The unit restarts with port 1 renamed: the tree follows.
    unit.Answer(Record(7, ipNet, 300, "Radio 300", "Radio 301B", "Desk 309"));
    unit.peer->CloseConnection();
    ASSERT_TRUE(PumpUntil([&] { return RowOf("Radio 301") < 0 && Connected("Radio 301B"); }, 10000));
    std::string name;
    Db().GetResourceNameById(htons(301), name);
    EXPECT_EQ(name, "Radio 301B");
    EXPECT_NE(StateRow().find("{3/3}"), std::string::npos) << StateRow();
    EXPECT_FALSE(SaveScreenshot(*window, "unit-road-3-after-restart").empty());

    // Reset GU: the 8-byte reboot datagram with the unit id; the unit stays silent and the box names it.
    Click("Radio 300");
    boxes->Clear();
    boxes->Answer(IDYES);
    Command(cmd::ResetGU);
    ASSERT_TRUE(unit.peer->WaitForDatagrams(1));
    EXPECT_EQ(unit.peer->Datagrams()[0].bytes, std::string("\x0a\x02\x03\x00\x80\x00\x00\x07", 8));
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 2; }, 5000));
    EXPECT_EQ(boxes->Last().request.caption, "Reset GU");
    EXPECT_EQ(boxes->Last().request.text, "No response from Gateway Unit " + ipText + " for Reset request");

    // Remove GU: asked, then out of the tree and the database; the command is enabled again.
    Click("Radio 300");
    boxes->Clear();
    boxes->Answer(IDYES);
    Command(cmd::RemoveGU);
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().request.text, "Are you sure you want to remove Gateway Unit " + ipText + "?");
    EXPECT_FALSE(Db().FindGUByIp(ipNet).second);
    EXPECT_FALSE(Db().FindResourceById(htons(300)).second);
    EXPECT_LT(RowOf("Radio 300"), 0);
    EXPECT_LT(RowOf("Desk 309"), 0);
    EXPECT_NE(StateRow().find("{0/0}"), std::string::npos) << StateRow();
    EXPECT_TRUE(PumpUntil([&] { return MenuState(cmd::RemoveGU) == 0; }));
    EXPECT_FALSE(SaveScreenshot(*window, "unit-road-4-after-remove").empty());
}

TEST_F(UnitRoadTest, ASecondUnitWithANameTheFirstHoldsIsRefusedWhole)
{
    OpenWithTerritory();
    const DWORD ipA = unittest::UnitAddress(0);
    const DWORD ipB = unittest::UnitAddress(1);
    StartUnit(0, Record(7, ipA, 300, "Radio 300", "Radio 301", "Desk 309"));
    StartUnit(1, Record(8, ipB, 400, "Radio 400", "Radio 300", "Desk 409"));
    AddByAddress(ipA);
    ASSERT_TRUE(PumpUntil([&] { return Connected("Radio 300") && MenuState(cmd::AddGU) == 0; }, 10000));

    boxes->Clear();
    AddByAddress(ipB);
    // The configuration question comes first (the record is no valid configuration), then the refusal.
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 2; }, 10000));
    EXPECT_EQ(boxes->Requests()[0].request.text,
              "Gateway Unit is not configured properly.\nWould you like to configure it now?");
    const std::string text = boxes->Last().request.text;
    EXPECT_EQ(boxes->Last().request.caption, "Add/Modify GU Error");
    EXPECT_EQ(boxes->Last().Icon(), static_cast<UINT>(MB_ICONSTOP));
    EXPECT_NE(text.find("GU " + peers::AddressText(ipB) + " (ID 8)"), std::string::npos) << text;
    EXPECT_NE(text.find("Add/Modify resource ID <401> with name <Radio 300> error. " +
                        GetOMCErrorString(RESOURCE_NAME_EXISTS)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("resource ID <300> of GU " + peers::AddressText(ipA) + " (ID 7)"), std::string::npos) << text;
    EXPECT_EQ(text.find("Radio 400"), std::string::npos) << text;

    // Nothing of the second unit is in the database; the first keeps its name; Add Gateway Unit comes back.
    EXPECT_TRUE(PumpUntil([&] { return MenuState(cmd::AddGU) == 0; }));
    EXPECT_FALSE(Db().FindGUByIp(ipB).second);
    EXPECT_FALSE(Db().FindGUById(htons(8)).second);
    for (WORD id : {400, 401, 409})
        EXPECT_FALSE(Db().FindResourceById(htons(id)).second) << id;
    auto holder = Db().FindResourceById(htons(300));
    ASSERT_TRUE(holder.second);
    EXPECT_EQ(Db().GetResourceGUId(holder.first), htons(7));
    EXPECT_LT(RowOf("Radio 400"), 0);
    EXPECT_NE(StateRow().find("{3/3}"), std::string::npos) << StateRow();
}

}  // namespace
}  // namespace mainwindowtest
