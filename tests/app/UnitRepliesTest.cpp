// Unit replies that the links hand to the main window with their length: a reply shorter than the record its handler
// copies is dropped with a log line, whatever the sender's buffer holds behind it, and the configuration manager
// keeps what it had.
#include "MainWindowFixture.h"

#include "comm/OmcMessages.h"
#include "comm/UnitLinkState.h"
#include "comm/UnitMessages.h"
#include "config/ManageCardConfig.h"
#include "database/AddDeviceRecord.h"
#include "platform/Menu.h"
#include "platform/Messages.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace mainwindowtest {
namespace {

using Bytes = std::vector<BYTE>;

class UnitRepliesTest : public MainWindowFixture {
protected:
    // Sends from another thread, as the unit links do, while the GUI thread keeps handling messages.
    void SendFromWorker(UINT message, WPARAM wParam, LPARAM lParam)
    {
        std::atomic<bool> done{false};
        HWND hwnd = Hwnd();
        std::thread worker([&] {
            ::SendMessage(hwnd, message, wParam, lParam);
            done = true;
        });
        PumpUntil([&] { return done.load(); }, 5000);
        worker.join();
    }
};

TEST_F(UnitRepliesTest, ARepliesLengthBoundsWhatItsHandlerReads)
{
    MakeWindow();
    OpenWindow();
    CManageCardConfig& manager = *window->GetManageCardConfigObject();
    struct Case {
        const char* name;
        UINT message;
        std::size_t length;  // the bytes the reply carries; the buffer holds 5000
        const char* logged;
    };
    const Case cases[] = {
        {"a 12-byte tone-remote reply", WM_TRC_TONE_RADIO_CONFIG, 12,
         "tone-remote configuration of 0 bytes is shorter than 4556"},
        {"a short buttons configuration", WM_DB_CONFIG_SEQ2, 200,
         "programmable-buttons configuration of 84 bytes is shorter than 2754"},
        {"a short radio command reply", WM_GET_RADIO_CMD_BTN_DEF, 20,
         "radio command reply of 20 bytes is shorter than 33"},
        {"an unchecked dynamic-buttons reply", WM_SET_DYNAMIC_BUTTONS_INACTIVE, 20,
         "buttons report of 20 bytes is shorter than 737"},
        {"a short buttons report", WM_PROG_BUTTONS_REPORT, 40, "buttons report of 40 bytes is shorter than 737"},
        {"a short audio stream reply", WM_REDIRECT_AUDIO_STREAM, 20,
         "HandleRedirectAudioStream: message of 20 bytes is shorter than 38"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Bytes buffer(5000, 0x5A);
        buffer[16] = 0;  // a buttons report's status: accepted
        SendFromWorker(c.message, reinterpret_cast<WPARAM>(buffer.data()), static_cast<LPARAM>(c.length));
        EXPECT_TRUE(PumpUntil([&] { return log.Has(c.logged); }, 2000));
    }
    // Nothing of the 0x5A bytes behind the replies reached the manager's buffers.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&manager.GetTRCConfigBlock())[100], 0);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&manager.GetProgButtonsBlock())[100], 0);
    EXPECT_EQ(manager.GetRadioCmdReply()[10], 0);
    EXPECT_EQ(manager.GetButtonsReport()[100], 0);
    EXPECT_EQ(manager.GetPresence().trcPresent, 0);
    EXPECT_EQ(manager.GetPresence().buttonsPresent, 0);

    // The UDP messenger's datagrams (handled on the GUI thread): the indications come as a UnitDatagram with the
    // sender's address, the detect message read from byte 8; the audio replies carry their length in lParam.
    struct Datagram {
        const char* name;
        UINT message;
        std::size_t length;
        bool indication;
        const char* logged;
    };
    const Datagram datagrams[] = {
        {"a 33-byte detect indication", WM_DETECT_RADIO_CMD_MODE, 33, true,
         "detect radio command mode message of 33 bytes is shorter than 41"},
        {"a short display indication", WM_UPDATE_DISPLAY_RADIO, 50, true,
         "update display radio message of 50 bytes is shorter than 77"},
        {"a scope test reply", WM_SCOPE_TEST_RESULT, 82, false,
         "HandleScopeTestResult: message of 82 bytes is shorter than 326"},
        {"an audio settings reply", WM_GU_AUDIO_SETTINGS, 10, false,
         "HandleAudioSettings: message of 10 bytes is shorter than 24"},
    };
    for (const Datagram& d : datagrams) {
        SCOPED_TRACE(d.name);
        LogCapture log;
        Bytes buffer(5000, 0x5A);
        UnitDatagram datagram{buffer.data(), d.length};
        if (d.indication)
            window->SendMessage(d.message, reinterpret_cast<WPARAM>(&datagram), 0x0100007F);
        else
            window->SendMessage(d.message, reinterpret_cast<WPARAM>(buffer.data()), static_cast<LPARAM>(d.length));
        EXPECT_TRUE(log.Has(d.logged));
    }
    EXPECT_EQ(manager.GetDetectMessage()[0], 0);
    EXPECT_EQ(manager.GetDetectSender(), 0u);
}

// The OMC accepted a unit whose resource name another unit holds: the system database refuses it, and so does the
// main window: the request ends and Add Gateway Unit comes back; nothing goes on to the configuration manager.
TEST_F(UnitRepliesTest, AnAcceptedAddAnswerTheDatabaseRefusesEndsAsARefusal)
{
    MakeWindow();
    OpenWindow();
    sRoutingTblBinRecord held{};
    held.resourceIdNet = HostToNet16(300);
    held.guIdNet = HostToNet16(7);
    held.guIpNet = HostToNet32(0x7F000007);
    std::snprintf(held.resourceName, sizeof held.resourceName, "%s", "portA");
    ASSERT_TRUE(Db().AddResourceRecord(held).second);

    sAddDeviceRecord answer{};
    answer.status = 0;
    answer.requestTime = 91;
    answer.guIdNet = HostToNet16(8);
    answer.guIpNet = HostToNet32(0x7F000008);
    answer.entriesNum = 1;
    answer.entries[0].resourceIdNet = HostToNet16(500);
    std::snprintf(answer.entries[0].name, sizeof answer.entries[0].name, "%s", "portA");
    Bytes record(ADD_DEVICE_RECORD_SIZE, 0);
    std::memcpy(record.data(), &answer, std::min(sizeof answer, record.size()));
    SetPendingGUConfigRequestTime(91);
    window->GetMenu()->EnableMenuItem(cmd::AddGU, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
    LogCapture log;
    ASSERT_TRUE(PostMessageWithData(Hwnd(), WM_CONFIG_ADD_DEVICE, record, 0));
    ASSERT_TRUE(PumpUntil([] { return GetPendingGUConfigRequestTime() == 0; }));
    EXPECT_EQ(MenuState(cmd::AddGU), 0u);
    EXPECT_FALSE(log.Has("HandleOMCAck"));
    EXPECT_FALSE(Db().FindGUById(HostToNet16(8)).second);
    EXPECT_FALSE(Db().FindResourceById(HostToNet16(500)).second);
}

}  // namespace
}  // namespace mainwindowtest
