// The table of messages to the main window: each message, posted with its heap copy or sent with the sender's
// buffer as the links do, reaches its handler (seen by its effect), and records shorter than they must be, or with
// counts over their limits or past their end, are refused without reading beyond them. The heap copies belong to
// the messages: this suite runs under AddressSanitizer, whose leak and overflow checks cover every path.
#include "MainWindowFixture.h"

#include "app/CommonMessageBox.h"
#include "baselib/omc_errors.h"
#include "comm/IniParser.h"
#include "comm/LoginData.h"
#include "comm/OmcClient.h"
#include "comm/OmcMessages.h"
#include "comm/RoutingDataMessages.h"
#include "comm/UnitLinkState.h"
#include "comm/UnitMessages.h"
#include "config/ConfigDevice.h"
#include "config/ManageCardConfig.h"
#include "database/DataFileNotices.h"
#include "platform/Menu.h"
#include "platform/Messages.h"
#include "platform/WindowTimers.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"

#include <arpa/inet.h>
#include <cstring>
#include <fstream>

namespace mainwindowtest {
namespace {

// MenuState is compared with this value for equality, so both bits have to be set and no others;
// an enabled item reads as 0.
constexpr UINT kGreyed = MF_GRAYED | MF_DISABLED;

using Bytes = std::vector<BYTE>;

// The buffer starts zeroed, so a field a test does not set reads as status 0, count 0 or an empty
// name. The tests rely on this and fill in just the bytes that matter to them.
Bytes Message(std::size_t size)
{
    return Bytes(size, 0);
}

// The value goes in as it lies in memory, so callers apply htons to fields that travel in network
// order. memcpy is used because offsets may be odd, such as 407 + 1 in the modify reply. Nothing
// checks the offset: offset + 2 must not exceed the buffer's size.
void Put16(Bytes& bytes, std::size_t offset, WORD value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Takes the value in the order given: request stamps are written in host order, while addresses
// come from Ip and are already in network order.
void Put32(Bytes& bytes, std::size_t offset, DWORD value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Writes no terminating zero. A short name is ended by the zeroes Message put there; a text that
// fills its field stays unterminated, which the overlong connection report makes use of.
void PutText(Bytes& bytes, std::size_t offset, const std::string& text)
{
    std::memcpy(bytes.data() + offset, text.data(), text.size());
}

// The result is in network byte order, as guIpNet and the messages' address parameters hold it, so
// it is passed on without a conversion.
DWORD Ip(const char* text)
{
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

// The members are public because the rows' lambdas reach them through a MessageTableTest
// reference, and C++ does not let the classes TEST_F derives use protected members that way.
class MessageTableTest : public MainWindowFixture {
public:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        MakeWindow();
        OpenWindow();
        // The capture starts after the window has opened, so lines logged during start-up cannot
        // satisfy a later Logged check.
        log = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        // The capture ends before the base fixture takes the window down, so it does not outlive
        // the fixture it was started in.
        log.reset();
        MainWindowFixture::TearDown();
    }

    void Post(UINT message, Bytes bytes, LPARAM lParam = 0)
    {
        // PostMessageWithData receives the bytes by move, and the handler runs later, when the
        // test pumps events. Callers passing an lvalue keep their own copy, which lets a test
        // change one field and post the buffer again. A failed ASSERT returns from this helper
        // alone; the calling test goes on.
        ASSERT_TRUE(PostMessageWithData(Hwnd(), message, std::move(bytes), lParam));
    }
    void PostPlain(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        ASSERT_TRUE(PostMessage(Hwnd(), message, wParam, lParam));
    }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        // The handler has finished when this returns, so a pointer to a local buffer may be passed
        // in wParam, as the state data row does.
        return window->SendMessage(message, wParam, lParam);
    }
    bool Logged(const std::string& piece)
    {
        // Pumps events for up to two seconds until the text turns up. One capture serves the whole
        // test, so a row has to look for a text that no earlier row could have logged.
        return PumpUntil([&] { return log->Has(piece); }, 2000);
    }
    bool BoxSaid(const std::string& text)
    {
        // The count is checked before Last is called, so the last box is not asked for while there
        // is none. The text must match in full, and just the latest box is looked at.
        return PumpUntil([&] { return boxes->Count() > 0 && boxes->Last().request.text == text; }, 2000);
    }
    // The DB information of unit id at 127.0.0.id answering the request with the stamp, while the unit's add/update
    // flag holds the stored stamp; the operator declines to configure it.
    void PostDBInfo(WORD id, DWORD answered, DWORD stored)
    {
        // The id becomes the last part of the address, so id 11 gives 127.0.0.11. It must
        // therefore stay within 255.
        const DWORD ipNet = Ip(("127.0.0." + std::to_string(id)).c_str());
        AddUnit(id, ipNet);
        // The unit is added first and its flag set before the message is posted, so the handler
        // finds the stored stamp to compare with the answered one.
        Db().SetAddUpdateResourceFlag(ipNet, stored);
        Bytes info = Message(DB_INFO_MESSAGE_SIZE);
        // The answered stamp lies at offset 8 and the configuration record starts at 12, which is
        // why 12 is added to the offsetof values that follow.
        Put32(info, 8, answered);
        Put16(info, 12 + offsetof(DBConfigUpdate, unitId), htons(id));
        Put32(info, 12 + offsetof(DBConfigUpdate, ipAddress), ipNet);
        // The answer is set up before the message goes out, because the question is asked while
        // the message is being handled.
        boxes->Answer(IDNO);
        Post(WM_GU_DB_INFO, info, ipNet);
    }

    // A resource of unit 7 with the id (host order).
    ResourceDBIter AddResource(WORD id, const char* name)
    {
        // Unset fields stay zero, and ids are stored in network order. snprintf cuts an overlong
        // name to the field and terminates it. The returned iterator lets a row look up the
        // resource's connections later.
        sRoutingTblBinRecord record{};
        record.resourceIdNet = htons(id);
        record.guIdNet = htons(7);
        record.guIpNet = Ip("127.0.0.7");
        std::snprintf(record.resourceName, sizeof record.resourceName, "%s", name);
        return Db().AddResourceRecord(record).first;
    }

    // Null outside the span from SetUp to TearDown, so Logged may be used just between them.
    std::unique_ptr<LogCapture> log;
    // Filled by the script that runs inside the modal notice and read afterwards by the row's
    // check. It lives in the fixture because the two lambdas share no other state.
    std::string noticeCaption;
};

// One step of a table-driven test: deliver causes the message, then reached is polled until it
// returns true or the time runs out. It may therefore be called several times and must stand being
// repeated. The name marks the failing row in the test's output.
struct Row {
    const char* name;
    std::function<void(MessageTableTest&)> deliver;
    std::function<bool(MessageTableTest&)> reached;
};

// Menus, panes, the progress bar and the timers.
TEST_F(MessageTableTest, WindowStateMessagesReachTheirHandlers)
{
    // The rows run in order against one window and build on each other. The first enables
    // RadioActivityStat, so the WM_USER+138 row has something to grey; the progress bar and the
    // splash timer are likewise started by one row and stopped by the next.
    const Row rows[] = {
        {"WM_USER+41 enables a menu item with the raw flags",
         [](MessageTableTest& t) { t.PostPlain(WM_ENABLE_COMMAND, cmd::RadioActivityStat, 0); },
         [](MessageTableTest& t) { return t.MenuState(cmd::RadioActivityStat) == 0; }},
        {"WM_USER+41 greys with 3",
         [](MessageTableTest& t) { t.PostPlain(WM_ENABLE_COMMAND, cmd::AddGU, MF_GRAYED | MF_DISABLED); },
         [](MessageTableTest& t) { return t.MenuState(cmd::AddGU) == kGreyed; }},
        {"WM_USER+138 greys radio activity statistics",
         [](MessageTableTest& t) { t.PostPlain(WM_ENABLE_RADIO_ACTIVITY_STAT, 0, 0); },
         [](MessageTableTest& t) { return t.MenuState(cmd::RadioActivityStat) == kGreyed; }},
        {"WM_USER+142 greys remove and reset", [](MessageTableTest& t) { t.PostPlain(WM_ENABLE_REMOVE_RESET, 0, 0); },
         [](MessageTableTest& t) {
             return t.MenuState(cmd::RemoveGU) == kGreyed && t.MenuState(cmd::ResetGU) == kGreyed;
         }},
        {"WM_USER+43 starts the progress bar (busy)", [](MessageTableTest& t) { t.PostPlain(WM_PROGRESS_START, 5000); },
         [](MessageTableTest& t) { return t.window->IsBusy() != FALSE; }},
        {"WM_USER+42 stops it", [](MessageTableTest& t) { t.PostPlain(WM_PROGRESS_STOP); },
         [](MessageTableTest& t) { return t.window->IsBusy() == FALSE; }},
        {"WM_USER+68 updates the resources pane",
         [](MessageTableTest& t) {
             // The pane gets another text first; otherwise \"No resources\" might already stand
             // there and the row would pass without the handler.
             t.window->SetStatusText("stale", PANE_RESOURCES);
             t.PostPlain(WM_RESOURCES_PANE);
         },
         [](MessageTableTest& t) { return t.window->GetStatusText(PANE_RESOURCES) == "No resources"; }},
        {"WM_USER+127 starts timer 105", [](MessageTableTest& t) { t.PostPlain(WM_START_SPLASH_TIMER); },
         [](MessageTableTest& t) { return GetWindowTimerElapse(t.Hwnd(), TIMER_SPLASH) == SPLASH_MS; }},
        {"WM_USER+85 with 105 ends it", [](MessageTableTest& t) { t.PostPlain(WM_TIMER_WORK, TIMER_SPLASH); },
         [](MessageTableTest& t) { return GetWindowTimerElapse(t.Hwnd(), TIMER_SPLASH) == 0; }},
        {"command 45575 starts timer 103 and 42940 kills it",
         [](MessageTableTest& t) {
             // The running timer is checked between the two commands. The final check for 0 would
             // also hold if the timer had never started.
             t.Command(cmd::StartReloadTimer);
             EXPECT_EQ(GetWindowTimerElapse(t.Hwnd(), TIMER_RELOAD), RELOAD_PERIOD_MS);
             t.Command(cmd::StopReloadTimer);
         },
         [](MessageTableTest& t) { return GetWindowTimerElapse(t.Hwnd(), TIMER_RELOAD) == 0; }},
        {"WM_USER+5 answers 0, WM_USER+97 answers 1", [](MessageTableTest& t) { EXPECT_EQ(t.Send(WM_USER + 5), 0); },
         [](MessageTableTest& t) { return t.Send(WM_USER + 97) == 1; }},
    };
    for (const Row& row : rows) {
        // Adds the row's name to failures reported in this pass, including those from EXPECTs
        // inside deliver.
        SCOPED_TRACE(row.name);
        row.deliver(*this);
        EXPECT_TRUE(PumpUntil([&] { return row.reached(*this); }, 3000));
    }
}

// The OMC link's messages.
TEST_F(MessageTableTest, OmcMessagesReachTheirHandlers)
{
    // This iterator is captured by the connection rows. It is last used before the
    // WM_TCP_TASK_EXIT row, which empties the resource database.
    ResourceDBIter resource = AddResource(300, "radio-300");
    AddResource(301, "radio-301");
    // The user name set here is the one the status pane shows later as \"User bob connected to
    // OMC\".
    LoginData user{};
    std::snprintf(user.userName, sizeof user.userName, "%s", "bob");
    SetLoggedInUserData(user);

    // The order of these rows matters. WM_USER+69 makes the connection from 300 to 301 that
    // WM_USER+70 removes, the short state record must leave the values of the row before it, and
    // the task exit ends the connection that WM_USER+125 set up.
    const Row rows[] = {
        {"WM_USER+69 unknown resource",
         [](MessageTableTest& t) {
             // The resource id lies at offset 8 in network order. 0x1234 is 4660, the number
             // expected in the log, and differs from the two resources added above.
             Bytes report = Message(40);
             Put16(report, 8, htons(0x1234));
             t.Post(WM_OMC_CONNECTION_REPORT, report, 40);
         },
         [](MessageTableTest& t) { return t.Logged("HandleOMCConnReport: Resource 4660 doesn't exist"); }},
        {"WM_USER+69 shorter than its fields",
         [](MessageTableTest& t) { t.Post(WM_OMC_CONNECTION_REPORT, Message(10), 10); },
         [](MessageTableTest& t) { return t.Logged("HandleOMCConnReport: message of 10 bytes is shorter than 19"); }},
        {"WM_USER+69 longer than 67 bytes: cut, the name ends within the record",
         [](MessageTableTest& t) {
             // The name starts at offset 19 and the record is cut at 67 bytes, so 48 bytes are
             // left for it. 150 letters fill these without a terminator, so the handler has to end
             // the name itself. The connection must still be recorded.
             Bytes report = Message(200);
             Put16(report, 8, htons(300));
             Put16(report, 10, htons(301));
             PutText(report, 19, std::string(150, 'N'));
             t.Post(WM_OMC_CONNECTION_REPORT, report, 200);
         },
         [resource](MessageTableTest& t) { return t.Db().FindResourceConnection(resource, htons(301)).second; }},
        {"WM_USER+70 removes the connection",
         [](MessageTableTest& t) { t.PostPlain(WM_OMC_DISCONNECTION_REPORT, htons(300), htons(301)); },
         [resource](MessageTableTest& t) { return !t.Db().FindResourceConnection(resource, htons(301)).second; }},
        {"WM_USER+159 over 140 entries changes nothing",
         [](MessageTableTest& t) {
             // The size fits the count exactly: 46 + 33 * 141 = 4699 bytes. Being over the limit
             // of 140 is thus the sole reason for the refusal.
             Bytes data = Message(46 + 33 * 141);
             Put16(data, 44, htons(141));
             t.Post(WM_CONNECTION_TABLE_ADDITIONAL_DATA, data, static_cast<LPARAM>(data.size()));
         },
         [](MessageTableTest& t) { return t.Logged("141 entries do not fit a message of 4699 bytes"); }},
        {"WM_USER+159 count past the message's end",
         [](MessageTableTest& t) {
             // 79 bytes hold the 46-byte head and one entry of 33, while two entries would need
             // 112. The count is far below 140, so this row tests the length check alone.
             Bytes data = Message(46 + 33);
             Put16(data, 44, htons(2));
             t.Post(WM_CONNECTION_TABLE_ADDITIONAL_DATA, data, static_cast<LPARAM>(data.size()));
         },
         [](MessageTableTest& t) { return t.Logged("2 entries do not fit a message of 79 bytes"); }},
        {"WM_USER+24 shorter than 2256 bytes",
         [](MessageTableTest& t) { t.Post(WM_GET_SYSTEM_PARAMETERS, Message(100), 100); },
         [](MessageTableTest& t) {
             return t.Logged("HandleSystemParamsMsg: message of 100 bytes is shorter than 2256");
         }},
        {"WM_USER+24 after login (requester 3)",
         [](MessageTableTest& t) {
             // Byte 9 holds the requester, and the parameters start at byte 10. 0x12 is their
             // first byte, so it must also come first in the saved file.
             Bytes data = Message(SYSTEM_PARAMS_MESSAGE_SIZE);
             data[1] = 21;
             data[9] = 3;
             data[10] = 0x12;
             t.Post(WM_GET_SYSTEM_PARAMETERS, data, static_cast<LPARAM>(data.size()));
         },
         [](MessageTableTest& t) {
             // The main window's holder keeps the record in the all-users profile.
             std::ifstream file(t.profileDir / "AllUserProfile" / "SystemParameters.txt", std::ios::binary);
             // Reads the whole file on each poll, so an absent or half-written one just fails the
             // size check and is tried again. The expected 2246 bytes are the 2256 of the message
             // less its first 10.
             std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
             return bytes.size() == 2246 && bytes[0] == 0x12;
         }},
        {"WM_USER+126 state data",
         [](MessageTableTest& t) {
             // The id is at offset 8, the name at 10 and the first coordinate at 30. 41.5 has an
             // exact binary form, so the check may compare doubles with ==. The record is a local,
             // which is why it is sent and not posted.
             Bytes record = Message(62);
             Put16(record, 8, htons(17));
             PutText(record, 10, "Nevada");
             double latitude = 41.5;
             std::memcpy(record.data() + 30, &latitude, sizeof latitude);
             t.Send(WM_FILES_STATE_DATA, reinterpret_cast<WPARAM>(record.data()), 0);
         },
         [](MessageTableTest&) {
             return g_stateId.load() == 17 && GetIniParser()->GetStateName() == "Nevada" &&
                    GetIniParser()->GetDouble(IniVar::MAP_VIEW_LEFT_UPPER_LATTITUDE) == 41.5;
         }},
        {"WM_USER+126 from the OMC: the state data as received",
         [](MessageTableTest&) {
             // Bytes 0 and 1, here 15 and 21, make HandleOMCMessage treat this as state data. The
             // id and name differ from those of the row before, so values left over from it cannot
             // pass.
             Bytes message = Message(62);
             message[0] = 15;
             message[1] = 21;
             Put16(message, 8, htons(18));
             PutText(message, 10, "Oregon");
             HandleOMCMessage(reinterpret_cast<const char*>(message.data()), static_cast<int>(message.size()));
         },
         [](MessageTableTest&) { return g_stateId.load() == 18 && GetIniParser()->GetStateName() == "Oregon"; }},
        {"WM_USER+126 from the OMC shorter than the state record is logged and dropped",
         [](MessageTableTest&) {
             // At 40 bytes the id and name are present but the coordinates are cut off. Neither 19
             // nor Utah may be taken over: the check wants 18 and Oregon to remain.
             Bytes message = Message(40);
             message[0] = 15;
             message[1] = 21;
             Put16(message, 8, htons(19));
             PutText(message, 10, "Utah");
             HandleOMCMessage(reinterpret_cast<const char*>(message.data()), static_cast<int>(message.size()));
         },
         [](MessageTableTest& t) {
             return t.Logged("HandleStateData: message of 40 bytes is shorter than 62") && g_stateId.load() == 18 &&
                    GetIniParser()->GetStateName() == "Oregon";
         }},
        {"WM_USER+67 standby mode tells the operator; the active mode ends the notice",
         [](MessageTableTest& t) {
             t.noticeCaption.clear();
             // The script must be in place before mode 0 is posted, since the notice opens while
             // that message is handled. From inside the notice it reads the caption and posts mode
             // 1, whose handling closes the notice and lets the pumping return.
             ScriptNextModal(IDD_COMMON_MESSAGE_BOX, [&t](CDialog& notice) {
                 notice.GetWindowText(t.noticeCaption);
                 t.PostPlain(WM_OMC_MODE_INFO, 1);  // the server became active while the notice is open
             });
             t.PostPlain(WM_OMC_MODE_INFO, 0);
         },
         [](MessageTableTest& t) {
             return t.noticeCaption == "Standby OMC Server Limited operation" && t.window->GetOMCServerMode() == 1;
         }},
        {"WM_USER+125 ends the connection: connected, poll timer running",
         [](MessageTableTest& t) { t.PostPlain(WM_END_UPDATE_DATA); },
         [](MessageTableTest& t) {
             return t.window->GetStatusText(PANE_OMC) == "User bob connected to OMC" &&
                    GetOMCConnectionState() == OMC_STATE_CONNECTED &&
                    GetWindowTimerElapse(t.Hwnd(), TIMER_CONNECT_POLL) == CONNECT_POLL_MS;
         }},
        {"WM_TCP_TASK_EXIT with reason 0 and the loop off: disconnected, database cleared",
         [](MessageTableTest& t) {
             SetACPLoop(0);
             t.Send(WM_TCP_TASK_EXIT, 0, 0);
         },
         [](MessageTableTest& t) {
             // The row before left the link connected, the poll timer running and two resources in
             // the database, so each of these checks needs a real change.
             return GetOMCConnectionState() == OMC_STATE_DISCONNECTED &&
                    t.window->GetStatusText(PANE_OMC) == "Disconnected from OMC" && t.Db().GetResourceDBSize() == 0 &&
                    GetWindowTimerElapse(t.Hwnd(), TIMER_CONNECT_POLL) == 0;
         }},
        {"registered set-connected request", [](MessageTableTest&) { RequestSetConnectedToOMC(TRUE); },
         [](MessageTableTest& t) { return t.window->GetStatusText(PANE_OMC) == "User bob connected to OMC"; }},
        {"registered connection-UI request", [](MessageTableTest&) { RequestSetOMCConnectionUI(OMC_STATE_RELOADING); },
         [](MessageTableTest& t) { return t.MenuState(cmd::Logout) == kGreyed; }},
        {"WM_APP+103 without an OMC asks nothing",
         [](MessageTableTest& t) {
             // Boxes shown by earlier rows are dropped before the message is posted, so the count
             // of 0 speaks for this message alone.
             SetOMCConnectionState(OMC_STATE_DISCONNECTED);
             t.boxes->Clear();
             t.PostPlain(WM_APP_RELOAD);
         },
         [](MessageTableTest& t) {
             // A box that must not appear cannot be waited for. Without this pumping the check
             // would succeed at once, before the posted message had been handled.
             PumpEvents(20);
             return t.boxes->Count() == 0;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.deliver(*this);
        EXPECT_TRUE(PumpUntil([&] { return row.reached(*this); }, 3000));
    }
}

// The unit links' and the configuration replies.
TEST_F(MessageTableTest, UnitMessagesReachTheirHandlers)
{
    // Several rows use this unit until the illegal id row removes it. Rows placed after that one
    // may use its address but cannot expect it in the table.
    AddUnit(7, Ip("127.0.0.7"));
    const Row rows[] = {
        {"WM_USER+157 for a unit not in the table",
         [](MessageTableTest& t) { t.Send(WM_GU_LINK_LOST, Ip("127.0.0.6"), 0); },
         [](MessageTableTest& t) { return t.Logged("HandleStartGUTimer: gu with ip 127.0.0.6 is not in GU DB"); }},
        {"WM_USER+156 goes to the unit tree, which forgets a unit that never connected",
         [](MessageTableTest& t) {
             // The unit is put in first-connect mode before the failure is sent. It has an address
             // of its own, so its removal leaves unit 7 for the later rows.
             t.AddUnit(9, Ip("127.0.0.5"));
             t.Db().SetGUMode(Ip("127.0.0.5"), GU_MODE_FIRST_CONNECT);
             t.Send(WM_GU_FIRST_CONNECT_FAILED, Ip("127.0.0.5"), 0);
         },
         [](MessageTableTest& t) { return !t.Db().FindGUByIp(Ip("127.0.0.5")).second; }},
        {"WM_USER+165 is passed on to the unit tree (no mode change awaited: logged)",
         [](MessageTableTest& t) {
             Bytes reply = Message(GU_SHORT_REPLY_COPY_SIZE);
             Put32(reply, 8, 1234);
             t.Post(WM_LF_SYSTEM_MODE, reply, Ip("127.0.0.7"));
         },
         [](MessageTableTest& t) {
             return t.Logged("OnLFSystemModeMsg - waiting for msg with timestamp 0, got 1234");
         }},
        {"WM_USER+166 is sent on to the unit tree and freed",
         [](MessageTableTest& t) {
             Bytes reply = Message(GU_SHORT_REPLY_COPY_SIZE);
             // The status is a signed byte at offset 8, so -3 travels as 0xFD. The handler has to
             // read it as signed to find the matching error text.
             reply[8] = static_cast<BYTE>(-3);
             t.Post(WM_LOW_TIER_NOTIFICATION, reply, Ip("127.0.0.7"));
         },
         [](MessageTableTest& t) {
             return t.BoxSaid(GetOMCErrorString(-3) +
                              ". An error occured while initiating connection to GU 127.0.0.7 ");
         }},
        {"WM_USER+139 with 9 ports is refused",
         [](MessageTableTest& t) {
             Bytes reply = Message(RADIO_ACTIVITY_REPLY_SIZE);
             // The port count is at offset 28. The message has its full size, so 9 is refused for
             // passing the limit of 8 and not for a short record.
             Put16(reply, 28, htons(9));
             t.Post(WM_RADIO_ACTIVITY_STAT, reply, 10);
         },
         [](MessageTableTest& t) { return t.Logged("HandleRadioActivityStat: 9 port entries, at most 8"); }},
        {"WM_USER+139 shorter than 966 bytes",
         [](MessageTableTest& t) { t.Post(WM_RADIO_ACTIVITY_STAT, Message(500), 10); },
         [](MessageTableTest& t) { return t.Logged("message of 500 bytes is shorter than 966"); }},
        {"WM_USER+139 with 8 ports reaches the configuration manager (not awaited: logged)",
         [](MessageTableTest& t) {
             Bytes reply = Message(RADIO_ACTIVITY_REPLY_SIZE);
             // Eight is the largest count accepted, which together with the refusal of 9 fixes the
             // limit from both sides.
             Put16(reply, 28, htons(8));
             t.Post(WM_RADIO_ACTIVITY_STAT, reply, 10);
         },
         [](MessageTableTest& t) {
             return t.Logged("got sRadioActivityStatMsg message with seqNum 0, waiting for message with seqNum 0");
         }},
        {"WM_USER+155 answering an earlier request leaves the stamp of a retrieval started since",
         [](MessageTableTest& t) { t.PostDBInfo(11, 0x1111, 0x2222); },
         [](MessageTableTest& t) {
             // The log line shows that the reply was handled. Without it, an unchanged flag of
             // 0x2222 would also pass if nothing had arrived.
             return t.Logged("LOCAL_IP changed to 127.0.0.11") &&
                    t.Db().GetAddUpdateResourceFlag(Ip("127.0.0.11")) == 0x2222;
         }},
        {"WM_USER+155 answering the unit's pending request clears its stamp",
         [](MessageTableTest& t) { t.PostDBInfo(12, 0x3333, 0x3333); },
         [](MessageTableTest& t) {
             return t.Logged("LOCAL_IP changed to 127.0.0.12") &&
                    t.Db().GetAddUpdateResourceFlag(Ip("127.0.0.12")) == 0;
         }},
        {"WM_USER+155 shorter than 3981 bytes",
         [](MessageTableTest& t) { t.Post(WM_GU_DB_INFO, Message(100), Ip("127.0.0.7")); },
         [](MessageTableTest& t) { return t.Logged("HandleGUDBInfo: message of 100 bytes is shorter than 3981"); }},
        {"WM_USER+155 with the illegal id 0xFFFF removes the unit",
         [](MessageTableTest& t) {
             Bytes info = Message(DB_INFO_MESSAGE_SIZE);
             // 0xFFFF is the same in both byte orders, so no htons is needed here.
             Put16(info, 13, 0xFFFF);
             t.Post(WM_GU_DB_INFO, info, Ip("127.0.0.7"));
         },
         [](MessageTableTest& t) {
             return t.BoxSaid("ID of GU (127.0.0.7) is illegal. GU cannot be added. \nPlease return the GU to the "
                              "factory (GU ID should be reburn).") &&
                    !t.Db().FindGUByIp(Ip("127.0.0.7")).second;
         }},
        {"WM_USER+56 tells what the unit changed",
         [](MessageTableTest& t) {
             // WM_GU_DB_UPDATED carries just the code 3 and no address, so the unit named in the
             // box comes from this setting.
             SetCurrentGUIp(Ip("127.0.0.7"));
             t.PostPlain(WM_GU_DB_UPDATED, 3);
         },
         [](MessageTableTest& t) {
             return t.BoxSaid("GU [127.0.0.7] data was modified.\nAll GU resources connections will be cleared.\nGU "
                              "will restart now! ");
         }},
        {"WM_USER+20 type 4 of no running update chain is ignored",
         [](MessageTableTest& t) { t.Send(WM_GU_ACK, 4, Ip("127.0.0.7")); },
         [](MessageTableTest& t) {
             return t.Logged("acknowledge 4 from 127.0.0.7 belongs to no running update chain, ignored");
         }},
        {"WM_USER+169 without a message is the wait's time-out: the awaited unit is forgotten",
         [](MessageTableTest& t) {
             // An awaited unit is set first; otherwise the check for 0 would hold before the
             // time-out was handled.
             SetProgButtonsPendingGU(Ip("127.0.0.7"));
             t.Send(WM_PROG_BUTTONS_REPORT, 0, 0);
         },
         [](MessageTableTest&) { return GetProgButtonsPendingGU() == 0; }},
        {"WM_ADD_RESOURCE shorter than its configuration record",
         [](MessageTableTest& t) { t.Post(WM_APP_CONFIG_ADD_DEVICE, Message(200), 200); },
         [](MessageTableTest& t) {
             return t.Logged("HandleConfigRecordReply: message of 200 bytes is shorter than 3981");
         }},
        {"WM_UPDATE_RESOURCE configures the unit",
         [](MessageTableTest& t) {
             // This object serves to find the sheet's template id. The script then cancels the
             // sheet as soon as it opens; without it the modal loop would keep the handler, and so
             // the test, waiting.
             CConfigDevice probe;
             ScriptNextModal(probe.GetTemplateId(), [](CDialog& sheet) { sheet.EndDialog(IDCANCEL); });
             t.Post(WM_APP_CONFIG_UPDATE_DEVICE, Message(GU_DEVICE_RECORD_COPY_SIZE), GU_DEVICE_RECORD_COPY_SIZE);
         },
         [](MessageTableTest& t) { return t.Logged("CManageCardConfig::ConfigCard mode 1"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.deliver(*this);
        EXPECT_TRUE(PumpUntil([&] { return row.reached(*this); }, 3000));
    }
}

// Removal, addition and modification replies: only the awaited one counts; counts past the record are failures.
TEST_F(MessageTableTest, RemoveAddAndModifyRepliesMatchTheAwaitedRequest)
{
    CManageCardConfig* manager = window->GetManageCardConfigObject();
    // Greyed by hand first, so that the command's later return to 0 shows the awaited reply was
    // handled.
    window->GetMenu()->EnableMenuItem(cmd::RemoveGU, MF_BYCOMMAND | kGreyed);

    // A removal reply for another request only goes with its message.
    manager->SetRemoveCardConfigMsgFlag(55, 0);
    Bytes remove = Message(GU_DELETE_DEVICE_COPY_SIZE);
    // The stamp is at offset 8 in host order. 54 does not match the awaited 55, so the reply must
    // change neither the menu nor the flag.
    Put32(remove, 8, 54);
    Post(WM_CONFIG_DELETE_DEVICE, remove);
    // A dropped reply gives no sign to wait for, so the test pumps for a fixed time before
    // checking that nothing changed.
    PumpEvents(30);
    EXPECT_EQ(MenuState(cmd::RemoveGU), kGreyed);
    EXPECT_EQ(manager->GetRemoveCardConfigMsgFlag(), 55u);
    // The awaited one ends the wait and enables the command again.
    Put32(remove, 8, 55);
    Post(WM_CONFIG_DELETE_DEVICE, remove);
    EXPECT_TRUE(PumpUntil([&] { return MenuState(cmd::RemoveGU) == 0; }));
    EXPECT_EQ(manager->GetRemoveCardConfigMsgFlag(), 0u);

    // An add reply with an older stamp is dropped.
    SetPendingGUConfigRequestTime(77);
    Bytes add = Message(ADD_DEVICE_RECORD_SIZE);
    // In this record the status byte is at 8 and the stamp at 9. The status is already a refusal,
    // so if the stale stamp 76 were accepted the wait for 77 would end and show it.
    Put32(add, 9, 76);
    add[8] = static_cast<BYTE>(-66);
    Post(WM_CONFIG_ADD_DEVICE, add);
    PumpEvents(30);
    EXPECT_EQ(GetPendingGUConfigRequestTime(), 77u);
    // The awaited one, refused: the box names the unit, the wait ends and Add Gateway Unit is enabled again.
    window->GetMenu()->EnableMenuItem(cmd::AddGU, MF_BYCOMMAND | kGreyed);
    Put32(add, 9, 77);
    // The refused unit's address lies at offset 131 and must appear in the box's text.
    Put32(add, 131, Ip("127.0.0.8"));
    Post(WM_CONFIG_ADD_DEVICE, add);
    EXPECT_TRUE(PumpUntil([&] { return GetPendingGUConfigRequestTime() == 0; }));
    EXPECT_EQ(boxes->Last().request.caption, "Add Gateway Unit error");
    // rfind with position 0 tests whether the text starts with this prefix. The list of existing
    // resources that follows is left open.
    EXPECT_EQ(boxes->Last().request.text.rfind("OMC does not give the permission to add Gateway Unit [127.0.0.8]. " +
                                                   GetOMCErrorString(-66) + " \n Existing resources:\n",
                                               0),
              0u);
    EXPECT_EQ(MenuState(cmd::AddGU), 0u);

    // A modify reply whose port count runs past the record is a failure, not a read past its end.
    SetPendingGUConfigRequestTime(78);
    // The status stays 0, so the port count alone has to turn this reply into a failure. Ports
    // start at 407, leaving 1296 of the 1703 bytes. A port's status is at its offset 143, so a
    // port takes at least 144 bytes and ten need 1440.
    Bytes modify = Message(ADD_DEVICE_RECORD_SIZE);
    Put32(modify, 9, 78);
    modify[406] = 10;
    Post(WM_CONFIG_UPDATE_DEVICE, modify);
    EXPECT_TRUE(PumpUntil([&] { return GetPendingGUConfigRequestTime() == 0; }));
    EXPECT_TRUE(log->Has("HandleUpdateDeviceReplyFromOMC: 10 radio ports do not fit a record of 1703 bytes"));

    // Status -85 lists the refused ports.
    SetPendingGUConfigRequestTime(79);
    // The buffer is used again: it needs the new stamp 79, as the wait for 78 has ended, and its
    // count goes from 10 down to 1 so that the record is valid.
    Put32(modify, 9, 79);
    modify[8] = static_cast<BYTE>(-85);
    modify[406] = 1;
    // Within a port's entry the id is at 1, the name at 3 and the port's own status at 143. That
    // status is -66 while the reply's is -85, so the text shows which of the two the line uses.
    Put16(modify, 407 + 1, htons(300));
    PutText(modify, 407 + 3, "portA");
    modify[407 + 143] = static_cast<BYTE>(-66);
    Post(WM_CONFIG_UPDATE_DEVICE, modify);
    EXPECT_TRUE(PumpUntil([&] { return GetPendingGUConfigRequestTime() == 0; }));
    EXPECT_EQ(boxes->Last().request.caption, "Modify Gateway Unit error");
    std::string ports = "\n\t300 portA " + GetOMCErrorString(-66);
    EXPECT_NE(boxes->Last().request.text.find(ports), std::string::npos) << boxes->Last().request.text;
}

// Messages the main window does not act on: their heap copies go with them.
TEST_F(MessageTableTest, IgnoredMessagesFreeTheirCopies)
{
    // Pairs of a message and the size of its heap copy. The last has size 0, so an empty copy is
    // covered too.
    const std::pair<UINT, std::size_t> copies[] = {
        {WM_USER + 6, 20},   {WM_USER + 23, 54},  {WM_USER + 52, 222}, {WM_USER + 60, 20},    {WM_USER + 87, 100},
        {WM_USER + 88, 100}, {WM_USER + 133, 64}, {WM_USER + 149, 30}, {WM_USER + 152, 4829}, {WM_USER + 161, 0},
    };
    for (const auto& [message, size] : copies)
        Post(message, Message(size), static_cast<LPARAM>(size));
    // The posted messages are dispatched here, and their copies must be freed on the way. The
    // visible window shows merely that it survived them; a leaked copy is for the sanitizer to
    // report.
    PumpEvents(50);
    EXPECT_TRUE(window->IsWindowVisible());
}

}  // namespace
}  // namespace mainwindowtest
