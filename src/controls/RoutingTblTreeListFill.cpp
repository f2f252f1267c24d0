// The tree list of the unit tree filled from the system database. A member of the database object, defined here
// beside the tree-list control it fills, so that the database library does not reach up to the controls.
#include "controls/TreeMultiColumnCtrl.h"
#include "database/RoutingTblFillerTexts.h"
#include "database/RoutingTblIterator.h"
#include "database/UpwardServices.h"
#include "platform/Format.h"

#include <array>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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
// A resource row's texts: name, id, radio type and unit address.
constexpr size_t kResourceColumns = 4;

// Column 0 texts start with the image index of the cell's bitmap.
constexpr const char* IMAGE_PREFIX = "0:";

struct Counts {
    int total = 0;
    int offline = 0;
};

std::string CountedText(const sTerritoryHead& head, const Counts& counts)
{
    return CounterText(TerritoryName(head), counts.total, counts.total - counts.offline);
}

// One fill's view of the database, read in one pass each: the GU DB is walked once to find each unit address's
// unit, a unit's state is worked out once per address, a PSAP's counts once per PSAP, a radio type's name once per
// type. Nothing changes while the fill holds the database lock. The rows are collected and appended to the tree
// list in one step, each with its parent, text, bitmap and item data (its row plus one).
class TreeListFill {
public:
    TreeListFill(CRoutingTblIterator& db, CTreeMultiColumnCtrl& treeList)
        : m_db(db), m_treeList(treeList), m_firstKey(treeList.GetItemCount())
    {
        // The first unit with an address answers for it, as a look-up by address finds it.
        for (auto unit = m_db.GetGUDBBegin(); unit != m_db.GetGUDBEnd(); ++unit)
            m_unitByIp.emplace(m_db.GetGUIp(unit), unit);
    }

    void AppendRegion(const sRegionRecord& region, int parentRow)
    {
        Counts counts;
        for (const auto& [countyIdNet, position] : region.counties) {
            if (const sCountyRecord* county = m_db.GetCountyById(countyIdNet))
                Add(counts, CountOfCounty(*county));
        }
        if (counts.total == 0 && region.head.idNet != DEFAULT_REGION_ID_RAW)
            return;
        int regionRow = AppendRow(parentRow, CountedText(region.head, counts), REGION_BITMAP);
        for (const auto& [countyIdNet, position] : region.counties) {
            if (const sCountyRecord* county = m_db.GetCountyById(countyIdNet))
                AppendCounty(*county, regionRow);
        }
    }

    // Puts the collected rows into the tree list, then their bitmaps.
    void Finish()
    {
        if (m_rows.empty() || m_treeList.AppendItems(std::move(m_rows)) < 0)
            return;
        for (size_t i = 0; i < m_bitmaps.size(); ++i)
            m_treeList.SetCellBitmap(static_cast<LPARAM>(m_firstKey + static_cast<int>(i)), 0, m_bitmaps[i],
                                     BITMAP_SIZE, BITMAP_SIZE, 0);
    }

private:
    struct UnitState {
        bool offline = true;
        bool onLineInViews = false;
        std::string ipText;
    };
    struct RadioTypeName {
        bool known = false;
        std::string text;
    };

    static void Add(Counts& sum, const Counts& part)
    {
        sum.total += part.total;
        sum.offline += part.offline;
    }

    // Collects a row below parentRow with its column-0 text and bitmap; gives its key.
    int AppendRow(int parentRow, const std::string& text, UINT bitmap)
    {
        const int row = m_firstKey + static_cast<int>(m_rows.size());
        TreeItemRow item;
        item.parentKey = parentRow;
        item.texts.reserve(kResourceColumns);
        item.texts.push_back(IMAGE_PREFIX + text);
        item.data = static_cast<DWORD_PTR>(row) + 1;
        m_rows.push_back(std::move(item));
        m_bitmaps.push_back(bitmap);
        return row;
    }

    // The unit that answers for an address, as FindGUByIp finds it.
    std::pair<GuDBIter, bool> UnitByIp(DWORD ipNet) const
    {
        auto found = m_unitByIp.find(ipNet);
        return found == m_unitByIp.end() ? std::make_pair(m_db.GetGUDBEnd(), false)
                                         : std::make_pair(found->second, true);
    }
    // IsResourceOnLine of a resource of this address.
    bool AddressLinkUp(DWORD ipNet)
    {
        auto unit = UnitByIp(ipNet);
        return unit.second && m_db.IsGULinkUp(unit.first) != 0;
    }
    // IsGUOnLineByIp: the state of the first resource of the address's unit.
    bool UnitOnLine(DWORD ipNet)
    {
        auto unit = UnitByIp(ipNet);
        const WORD unitIdNet = unit.second ? m_db.GetGUId(unit.first) : 0;
        if (unitIdNet == 0)
            return false;
        GUResourcesRange range = m_db.GetGUResources(unitIdNet);
        if (m_db.IsGUResourcesRangeEmpty(range))
            return false;
        ResourceDBIter first = range.first->second;
        return m_db.IsResourceIterValid(first) && AddressLinkUp(first->second.routing.guIpNet);
    }

    // The resource when its unit is in the GU DB (each unit id looked up once).
    std::pair<ResourceDBIter, bool> ShownResource(WORD resIdNet)
    {
        auto resource = m_db.FindResourceById(resIdNet);
        if (resource.second && !UnitKnown(resource.first->second.routing.guIdNet))
            resource.second = false;
        return resource;
    }
    bool UnitKnown(WORD guIdNet)
    {
        auto [known, added] = m_unitKnown.try_emplace(guIdNet, false);
        if (added)
            known->second = m_db.FindGUById(guIdNet).second;
        return known->second;
    }
    // A shown resource's unit state, by its unit address: IsResourceOnLine, IsResourceOnLineInViews (the
    // resource's unit is in the GU DB) and the address as text.
    const UnitState& StateOf(ResourceDBIter resource)
    {
        const DWORD ipNet = resource->second.routing.guIpNet;  // a copy: the record is packed
        auto known = m_units.find(ipNet);
        if (known != m_units.end())
            return known->second;
        UnitState state;
        state.offline = !AddressLinkUp(ipNet);
        auto unit = UnitByIp(ipNet);
        state.onLineInViews = UnitOnLine(ipNet) && unit.second && m_db.GetGUConnectedToOtherCT(unit.first) == 0;
        m_db.GetResourceIpText(resource, state.ipText);
        return m_units.emplace(ipNet, std::move(state)).first->second;
    }
    const std::string& RadioTypeText(BYTE radioType)
    {
        RadioTypeName& name = m_radioTypeNames[radioType];
        if (!name.known) {
            if (!ReadRadioTypeName(radioType, name.text))
                name.text.clear();
            name.known = true;
        }
        return name.text;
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
        int countyRow = AppendRow(regionRow, CountedText(county.head, counts), COUNTY_BITMAP);
        for (const auto& [psapIdNet, position] : county.psaps) {
            if (const sPsapRecord* psap = m_db.GetPsapById(psapIdNet))
                AppendPsap(*psap, countyRow);
        }
    }
    void AppendPsap(const sPsapRecord& psap, int countyRow)
    {
        int psapRow = AppendRow(countyRow, CountedText(psap.head, CountOfPsap(psap)), PSAP_BITMAP);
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
        const UnitState& state = StateOf(resource);
        bool online = state.onLineInViews;
        UINT bitmap = workstation ? (online ? WS_ONLINE_BITMAP : WS_OFFLINE_BITMAP)
                                  : (online ? RADIO_ONLINE_BITMAP : RADIO_OFFLINE_BITMAP);
        AppendRow(psapRow, TextFromField(routing.resourceName, sizeof routing.resourceName), bitmap);
        std::vector<std::string>& texts = m_rows.back().texts;
        texts.push_back(std::to_string(NetToHost16(resource->first)));
        texts.push_back(workstation ? std::string("N/A") : RadioTypeText(routing.radioSettings.radioType));
        texts.push_back(state.ipText);
    }

    CRoutingTblIterator& m_db;
    CTreeMultiColumnCtrl& m_treeList;
    const int m_firstKey;
    std::unordered_map<DWORD, GuDBIter> m_unitByIp;
    std::unordered_map<DWORD, UnitState> m_units;
    std::unordered_map<WORD, bool> m_unitKnown;
    std::unordered_map<WORD, Counts> m_psapCounts;
    std::array<RadioTypeName, 256> m_radioTypeNames;
    std::vector<TreeItemRow> m_rows;
    std::vector<UINT> m_bitmaps;
};

}  // namespace

void CRoutingTblIterator::FillRegionTreeList(CTreeMultiColumnCtrl& treeList, int parentRow)
{
    CriticalSectionLock lock(m_dbLock);
    // A parent that is not a row of the list leaves the rows at the top level.
    if (parentRow >= treeList.GetItemCount())
        parentRow = -1;
    TreeListFill fill(*this, treeList);
    for (const auto& [regionIdNet, region] : m_regionDB)
        fill.AppendRegion(region, parentRow < 0 ? -1 : parentRow);
    fill.Finish();
}
