// The tree list of the unit tree filled from the system database. A member of the database object, defined here
// beside the tree-list control it fills, so that the database library does not reach up to the controls.
#include "controls/TreeMultiColumnCtrl.h"
#include "database/RoutingTblFillerTexts.h"
#include "database/RoutingTblIterator.h"
#include "database/UpwardServices.h"
#include "platform/Format.h"

#include <unordered_map>
#include <utility>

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
    return CounterText(TerritoryName(head), counts.total, counts.total - counts.offline);
}

// One fill's view of the database. A unit's link state is looked up once per unit address (the GU DB is walked to
// find a unit by its address, which over many units is the costly part of a fill) and a PSAP's counts once per
// PSAP; nothing changes while the fill holds the database lock.
class TreeListFill {
public:
    TreeListFill(CRoutingTblIterator& db, CTreeMultiColumnCtrl& treeList) : m_db(db), m_treeList(treeList) {}

    void AppendRegion(const sRegionRecord& region, int parentRow)
    {
        Counts counts;
        for (const auto& [countyIdNet, position] : region.counties) {
            if (const sCountyRecord* county = m_db.GetCountyById(countyIdNet))
                Add(counts, CountOfCounty(*county));
        }
        if (counts.total == 0 && region.head.idNet != DEFAULT_REGION_ID_RAW)
            return;
        int regionRow = AppendRow(m_treeList, parentRow, CountedText(region.head, counts), REGION_BITMAP);
        for (const auto& [countyIdNet, position] : region.counties) {
            if (const sCountyRecord* county = m_db.GetCountyById(countyIdNet))
                AppendCounty(*county, regionRow);
        }
    }

private:
    struct UnitState {
        bool offline = true;
        bool onLineInViews = false;
    };

    static void Add(Counts& sum, const Counts& part)
    {
        sum.total += part.total;
        sum.offline += part.offline;
    }

    // The resource when its unit is in the GU DB.
    std::pair<ResourceDBIter, bool> ShownResource(WORD resIdNet)
    {
        auto resource = m_db.FindResourceById(resIdNet);
        if (resource.second && !m_db.FindGUById(resource.first->second.routing.guIdNet).second)
            resource.second = false;
        return resource;
    }
    const UnitState& StateOf(ResourceDBIter resource)
    {
        const DWORD ipNet = resource->second.routing.guIpNet;  // a copy: the record is packed
        auto known = m_units.find(ipNet);
        if (known != m_units.end())
            return known->second;
        UnitState state;
        state.offline = m_db.IsResourceOnLine(resource) == 0;
        state.onLineInViews = m_db.IsResourceOnLineInViews(resource);
        return m_units.emplace(ipNet, state).first->second;
    }
    const Counts& CountOfPsap(const sPsapRecord& psap)
    {
        const WORD psapIdNet = psap.head.idNet;
        auto known = m_psapCounts.find(psapIdNet);
        if (known != m_psapCounts.end())
            return known->second;
        Counts counts;
        for (const auto& [resIdNet, position] : psap.resources) {
            auto resource = ShownResource(resIdNet);
            if (!resource.second)
                continue;
            ++counts.total;
            counts.offline += StateOf(resource.first).offline ? 1 : 0;
        }
        return m_psapCounts.emplace(psapIdNet, counts).first->second;
    }
    Counts CountOfCounty(const sCountyRecord& county)
    {
        Counts counts;
        for (const auto& [psapIdNet, position] : county.psaps) {
            if (const sPsapRecord* psap = m_db.GetPsapById(psapIdNet))
                Add(counts, CountOfPsap(*psap));
        }
        return counts;
    }

    void AppendCounty(const sCountyRecord& county, int regionRow)
    {
        Counts counts = CountOfCounty(county);
        if (counts.total == 0 && county.head.idNet != DEFAULT_COUNTY_ID_RAW)
            return;
        int countyRow = AppendRow(m_treeList, regionRow, CountedText(county.head, counts), COUNTY_BITMAP);
        for (const auto& [psapIdNet, position] : county.psaps) {
            if (const sPsapRecord* psap = m_db.GetPsapById(psapIdNet))
                AppendPsap(*psap, countyRow);
        }
    }
    void AppendPsap(const sPsapRecord& psap, int countyRow)
    {
        int psapRow = AppendRow(m_treeList, countyRow, CountedText(psap.head, CountOfPsap(psap)), PSAP_BITMAP);
        for (const auto& [resIdNet, position] : psap.resources) {
            auto resource = ShownResource(resIdNet);
            if (resource.second)
                AppendResource(resource.first, psapRow);
        }
    }
    void AppendResource(ResourceDBIter resource, int psapRow)
    {
        const sRoutingTblBinRecord& routing = resource->second.routing;
        bool workstation = routing.resourceType == RESOURCE_TYPE_WS;
        bool online = StateOf(resource).onLineInViews;
        UINT bitmap = workstation ? (online ? WS_ONLINE_BITMAP : WS_OFFLINE_BITMAP)
                                  : (online ? RADIO_ONLINE_BITMAP : RADIO_OFFLINE_BITMAP);
        int row =
            AppendRow(m_treeList, psapRow, TextFromField(routing.resourceName, sizeof routing.resourceName), bitmap);
        if (row < 0)
            return;
        m_treeList.SetItemText(row, 1, Format("%d", NetToHost16(resource->first)));
        std::string radioType = "N/A";
        if (!workstation && !ReadRadioTypeName(routing.radioSettings.radioType, radioType))
            radioType.clear();
        m_treeList.SetItemText(row, 2, radioType);
        std::string ip;
        m_db.GetResourceIpText(resource, ip);
        m_treeList.SetItemText(row, 3, ip);
    }

    CRoutingTblIterator& m_db;
    CTreeMultiColumnCtrl& m_treeList;
    std::unordered_map<DWORD, UnitState> m_units;
    std::unordered_map<WORD, Counts> m_psapCounts;
};

}  // namespace

void CRoutingTblIterator::FillRegionTreeList(CTreeMultiColumnCtrl& treeList, int parentRow)
{
    CriticalSectionLock lock(m_dbLock);
    TreeListFill fill(*this, treeList);
    for (const auto& [regionIdNet, region] : m_regionDB)
        fill.AppendRegion(region, parentRow);
}
