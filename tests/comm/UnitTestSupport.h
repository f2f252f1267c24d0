// Test support for the unit links: a unit database with units on loopback addresses, a main window that records
// what the links post and send (and can react), the unit TCP client and its links as the database's unit links, and
// the links' start state.
#pragma once

#include "OmcTestSupport.h"

#include "comm/CommServices.h"
#include "comm/DeviceTCPClient.h"
#include "comm/ReplyWaits.h"
#include "comm/UnitLinkState.h"
#include "comm/UnitMessages.h"
#include "database/RoutingTblIterator.h"
#include "peers/SimulatedUnit.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace unittest {

using omctest::PumpFor;
using omctest::PumpUntil;

inline std::string TestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// A loopback address of its own per test and index.
inline DWORD UnitAddress(int index = 0)
{
    return peers::LoopbackAddressFor(TestName() + "#" + std::to_string(index));
}

// The main window: records every message and calls onMessage afterwards.
class UnitWindow : public omctest::RecordingWindow {
public:
    std::function<void(UINT message, WPARAM wParam, LPARAM lParam)> onMessage;
    std::atomic<int> commands{0};
    std::atomic<WPARAM> lastCommand{0};

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND) {
            lastCommand = wParam;
            ++commands;
        }
        LRESULT result = omctest::RecordingWindow::WindowProc(message, wParam, lParam);
        if (message >= WM_USER && onMessage)
            onMessage(message, wParam, lParam);
        return result;
    }
};

class UnitLinkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<CRoutingTblIterator>();
        SetOmcMainWindow(window.GetSafeHwnd());
        SetOMCConnectionState(OMC_STATE_DISCONNECTED);
        window.wParamDataSize[WM_GU_DB_INFO] = GU_DEVICE_RECORD_COPY_SIZE;
        window.wParamDataSize[WM_APP_CONFIG_ADD_DEVICE] = GU_DEVICE_RECORD_COPY_SIZE;
        window.wParamDataSize[WM_APP_CONFIG_UPDATE_DEVICE] = GU_DEVICE_RECORD_COPY_SIZE;
        window.wParamDataSize[WM_LOW_TIER_NOTIFICATION] = GU_SHORT_REPLY_COPY_SIZE;
        window.wParamDataSize[WM_LF_SYSTEM_MODE] = GU_SHORT_REPLY_COPY_SIZE;
        window.wParamDataSize[WM_RADIO_ACTIVITY_STAT] = RADIO_ACTIVITY_STAT_REPLY_SIZE;
        window.wParamDataSize[WM_CONFIG_DELETE_DEVICE] = GU_DELETE_DEVICE_COPY_SIZE;
    }

    void TearDown() override
    {
        StopAllGULinks(5000);
        StopReplyWaits(5000);
        StopReplyWatchdogs(5000);
        PumpFor(20);
        ResetOmcMainWindowLink();
        ResetUnitLinkState();
        SetReplyWaitDivisor(1);
        db.reset();
    }

    // Adds a unit with the id (host order) and address to the unit database.
    void AddUnit(WORD id, DWORD ipNet)
    {
        sGuDbRecord record;
        record.head.guIdNet = htons(id);
        record.head.guIpNet = ipNet;
        record.connection.socket = INVALID_SOCKET;
        ASSERT_TRUE(db->InsertGuIntoGUDB(record).second);
    }

    // Starts the unit's link and waits for its four connect requests.
    void Connect(peers::SimulatedUnit& unit, int connections = 1)
    {
        ASSERT_TRUE(client.InitTcpConnToOneGUByIp(unit.Address()));
        ASSERT_TRUE(unit.WaitForConnections(connections));
        ASSERT_TRUE(PumpUntil([&] { return unit.Frames().size() >= 4u * connections; }));
        ASSERT_TRUE(PumpUntil([&] { return db->GetGULinkStateByIp(unit.Address()) == GU_LINK_CONNECTED; }));
    }

    DWORD Stamp(DWORD ipNet) { return db->GetAddUpdateResourceFlag(ipNet); }
    static std::string StampBytes(DWORD stamp) { return std::string(reinterpret_cast<const char*>(&stamp), 4); }

    std::unique_ptr<CRoutingTblIterator> db;
    UnitWindow window;
    CDeviceTCPClient client;
    // The database reaches the links as in the program.
    ScopedService<IUnitLinks> links{std::make_shared<CDeviceUnitLinks>()};
};

inline std::string Bytes(std::initializer_list<int> values)
{
    return omctest::Bytes(values);
}

}  // namespace unittest
