// The system-parameters holder on its own (no OMC: what it sends goes nowhere): the regional-site helpers, when the
// sheet is shown, the waits and their time-outs, answers and acknowledges, and its files.
#include "config/SystemParams.h"
#include "baselib/install_folders.h"
#include "config/ConfigPageHelpers.h"
#include "config/SessionParamDlg.h"
#include "config/SystemParamsDlg.h"
#include "database/ByteOrder.h"
#include "platform/ComboBox.h"
#include "support/DialogDriver.h"
#include "support/ScriptedMessageBoxes.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A valid record in network order with the regional sites given by region id (as stored).
sSystemParamsRecord NetRecord(std::initializer_list<WORD> regions)
{
    // Region ids are stored just as passed, so callers swap them first, while the site count is
    // swapped here. Slot i gets the firewall address 10.0.0.i, which makes the slots differ even
    // apart from their ids. The list must fit the record's array of regional sites.
    sSystemParamsRecord record{};
    SetDefaultSystemParams(record);
    record.regionalSitesNum = HostToNet16(static_cast<WORD>(regions.size()));
    int i = 0;
    for (WORD region : regions) {
        record.regionalSites[i].regionIdNet = region;
        record.regionalSites[i].firewallIp = HostToNet32(0x0A000000u + i);
        ++i;
    }
    return record;
}

std::string Bytes(const void* data, std::size_t size)
{
    return std::string(static_cast<const char*>(data), size);
}

std::string Bytes(const sSystemParamsRecord& record)
{
    return Bytes(&record, sizeof record);
}

// Builds a message as the holder receives it. In these tests id 21 answers a get and id 20
// acknowledges a set; status 0 means success and any other value used here means failure.
std::string Message(int id, int status, int requester, const sSystemParamsRecord& record)
{
    sSystemParamsMsg message{};
    message.msgHeader[0] = 5;
    message.msgHeader[1] = static_cast<BYTE>(id);
    message.msgHeader[2] = 3;
    message.status = static_cast<BYTE>(status);
    message.requester = static_cast<BYTE>(requester);
    message.record = record;
    return Bytes(&message, sizeof message);
}

// The pointer is valid as long as the string. For Data(Message(...)) inside a call, that is until
// the call returns, so the holder has to copy what it wants to keep.
const BYTE* Data(const std::string& bytes)
{
    return reinterpret_cast<const BYTE*>(bytes.data());
}

// A file that can't be opened reads as an empty string, so a comparison with a record's bytes then
// fails.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Gives each test a profile folder of its own, short waits and scripted message boxes, so
// time-outs come quickly and files don't mix between tests.
class SystemParamsHolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile = fs::temp_directory_path() / ("korla-holder-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(profile);
        fs::create_directories(profile);
        // The lambda holds its own copy of the path as a string, so it doesn't depend on the
        // fixture's member.
        SetProfileFolderReader([dir = profile.string()] { return dir; });
        CSystemParams::SetWaitInterval(100);
    }
    void TearDown() override
    {
        // The interval and the folder reader are shared by the whole program, so both are set back
        // here, or later tests would run with the short wait and a deleted folder.
        CSystemParams::SetWaitInterval(5000);
        SetProfileFolderReader(nullptr);
        fs::remove_all(profile);
    }
    fs::path File(const char* name) const { return profile / "AllUserProfile" / name; }

    fs::path profile;
    ScriptedMessageBoxes boxes;
};

}  // namespace

// Finding the unit's site in a later slot moves it to slot 0 and cuts the count to 1. A site
// already in front, or one that isn't there, leaves the five sites as they are.
TEST(SystemParamsSites, MoveSiteToFrontKeepsOnlyTheUnitsSite)
{
    struct Case {
        const char* name;
        WORD region;
        int count;   // after
        WORD first;  // region of slot 0 after
    };
    const Case cases[] = {
        {"slot 3 of 5", HostToNet16(40), 1, HostToNet16(40)},
        {"already first", HostToNet16(10), 5, HostToNet16(10)},
        {"not there", HostToNet16(99), 5, HostToNet16(10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sSystemParamsRecord record =
            NetRecord({HostToNet16(10), HostToNet16(20), HostToNet16(30), HostToNet16(40), HostToNet16(50)});
        // MoveSiteToFront is given a host-order record, so the count can be used directly. Region
        // ids aren't affected by the conversion, which is why the expected ones are still swapped.
        CSystemParams::ConvertByteOrder(record, SYSTEM_PARAMS_NETWORK_TO_HOST);
        const sRegionalSite moved = record.regionalSites[3];
        CSystemParams::MoveSiteToFront(record, c.region);
        const int count = record.regionalSitesNum;
        const WORD first = record.regionalSites[0].regionIdNet;
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(first, c.first);
        if (c.count == 1) {
            EXPECT_EQ(Bytes(&record.regionalSites[0], sizeof moved), Bytes(&moved, sizeof moved));
        }
    }
    // Unlike above, the record stays in network order here, as HasRegionSite expects it.
    const sSystemParamsRecord record = NetRecord({HostToNet16(10), HostToNet16(20)});
    EXPECT_TRUE(CSystemParams::HasRegionSite(record, HostToNet16(20)));
    EXPECT_FALSE(CSystemParams::HasRegionSite(record, HostToNet16(30))) << "slot 2 is not used";
}

TEST_F(SystemParamsHolderTest, TheSheetIsShownOnlyWhenItMayBe)
{
    CSystemParams holder;
    sSystemParamsRecord record = NetRecord({HostToNet16(1)});
    CSystemParams::ConvertByteOrder(record, SYSTEM_PARAMS_NETWORK_TO_HOST);
    // The third argument asks for a unit's sheet, but no unit is given, so the call is refused
    // before a sheet opens. The last call of this test passes a unit and succeeds.
    EXPECT_EQ(holder.ShowDialog(&record, FALSE, TRUE, nullptr, FALSE, nullptr, FALSE), SYSTEM_PARAMS_E_INVALIDARG);
    // A valid record with check first: IDOK, nothing shown (an unexpected modal fails the test).
    EXPECT_EQ(holder.ShowDialog(&record, FALSE, FALSE, nullptr, TRUE, nullptr, FALSE), IDOK);
    {
        // Silent mode turns the call into a cancel without showing a sheet. The mode is global, so
        // the previous one is put back straight away.
        const int previous = SetConfigDlgMode(CONFIG_DLG_MODE_SILENT);
        EXPECT_EQ(holder.ShowDialog(&record, FALSE, FALSE, nullptr, FALSE, nullptr, FALSE), IDCANCEL);
        SetConfigDlgMode(previous);
    }
    // An invalid record with check first: the sheet opens on the failing combo box with its text.
    record.radioFrameDuration = 15;
    // Never shown; it just supplies the template id by which the script recognises the sheet that
    // the holder opens.
    CSystemParamsDlg probe;
    ScriptNextModal(probe.GetTemplateId(), [&](CDialog& sheet) {
        // The holder reports its sheet while it is open and must forget it after closing, which
        // the null check further down confirms.
        EXPECT_EQ(holder.GetOpenDialog(), &sheet);
        EXPECT_TRUE(holder.HasVisibleDialog());
        auto* frame = static_cast<CComboBox*>(
            static_cast<CSystemParamsDlg&>(sheet).TalkPathPage().GetDlgItem(IDC_SP_RADIO_FRAME));
        EXPECT_EQ(frame->GetCurSel(), -1);
        // Ends the sheet directly, without the check that OK would run on the invalid frame
        // duration.
        sheet.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(holder.ShowDialog(&record, FALSE, FALSE, nullptr, TRUE, nullptr, FALSE), IDCANCEL);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text, "Please make a selection");
    EXPECT_EQ(holder.GetOpenDialog(), nullptr);

    // OK on a unit's copy dates it and clears its version.
    record.radioFrameDuration = 20;
    // Starts from a non-zero version so that the reset to 0 can be seen.
    record.versionNumber = 7;
    DBConfigUpdate unit{};
    ScriptNextModal(probe.GetTemplateId(), [&](CDialog& sheet) { ClickButton(sheet, IDOK); });
    // Taken before the sheet opens, so the creation time can't be earlier. Both count whole
    // seconds and may be equal, hence the "greater or equal" below.
    const DWORD before = static_cast<DWORD>(std::time(nullptr));
    EXPECT_EQ(holder.ShowDialog(&record, FALSE, TRUE, &unit, FALSE, nullptr, FALSE), IDOK);
    const WORD version = record.versionNumber;
    const DWORD created = record.creationTime;
    EXPECT_EQ(version, 0);
    EXPECT_GE(created, before);
}

TEST_F(SystemParamsHolderTest, AnswersAfterTheTimeOutOrWithAFailedStatusLeaveTheRecord)
{
    CSystemParams holder;
    // The holder's record before any answer, kept to show that the late and the failed answers
    // change nothing.
    const sSystemParamsRecord empty = holder.GetRecord();
    const sSystemParamsRecord sent = NetRecord({HostToNet16(3)});

    // No answer: the time-out, with no saved file, asks to reconnect; the answer that comes later is dropped.
    holder.RequestSystemParams(SYSTEM_PARAMS_REQUESTER_LOAD);
    EXPECT_TRUE(holder.IsGetPending());
    // The time-out needs the event loop, so the test pumps events until the message appears or the
    // limit of 3000 is reached.
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1; }, 3000));
    EXPECT_EQ(boxes.Last().request.text, "Failed retrieving the system parameters from OMC.\nPlease reconnect to OMC "
                                         "and then try to retrieve system parameters again.");
    EXPECT_FALSE(holder.IsGetPending());
    // A good answer in itself, with status 0. It is dropped because no get is pending any more,
    // and no file is written either.
    holder.HandleSystemParamsMsg(Data(Message(21, 0, 0, sent)), 2256, 1);
    EXPECT_EQ(Bytes(holder.GetRecord()), Bytes(empty));
    EXPECT_FALSE(fs::exists(File("SystemParameters.txt")));

    // A non-zero status is a failed get, told as such; for the unit sheet with its own warning.
    boxes.Clear();
    holder.RequestSystemParams(SYSTEM_PARAMS_REQUESTER_UNIT_SHEET);
    // The failed status ends the wait at once, so the warning comes without a time-out.
    holder.HandleSystemParamsMsg(Data(Message(21, 1, 4, sent)), 2256, 0);
    EXPECT_FALSE(holder.IsGetPending());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "System Parameters Warning");
    EXPECT_EQ(boxes.Last().request.text, "Failed retrieving the system parameters from OMC.\nYou may not be able to "
                                         "add/modify GU configuration.");
    EXPECT_EQ(Bytes(holder.GetRecord()), Bytes(empty));

    // A good answer for the unit sheet without show: stored, written owner-only.
    holder.RequestSystemParams(SYSTEM_PARAMS_REQUESTER_UNIT_SHEET);
    // The record is kept and written just as it arrived, in network order, so both comparisons use
    // the sent bytes unchanged.
    holder.HandleSystemParamsMsg(Data(Message(21, 0, 4, sent)), 2256, 0);
    EXPECT_EQ(Bytes(holder.GetRecord()), Bytes(sent));
    EXPECT_EQ(ReadFile(File("SystemParameters.txt")), Bytes(sent));
    struct stat info {};
    ASSERT_EQ(::stat(File("SystemParameters.txt").c_str(), &info), 0);
    // The mask leaves the permission bits; 0600 is read and write for the owner and nothing for
    // anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A short or missing file leaves the record as it was.
    std::ofstream(File("SystemParameters.txt"), std::ios::binary | std::ios::trunc) << std::string(100, 'x');
    // The temporary stream above is closed at the end of its statement, so the 100 bytes are on
    // disk before the read. A record is longer than that, and the read must fail without changing
    // kept.
    sSystemParamsRecord kept = sent;
    EXPECT_FALSE(holder.ReadSystemParamsFile(true, kept));
    EXPECT_EQ(Bytes(kept), Bytes(sent));
    EXPECT_FALSE(holder.ReadSystemParamsFile(true, kept, (profile / "none").c_str()));
    EXPECT_EQ(Bytes(kept), Bytes(sent));
}

// Follows one edited record through the three outcomes of a set: refused, accepted and unanswered.
// The holder's own record may change with the accepted one alone.
TEST_F(SystemParamsHolderTest, ARefusedSetKeepsTheRecordAndAnAcceptedOneTakesIt)
{
    CSystemParams holder;
    const sSystemParamsRecord received = NetRecord({HostToNet16(1)});
    // Gives the holder a known record first, so "unchanged" means equal to received and not to an
    // empty record.
    holder.RequestSystemParams(SYSTEM_PARAMS_REQUESTER_UNIT_SHEET);
    holder.HandleSystemParamsMsg(Data(Message(21, 0, 4, received)), 2256, 0);

    sSystemParamsRecord edited = received;
    CSystemParams::ConvertByteOrder(edited, SYSTEM_PARAMS_NETWORK_TO_HOST);
    edited.radioEncoding = 18;
    // The holder takes the edited record in host order but stores and writes it in network order,
    // so this swapped copy is what the files and GetRecord are compared with.
    sSystemParamsRecord editedNet = edited;
    CSystemParams::ConvertByteOrder(editedNet, SYSTEM_PARAMS_HOST_TO_NETWORK);

    boxes.Answer(IDYES);
    holder.SetSystemParamsOnOMC(edited);
    EXPECT_TRUE(holder.IsSetPending());
    // The refusal leads to the offer to save, which was answered with yes in advance. The edit
    // therefore lands in the temporary file while the holder keeps the received record.
    holder.HandleSystemParamsMsg(Data(Message(20, 1, 0, received)), 2256, 1);
    EXPECT_FALSE(holder.IsSetPending());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(Bytes(holder.GetRecord()), Bytes(received));
    EXPECT_EQ(ReadFile(File("TempSystemParameters.txt")), Bytes(editedNet));

    holder.SetSystemParamsOnOMC(edited);
    // The acknowledge carries the old record, yet the holder must end up with the edited one. It
    // takes the record it sent, not the one in the answer.
    holder.HandleSystemParamsMsg(Data(Message(20, 0, 0, received)), 2256, 1);
    EXPECT_EQ(Bytes(holder.GetRecord()), Bytes(editedNet));
    EXPECT_EQ(ReadFile(File("SystemParameters.txt")), Bytes(editedNet));
    // Still the one message from the refusal: an accepted set is silent.
    EXPECT_EQ(boxes.Count(), 1u);

    // No acknowledge at all: the set time-out makes the same offer.
    boxes.Answer(IDNO);
    holder.SetSystemParamsOnOMC(edited);
    // The count goes from 1 to 2 when the wait runs out. Pending must be cleared as well, as after
    // a refusal.
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 2; }, 3000));
    EXPECT_EQ(boxes.Last().request.text, "Failed setting the system parameters on OMC.\nDo you want to save the "
                                         "changes in the temporary file for future use?");
    EXPECT_FALSE(holder.IsSetPending());
}

// Two holders wait at the same time, so a time-out has to find the holder it belongs to. The
// requesters differ to make the two messages distinguishable by caption.
TEST_F(SystemParamsHolderTest, EachHoldersWaitEndsForThatHolder)
{
    CSystemParams first;
    CSystemParams second;
    first.RequestSystemParams(SYSTEM_PARAMS_REQUESTER_LOAD);
    second.RequestSystemParams(SYSTEM_PARAMS_REQUESTER_UNIT_SHEET);
    ASSERT_TRUE(PumpUntil([&] { return !first.IsGetPending() && !second.IsGetPending(); }, 3000));
    // Pumps on after both waits have ended, so a time-out that fired twice would add a third
    // message and fail the count.
    PumpEvents(200);
    ASSERT_EQ(boxes.Count(), 2u);
    std::vector<std::string> captions = {boxes.Requests()[0].request.caption, boxes.Requests()[1].request.caption};
    // Exactly one warning caption shows that each holder reported its own failure, and that one
    // didn't report twice for both.
    EXPECT_EQ(std::count(captions.begin(), captions.end(), "System Parameters Warning"), 1) << "the unit holder's";
}
