// Several receive-task threads reach their units by IP, one operation at a time, while the GUI thread
// adds, re-keys and removes units and resources. Run under AddressSanitizer (and ThreadSanitizer in
// its own build): no report, and every thread ends within a bounded time.
#include "DbTestRecords.h"

#include "database/RoutingTblIterator.h"
#include "support/UpwardServiceDoubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <vector>

namespace {

// More units than workers, yet the workers still meet: worker 0 in round 1 and worker 1 in round 0
// both take unit 1.
constexpr int UNITS = 6;
constexpr int WORKERS = 4;
constexpr int GUI_ROUNDS = 300;
// Applies to each wait on a task, not to all of them together.
constexpr auto JOIN_LIMIT = std::chrono::seconds(60);

std::string UnitIp(int unit)
{
    return Format("127.6.0.%d", unit + 1);
}

// A unit's receive task: every access to the unit goes through the database by its IP.
void ReceiveTask(CRoutingTblIterator& db, int worker, const std::atomic<bool>& stop)
{
    int round = 0;
    // The flag is read once per round, so a round that has begun is finished before the thread
    // ends.
    while (!stop.load()) {
        const int unit = (worker + round) % UNITS;
        const DWORD ip = Ip(UnitIp(unit).c_str());
        db.SetAddUpdateResourceFlag(ip, static_cast<DWORD>(round));
        db.GetAddUpdateResourceFlag(ip);
        db.GetGUMode(ip);
        db.SetGULinkStateByIp(ip, GU_LINK_CONNECTED);
        db.GetGUConnectedToOtherCTByIp(ip);
        db.IsGUOnLineByIp(ip);
        {
            // Storing the socket after connecting: find and store under one hold of the lock.
            RoutingTblLock lock(db);
            // The iterator in entry may be used only while the lock is held, because the GUI
            // thread can remove the unit as soon as it is released.
            auto entry = db.FindGUByIp(ip);
            // Socket 0 means none stored yet. Without this check a later round would overwrite the
            // socket and the event handle of a live connection.
            if (entry.second && db.GetGUSocket(entry.first) == 0) {
                db.SetGUSocket(entry.first, 1000 + unit);
                db.SetGUThreadHandle(entry.first, CreateEvent(TRUE, FALSE));
            }
        }
        if (round % 7 == 0) {
            db.CloseGUConnectionByIp(ip);  // the loss handling
        }
        {
            RoutingTblLock lock(db);
            // Resource ids run from 100 to 105, the same formula as in the GUI loop, so lookups
            // hit records that come and go.
            auto resource = db.FindResourceById(Id(static_cast<WORD>(100 + unit)));
            if (resource.second) {
                std::string name;
                db.GetResourceName(resource.first, name);
                db.IsResourceOnLine(resource.first);
                db.GetRadioSipCallsNum(resource.first);
            }
        }
        ++round;
    }
}

// The OMC task: talk paths and SIP lines of the resources that exist at the moment.
void OmcTask(CRoutingTblIterator& db, const std::atomic<bool>& stop)
{
    int round = 0;
    while (!stop.load()) {
        // Neighbouring resources form a pair, and the last wraps round: round 5 pairs 105 with
        // 100.
        const WORD a = static_cast<WORD>(100 + round % UNITS);
        const WORD b = static_cast<WORD>(100 + (round + 1) % UNITS);
        {
            // Both lookups and both connections need one hold of the lock, or a resource could go
            // between finding and joining it.
            RoutingTblLock lock(db);
            auto resourceA = db.FindResourceById(Id(a));
            auto resourceB = db.FindResourceById(Id(b));
            if (resourceA.second && resourceB.second) {
                sConnectionRecord connection;
                // The path is entered from both ends, once per direction.
                db.AddConnection(resourceA.first, resourceB.first, connection);
                db.AddConnection(resourceB.first, resourceA.first, connection);
            }
        }
        sSipCallRecord line;
        std::memset(&line, 0, sizeof line);
        line.lineIndex = static_cast<BYTE>(round % SIP_LINES_PER_WS);
        line.radioResourceIdNet = Id(b);
        CopyText(line.sipPhoneName, sizeof line.sipPhoneName, "phone");
        // Called by id without an outer lock, so the resource may be absent at that moment.
        db.SetSipCallLine(Id(a), line);
        if (round % 3 == 0) {
            db.DeleteSipCallLine(Id(a), round % SIP_LINES_PER_WS);
        }
        // Ids repeat after 50 rounds, so later calls meet ids that were added before.
        db.AddPsap(Head(Id(static_cast<WORD>(round % 50)), "psap", Id(2)));
        ++round;
    }
}

TEST(ConcurrencyTest, ReceiveTasksAndTheGuiThreadShareTheDatabaseSafely)
{
    // The close callback can run on several threads at once, so the plain counter needs its own
    // mutex.
    std::mutex closedMutex;
    int closedCount = 0;
    auto links = std::make_shared<ScriptedUnitLinks>();
    links->close = [&](int& socket, bool) {
        // A socket already at -1 is not counted again. The callback sets the database's value to
        // -1 through the reference, which makes a repeated close harmless to the count.
        if (socket == -1) {
            return -1;
        }
        std::lock_guard<std::mutex> guard(closedMutex);
        ++closedCount;
        socket = -1;
        return 0;
    };
    // Installed before the database is made and so removed after it is destroyed, which keeps the
    // link double reachable for the database's whole life.
    ScopedService<IUnitLinks> installed(links);

    CRoutingTblIterator db;
    const DWORD group = HostToNet32(1);
    db.AddGroup(group, "group-1", 2);
    std::atomic<bool> stop{false};
    // Declared after db and stop. The futures of std::async wait in their destructors, so the
    // threads end before the objects they refer to.
    std::vector<std::future<void>> tasks;
    for (int worker = 0; worker < WORKERS; ++worker) {
        // The launch policy forces a real thread; a deferred task would not run until waited for.
        // The worker number is copied because the loop variable changes.
        tasks.push_back(std::async(std::launch::async, [&db, worker, &stop] { ReceiveTask(db, worker, stop); }));
    }
    tasks.push_back(std::async(std::launch::async, [&db, &stop] { OmcTask(db, stop); }));

    // The GUI thread: units added by IP, re-keyed by their reports, removed; resources come and go.
    for (int round = 0; round < GUI_ROUNDS; ++round) {
        const int unit = round % UNITS;
        const std::string ip = UnitIp(unit);
        const WORD unitId = static_cast<WORD>(unit + 1);
        const WORD resourceId = static_cast<WORD>(100 + unit);
        // The unit first enters with id 0, known by address alone, and the second insertion gives
        // the same address its real id.
        db.InsertGuIntoGUDB(Unit(0, ip.c_str()));
        db.SetGUMode(Ip(ip.c_str()), GU_MODE_FIRST_CONNECT);
        db.InsertGuIntoGUDB(Unit(unitId, ip.c_str()));
        auto resource =
            db.InsertResourceRecord(Resource(resourceId, unitId, Format("res-%d", resourceId).c_str(), ip.c_str()));
        if (resource.second && round % 2 == 0) {
            db.AddResourceToGroups(resource.first, 1, &group);
        }
        // As 3 divides the six units, this hits units 2 and 5 alone (rounds 2, 5, 8 and so on);
        // the others stay for the whole run.
        if (round % 3 == 2) {
            db.RemoveGUFromGUDBById(Id(unitId));
            RoutingTblLock lock(db);
            GUResourcesRange range = db.GetGUResources(Id(unitId));
            while (range.first != range.second) {
                // The successor is taken before the removal, which invalidates the current
                // iterator.
                GUResourcesIter next = std::next(range.first);
                db.RemoveUnitResourceEntry(range.first);
                range.first = next;
            }
        }
        if (round % 5 == 4) {
            db.CalculatePrivileges();
        }
        if (round % 11 == 10) {
            db.ForEachGU([](CRoutingTblIterator&, GuDBIter, void*, void*) -> BYTE { return 1; }, nullptr, nullptr);
        }
    }
    stop = true;
    for (auto& task : tasks) {
        if (task.wait_for(JOIN_LIMIT) != std::future_status::ready) {
            ADD_FAILURE() << "a thread did not end: deadlock";
            // Returning is not possible with a stuck thread: the future's destructor would wait
            // for it without end.
            std::abort();
        }
    }
    db.CloseAllGUConnectionsAndClearGUDB();
    EXPECT_EQ(db.GetGUDBSize(), 0u);
    // Read without the mutex because the other threads have ended by now.
    EXPECT_GT(closedCount, 0);
}

}  // namespace
