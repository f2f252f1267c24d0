// A download from the OMC that ends before its end of update data, through the real main window and the simulated
// OMC: the OMC closes the connection in order in the middle of a login's download. The saved profile keeps every byte
// the last whole download gave it, its dates included, so that the next login asks again for what was lost. And a
// save that fails is told to the operator, with the file and the reason.
#include "MainWindowFixture.h"

#include "comm/LoginData.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/ProfileManager.h"
#include "peers/SimulatedOmc.h"
#include "platform/AtomicFile.h"
#include "platform/GuiWait.h"
#include "support/ScriptedMessageBoxes.h"

#include "database/RoutingDataTestSupport.h"

#include <map>

namespace mainwindowtest {
namespace {

namespace fs = std::filesystem;
using routingtest::Be16;
using routingtest::Be32;
using routingtest::Field;
using routingtest::GroupEntry;
using routingtest::GroupsMsg;
using routingtest::Header;
using routingtest::TerritoryEntry;
using routingtest::TerritoryMsg;

enum : int {
    kSetRoutingTable = 0,
    kUpdateRoutingEntity = 1,
    kSetAllGroups = 3,
    kSetPsapTable = 6,
    kSetCountyTable = 9,
    kSetRegionTable = 12,
    kSetOrganizationTable = 17,
    kEndUpdateData = 22,
};

constexpr unsigned kResources = 300;
constexpr unsigned kPerMessage = 15;

// The 177-byte resource entry: the 93-byte routing record (unit id, status, position, a carried byte, unit address,
// type, resource id, name, proxy name, priority, privilege, PSAP, county, region, agency, radio settings), the group
// count and 20 group ids.
std::string ResourceEntry(unsigned idHost, const std::string& name)
{
    std::string entry = Be16(7) + std::string(18, '\0') + Be32(0x7F000001) + std::string(1, '\0') + Be16(idHost);
    entry += Field(name, 20) + Field("proxy", 24) + std::string(1, '\3') + std::string(1, '\0');
    entry += Be16(101) + Be16(11) + Be16(1) + Be16(1) + std::string(12, '\0');
    entry += Be32(1) + Be32(1 + idHost % 3);
    entry.resize(177, '\0');
    return entry;
}

// A download dated `date`: the territory tables, the groups, and the first `resources` resources named after the
// stem, a set of the routing table followed by updates; with its end when asked.
std::vector<std::string> Download(unsigned long date, const std::string& stem, unsigned resources, bool withEnd)
{
    std::vector<std::string> messages = {
        TerritoryMsg(kSetRegionTable, date + 1, {TerritoryEntry(1, stem + " Region")}),
        TerritoryMsg(kSetCountyTable, date + 2, {TerritoryEntry(11, stem + " County", 1)}),
        TerritoryMsg(kSetPsapTable, date + 3, {TerritoryEntry(101, stem + " PSAP", 11)}),
        TerritoryMsg(kSetOrganizationTable, date + 4, {TerritoryEntry(1, stem + " Agency")}),
        GroupsMsg(kSetAllGroups, date + 5,
                  {GroupEntry(1, stem + " One", 1), GroupEntry(2, stem + " Two", 2), GroupEntry(3, stem + " 3", 3)}),
    };
    std::vector<std::string> entries;
    for (unsigned id = 1; id <= resources; ++id) {
        entries.push_back(ResourceEntry(id, stem + std::to_string(id)));
        if (entries.size() == kPerMessage || id == resources) {
            std::string message = Header(messages.size() == 5 ? kSetRoutingTable : kUpdateRoutingEntity) +
                                  Be32(date + 6) + Field("routing", 16) + Be32(entries.size());
            for (const std::string& entry : entries)
                message += entry;
            messages.push_back(message);
            entries.clear();
        }
    }
    if (withEnd)
        messages.push_back(Header(kEndUpdateData));
    return messages;
}

class OmcCutDownloadRoadTest : public MainWindowFixture {
protected:
    void Send(peers::SimulatedOmc& omc, const std::vector<std::string>& messages)
    {
        for (const std::string& message : messages)
            ASSERT_TRUE(omc.SendRaw(peers::Frame(message)));
    }

    // Logs in as alice to the OMC she used last, so that the login carries the dates of her saved profile and loads
    // it; waits until the login reply was handled.
    void LogInAgain(peers::SimulatedOmc& omc)
    {
        const std::string address = peers::AddressText(omc.Address());
        SetConnectDialogRunner([address](ConnectDialogResult* result) {
            result->address = address;
            result->lastOMCAddress = address;
            result->loginName = "alice";
            result->password = "secret";
            return true;
        });
        SetFtpSiteIp(0, FTP_SITE_OMC);
        Command(cmd::Login);
        ASSERT_TRUE(PumpUntil([&] { return GetOMCFtpSite().ipNet == omc.Address(); }, 10000));
    }

    // Logs in and takes a whole download, saved when its end arrived.
    void LogInWithAWholeDownload(peers::SimulatedOmc& omc)
    {
        LogIn(omc.Address());
        Send(omc, Download(0x60000000, "Whole", kResources, true));
        ASSERT_TRUE(PumpUntil([&] { return window->GetStatusText(PANE_OMC) == "User alice connected to OMC"; }, 30000));
        ASSERT_TRUE(PumpUntil([&] { return Db().GetResourceDBSize() == kResources; }, 30000));
        window->GetProfileManagerObject().WaitForProfileSaves();
    }

    // Half of another download, applied, then the OMC closes the connection in order.
    void HalfADownloadThenTheOmcCloses(peers::SimulatedOmc& omc)
    {
        Send(omc, Download(0x70000000, "Half", kResources / 2, false));
        ASSERT_TRUE(PumpUntil([&] { return Db().GetResourceDBSize() == kResources / 2; }, 30000));
        omc.CloseConnection();
    }

    // Every file below the profile folder, by its path there.
    std::map<std::string, std::string> SavedProfile()
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(profileDir))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), profileDir).string()] = ReadWhole(entry.path());
        return files;
    }
    static std::string ReadWhole(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void ExpectTheSameProfile(const std::map<std::string, std::string>& before)
    {
        window->GetProfileManagerObject().WaitForProfileSaves();
        const std::map<std::string, std::string> after = SavedProfile();
        ASSERT_EQ(after.size(), before.size());
        for (const auto& [name, bytes] : before) {
            ASSERT_EQ(after.count(name), 1u) << name;
            EXPECT_TRUE(after.at(name) == bytes)
                << name << " changed: " << bytes.size() << " -> " << after.at(name).size() << " bytes";
        }
    }
};

TEST_F(OmcCutDownloadRoadTest, ALoginsDownloadClosedInOrderHalfWayLeavesTheSavedProfileAsItWas)
{
    peers::SimulatedOmc omc(peers::LoopbackAddressFor(TestName()));
    ASSERT_TRUE(omc.Listening());
    MakeWindow();
    OpenWindow();
    LogInWithAWholeDownload(omc);
    Command(cmd::Logout);
    ASSERT_TRUE(PumpUntil([] { return !IsConnectedToOMC(); }, 10000));
    const std::map<std::string, std::string> before = SavedProfile();
    ASSERT_EQ(before.at("alice/Date.dat").size(), 28u);
    ASSERT_EQ(before.at("AllUserProfile/LastDownloadDate.dat").size(), 16u);
    ASSERT_NE(before.at("alice/RoutingTBL.txt").find("Whole300"), std::string::npos);

    // The next login's download: the territory, the groups and half the resources, then an orderly close.
    LogInAgain(omc);
    ASSERT_EQ(Db().GetResourceDBSize(), kResources) << "the saved profile was loaded";
    HalfADownloadThenTheOmcCloses(omc);
    ASSERT_TRUE(PumpUntil([] { return !IsConnectedToOMC(); }, 10000));
    EXPECT_EQ(window->GetStatusText(PANE_OMC), "Disconnected from OMC");
    ExpectTheSameProfile(before);

    // The login after it asks again for everything since the dates of the whole download, which the profile gives
    // back whole.
    LogInAgain(omc);
    EXPECT_EQ(Db().GetResourceDBSize(), kResources);
    const DownloadDateSignature dates = window->GetProfileManagerObject().GetSignature();
    EXPECT_EQ(before.at("alice/Date.dat").substr(0, 24), std::string(reinterpret_cast<const char*>(&dates), 24));
}

// A save that fails (here the routing table on a full disk, at the end of a download) is told to the operator in a
// box that names the file and the reason; the file keeps what it held.
TEST_F(OmcCutDownloadRoadTest, AFailedSaveIsToldWithItsFileAndReason)
{
    peers::SimulatedOmc omc(peers::LoopbackAddressFor(TestName()));
    ASSERT_TRUE(omc.Listening());
    MakeWindow();
    OpenWindow();
    const std::string routingBin = (profileDir / "alice" / "RoutingTBL.bin").string();
    SetAtomicFileFaultHook([routingBin](const std::string& path) {
        return path == routingBin ? AtomicFileFault::FailWrite : AtomicFileFault::None;
    });
    boxes->Clear();
    LogInWithAWholeDownload(omc);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() > 0; }, 10000));
    SetAtomicFileFaultHook(nullptr);

    const MessageBoxRequest told = boxes->Requests().back().request;
    EXPECT_EQ(told.caption, "Profile Save Error");
    EXPECT_EQ(told.text, "The profile could not be saved.\nCan't write " + routingBin + ":\nNo space left on device");
    EXPECT_EQ(told.type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_FALSE(fs::exists(routingBin));
    EXPECT_FALSE(fs::exists(profileDir / "alice" / "Date.dat")) << "no dates for files that were not saved";
}

}  // namespace
}  // namespace mainwindowtest
