// OMC answers of the unit-operation and system-parameters groups that come shorter than their records, fed
// through the OMC group dispatcher into the real open windows: each is dropped with a log line naming its
// reader, nothing is read past the received bytes (every frame lies in a heap block of exactly its length), and
// the operation waits on as before.
#include "database/TerritoryFixture.h"

#include "comm/OmcClient.h"
#include "comm/OmcMessages.h"
#include "database/RoutingTblIterator.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"
#include "sysload/AudioKeyDlg.h"
#include "sysload/SystemParamsDBDlg.h"
#include "sysload/SystemParamsLoadDlg.h"
#include "sysload/SystemRebootDlg.h"
#include "sysload/UnitRequests.h"
#include "sysload/WSTerminalServiceDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace fixture;

namespace {

// A received frame body: group and id, the given bytes from offset 8, zero-filled to length.
std::vector<BYTE> Frame(int group, int id, std::size_t length)
{
    // Fields that a test does not write are zero, so an untouched status or count reads as 0. The
    // length must be at least 3, because bytes 0 to 2 are written below.
    std::vector<BYTE> frame(length, 0);
    frame[0] = static_cast<BYTE>(group);
    frame[1] = static_cast<BYTE>(id);
    frame[2] = 3;
    return frame;
}

// Hands the frame to the dispatcher from a heap block of exactly its length, as the OMC task would.
void Dispatch(const std::vector<BYTE>& frame)
{
    // A vector may own more memory than its size. An exact allocation lets a memory checker report
    // even a single byte read past the end.
    std::unique_ptr<char[]> block(new char[frame.size()]);
    std::memcpy(block.get(), frame.data(), frame.size());
    // The dispatcher returns 0 for a frame that its reader drops as well, so a drop can be
    // recognised only by the log and by unchanged state.
    EXPECT_EQ(HandleOMCMessage(block.get(), static_cast<int>(frame.size())), 0);
}

// Units 11 and 12 are radio units, 14 a workstation unit.
class ShortOmcAnswersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildTerritory(db);
        const sResourceTerritory aspen = Territory(kAspen, kAlpha, kNorth, kFire);
        // The loop number n gives resource 40 + n and unit 10 + n, so 4 becomes resource 44 and
        // unit 14. Each unit is entered both as a territory resource and in the unit database,
        // with the same id and address.
        for (WORD unit : {1, 2, 4}) {
            const std::string ip = "127.0.47." + std::to_string(unit);
            const std::string name = "Unit" + std::to_string(10 + unit);
            AddTerritoryResource(db, static_cast<WORD>(40 + unit), static_cast<WORD>(10 + unit), name.c_str(),
                                 ip.c_str(), unit == 4 ? RESOURCE_TYPE_WS : RESOURCE_TYPE_RADIO, aspen,
                                 RESOURCE_ON_LINE, RADIO_TYPE_NONE, kDispatchHost);
            db.InsertGuIntoGUDB(Unit(static_cast<WORD>(10 + unit), ip.c_str()));
        }
    }
    // Closes all five windows after each test. The first test opens just the audio-key window, so
    // the other close functions have to accept that there is nothing to close.
    void TearDown() override
    {
        CloseAudioKeyDlg();
        CloseSystemRebootDlg();
        CloseWSTerminalServiceDlg();
        CloseSystemParamsLoadDlg();
        CloseSystemParamsDBDlg();
        EXPECT_EQ(GetAudioKeyDlgInstance(), nullptr);
    }

    // The audio-key window with units 11 and 12 sent the key and acknowledged: both await their answers.
    CAudioKeyDlg* AudioKeyAwaitingUnits()
    {
        // Expectations are used here because the fatal ASSERT macros need a function returning
        // void. The callers therefore check the returned pointer themselves.
        EXPECT_TRUE(OpenAudioKeyDlg(&db, FALSE, nullptr, ResourceDBIter{}, FALSE));
        CAudioKeyDlg* dialog = GetAudioKeyDlgInstance();
        // The two hooks stand in for the questions to the user: the first chooses key 1, the
        // second accepts the time without changing it.
        dialog->m_chooseLoad = [](BYTE& audioKey) {
            audioKey = 1;
            return TRUE;
        };
        dialog->m_askTime = [](std::time_t&) { return TRUE; };
        for (WORD unit : {11, 12})
            dialog->GUList().SetCheck(dialog->Control().FindRow(Id(unit)), TRUE);
        // Setting a button's check from code sends no click notification, so the click handler is
        // called by hand to let the window take over the new setting.
        dialog->CheckDlgButton(IDC_SL_AUDIO_ENCRYPTED, BST_UNCHECKED);
        dialog->OnEncryptedClicked();
        dialog->OnButtonActivate();
        // The activation has reached state 10 by the time the call returns. Both tests rely on
        // this, as they dispatch their frames right afterwards.
        EXPECT_EQ(dialog->Control().m_nState, 10);
        return dialog;
    }

    // The windows are given a pointer to this database, so it has to outlive them; TearDown closes
    // them before the fixture's members are destroyed.
    CRoutingTblIterator db;
};

TEST_F(ShortOmcAnswersTest, AShortSystemParamsUnitAnswerToTheAudioKeyWindowIsDroppedAndLogged)
{
    CAudioKeyDlg* dialog = AudioKeyAwaitingUnits();
    ASSERT_NE(dialog, nullptr);
    LogCapture log;
    // ACTIVATE_GU_SYSTEM_PARAMS whose first entry (unit id at 19, status at 21) was cut after 20 bytes.
    std::vector<BYTE> answer = Frame(17, 4, 20);
    Dispatch(answer);
    EXPECT_TRUE(log.Has("CAudioKeyDlg::OnSystemParamsLoadMsg: message of 20 bytes is shorter than 22 bytes, dropped"));
    EXPECT_EQ(dialog->Control().m_nState, 10);
    EXPECT_EQ(dialog->Control().GetGUStatus(Id(11)), GU_STATUS_ACTIVATION_ACKED_BY_OMC);
    EXPECT_EQ(dialog->Control().GetGUStatus(Id(12)), GU_STATUS_ACTIVATION_ACKED_BY_OMC);

    // Whole answers still end the load.
    for (WORD unit : {11, 12}) {
        // With 22 bytes the id fills 19 and 20, and the zero at 21 is the status. Once units 11
        // and 12 have both answered, the load ends in state 11.
        std::vector<BYTE> whole = Frame(17, 4, 22);
        WriteNet16(whole.data() + 19, unit);
        Dispatch(whole);
    }
    EXPECT_EQ(dialog->Control().m_nState, 11);
}

// Keeps several windows open at once, because one frame can reach more than one reader. Each case
// compares the complete list of dropped lines, so a missing reader, an additional one or a changed
// order fails the test.
TEST_F(ShortOmcAnswersTest, ShortAnswersOfTheOtherUnitOperationsAndVersionsAreDroppedByTheirReaders)
{
    CAudioKeyDlg* audioKey = AudioKeyAwaitingUnits();
    ASSERT_NE(audioKey, nullptr);
    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(OpenSystemRebootDlg(&db, FALSE, TRUE, nullptr, ResourceDBIter{}, FALSE));
    ASSERT_TRUE(OpenWSTerminalServiceDlg(&db, FALSE, TRUE, nullptr, ResourceDBIter{}, FALSE));
    ASSERT_TRUE(OpenSystemParamsLoadDlg(&db, FALSE, TRUE, nullptr, ResourceDBIter{}, FALSE));
    ASSERT_TRUE(OpenSystemParamsDBDlg(&db, ResourceDBIter{}, FALSE));
    struct Case {
        const char* name;
        std::vector<BYTE> frame;
        std::vector<std::string> logged;  // one line per reader that dropped it
    };
    // Writes a 32-bit count in network order at the given offset. For the reboot acknowledgement
    // of 20 bytes the count fills 13 to 16, which leaves 3 bytes for the 2 entries it announces.
    auto counted = [](int group, int id, std::size_t length, int countOffset, std::uint32_t count) {
        std::vector<BYTE> frame = Frame(group, id, length);
        WriteNet32(frame.data() + countOffset, count);
        return frame;
    };
    // The version list has its one-byte count at offset 9 and entries from offset 10. A count of 3
    // needs 31 bytes, so an entry takes (31 - 10) / 3 = 7 bytes and the 17 bytes sent hold one.
    auto listOf = [](std::size_t length, BYTE count) {
        std::vector<BYTE> frame = Frame(17, 2, length);
        frame[9] = count;
        return frame;
    };
    // Most frames are one byte or a few bytes below the limit named in their log line. The install
    // answer is checked in two steps: 8 bytes fail the limit of 9, while 12 bytes pass it and fail
    // the limit of 16. Lines listed twice come from two open readers of the same frame. The count
    // 0xFFFFFFFF has to be handled as unsigned: as a signed number it would be -1 and could slip
    // through a check for too many entries.
    const Case cases[] = {
        {"reboot answer without its entry",
         Frame(10, 5, 19),
         {"HandleSystemRebootActivateMsg: message of 19 bytes is shorter than 20 bytes, dropped"}},
        {"reboot acknowledgement without its count",
         Frame(10, 6, 16),
         {"HandleSystemRebootOmcAck: message of 16 bytes is shorter than 17 bytes, dropped"}},
        {"reboot acknowledgement counting more than it holds",
         counted(10, 6, 20, 13, 2),
         {"HandleSystemRebootOmcAck: 2 entries do not fit a message of 20 bytes, dropped"}},
        {"tunnel answer without its entry",
         Frame(10, 7, 36),
         {"HandleSystemRoutingActivateMsg: message of 36 bytes is shorter than 37 bytes, dropped"}},
        {"tunnel acknowledgement counting 4 billion entries",
         counted(10, 8, 40, 30, 0xFFFFFFFF),
         {"HandleSystemRoutingOmcAck: 4294967295 entries do not fit a message of 40 bytes, dropped"}},
        {"audio key answer without its entry",
         Frame(14, 16, 71),
         {"HandleAudioKeyAckMsg: message of 71 bytes is shorter than 72 bytes, dropped"}},
        {"audio key acknowledgement without its count",
         Frame(14, 17, 60),
         {"HandleAudioKeyOmcAck: message of 60 bytes is shorter than 69 bytes, dropped"}},
        {"install answer without its status",
         Frame(17, 0, 8),
         {"CSystemParamsVersions::OnInstallAnswer: message of 8 bytes is shorter than 9 bytes, dropped",
          "CSystemParamsVersions::OnInstallAnswer: message of 8 bytes is shorter than 9 bytes, dropped"}},
        {"install answer without its version",
         Frame(17, 0, 12),
         {"CSystemParamsVersions::OnInstallAnswer: message of 12 bytes is shorter than 16 bytes, dropped",
          "CSystemParamsVersions::OnInstallAnswer: message of 12 bytes is shorter than 16 bytes, dropped"}},
        {"version list counting more entries than it holds",
         listOf(17, 3),
         {"CSystemParamsVersions::OnListAnswer: message of 17 bytes is shorter than 31 bytes, dropped",
          "CSystemParamsVersions::OnListAnswer: message of 17 bytes is shorter than 31 bytes, dropped"}},
        {"details without the whole record",
         Frame(17, 3, 300),
         {"CSystemParamsVersions::OnDetailsAnswer: message of 300 bytes is shorter than 2256 bytes, dropped",
          "CSystemParamsVersions::OnDetailsAnswer: message of 300 bytes is shorter than 2256 bytes, dropped"}},
        {"unit parameters answer without its entry",
         Frame(17, 4, 21),
         {"HandleSystemParamsActivateMsg: message of 21 bytes is shorter than 22 bytes, dropped",
          "CAudioKeyDlg::OnSystemParamsLoadMsg: message of 21 bytes is shorter than 22 bytes, dropped"}},
        {"parameters acknowledgement without its count",
         Frame(17, 5, 18),
         {"HandleSystemParamsOmcAck: message of 18 bytes is shorter than 19 bytes, dropped"}},
        {"set-active answer without its version",
         Frame(17, 6, 10),
         {"CSystemParamsDBDlg::OnSetActiveAnswer: message of 10 bytes is shorter than 11 bytes, dropped"}},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the lines of earlier frames out of the comparison.
        LogCapture log;
        Dispatch(c.frame);
        // Other errors may be logged along the way; just the lines that report a drop are
        // compared, in the order they were written.
        std::vector<std::string> dropped;
        for (const std::string& line : log.Errors())
            if (line.find("dropped") != std::string::npos)
                dropped.push_back(line);
        EXPECT_EQ(dropped, c.logged) << c.name;
    }
    // Checked after the whole table, so none of the frames, including those of the audio-key and
    // unit-parameters readers, may have ended the load or altered unit 11.
    EXPECT_EQ(audioKey->Control().m_nState, 10) << "the audio key load still waits for its units";
    EXPECT_EQ(audioKey->Control().GetGUStatus(Id(11)), GU_STATUS_ACTIVATION_ACKED_BY_OMC);
}

}  // namespace
