// The configuration manager's buffers of the unit being worked on: each copy takes only a block as long as its
// record (a shorter one leaves the earlier bytes and is logged), the presence flags keep their backups' rules, and
// the relays hand the kept bytes and the sender on to the unit view.
#include "config/ManageCardConfig.h"

#include "RecordingUnitTree.h"
#include "comm/ReplyWaits.h"
#include "comm/UnitLinkState.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

class ManageCardConfigBuffersTest : public ::testing::Test {
protected:
    void TearDown() override { ResetUnitLinkState(); }
    CManageCardConfig manager;
};

TEST_F(ManageCardConfigBuffersTest, ABlockShorterThanItsRecordLeavesTheEarlierBytes)
{
    struct Case {
        const char* name;
        std::size_t size;  // bytes the record needs from the block
        std::function<BOOL(const Bytes&, std::size_t)> copy;
        std::function<const BYTE*()> kept;
        std::size_t keptOffset;  // where the kept bytes start in the block
        const char* logged;
    };
    CManageCardConfig& m = manager;
    const Case cases[] = {
        {"configuration record", GU_CONFIG_RECORD_SIZE,
         [&](const Bytes& b, std::size_t n) { return m.SetGUConfigRecord(b.data(), n); },
         [&] { return reinterpret_cast<const BYTE*>(&m.GetGUConfigRecord()); }, 0,
         "configuration record of 3968 bytes is shorter than 3969"},
        {"tone-remote block", RADIO_DB_CONFIG_DATA_SIZE,
         [&](const Bytes& b, std::size_t n) { return m.SetTRCConfigBlock(b.data(), n); },
         [&] { return reinterpret_cast<const BYTE*>(&m.GetTRCConfigBlock()); }, 0,
         "tone-remote configuration of 4555 bytes is shorter than 4556"},
        {"buttons block", GU_RADIO_BTNS_DESCR_SIZE,
         [&](const Bytes& b, std::size_t n) { return m.SetProgButtonsBlock(b.data(), n); },
         [&] { return reinterpret_cast<const BYTE*>(&m.GetProgButtonsBlock()); }, 0,
         "programmable-buttons configuration of 2753 bytes is shorter than 2754"},
        {"radio command reply", RADIO_CMD_REPLY_SIZE,
         [&](const Bytes& b, std::size_t n) { return m.SetRadioCmdReply(b.data(), n); },
         [&] { return m.GetRadioCmdReply(); }, 0, "radio command reply of 32 bytes is shorter than 33"},
        {"buttons report", BUTTONS_REPORT_SIZE,
         [&](const Bytes& b, std::size_t n) { return m.SetButtonsReport(b.data(), n); },
         [&] { return m.GetButtonsReport(); }, 0, "buttons report of 736 bytes is shorter than 737"},
        // The detect message is read from byte 8: a 33-byte datagram is too short for it.
        {"detect message", DETECT_MESSAGE_OFFSET + DETECT_MESSAGE_SIZE,
         [&](const Bytes& b, std::size_t n) { return m.SetDetectMessage(b.data(), n, 0x0100007F); },
         [&] { return m.GetDetectMessage(); }, DETECT_MESSAGE_OFFSET,
         "detect radio command mode message of 40 bytes is shorter than 41"},
        {"display message", DISPLAY_MESSAGE_SIZE,
         [&](const Bytes& b, std::size_t n) { return m.SetDisplayMessage(b.data(), n, 0x0100007F); },
         [&] { return m.GetDisplayMessage(); }, 0, "update display radio message of 76 bytes is shorter than 77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes first(c.size, 0x11);
        for (std::size_t i = 0; i < c.size; ++i)
            first[i] = static_cast<BYTE>(i * 7 + 1);
        ASSERT_TRUE(c.copy(first, first.size()));
        const std::size_t keptSize = c.size - c.keptOffset;
        EXPECT_EQ(std::memcmp(c.kept(), first.data() + c.keptOffset, keptSize), 0);

        LogCapture log;
        Bytes shorter(c.size + 64, 0x22);  // more bytes behind it than it carries
        EXPECT_FALSE(c.copy(shorter, c.size - 1));
        EXPECT_TRUE(log.Has(c.logged));
        EXPECT_EQ(std::memcmp(c.kept(), first.data() + c.keptOffset, keptSize), 0);
    }
    EXPECT_EQ(manager.GetDetectSender(), 0x0100007Fu);
}

TEST_F(ManageCardConfigBuffersTest, PresenceFlagsFollowTheirBackups)
{
    const GUConfigPresence& flags = manager.GetPresence();
    manager.SetTRCConfigReceived();
    manager.SetProgButtonsReceived();
    EXPECT_EQ(flags.trcPresent + flags.trcSupported + flags.buttonsPresent + flags.buttonsSupported, 4);

    // Without a backup the reset clears presence but not support.
    manager.ResetTRCConfigFlag();
    manager.ResetProgButtonsFlag();
    EXPECT_EQ(flags.trcPresent, 0);
    EXPECT_EQ(flags.buttonsPresent, 0);
    EXPECT_EQ(flags.trcSupported, 1);

    // Restoring takes the backup (none kept here): its blocks are copied back over the received ones.
    Bytes block(RADIO_DB_CONFIG_DATA_SIZE, 0x33);
    ASSERT_TRUE(manager.SetTRCConfigBlock(block.data(), block.size()));
    manager.SetTRCConfigReceived();
    manager.RestoreTRCConfig();
    manager.RestoreProgButtons();
    EXPECT_EQ(flags.trcPresent, 0);
    EXPECT_EQ(flags.buttonsPresent, 0);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&manager.GetTRCConfigBlock())[100], 0);

    // The extras: every flag and the request and both blocks cleared.
    manager.SetTRCConfigReceived();
    ASSERT_TRUE(manager.SetTRCConfigBlock(block.data(), block.size()));
    manager.InitGURequest(0x0100007F, 2);
    manager.ResetGUConfigExtras();
    EXPECT_EQ(flags.trcPresent + flags.trcSupported + flags.buttonsPresent + flags.buttonsSupported, 0);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&manager.GetTRCConfigBlock())[100], 0);
    EXPECT_EQ(manager.GetGURequest()[1], 0);
}

TEST_F(ManageCardConfigBuffersTest, RelaysHandTheKeptBytesAndTheSenderToTheUnitView)
{
    ScopedRecordingUnitTree tree;
    const std::vector<std::string>& calls = tree->calls;
    const BYTE*& lastData = tree->lastData;
    const DWORD& lastSender = tree->lastSender;

    Bytes datagram(DETECT_MESSAGE_OFFSET + DETECT_MESSAGE_SIZE, 0);
    datagram[DETECT_MESSAGE_OFFSET] = 0x5A;
    ASSERT_TRUE(manager.SetDetectMessage(datagram.data(), datagram.size(), 0x0200007F));
    manager.HandleDetectZQ4471RadioCmdModeMsg();
    EXPECT_EQ(lastData[0], 0x5A);
    // The sender of the indication, not the current unit: the view drops another unit's indications.
    SetCurrentGUIp(0x0100007F);
    EXPECT_EQ(lastSender, 0x0200007Fu);

    Bytes display(DISPLAY_MESSAGE_SIZE, 0x44);
    ASSERT_TRUE(manager.SetDisplayMessage(display.data(), display.size(), 0x0300007F));
    manager.HandleUpdateDisplayRadio();
    EXPECT_EQ(lastSender, 0x0300007Fu);
    EXPECT_EQ(lastData[76], 0x44);

    manager.HandleGetRadioCmdBtnDef();
    EXPECT_EQ(lastData, manager.GetRadioCmdReply());
    manager.HandleInitRadioProgButtons();
    EXPECT_EQ(lastData, manager.GetButtonsReport());
    manager.HandleSetDynamicButtonsInactive();
    EXPECT_EQ(lastData, manager.GetButtonsReport());
    manager.EnableProgButtons();

    // A failed report: the view hears of it; the awaited unit is forgotten only when asked.
    SetProgButtonsPendingGU(0x0100007F);
    manager.HandleProgButtonsFailure(0);
    EXPECT_EQ(GetProgButtonsPendingGU(), 0x0100007Fu);
    manager.HandleProgButtonsFailure(1);
    EXPECT_EQ(GetProgButtonsPendingGU(), 0u);
    EXPECT_EQ(calls, (std::vector<std::string>{"detect", "display", "radio command", "report", "inactive", "keys",
                                               "no report", "no report"}));
    SetCurrentGUIp(0);
}

// Reset GU without a unit messenger to send the reboot datagram: the operator is told, no wait runs.
TEST_F(ManageCardConfigBuffersTest, AResetThatCannotBeSentIsToldAndNotAwaited)
{
    ScriptedMessageBoxes boxes;
    SetReplyWaitDivisor(50);
    SetCurrentGUIp(0x0100007F);
    manager.ResetGU();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "Reset GU Error");
    EXPECT_EQ(boxes.Last().request.text, "Failed to send reset message to GU");
    EXPECT_EQ(boxes.Last().Icon(), static_cast<UINT>(MB_ICONERROR));
    EXPECT_TRUE(StopReplyWaits(1000));
    EXPECT_EQ(boxes.Count(), 1u);
    SetReplyWaitDivisor(1);
    SetCurrentGUIp(0);
}

}  // namespace
