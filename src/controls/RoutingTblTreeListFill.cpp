// The tree list of the unit tree filled from the system database. A member of the database object, defined here
// beside the tree-list control it fills, so that the database library does not reach up to the controls.
#include "controls/TreeMultiColumnCtrl.h"
#include "database/RoutingTblHooks.h"
#include "database/RoutingTblIterator.h"
#include "platform/Format.h"

namespace {

// Cell bitmaps of column 0, 18 x 18.
constexpr UINT REGION_BITMAP = 269;
constexpr UINT COUNTY_BITMAP = 271;
constexpr UINT PSAP_BITMAP = 273;
constexpr UINT RADIO_OFFLINE_BITMAP = 275;
constexpr UINT RADIO_ONLINE_BITMAP = 277;
constexpr UINT WS_OFFLINE_BITMAP = 279;
constexpr UINT WS_ONLINE_BITMAP = 281;
constexpr int BITMAP_SIZE = 18;

// Column 0 texts start with the image index of the cell's bitmap.
constexpr const char* IMAGE_PREFIX = "0:";

struct Counts {
    int total = 0;
    int offline = 0;
};

std::string NameOf(const sTerritoryHead& head)
{
    return TextFromField(head.name, sizeof head.name);
}

// Appends a row below parentRow with its column-0 text and bitmap; its item data is its row plus one.
int AppendRow(CTreeMultiColumnCtrl& treeList, int parentRow, const std::string& text, UINT bitmap)
{
    int row = treeList.InsertItem(treeList.GetItemCount(), IMAGE_PREFIX + text);
    if (row < 0)
        return row;
    treeList.SetCellBitmap(row, 0, bitmap, BITMAP_SIZE, BITMAP_SIZE, 0);
    if (parentRow >= 0)
        treeList.SetItemParent(row, parentRow);
    treeList.SetItemData(row, static_cast<DWORD_PTR>(row) + 1);
    return row;
}

std::string CountedText(const sTerritoryHead& head, const Counts& counts)
{
    return Format("%s{%d/%d}", NameOf(head).c_str(), counts.total, counts.total - counts.offline);
}

Counts CountCounty(CRoutingTblIterator& db, sCountyRecord& county)
{
    Counts counts;
    db.ForEachPsapOfCounty(
        county.head.idNet,
        [&counts](CRoutingTblIterator& inner, sPsapRecord& psap, void*, void*) {
            inner.CountPsapResourcesAndOffline(psap, counts.total, counts.offline);
            return 0;
        },
        nullptr, nullptr);
    return counts;
}

Counts CountRegion(CRoutingTblIterator& db, WORD regionIdNet)
{
    Counts counts;
    db.ForEachCountyOfRegion(
        regionIdNet,
        [&counts](CRoutingTblIterator& inner, sCountyRecord& county, void*, void*) {
            Counts of = CountCounty(inner, county);
            counts.total += of.total;
            counts.offline += of.offline;
            return 0;
        },
        nullptr, nullptr);
    return counts;
}

void AppendResourceRow(CRoutingTblIterator& db, CTreeMultiColumnCtrl& treeList, int psapRow, ResourceDBIter resource)
{
    const sRoutingTblBinRecord& routing = resource->second.routing;
    bool workstation = routing.resourceType == RESOURCE_TYPE_WS;
    bool online = db.IsResourceOnLineInViews(resource);
    UINT bitmap = workstation ? (online ? WS_ONLINE_BITMAP : WS_OFFLINE_BITMAP)
                              : (online ? RADIO_ONLINE_BITMAP : RADIO_OFFLINE_BITMAP);
    int row = AppendRow(treeList, psapRow, TextFromField(routing.resourceName, sizeof routing.resourceName), bitmap);
    if (row < 0)
        return;
    treeList.SetItemText(row, 1, Format("%d", NetToHost16(resource->first)));
    std::string radioType = "N/A";
    if (!workstation && !ReadRadioTypeName(routing.radioSettings.radioType, radioType))
        radioType.clear();
    treeList.SetItemText(row, 2, radioType);
    std::string ip;
    db.GetResourceIpText(resource, ip);
    treeList.SetItemText(row, 3, ip);
}

void AppendPsapRows(CRoutingTblIterator& db, CTreeMultiColumnCtrl& treeList, int countyRow, sPsapRecord& psap)
{
    Counts counts;
    db.CountPsapResourcesAndOffline(psap, counts.total, counts.offline);
    int psapRow = AppendRow(treeList, countyRow, CountedText(psap.head, counts), PSAP_BITMAP);
    for (const auto& [resIdNet, position] : psap.resources) {
        auto resource = db.FindResourceById(resIdNet);
        if (resource.second && db.FindGUById(resource.first->second.routing.guIdNet).second)
            AppendResourceRow(db, treeList, psapRow, resource.first);
    }
}

}  // namespace

void CRoutingTblIterator::FillRegionTreeList(CTreeMultiColumnCtrl& treeList, int parentRow)
{
    CriticalSectionLock lock(m_dbLock);
    for (auto& [regionIdNet, region] : m_regionDB) {
        Counts counts = CountRegion(*this, regionIdNet);
        if (counts.total == 0 && regionIdNet != DEFAULT_REGION_ID_RAW)
            continue;
        int regionRow = AppendRow(treeList, parentRow, CountedText(region.head, counts), REGION_BITMAP);
        ForEachCountyOfRegion(
            regionIdNet,
            [&treeList, regionRow](CRoutingTblIterator& db, sCountyRecord& county, void*, void*) {
                Counts ofCounty = CountCounty(db, county);
                if (ofCounty.total == 0 && county.head.idNet != DEFAULT_COUNTY_ID_RAW)
                    return 0;
                int countyRow = AppendRow(treeList, regionRow, CountedText(county.head, ofCounty), COUNTY_BITMAP);
                db.ForEachPsapOfCounty(
                    county.head.idNet,
                    [&treeList, countyRow](CRoutingTblIterator& inner, sPsapRecord& psap, void*, void*) {
                        AppendPsapRows(inner, treeList, countyRow, psap);
                        return 0;
                    },
                    nullptr, nullptr);
                return 0;
            },
            nullptr, nullptr);
    }
}
