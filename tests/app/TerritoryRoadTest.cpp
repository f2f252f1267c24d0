// The territory through the real program: the system tree dialog of the main window sends territory requests to the
// simulated OMC, which answers some and leaves others unanswered; and a unit added while a PSAP is chosen in the
// territory view is configured into that PSAP's territory. Requests are checked byte by byte against the request
// layouts; the OMC's answers are written from the reply layout (group 15, the request's id, its sequence echoed).
#include "MainWindowFixture.h"

#include "audio/ScopeFunctionalDlg.h"
#include "comm/LoginData.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/ReplyWaits.h"
#include "comm/TerritoryRequests.h"
#include "comm/UdpMessanger.h"
#include "config/ConfigDevice.h"
#include "config/SystemTreeDlg.h"
#include "database/RoutingTblRecords.h"
#include "peers/SimulatedOmc.h"
#include "peers/SimulatedUnit.h"
#include "platform/Registry.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"
#include "sysload/UploadGUConfFiles.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>

namespace mainwindowtest {
namespace {

std::string Be16(unsigned value)
{
    return std::string{static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string Field(const std::string& text, std::size_t size)
{
    std::string field = text;
    field.resize(size, '\0');
    return field;
}

sTerritoryHead Head(unsigned idHost, const char* name, unsigned parentHost = 0)
{
    sTerritoryHead head{};
    head.idNet = htons(static_cast<WORD>(idHost));
    std::snprintf(head.name, sizeof head.name, "%s", name);
    head.parentIdNet = htons(static_cast<WORD>(parentHost));
    return head;
}

class TerritoryRoadTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        SetReplyWaitDivisor(10);
    }
    void TearDown() override
    {
        if (window && window->GetSystemTreeDlg()->GetSafeHwnd() != NULL_HWND)
            window->GetSystemTreeDlg()->DestroyWindow();
        MainWindowFixture::TearDown();
        StopReplyWaits(5000);
        SetReplyWaitDivisor(1);
        AppWriteProfileString(PRE_SHARED_KEY_SECTION, PRE_SHARED_KEY_ENTRY, "");
    }

    // Region North (1) with county Lake (11) and its PSAP Harbour (101), without resources (added after a login, as
    // the database stands once logged in).
    void AddTerritory()
    {
        ASSERT_EQ(Db().AddRegion(Head(1, "North Region")), 0);
        ASSERT_EQ(Db().AddCounty(Head(11, "Lake County", 1)), 0);
        ASSERT_EQ(Db().AddPsap(Head(101, "Harbour", 11)), 0);
    }

    // The main window's system tree dialog, opened as the configuration sheet opens it.
    CTerritoryView& OpenSystemTree()
    {
        CSystemTreeDlg* tree = window->GetSystemTreeDlg();
        EXPECT_TRUE(tree->Create(IDD_SYSTEM_TREE, window.get()));
        return tree->GetTerritoryView();
    }

    HTREEITEM Item(CTerritoryView& view, const std::string& prefix)
    {
        CMyTreeCtrl& tree = view.Tree();
        std::vector<HTREEITEM> stack{tree.GetRootItem()};
        while (!stack.empty()) {
            HTREEITEM item = stack.back();
            stack.pop_back();
            if (tree.GetItemText(item).rfind(prefix, 0) == 0)
                return item;
            for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child))
                stack.push_back(child);
        }
        return nullptr;
    }

    // Frames of group 15 the OMC received.
    std::vector<peers::ReceivedFrame> TerritoryFrames(peers::SimulatedOmc& omc)
    {
        std::vector<peers::ReceivedFrame> found;
        for (const auto& frame : omc.Frames())
            if (frame.Group() == 15)
                found.push_back(frame);
        return found;
    }
};

TEST_F(TerritoryRoadTest, TerritoryRequestsAreAnsweredOrTimeOutAndOneAtATime)
{
    const std::uint32_t omcNet = peers::LoopbackAddressFor(TestName() + ".omc");
    peers::SimulatedOmc omc(omcNet);
    ASSERT_TRUE(omc.Listening());
    // The OMC answers adding a county and adding a region (the request's header, its sequence echoed, padded to 54
    // bytes) and leaves removals unanswered.
    omc.SetScript([](const peers::ReceivedFrame& frame) {
        std::vector<std::string> replies;
        if (frame.Group() == 15 && (frame.Id() == 6 || frame.Id() == 9)) {
            std::string reply = frame.body.substr(0, 54);
            reply.resize(54, '\0');
            replies.push_back(peers::Frame(reply));
        }
        return replies;
    });
    MakeWindow();
    OpenWindow();
    LogIn(omcNet);
    AddTerritory();
    CTerritoryView& view = OpenSystemTree();
    ASSERT_NE(Item(view, "Harbour"), nullptr);
    boxes->Clear();

    // Add county "Marsh" to North Region: the request goes out and its answer ends the wait without a box.
    view.SetCurrentItem(Item(view, "North Region"));
    ScriptNextModal(IDD_ADD_MODIFY_TERR, [](CDialog& shown) {
        TypeText(shown, IDC_TERR_NAME, "Marsh");
        ClickButton(shown, IDOK);
    });
    view.SendMessage(WM_COMMAND, ID_TERR_ADD_COUNTY, 0);
    ASSERT_TRUE(omc.WaitForFrame(15, 6));
    std::string sent = TerritoryFrames(omc).back().body;
    ASSERT_EQ(sent.size(), 54u);
    const std::string sequence = sent.substr(6, 2);
    EXPECT_NE(sequence, std::string(2, '\0'));
    EXPECT_EQ(sent, std::string("\x0f\x06\x03\x00\x00\x00", 6) + sequence + std::string(4, '\0') + Be16(0) +
                        Field("Marsh", 20) + Be16(1) + std::string(16, '\0') + std::string(2, '\0'));
    ASSERT_TRUE(PumpUntil([] { return GetTerrConfigReplySeqNum() == 0; }, 3000)) << "the answer clears it";
    PumpEvents(700);
    EXPECT_EQ(boxes->Count(), 0u) << boxes->Last().request.text;

    // Remove PSAP Harbour: asked, sent, never answered; while it waits a second request is refused; then the
    // time-out box.
    boxes->Answer(IDYES);
    view.SetCurrentItem(Item(view, "Harbour"));
    view.SendMessage(WM_COMMAND, ID_TERR_REMOVE_PSAP, 0);
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().request.text, "Are you sure you want to remove Harbour PSAP?");
    EXPECT_EQ(boxes->Last().request.caption, "Remove PSAP");
    ASSERT_TRUE(omc.WaitForFrame(15, 4));
    sent = TerritoryFrames(omc).back().body;
    EXPECT_EQ(sent.substr(12, 24), Be16(101) + Field("Harbour", 20) + Be16(11));
    ASSERT_NE(GetTerrConfigReplySeqNum(), 0u);

    view.SetCurrentItem(Item(view, "North Region"));
    ScriptNextModal(IDD_ADD_MODIFY_TERR, [](CDialog& shown) {
        TypeText(shown, IDC_TERR_NAME, "Dune");
        ClickButton(shown, IDOK);
    });
    view.SendMessage(WM_COMMAND, ID_TERR_ADD_COUNTY, 0);
    ASSERT_EQ(boxes->Count(), 2u);
    EXPECT_EQ(boxes->Last().request.text, "Waiting for OMC server reply - please try later");
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 3; }, 3000));
    EXPECT_EQ(boxes->Last().request.text, "Can't remove PSAP Harbour");
    EXPECT_EQ(boxes->Last().request.caption, "Remove PSAP");
    EXPECT_EQ(boxes->Last().Icon(), static_cast<UINT>(MB_ICONSTOP));
    EXPECT_TRUE(boxes->Last().onGuiThread);
    EXPECT_EQ(GetTerrConfigReplySeqNum(), 0u);
    std::size_t territoryFrames = TerritoryFrames(omc).size();
    EXPECT_EQ(territoryFrames, 2u) << "the refused request was not sent";

    // A region with children cannot go: nothing is sent.
    view.SendMessage(WM_COMMAND, ID_TERR_REMOVE_REGION, 0);
    EXPECT_EQ(boxes->Last().request.text, "Can't remove North Region region - the region has counties");
    EXPECT_EQ(TerritoryFrames(omc).size(), territoryFrames);

    // Add region: the regional site's pre-shared key comes from the setting and is never logged.
    AppWriteProfileString(PRE_SHARED_KEY_SECTION, PRE_SHARED_KEY_ENTRY, "qwertyuiop");
    LogCapture log;
    ScriptNextModal(IDD_ADD_REGION, [](CDialog& shown) {
        TypeText(shown, IDC_REGION_NAME, "Coast");
        ClickButton(shown, IDC_REGION_KEY_EXCHANGE);
        ClickButton(shown, IDOK);
    });
    std::size_t shown = boxes->Count();
    view.SendMessage(WM_COMMAND, ID_TERR_ADD_REGION, 0);
    ASSERT_TRUE(omc.WaitForFrame(15, 9));
    sent = TerritoryFrames(omc).back().body;
    ASSERT_EQ(sent.size(), 259u);
    EXPECT_EQ(sent.substr(11, 20), Field("Coast", 20));
    EXPECT_EQ(sent.substr(31, 2), Be16(9)) << "the state";
    EXPECT_EQ(sent.substr(35, 24), Field("0.0.0.0", 24));
    EXPECT_EQ(sent.substr(63, 20), Field("qwertyuiop", 20));
    EXPECT_EQ(sent.substr(101, 6), std::string(6, '\0')) << "key exchange off";
    EXPECT_EQ(sent.substr(107, 24), Field("Coast", 24));
    ASSERT_TRUE(PumpUntil([] { return GetTerrConfigReplySeqNum() == 0; }, 3000));
    PumpEvents(700);
    EXPECT_EQ(boxes->Count(), shown) << boxes->Last().request.text;
    for (const std::string& line : log.Lines()) {
        EXPECT_EQ(line.find("qwertyuiop"), std::string::npos) << line;
        EXPECT_EQ(line.find("71 77 65"), std::string::npos) << line;
        EXPECT_EQ(line.find("717765"), std::string::npos) << line;
    }
}

TEST_F(TerritoryRoadTest, AUnitAddedWhileAPsapIsChosenGetsThatPsapsTerritory)
{
    const std::uint32_t unitNet = peers::LoopbackAddressFor(TestName() + ".unit");
    peers::SimulatedUnit unit(unitNet);
    ASSERT_TRUE(unit.Listening());
    // The unit answers the request for its configuration record with the record (stamp echoed).
    unit.SetDatagramScript([](const peers::ReceivedDatagram& datagram) {
        std::vector<std::string> replies;
        if (datagram.Group() == 15 && datagram.Id() == 2) {
            std::string reply = peers::SimulatedUnit::Reply(3, 2, 3981, peers::SimulatedUnit::StampOf(datagram.bytes));
            // The configuration record from byte 12 stays empty: what matters here is where the unit goes.
            replies.push_back(reply);
        }
        return replies;
    });
    MakeWindow();
    AddTerritory();
    AddUnit(7, unitNet);
    OpenWindow();
    CTerritoryView& view = OpenSystemTree();
    HTREEITEM harbour = Item(view, "Harbour");
    ASSERT_NE(harbour, nullptr);

    // "Add new Gateway Unit" on the PSAP keeps its place for the unit added next.
    view.SetCurrentItem(harbour);
    view.SendMessage(WM_COMMAND, ID_TERR_ADD_GATEWAY_UNIT, 0);
    SelectedPsap chosen = view.GetSelectedPsap();
    EXPECT_TRUE(chosen.found);
    EXPECT_EQ(chosen.psapIdNet, htons(101));

    // The unit's record opens the configuration sheet for a new unit in that place.
    LogCapture log;
    std::string sheetTitle;
    std::string shownPsap;
    CConfigDevice probe;
    ScriptNextModal(probe.GetTemplateId(), [&](CDialog& shown) {
        auto& sheet = static_cast<CConfigDevice&>(shown);
        shown.GetWindowText(sheetTitle);
        shownPsap = sheet.GetGeneralPage()->GetDlgItem(IDC_GEN_PSAP)->GetWindowText();
        ClickButton(shown, IDCANCEL);
    });
    GetUdpMessanger()->SendResDataRequestForAddMsg(unitNet);
    const std::string expected = "CManageCardConfig::ConfigCard mode 0, PSAP " + std::to_string(htons(101)) +
                                 ", county " + std::to_string(htons(11)) + ", region " + std::to_string(htons(1));
    ASSERT_TRUE(PumpUntil([&] { return log.Has(expected) && !sheetTitle.empty(); }, 5000));
    EXPECT_EQ(sheetTitle, "New Gateway Unit Configuration");
    EXPECT_EQ(shownPsap, "Harbour");

    // Once the dialog's window is gone the view no longer places units.
    window->GetSystemTreeDlg()->DestroyWindow();
    EXPECT_FALSE(view.GetSelectedPsap().found);
}

}  // namespace
}  // namespace mainwindowtest
