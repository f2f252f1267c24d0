// The unit database: insertion and re-keying, the link of a replaced entry, accessors and removal.
#include "DbTestRecords.h"

#include "database/RoutingTbl.h"
#include "database/RoutingTblIterator.h"
#include "support/UpwardServiceDoubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Records the sockets the database closes instead of closing them.
class GuDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto links = std::make_shared<ScriptedUnitLinks>();
        links->close = [this](int& socket, bool) {
            if (socket == -1) {
                return -1;
            }
            closed.push_back(socket);
            socket = -1;
            return 0;
        };
        ServiceSlot<IUnitLinks>::Install(links);
    }
    void TearDown() override { ServiceSlot<IUnitLinks>::Install(nullptr); }

    std::vector<std::pair<WORD, DWORD>> Entries()
    {
        std::vector<std::pair<WORD, DWORD>> entries;
        for (auto unit = db.GetGUDBBegin(); unit != db.GetGUDBEnd(); ++unit) {
            entries.emplace_back(NetToHost16(unit->first), unit->second.head.guIpNet);
        }
        return entries;
    }

    CRoutingTbl db;
    std::vector<int> closed;
};

struct InsertCase {
    const char* name;
    std::vector<std::pair<WORD, const char*>> inserts;  // unit id (host), IP
    std::vector<std::pair<WORD, const char*>> expected;
    WORD lastKey;
    bool lastInserted;
};

TEST_F(GuDatabaseTest, InsertReKeysReplacesAndKeepsTheDirectLocalAddress)
{
    const std::vector<InsertCase> cases = {
        {"added by IP, then its report re-keys it", {{0, "127.1.0.1"}, {7, "127.1.0.1"}}, {{7, "127.1.0.1"}}, 7, true},
        {"a second unit added by IP replaces the first",
         {{0, "127.1.0.1"}, {0, "127.1.0.2"}},
         {{0, "127.1.0.2"}},
         0,
         true},
        {"direct local unit keeps 10.0.0.1 under its id",
         {{0, "10.0.0.1"}, {9, "127.1.0.3"}},
         {{9, "10.0.0.1"}},
         9,
         true},
        {"known direct local unit keeps its address",
         {{0, "10.0.0.1"}, {9, "127.1.0.3"}, {9, "127.1.0.4"}},
         {{9, "10.0.0.1"}},
         9,
         true},
        {"known unit takes its new address", {{5, "127.1.0.5"}, {5, "127.1.0.6"}}, {{5, "127.1.0.6"}}, 5, true},
        {"a report of another unit leaves the key-0 unit",
         {{0, "127.1.0.1"}, {8, "127.1.0.8"}},
         {{0, "127.1.0.1"}, {8, "127.1.0.8"}},
         8,
         true},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.name);
        db.CloseAllGUConnectionsAndClearGUDB();
        std::pair<GuDBIter, bool> last;
        for (const auto& [id, ip] : c.inserts) {
            last = db.InsertGuIntoGUDB(Unit(id, ip));
        }
        std::vector<std::pair<WORD, DWORD>> expected;
        for (const auto& [id, ip] : c.expected) {
            expected.emplace_back(id, Ip(ip));
        }
        EXPECT_EQ(Entries(), expected);
        EXPECT_EQ(NetToHost16(db.GetGUId(last.first)), c.lastKey);
        EXPECT_EQ(last.second, c.lastInserted);
    }
}

TEST_F(GuDatabaseTest, ReKeyingKeepsModeAndOtherToolAndOnlyTheLocalFlagChangesForAKnownId)
{
    db.InsertGuIntoGUDB(Unit(0, "127.1.0.1"));
    ASSERT_EQ(db.SetGUMode(Ip("127.1.0.1"), GU_MODE_FIRST_CONNECT), 0);
    db.SetGUConnectedToOtherCTByIp(Ip("127.1.0.1"), 1);
    db.SetGUOtherCTIpByIp(Ip("127.1.0.1"), Ip("127.1.9.9"));

    auto rekeyed = db.InsertGuIntoGUDB(Unit(7, "127.1.0.1"));
    EXPECT_TRUE(rekeyed.second);
    EXPECT_EQ(db.GetGUMode(Ip("127.1.0.1")), GU_MODE_FIRST_CONNECT);
    EXPECT_EQ(db.GetGUConnectedToOtherCTByIp(Ip("127.1.0.1")), 1);
    EXPECT_EQ(db.GetGUOtherCTIpByIp(Ip("127.1.0.1")), Ip("127.1.9.9"));

    db.SetGULinkState(rekeyed.first, GU_LINK_LOSS_REPORTED);
    db.InsertGuIntoGUDB(Unit(7, "127.1.0.1", GU_LOCAL_AREA_MODE));
    EXPECT_EQ(db.GetGULocalAreaFlagByIp(Ip("127.1.0.1")), GU_LOCAL_AREA_MODE);
    EXPECT_EQ(db.GetGULinkStateByIp(Ip("127.1.0.1")), GU_LINK_LOSS_REPORTED);
}

// The link of a key-0 entry: it passes to the re-keyed entry of the same unit and is closed when
// another unit replaces it; nothing is closed twice and nothing in use is closed.
TEST_F(GuDatabaseTest, LinkOfAReplacedKeyZeroEntryPassesOnOrIsClosed)
{
    struct Case {
        const char* name;
        const char* firstIp;
        WORD secondId;
        const char* secondIp;
        int secondSocket;  // what the second record brings
        std::vector<int> expectedClosed;
        int expectedSocket;  // of the entry left
        bool threadKept;     // the entry left holds the first entry's thread handle
    };
    const std::vector<Case> cases = {
        {"re-key without a link of its own takes over the link", "127.1.0.1", 7, "127.1.0.1", 0, {}, 11, true},
        {"re-key with the same socket keeps it", "127.1.0.1", 7, "127.1.0.1", 11, {}, 11, true},
        {"re-key with another socket closes the old one", "127.1.0.1", 7, "127.1.0.1", 12, {11}, 12, true},
        {"another unit added by IP closes the replaced link", "127.1.0.1", 0, "127.1.0.2", 0, {11}, 0, false},
        {"direct local unit keeps its link under its id", "10.0.0.1", 9, "127.1.0.3", 0, {}, 11, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.CloseAllGUConnectionsAndClearGUDB();
        closed.clear();
        auto first = db.InsertGuIntoGUDB(Unit(0, c.firstIp));
        db.SetGUSocket(first.first, 11);
        HANDLE thread = CreateEvent(TRUE, FALSE);
        db.SetGUThreadHandle(first.first, thread);

        sGuDbRecord second = Unit(c.secondId, c.secondIp);
        second.connection.socket = c.secondSocket;
        auto result = db.InsertGuIntoGUDB(second);

        EXPECT_EQ(closed, c.expectedClosed);
        EXPECT_EQ(db.GetGUDBSize(), 1u);
        EXPECT_EQ(db.GetGUSocket(result.first), c.expectedSocket);
        EXPECT_EQ(db.GetGUThreadHandle(result.first) == thread, c.threadKept);
    }
}

TEST_F(GuDatabaseTest, RemovalClosesTheLinkOnceAndUnknownUnitsGiveNeutralValues)
{
    auto unit = db.InsertGuIntoGUDB(Unit(3, "127.1.0.3"));
    db.SetGUSocket(unit.first, 21);
    db.SetGUThreadHandle(unit.first, CreateEvent(TRUE, FALSE));
    db.RemoveGUFromGUDBByIp(Ip("127.1.0.3"));
    EXPECT_EQ(closed, std::vector<int>{21});
    EXPECT_EQ(db.GetGUDBSize(), 0u);
    db.RemoveGUFromGUDBById(Id(3));
    EXPECT_EQ(closed, std::vector<int>{21});

    const GuDBIter end = db.GetGUDBEnd();
    std::string text;
    db.GetGUIpText(end, text);
    EXPECT_EQ(text, "N/A");
    EXPECT_EQ(db.GetGUId(end), 0);
    EXPECT_EQ(db.GetGUIp(end), 0u);
    EXPECT_EQ(db.GetGUSocket(end), 0);
    EXPECT_FALSE(db.GetGUThreadHandle(end));
    EXPECT_EQ(db.GetGUConnectionData(end), nullptr);
    const DWORD unknown = Ip("127.1.0.99");
    EXPECT_EQ(db.GetGUMode(unknown), 0u);
    EXPECT_EQ(db.SetGUMode(unknown, 1), -1);
    EXPECT_EQ(db.SetAddUpdateResourceFlag(unknown, 5), -1);
    EXPECT_EQ(db.SetRemoveCardConfigMsgFlag(unknown, 5), -1);
    EXPECT_EQ(db.SetAudioMonitoringFlag(unknown, 5), -1);
    EXPECT_EQ(db.GetAddUpdateResourceFlag(unknown), 0u);
    EXPECT_EQ(db.IsGUOnLineByIp(unknown), -1);
}

// A unit position kept across operations: valid while its unit lives; once the unit is removed or the database
// cleared, the check and the accessors answer without reading the freed entry.
TEST_F(GuDatabaseTest, AKeptPositionOfARemovedUnitIsInvalid)
{
    struct Case {
        const char* name;
        WORD keptId;  // 99 is not in the database: the kept position is the end
        std::function<void(CRoutingTbl&)> after;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"live", 3, [](CRoutingTbl&) {}, true},
        {"another unit removed", 3, [](CRoutingTbl& units) { units.RemoveGUFromGUDBById(Id(4)); }, true},
        {"removed by id", 3, [](CRoutingTbl& units) { units.RemoveGUFromGUDBById(Id(3)); }, false},
        {"removed by address", 4, [](CRoutingTbl& units) { units.RemoveGUFromGUDBByIp(Ip("127.1.0.4")); }, false},
        {"all units cleared", 3, [](CRoutingTbl& units) { units.CloseAllGUConnectionsAndClearGUDB(); }, false},
        {"end of the database", 99, [](CRoutingTbl&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.CloseAllGUConnectionsAndClearGUDB();
        db.InsertGuIntoGUDB(Unit(3, "127.1.0.3"));
        db.InsertGuIntoGUDB(Unit(4, "127.1.0.4"));
        const GuDBIter kept = db.FindGUById(Id(c.keptId)).first;
        c.after(db);
        EXPECT_EQ(db.IsGUIteratorValid(kept), c.valid);
        EXPECT_EQ(db.GetGUId(kept), c.valid ? Id(c.keptId) : 0);
        db.SetGUSocket(kept, 33);
        EXPECT_EQ(db.GetGUSocket(kept), c.valid ? 33 : 0);
        db.SetGUSocket(kept, 0);
    }
}

// Re-keying erases the key-0 entry and inserts the unit under its id, perhaps in the same memory: the kept key-0
// position is then valid exactly when it names a live entry, and that entry carries the unit's id.
TEST_F(GuDatabaseTest, AKeptKeyZeroPositionAfterReKeyingNamesALiveEntryOrNone)
{
    const GuDBIter kept = db.InsertGuIntoGUDB(Unit(0, "127.1.0.1")).first;
    db.InsertGuIntoGUDB(Unit(7, "127.1.0.1"));
    const GuDBIter rekeyed = db.FindGUById(Id(7)).first;
    EXPECT_EQ(db.IsGUIteratorValid(kept), kept == rekeyed);
    EXPECT_EQ(db.GetGUId(kept), kept == rekeyed ? Id(7) : 0);
    EXPECT_TRUE(db.IsGUIteratorValid(rekeyed));
}

TEST_F(GuDatabaseTest, CloseConnectionClosesSocketAndHandleButNotAnEmptySocket)
{
    auto unit = db.InsertGuIntoGUDB(Unit(4, "127.1.0.4"));
    db.CloseGUConnection(unit.first);
    EXPECT_TRUE(closed.empty());

    db.SetGUSocket(unit.first, 31);
    db.SetGUThreadHandle(unit.first, CreateEvent(TRUE, FALSE));
    db.CloseGUConnectionByIp(Ip("127.1.0.4"));
    EXPECT_EQ(closed, std::vector<int>{31});
    EXPECT_EQ(db.GetGUSocket(unit.first), -1);
    EXPECT_FALSE(db.GetGUThreadHandle(unit.first));
}

TEST_F(GuDatabaseTest, RequestFlagsResetTogether)
{
    auto unit = db.InsertGuIntoGUDB(Unit(4, "127.1.0.4"));
    const DWORD ip = Ip("127.1.0.4");
    db.SetAddUpdateResourceFlag(ip, 1);
    db.SetRemoveCardConfigMsgFlag(ip, 2);
    db.SetAudioMonitoringFlag(ip, 3);
    db.SetGUConnectAllPendingByIp(ip, 1);
    db.ResetGURequestFlags(unit.first);
    EXPECT_EQ(db.GetAddUpdateResourceFlag(ip), 0u);
    EXPECT_EQ(db.GetGURemoveCardConfigMsgFlag(ip), 0u);
    EXPECT_EQ(db.GetAudioMonitoringFlag(ip), 0u);
    EXPECT_EQ(db.GetGUConnectAllPendingByIp(ip), 1u);
}

TEST_F(GuDatabaseTest, OnLineStatusFollowsTheUnitsLink)
{
    auto unit = db.InsertGuIntoGUDB(Unit(6, "127.1.0.6"));
    auto resource = db.InsertResourceRecord(Resource(60, 6, "radio-60", "127.1.0.6"));
    ASSERT_TRUE(resource.second);
    EXPECT_EQ(db.IsResourceOnLine(resource.first), 0);

    db.SetGUSocket(unit.first, 41);
    db.SetGUThreadHandle(unit.first, CreateEvent(TRUE, FALSE));
    EXPECT_EQ(db.IsResourceOnLine(resource.first), 1);
    EXPECT_EQ(db.IsGUOnLineByIp(Ip("127.1.0.6")), 1);

    db.SetGULinkState(unit.first, GU_LINK_LOSS_REPORTED);
    EXPECT_EQ(db.IsResourceOnLine(resource.first), 0);
    db.SetGULinkState(unit.first, GU_LINK_CONNECTED);
    db.SetGUSocket(unit.first, -1);
    EXPECT_EQ(db.IsResourceOnLine(resource.first), 0);

    EXPECT_EQ(db.IsResourceOnLine(db.GetResourceDBEnd()), -1);
    EXPECT_EQ(db.IsResourceOnLineById(Id(61)), -1);
    db.InsertGuIntoGUDB(Unit(0, "127.1.0.7"));
    EXPECT_EQ(db.IsGUOnLineByIp(Ip("127.1.0.7")), -1);
}

// With the default socket close, removing a unit wakes its receive task blocked on the socket; the
// task's later look-up by IP finds no unit.
TEST(GuDatabaseLinkTest, RemovingAUnitEndsItsBlockedReceiveTask)
{
    int pair[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    CRoutingTbl db;
    const DWORD ip = Ip("127.1.0.9");
    auto unit = db.InsertGuIntoGUDB(Unit(9, "127.1.0.9"));
    db.SetGUSocket(unit.first, pair[0]);

    const int taskSocket = pair[0];
    auto task = std::async(std::launch::async, [&db, taskSocket, ip] {
        char byte = 0;
        const ssize_t received = recv(taskSocket, &byte, 1, 0);
        return received <= 0 && !db.FindGUByIp(ip).second;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    db.RemoveGUFromGUDBByIp(ip);
    ASSERT_EQ(task.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(task.get());
    close(pair[1]);
}

// A socket that a receive task reads is only shut down when its unit goes: the task wakes, and the descriptor stays
// open until the task closes it itself, so its number cannot be given to another link while the task holds it.
TEST(GuDatabaseLinkTest, ASocketReadByAReceiveTaskIsClosedByTheTaskAfterItEnded)
{
    int pair[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    CRoutingTbl db;
    const DWORD ip = Ip("127.1.0.10");
    auto unit = db.InsertGuIntoGUDB(Unit(10, "127.1.0.10"));
    db.SetGUSocket(unit.first, pair[0]);

    const int taskSocket = pair[0];
    std::atomic<bool> woke{false};
    std::atomic<bool> openWhenWoken{false};
    HANDLE task = CreateThread([&woke, &openWhenWoken, taskSocket]() -> DWORD {
        char byte = 0;
        woke = recv(taskSocket, &byte, 1, 0) <= 0;
        openWhenWoken = fcntl(taskSocket, F_GETFD) != -1;
        close(taskSocket);
        return 0;
    });
    db.SetGUThreadHandle(unit.first, task);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    db.RemoveGUFromGUDBByIp(ip);
    ASSERT_EQ(WaitForSingleObject(task, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(woke.load());
    EXPECT_TRUE(openWhenWoken.load()) << "the database closed the descriptor while the task still held it";
    close(pair[1]);
}

}  // namespace

namespace {

// A unit's report at an address: another unit there (not id 0, not the reporter), or a resource there that belongs
// to another unit, is a conflict.
TEST_F(GuDatabaseTest, ConflictsAtAnAddressNameAnotherUnitOrAnotherUnitsResource)
{
    db.InsertGuIntoGUDB(Unit(0, "127.1.0.1"));  // added by address, not yet reported
    db.InsertGuIntoGUDB(Unit(7, "127.1.0.2"));
    db.InsertGuIntoGUDB(Unit(9, "127.1.0.2"));
    db.InsertResourceRecord(Resource(20, 4, "radio-20", "127.1.0.4"));
    db.InsertResourceRecord(Resource(21, 5, "radio-21", "127.1.0.5"));
    struct Case {
        const char* name;
        const char* ip;
        WORD reporter;
        int otherUnit;  // host id of the unit found, 0 for none
        bool otherResource;
    };
    const std::vector<Case> cases = {
        {"only the unit added by address", "127.1.0.1", 3, 0, false},
        {"the first other unit in id order", "127.1.0.2", 3, 7, false},
        {"the reporter itself is no conflict", "127.1.0.2", 7, 9, false},
        {"nothing at the address", "127.1.0.3", 3, 0, false},
        {"the reporter's own resource", "127.1.0.4", 4, 0, false},
        {"another unit's resource", "127.1.0.5", 4, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto other = db.FindOtherGUByIp(Ip(c.ip), HostToNet16(c.reporter));
        EXPECT_EQ(other.second ? NetToHost16(other.first->first) : 0, c.otherUnit);
        EXPECT_EQ(db.HasResourceAtIpOfOtherGU(Ip(c.ip), HostToNet16(c.reporter)), c.otherResource);
    }
}

// The look-ups by address follow every change of the units and resources: a unit that moves, one added by address
// that reports its id, a unit removed, a resource deleted, the stores cleared.
TEST_F(GuDatabaseTest, LookUpsByAddressFollowEveryChangeOfUnitsAndResources)
{
    auto unitAt = [this](const char* ip) {
        auto unit = db.FindGUByIp(Ip(ip));
        return unit.second ? static_cast<int>(NetToHost16(unit.first->first)) : -1;
    };
    db.InsertGuIntoGUDB(Unit(0, "127.1.0.1"));
    db.InsertGuIntoGUDB(Unit(9, "127.1.0.2"));
    db.InsertGuIntoGUDB(Unit(7, "127.1.0.2"));
    EXPECT_EQ(unitAt("127.1.0.1"), 0);
    EXPECT_EQ(unitAt("127.1.0.2"), 7);  // the first in id order, whatever the order of insertion

    db.InsertGuIntoGUDB(Unit(5, "127.1.0.1"));  // the unit added by address reports its id
    EXPECT_EQ(unitAt("127.1.0.1"), 5);
    EXPECT_EQ(db.FindOtherGUByIp(Ip("127.1.0.1"), HostToNet16(3)).second, true);

    db.InsertGuIntoGUDB(Unit(7, "127.1.0.3"));  // unit 7 moves
    EXPECT_EQ(unitAt("127.1.0.2"), 9);
    EXPECT_EQ(unitAt("127.1.0.3"), 7);
    EXPECT_FALSE(db.FindOtherGUByIp(Ip("127.1.0.2"), HostToNet16(9)).second);

    db.RemoveGUFromGUDBById(HostToNet16(9));
    EXPECT_EQ(unitAt("127.1.0.2"), -1);

    CRoutingTblIterator store;  // the resource store with its deletion
    store.InsertResourceRecord(Resource(20, 4, "radio-20", "127.1.0.4"));
    store.InsertResourceRecord(Resource(21, 4, "radio-21", "127.1.0.4"));
    EXPECT_TRUE(store.HasResourceAtIpOfOtherGU(Ip("127.1.0.4"), HostToNet16(3)));
    store.DeleteResource(store.FindResourceById(HostToNet16(20)).first, 1);
    EXPECT_TRUE(store.HasResourceAtIpOfOtherGU(Ip("127.1.0.4"), HostToNet16(3)));  // one is left
    store.DeleteResource(store.FindResourceById(HostToNet16(21)).first, 1);
    EXPECT_FALSE(store.HasResourceAtIpOfOtherGU(Ip("127.1.0.4"), HostToNet16(3)));
    store.InsertResourceRecord(Resource(22, 4, "radio-22", "127.1.0.4"));
    store.ClearResourceDB();
    EXPECT_FALSE(store.HasResourceAtIpOfOtherGU(Ip("127.1.0.4"), HostToNet16(3)));

    db.CloseAllGUConnectionsAndClearGUDB();
    EXPECT_EQ(unitAt("127.1.0.1"), -1);
    EXPECT_EQ(unitAt("127.1.0.3"), -1);
}

}  // namespace
