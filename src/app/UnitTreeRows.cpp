/*
 * Turns the system database into the rows of the unit tree, walking regions, counties, PSAPs and
 * resources from the top down. Each row's key is handed on as the parent of the rows below it, so
 * a parent is appended before its children. Counters are summed upwards from the PSAPs with the
 * same test that decides whether a resource gets a row, which keeps numbers and rows in step. The
 * functions callable from outside take the database lock; the helpers rely on their caller holding
 * it.
 */
#include "app/UnitTreeRows.h"

#include "app/TreeMultiColumnDlg.h"
#include "app/UnitViewLinks.h"
#include "comm/UnitLinkState.h"
#include "controls/TreeMultiColumnCtrl.h"
#include "database/ByteOrder.h"
#include "platform/Format.h"

#include <cstring>

namespace {

// A region or county with this id keeps its row even when it has no resources. The value is
// compared with idNet as stored, without a byte-order conversion.
constexpr WORD kDefaultTerritoryIdRaw = 0xFFFE;
constexpr int kIconSize = 18;

// Online resources are not stored: they are total minus offline, so both fields must be raised
// under the same conditions.
struct Counts {
    int total = 0;
    int offline = 0;
};

// The resource's unit when it is in the unit table.
std::pair<GuDBIter, bool> UnitOf(CRoutingTblIterator& db, ResourceDBIter resource)
{
    return db.FindGUById(db.GetResourceGUId(resource));
}

// Counts a resource when its iterator is valid and its unit is in the unit table; others enter
// neither number. The validity test stands first because the unit lookup reads through the
// iterator.
Counts CountPsap(CRoutingTblIterator& db, sPsapRecord& psap)
{
    Counts counts;
    for (auto& [idNet, resource] : psap.resources) {
        if (!db.IsResourceIterValid(resource) || !UnitOf(db, resource).second)
            continue;
        ++counts.total;
        if (db.IsResourceOnLine(resource) == 0)
            ++counts.offline;
    }
    return counts;
}

Counts CountCounty(CRoutingTblIterator& db, sCountyRecord& county)
{
    Counts counts;
    for (auto& [idNet, psap] : county.psaps) {
        Counts one = CountPsap(db, psap->second);
        counts.total += one.total;
        counts.offline += one.offline;
    }
    return counts;
}

Counts CountRegion(CRoutingTblIterator& db, sRegionRecord& region)
{
    Counts counts;
    for (auto& [idNet, county] : region.counties) {
        Counts one = CountCounty(db, county->second);
        counts.total += one.total;
        counts.offline += one.offline;
    }
    return counts;
}

std::string HeadName(const sTerritoryHead& head)
{
    // The length is bounded by the array, so a name that fills it without a terminating zero is
    // still read correctly.
    return std::string(head.name, strnlen(head.name, sizeof head.name));
}

// Appends at the end and returns the row's key, which the caller needs for the cells and for child
// rows. A negative parentKey leaves the row without a parent.
int AppendRow(CTreeMultiColumnCtrl& tree, const std::string& text, UINT icon, int parentKey)
{
    int key = tree.InsertItem(tree.GetItemCount(), ("0:" + text).c_str());
    tree.SetCellBitmap(key, 0, icon, kIconSize, kIconSize, 0);
    if (parentKey >= 0)
        tree.SetItemParent(key, parentKey);
    return key;
}

// The counter shows total and online: 5 resources with 2 offline give "{5/3}" after the name.
int AppendTerritoryRow(CTreeMultiColumnCtrl& tree, const sTerritoryHead& head, const Counts& counts, UINT icon,
                       int parentKey)
{
    return AppendRow(tree, Format("%s{%d/%d}", HeadName(head).c_str(), counts.total, counts.total - counts.offline),
                     icon, parentKey);
}

void AppendResourceRows(CRoutingTblIterator& db, CTreeMultiColumnCtrl& tree, sPsapRecord& psap, int parentKey)
{
    for (auto& [idNet, resource] : psap.resources) {
        if (!db.IsResourceIterValid(resource))
            continue;
        auto unit = UnitOf(db, resource);
        if (!unit.second)
            continue;
        bool workstation = db.GetResourceType(resource) == RESOURCE_TYPE_WS;
        // The icon needs both a thread handle and a connected link state, whereas the counters ask
        // IsResourceOnLine. A change to one of these conditions does not carry over to the other.
        bool connected = db.GetGUThreadHandle(unit.first) && db.GetGULinkState(unit.first) == GU_LINK_CONNECTED;
        UINT icon = workstation ? (connected ? IDB_WS_CONNECTED : IDB_WS_NOT_CONNECTED)
                                : (connected ? IDB_RADIO_CONNECTED : IDB_RADIO_NOT_CONNECTED);
        std::string name;
        db.GetResourceName(resource, name);
        int key = AppendRow(tree, name, icon, parentKey);
        // Ids are kept in network order and converted for display.
        tree.SetItemText(key, 1, Format("%d", NetToHost16(CBaseRoutingTbl::GetResIdFromIter(resource))));
        tree.SetItemText(key, 2,
                         workstation ? std::string("N/A")
                                     : GetRadioTypeRowName(FindRadioTypeRow(db.GetResourceRadioType(resource))));
        tree.SetItemText(key, 3, UnitIpText(db.GetGUIp(unit.first)));
    }
}

}  // namespace

// Goes through the resource table itself, not through the PSAPs, and returns the total. offline
// may be null when the caller wants no more than that.
int CountUnitResourcesAndOffline(CRoutingTblIterator& db, int* offline)
{
    CriticalSectionLock lock(db.GetDBLock());
    Counts counts;
    for (auto resource = db.GetResourceDBBegin(); resource != db.GetResourceDBEnd(); ++resource) {
        if (!UnitOf(db, resource).second)
            continue;
        ++counts.total;
        if (db.IsResourceOnLine(resource) == 0)
            ++counts.offline;
    }
    if (offline != nullptr)
        *offline = counts.offline;
    return counts.total;
}

void CountPsapUnitResourcesAndOffline(CRoutingTblIterator& db, sPsapRecord& psap, int& total, int& offline)
{
    CriticalSectionLock lock(db.GetDBLock());
    Counts counts = CountPsap(db, psap);
    total = counts.total;
    offline = counts.offline;
}

void FillUnitTreeRows(CRoutingTblIterator& db, CTreeMultiColumnCtrl& tree, int parentKey)
{
    // Held for the whole fill, so the counters and the rows below them describe the same state of
    // the database.
    CriticalSectionLock lock(db.GetDBLock());
    db.ForEachRegion(
        [&](CRoutingTblIterator&, sRegionRecord& region, void*, void*) {
            Counts regionCounts = CountRegion(db, region);
            // An empty region is left out together with its counties. Counties follow the same
            // rule below, but a PSAP in a shown county gets its row even with a count of {0/0}.
            if (regionCounts.total == 0 && region.head.idNet != kDefaultTerritoryIdRaw)
                return 0;
            int regionKey = AppendTerritoryRow(tree, region.head, regionCounts, IDB_TREE_REGION, parentKey);
            for (auto& [countyIdNet, countyPosition] : region.counties) {
                sCountyRecord& county = countyPosition->second;
                Counts countyCounts = CountCounty(db, county);
                if (countyCounts.total == 0 && county.head.idNet != kDefaultTerritoryIdRaw)
                    continue;
                int countyKey = AppendTerritoryRow(tree, county.head, countyCounts, IDB_TREE_COUNTY, regionKey);
                for (auto& [psapIdNet, psapPosition] : county.psaps) {
                    sPsapRecord& psap = psapPosition->second;
                    int psapKey = AppendTerritoryRow(tree, psap.head, CountPsap(db, psap), IDB_TREE_PSAP, countyKey);
                    AppendResourceRows(db, tree, psap, psapKey);
                }
            }
            return 0;
        },
        nullptr, nullptr);
}
