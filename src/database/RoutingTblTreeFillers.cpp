// The territory tree and the groups tree of the views, their counters, and the counts behind them.
#include "database/RoutingTblFillerTexts.h"
#include "database/RoutingTblIterator.h"
#include "database/UpwardServices.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "platform/Format.h"
#include "platform/TreeCtrl.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace {

// Images of the territory and groups trees; the selected image is the next one.
constexpr int REGION_IMAGE = 2;
constexpr int COUNTY_IMAGE = 4;
constexpr int PSAP_IMAGE = 6;
constexpr int RADIO_IMAGE = 8;
// "Configured" means that the hosting unit's configuration file exists, as
// UnitHasConfigurationFile finds it.
constexpr int RADIO_CONFIGURED_IMAGE = 10;
constexpr int WS_IMAGE = 12;
constexpr int WS_CONFIGURED_IMAGE = 14;
constexpr int GROUP_IMAGE = 16;

// A PSAP item has the root, its region and its county above it.
constexpr int PSAP_ITEM_ANCESTORS = 3;

// The UTF-8 bytes of U+00B0, written as escapes so that the encoding of the source file doesn't
// matter.
constexpr const char* DEGREE_SIGN = "\xC2\xB0";
constexpr UINT ITEM_FIELDS = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;

std::string GroupName(const sGroupHead& head)
{
    return TextFromField(head.groupName, sizeof head.groupName);
}

// n is the number of resources and m the number of configured ones. With the info flag set,
// position and bandwidth follow the counters, so the text no longer ends at the closing brace.
std::string PsapItemText(const sPsapRecord& psap, int n, int m)
{
    if (!ServiceSlot<IMainWindowState>::Get()->GetShowInfoFlag())
        return CounterText(TerritoryName(psap.head), n, m);
    // The braces around latitude and longitude pass copies of the fields to Format. The bandwidth
    // is shown as 64 times the stored value, so a stored 2 reads BW=128.
    return Format("%s{%d/%d} - [Lat.=%.03f%s, Long.=%.03f%s, BW=%d]", TerritoryName(psap.head).c_str(), n, m,
                  double{psap.head.latitude}, DEGREE_SIGN, double{psap.head.longitude}, DEGREE_SIGN,
                  psap.head.bandwidth * 64);
}

// TVI_SORT orders the item by text among its siblings, so the order in which the databases are
// walked doesn't show. The zeros for state and state mask are ignored, since ITEM_FIELDS doesn't
// name them.
HTREEITEM InsertSorted(CTreeCtrl& tree, const std::string& text, int image, LPARAM data, HTREEITEM parent)
{
    return tree.InsertItem(ITEM_FIELDS, text.c_str(), image, image + 1, 0, 0, data, parent, TVI_SORT);
}

// An item text split at its counters: the name before the last "{n/m}" and the two numbers.
struct CounterParts {
    std::string name;
    int n = 0;
    int m = 0;
};

// Reads an optionally signed number at position; false when there is none.
bool ReadNumber(const std::string& text, std::size_t& position, int& value)
{
    // The start is kept so that a failed read, such as a lone minus sign, puts position back;
    // value is then left untouched.
    std::size_t start = position;
    bool negative = position < text.size() && text[position] == '-';
    if (negative)
        ++position;
    long long number = 0;
    std::size_t digits = position;
    // Nine digits at most, so the result fits an int. A tenth digit stays unread, and
    // SplitCounters then rejects the candidate because it finds neither the slash nor the closing
    // brace there.
    while (position < text.size() && std::isdigit(static_cast<unsigned char>(text[position])) &&
           position - digits < 9) {
        number = number * 10 + (text[position] - '0');
        ++position;
    }
    if (position == digits) {
        position = start;
        return false;
    }
    value = static_cast<int>(negative ? -number : number);
    return true;
}

// The counters are the last "{n/m}" of the text, so that a name holding braces or slashes keeps them; a text
// without counters is all name, with both counters 0.
CounterParts SplitCounters(const std::string& text)
{
    // Tries opening braces from right to left: "Room{A}{5/3}" gives the name "Room{A}" with 5 and
    // 3, while "A{2/1}{x}" fails at "{x}" and goes on to "{2/1}". The test for 0 ends the search
    // at the first character; without it, open - 1 would wrap to npos and the search would start
    // again from the end.
    for (std::size_t open = text.rfind('{'); open != std::string::npos;
         open = open == 0 ? std::string::npos : text.rfind('{', open - 1)) {
        // Made anew for each candidate, so that a first number read from a rejected one doesn't
        // carry over.
        CounterParts parts;
        std::size_t position = open + 1;
        if (!ReadNumber(text, position, parts.n) || position >= text.size() || text[position] != '/')
            continue;
        ++position;
        if (!ReadNumber(text, position, parts.m) || position >= text.size() || text[position] != '}')
            continue;
        // Text behind the closing brace is dropped, such as the position and bandwidth of a PSAP
        // item.
        parts.name = text.substr(0, open);
        return parts;
    }
    return CounterParts{text, 0, 0};
}

int AncestorCount(const CTreeCtrl& tree, HTREEITEM item)
{
    int count = 0;
    // A top-level item has no parent and counts 0.
    for (HTREEITEM parent = tree.GetParentItem(item); parent != nullptr; parent = tree.GetParentItem(parent))
        ++count;
    return count;
}

// The first child of parent whose item data is data.
HTREEITEM FindChildByData(const CTreeCtrl& tree, HTREEITEM parent, DWORD_PTR data)
{
    // Looks at direct children only, not at deeper levels. The data is compared as stored, so ids
    // must be passed in network order, as they were inserted.
    for (HTREEITEM child = tree.GetChildItem(parent); child != nullptr; child = tree.GetNextSiblingItem(child)) {
        if (tree.GetItemData(child) == data)
            return child;
    }
    return nullptr;
}

// The counters of a group item: its members in the resource DB and those of them on line.
std::string GroupItemText(CRoutingTblIterator& db, const sGroupRecord& group)
{
    int members = 0;
    int online = 0;
    for (const auto& [resIdNet, position] : group.members) {
        // A group may list ids that the resource database doesn't hold. They are left out here,
        // and InsertResourceTreeItem makes no row for them either, so the counter agrees with the
        // rows.
        auto resource = db.FindResourceById(resIdNet);
        if (!resource.second)
            continue;
        ++members;
        online += db.IsResourceOnLineInViews(resource.first) ? 1 : 0;
    }
    return CounterText(GroupName(group.head), members, online);
}

// Calls apply(group) for each group the resource is a member of, at most MAX_GROUPS_PER_RESOURCE of them.
template <typename GroupDB, typename Apply>
void ForEachGroupOfResource(const GroupDB& groups, WORD resIdNet, Apply apply)
{
    int found = 0;
    for (const auto& [groupIdNet, group] : groups) {
        // Tested before the membership check, so the walk ends once the limit is reached; further
        // groups in database order are not visited.
        if (found == MAX_GROUPS_PER_RESOURCE)
            break;
        if (group.members.count(resIdNet) == 0)
            continue;
        ++found;
        apply(group);
    }
}

// The group item of a groups tree: a top-level item, or a child of the tree's root item.
HTREEITEM FindGroupItem(const CTreeCtrl& tree, DWORD groupIdNet)
{
    // Both places are searched because FillGroupsTree hangs the groups under whatever parent its
    // caller passes.
    HTREEITEM item = CRoutingTblIterator::FindTreeChildItemByGroupId(tree, TVI_ROOT, groupIdNet);
    if (item == nullptr && tree.GetRootItem() != nullptr)
        item = CRoutingTblIterator::FindTreeChildItemByGroupId(tree, tree.GetRootItem(), groupIdNet);
    return item;
}

}  // namespace

ConfigurationFileCacheScope::ConfigurationFileCacheScope(CRoutingTblIterator& db) : m_db(db), m_lock(db.m_dbLock)
{
    // Scopes may nest, so a depth is counted instead of a flag being set. The scope holds m_dbLock
    // for its whole life, which guards the depth and the cache.
    ++m_db.m_configFileCacheDepth;
}

ConfigurationFileCacheScope::~ConfigurationFileCacheScope()
{
    // The outermost scope empties the cache, so the next one sees files that were added or deleted
    // in between. The lock is a member and is released after this body, so the clearing still
    // happens under it.
    if (--m_db.m_configFileCacheDepth == 0)
        m_db.m_configFileCache.clear();
}

bool CRoutingTblIterator::HasConfigurationFile(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource))
        return false;
    return UnitHasConfigurationFile(resource->second.routing);
}

bool CRoutingTblIterator::UnitHasConfigurationFile(const sRoutingTblBinRecord& routing)
{
    CriticalSectionLock lock(m_dbLock);
    // Without a configuration folder every unit counts as unconfigured.
    if (m_configurationFolder.empty())
        return false;
    // The unit id takes the upper half and the address the lower 32 bits: id 0x0100 with address
    // 0x0500000A gives 0x000001000500000A. The cast must come before the shift, because a WORD is
    // promoted to a 32-bit int, which can't be shifted by 32.
    const unsigned long long unitKey = (static_cast<unsigned long long>(routing.guIdNet) << 32) | routing.guIpNet;
    // Outside a scope the file system is asked on each call, so the answer is current; inside one,
    // resources that share a unit cost a single look at the disk.
    if (m_configFileCacheDepth > 0) {
        if (auto known = m_configFileCache.find(unitKey); known != m_configFileCache.end())
            return known->second;
    }
    // The name carries the id in host order: the file of unit 7 begins with "7-", whatever the
    // byte order of the stored id.
    std::string fileName = Format("%d-%s.cfg", NetToHost16(routing.guIdNet), UnitIpText(routing.guIpNet).c_str());
    std::error_code error;
    // With the error argument, a file system failure comes back as false instead of an exception,
    // so an unreadable folder looks like a missing file.
    bool exists = std::filesystem::is_regular_file(std::filesystem::path(m_configurationFolder) / fileName, error);
    if (m_configFileCacheDepth > 0)
        m_configFileCache.emplace(unitKey, exists);
    return exists;
}

// On line here takes three things: the unit is in the unit database, IsGUOnLineByIp gives exactly
// 1 for its address, and GetGUConnectedToOtherCTByIp gives 0.
bool CRoutingTblIterator::IsResourceOnLineInViews(ResourceDBIter resource)
{
    CriticalSectionLock lock(m_dbLock);
    if (!IsResourceIterValid(resource) || !FindGUById(resource->second.routing.guIdNet).second)
        return false;
    DWORD ipNet = resource->second.routing.guIpNet;
    return IsGUOnLineByIp(ipNet) == 1 && GetGUConnectedToOtherCTByIp(ipNet) == 0;
}

// ---- Territory tree ----

int CRoutingTblIterator::CountPsapResourcesAndUnconfigured(const sPsapRecord& psap, int& total, int& unconfigured)
{
    // total and unconfigured are added to, not set, so the caller starts them at 0 or carries a
    // sum on. With total at 10 and 4 resources found, total becomes 14 and the return value is 4.
    CriticalSectionLock lock(m_dbLock);
    int count = 0;
    for (const auto& [resIdNet, position] : psap.resources) {
        auto resource = FindResourceById(resIdNet);
        if (!resource.second)
            continue;
        ++count;
        if (!UnitHasConfigurationFile(resource.first->second.routing))
            ++unconfigured;
    }
    total += count;
    return count;
}

int CRoutingTblIterator::CountResourcesAndUnconfigured(int& unconfigured)
{
    // The scope also takes m_dbLock, so no separate lock is needed. The unconfigured argument is
    // added to and must be initialised by the caller.
    ConfigurationFileCacheScope cache(*this);
    int total = 0;
    for (const auto& [psapIdNet, psap] : m_psapDB)
        CountPsapResourcesAndUnconfigured(psap, total, unconfigured);
    return total;
}

void CRoutingTblIterator::FillRegionTree(CTreeCtrl& tree, HTREEITEM parent)
{
    // The lock held by this scope also keeps other holders of m_dbLock from changing the database
    // while the vectors below point to its records.
    ConfigurationFileCacheScope cache(*this);
    // Each PSAP is counted once; its county and region show the sums.
    struct PsapCount {
        sPsapRecord* psap;
        int total;
        int unconfigured;
    };
    struct CountyCount {
        sCountyRecord* county = nullptr;
        int total = 0;
        int unconfigured = 0;
        std::vector<PsapCount> psaps;
    };
    // Counting comes before inserting, because a region's text needs the sums of its counties,
    // while the county items need the region item as their parent.
    for (auto& [regionIdNet, region] : m_regionDB) {
        std::vector<CountyCount> counties;
        int regionTotal = 0;
        int regionUnconfigured = 0;
        ForEachCountyOfRegion(
            regionIdNet,
            [&](CRoutingTblIterator& db, sCountyRecord& county, void*, void*) {
                CountyCount counted;
                counted.county = &county;
                db.ForEachPsapOfCounty(
                    county.head.idNet,
                    [&](CRoutingTblIterator& inner, sPsapRecord& psap, void*, void*) {
                        // Fresh zeros for each PSAP, because the count function adds to its
                        // arguments.
                        int total = 0;
                        int unconfigured = 0;
                        inner.CountPsapResourcesAndUnconfigured(psap, total, unconfigured);
                        counted.psaps.push_back({&psap, total, unconfigured});
                        counted.total += total;
                        counted.unconfigured += unconfigured;
                        return 0;
                    },
                    nullptr, nullptr);
                regionTotal += counted.total;
                regionUnconfigured += counted.unconfigured;
                counties.push_back(std::move(counted));
                return 0;
            },
            nullptr, nullptr);
        // The second counter is the configured share. PSAPs with 5 and 3 resources, of which 2 and
        // 1 are unconfigured, show {5/3} and {3/2}, and their county shows {8/5}.
        HTREEITEM regionItem =
            InsertSorted(tree, CounterText(TerritoryName(region.head), regionTotal, regionTotal - regionUnconfigured),
                         REGION_IMAGE, regionIdNet, parent);
        for (const CountyCount& county : counties) {
            HTREEITEM countyItem = InsertSorted(
                tree, CounterText(TerritoryName(county.county->head), county.total, county.total - county.unconfigured),
                COUNTY_IMAGE, county.county->head.idNet, regionItem);
            // Hands over the counts made above, so the PSAP isn't counted a second time.
            for (const PsapCount& psap : county.psaps)
                InsertPsapTreeItem(*psap.psap, tree, countyItem, psap.total, psap.unconfigured);
        }
    }
}

// Counts the PSAP itself, for a caller that has no counts at hand. The counters of the county and
// region items are not changed.
HTREEITEM CRoutingTblIterator::InsertPsapTreeItem(const sPsapRecord& psap, CTreeCtrl& tree, HTREEITEM countyItem)
{
    CriticalSectionLock lock(m_dbLock);
    int total = 0;
    int unconfigured = 0;
    CountPsapResourcesAndUnconfigured(psap, total, unconfigured);
    return InsertPsapTreeItem(psap, tree, countyItem, total, unconfigured);
}

HTREEITEM CRoutingTblIterator::InsertPsapTreeItem(const sPsapRecord& psap, CTreeCtrl& tree, HTREEITEM countyItem,
                                                  int total, int unconfigured)
{
    CriticalSectionLock lock(m_dbLock);
    HTREEITEM psapItem =
        InsertSorted(tree, PsapItemText(psap, total, total - unconfigured), PSAP_IMAGE, psap.head.idNet, countyItem);
    // The null result for an id without a database entry is ignored; such ids are missing from the
    // total as well.
    for (const auto& [resIdNet, position] : psap.resources)
        InsertResourceTreeItem(resIdNet, tree, psapItem);
    return psapItem;
}

namespace {

int ResourceTreeImage(BYTE type, bool configured)
{
    // Any type other than workstation gets a radio image, also one that GetResourceTypeText calls
    // "Error".
    if (type == RESOURCE_TYPE_WS)
        return configured ? WS_CONFIGURED_IMAGE : WS_IMAGE;
    return configured ? RADIO_CONFIGURED_IMAGE : RADIO_IMAGE;
}

}  // namespace

// Serves the territory tree and the groups tree alike. It returns null when the resource isn't in
// the database, and it leaves the parent's counters to the caller.
HTREEITEM CRoutingTblIterator::InsertResourceTreeItem(WORD resIdNet, CTreeCtrl& tree, HTREEITEM parent)
{
    CriticalSectionLock lock(m_dbLock);
    auto resource = FindResourceById(resIdNet);
    if (!resource.second)
        return nullptr;
    const sRoutingTblBinRecord& routing = resource.first->second.routing;
    int image = ResourceTreeImage(routing.resourceType, UnitHasConfigurationFile(routing));
    std::string name = TextFromField(routing.resourceName, sizeof routing.resourceName);
    return InsertSorted(tree, name, image, resIdNet, parent);
}

// The result tells whether the row exists: it is 1 even when the resource has left the database
// and the image stays unchanged. AddResIdToAGroup uses it to tell a refresh from an insertion.
int CRoutingTblIterator::UpdateResourceTreeItemImage(WORD resIdNet, CTreeCtrl& tree, HTREEITEM parent)
{
    CriticalSectionLock lock(m_dbLock);
    HTREEITEM item = FindTreeChildItemById(tree, parent, resIdNet);
    if (item == nullptr)
        return 0;
    auto resource = FindResourceById(resIdNet);
    if (resource.second) {
        int image = ResourceTreeImage(GetResourceType(resource.first), HasConfigurationFile(resource.first));
        tree.SetItemImage(item, image, image + 1);
    }
    return 1;
}

// A PSAP item is recounted from the database and ignores dn and dm; other items add them to the
// numbers in their text. The return value is the change of the second counter to apply to the
// parent.
int CRoutingTblIterator::UpdateTreeItemCounters(CTreeCtrl& tree, HTREEITEM item, int dn, int dm)
{
    CriticalSectionLock lock(m_dbLock);
    // Read before the text is replaced, since the old second counter is needed for the returned
    // difference.
    CounterParts parts = SplitCounters(tree.GetItemText(item));
    // The depth identifies a PSAP, as the item data is a bare id that doesn't tell its level.
    // Group items sit at depth 0 or 1 and so take the path with the differences.
    if (AncestorCount(tree, item) == PSAP_ITEM_ANCESTORS) {
        if (const sPsapRecord* psap = GetPsapById(static_cast<WORD>(tree.GetItemData(item)))) {
            int total = 0;
            int unconfigured = 0;
            CountPsapResourcesAndUnconfigured(*psap, total, unconfigured);
            int configured = total - unconfigured;
            tree.SetItemText(item, PsapItemText(*psap, total, configured));
            // An item that showed {5/3} and now has 4 configured resources returns 1, whatever dm
            // was.
            return configured - parts.m;
        }
    }
    tree.SetItemText(item, CounterText(parts.name, parts.n + dn, parts.m + dm));
    return dm;
}

// The database must be changed before this call, because the PSAP level is recounted from it. With
// dn 1 and dm 0, a PSAP going from {5/3} to {6/4} returns 1, and its county goes from {8/5} to
// {9/6}.
void CRoutingTblIterator::UpdateTreeCountersUpToRoot(CTreeCtrl& tree, HTREEITEM item, int dn, int dm)
{
    CriticalSectionLock lock(m_dbLock);
    // dm is replaced at each level, so the levels above a PSAP receive the change found there; dn
    // goes up unaltered.
    for (HTREEITEM at = item; at != nullptr; at = tree.GetParentItem(at))
        dm = UpdateTreeItemCounters(tree, at, dn, dm);
}

// Takes no lock, as it reads the tree and not the database.
HTREEITEM CRoutingTblIterator::FindTreeChildItemById(const CTreeCtrl& tree, HTREEITEM parent, WORD idNet)
{
    return FindChildByData(tree, parent, idNet);
}

// Group ids have 32 bits; passing one through the WORD version would cut off its upper half.
HTREEITEM CRoutingTblIterator::FindTreeChildItemByGroupId(const CTreeCtrl& tree, HTREEITEM parent, DWORD groupIdNet)
{
    return FindChildByData(tree, parent, groupIdNet);
}

BOOL CRoutingTblIterator::RegionHasCounties(WORD regionIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    const sRegionRecord* region = GetRegionById(regionIdNet);
    // An unknown region gives FALSE, just like one without counties.
    return region != nullptr && !region->counties.empty() ? TRUE : FALSE;
}

BOOL CRoutingTblIterator::CountyHasPsaps(WORD countyIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    const sCountyRecord* county = GetCountyById(countyIdNet);
    return county != nullptr && !county->psaps.empty() ? TRUE : FALSE;
}

BOOL CRoutingTblIterator::PsapHasResources(WORD psapIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    const sPsapRecord* psap = GetPsapById(psapIdNet);
    // Tests the PSAP's own list without looking the ids up in the resource database, so it can be
    // TRUE while the item's counter shows 0.
    return psap != nullptr && !psap->resources.empty() ? TRUE : FALSE;
}

// ---- Groups tree ----

void CRoutingTblIterator::FillGroupsTree(CTreeCtrl& tree, HTREEITEM parent)
{
    CriticalSectionLock lock(m_dbLock);
    for (const auto& [groupIdNet, group] : m_groupDB) {
        // The group id becomes the item data, by which FindGroupItem finds the item later.
        HTREEITEM groupItem = InsertSorted(tree, GroupItemText(*this, group), GROUP_IMAGE, groupIdNet, parent);
        for (const auto& [resIdNet, position] : group.members)
            InsertResourceTreeItem(resIdNet, tree, groupItem);
    }
}

void CRoutingTblIterator::AddResourceToGroupsTree(WORD resIdNet, CTreeCtrl& tree)
{
    CriticalSectionLock lock(m_dbLock);
    // Groups are found through their member lists, so the resource must be in those lists before
    // this call.
    ForEachGroupOfResource(m_groupDB, resIdNet,
                           [&](const sGroupRecord& group) { AddResIdToAGroup(resIdNet, group, tree); });
}

void CRoutingTblIterator::RemoveResourceFromGroupsTree(WORD resIdNet, CTreeCtrl& tree)
{
    CriticalSectionLock lock(m_dbLock);
    // Must run while the groups still list the resource as a member; once it is off the lists, no
    // group is visited and its rows stay in the tree.
    ForEachGroupOfResource(m_groupDB, resIdNet,
                           [&](const sGroupRecord& group) { RemoveResIdFromAGroup(resIdNet, group, tree); });
}

void CRoutingTblIterator::AddResIdToAGroup(WORD resIdNet, const sGroupRecord& group, CTreeCtrl& tree)
{
    CriticalSectionLock lock(m_dbLock);
    if (group.members.count(resIdNet) == 0)
        return;
    HTREEITEM groupItem = FindGroupItem(tree, group.head.groupIdNet);
    if (groupItem == nullptr) {
        log_error("AddResIdToAGroup: group of type %u wasn't found at group tree", group.head.groupIdNet);
        return;
    }
    auto resource = FindResourceById(resIdNet);
    if (!resource.second)
        return;
    bool online = IsResourceOnLineInViews(resource.first);
    // When the row already exists, its image is refreshed and the counters are computed anew
    // instead of raised, so adding a resource twice doesn't count it twice.
    if (UpdateResourceTreeItemImage(resIdNet, tree, groupItem) == 1) {
        tree.SetItemText(groupItem, GroupItemText(*this, group));
        return;
    }
    InsertResourceTreeItem(resIdNet, tree, groupItem);
    // A group at {4/2} becomes {5/3} for a resource on line and {5/2} for one off line.
    UpdateTreeItemCounters(tree, groupItem, 1, online ? 1 : 0);
}

void CRoutingTblIterator::RemoveResIdFromAGroup(WORD resIdNet, const sGroupRecord& group, CTreeCtrl& tree)
{
    CriticalSectionLock lock(m_dbLock);
    if (group.members.count(resIdNet) == 0)
        return;
    HTREEITEM groupItem = FindGroupItem(tree, group.head.groupIdNet);
    if (groupItem == nullptr) {
        log_error("RemoveResIdFromAGroup: group of type %u wasn't found at group tree", group.head.groupIdNet);
        return;
    }
    HTREEITEM resourceItem = FindTreeChildItemById(tree, groupItem, resIdNet);
    if (resourceItem == nullptr) {
        log_error("RemoveResIdFromAGroup: resource with id %d wasn't found at group type %u", resIdNet,
                  group.head.groupIdNet);
        return;
    }
    // The resource may already be gone from the database; it then counts as off line, and only the
    // first counter goes down.
    auto resource = FindResourceById(resIdNet);
    bool online = resource.second && IsResourceOnLineInViews(resource.first);
    tree.DeleteItem(resourceItem);
    // A group at {5/3} becomes {4/2} if the resource was on line, otherwise {4/3}.
    UpdateTreeItemCounters(tree, groupItem, -1, online ? -1 : 0);
}

// Packs the names into fixed slots of NAME_SIZE bytes, the first at offset 0 and the next at
// NAME_SIZE. The result is the number of names written, which is lower than the number of groups
// when the buffer is too small.
int CRoutingTblIterator::GetResourceGroupNames(WORD resIdNet, char* names, std::size_t size)
{
    CriticalSectionLock lock(m_dbLock);
    constexpr std::size_t NAME_SIZE = sizeof(sGroupHead::groupName);
    int count = 0;
    for (const auto& [groupIdNet, group] : m_groupDB) {
        if (group.members.count(resIdNet) == 0)
            continue;
        // Stops before a slot that would not fit whole: room for two and a half slots yields two
        // names. A null buffer yields 0.
        if (names == nullptr || (static_cast<std::size_t>(count) + 1) * NAME_SIZE > size)
            break;
        // Copies the whole field, including the bytes behind the name.
        std::memcpy(names + static_cast<std::size_t>(count) * NAME_SIZE, group.head.groupName, NAME_SIZE);
        ++count;
    }
    return count;
}

// ---- Counts of the tree list ----

namespace {

using LinksUpByIp = std::unordered_map<DWORD, bool>;

// Whether the link of each unit address is up, read in one walk over the GU DB: the first unit with an address
// answers for it, as IsResourceOnLine finds it.
LinksUpByIp ReadLinksUpByIp(CRoutingTblIterator& db)
{
    LinksUpByIp links;
    // emplace leaves an existing entry alone, which is what makes the first unit with an address
    // win.
    for (auto unit = db.GetGUDBBegin(); unit != db.GetGUDBEnd(); ++unit)
        links.emplace(db.GetGUIp(unit), db.IsGULinkUp(unit) != 0);
    return links;
}

// The resources of the PSAP whose unit is in the GU DB, and how many of them are off line.
int CountPsap(CRoutingTblIterator& db, const sPsapRecord& psap, const LinksUpByIp& links, int& total, int& offline)
{
    int count = 0;
    for (const auto& [resIdNet, position] : psap.resources) {
        auto resource = db.FindResourceById(resIdNet);
        // Resources whose unit is unknown are left out altogether, whereas
        // CountPsapResourcesAndUnconfigured counts them, so the two totals can differ.
        if (!resource.second || !db.FindGUById(resource.first->second.routing.guIdNet).second)
            continue;
        ++count;
        const DWORD ipNet = resource.first->second.routing.guIpNet;  // a copy: the record is packed
        auto link = links.find(ipNet);
        // The unit was found by id but the link is looked up by address; an address that no unit
        // has counts as off line.
        if (link == links.end() || !link->second)
            ++offline;
    }
    total += count;
    return count;
}

}  // namespace

int CRoutingTblIterator::CountPsapResourcesAndOffline(const sPsapRecord& psap, int& total, int& offline)
{
    CriticalSectionLock lock(m_dbLock);
    // Reads the links of all units for this one PSAP; CountResourcesAndOffline reads them once for
    // all PSAPs. Both total and offline are added to.
    return CountPsap(*this, psap, ReadLinksUpByIp(*this), total, offline);
}

int CRoutingTblIterator::CountResourcesAndOffline(int& offline)
{
    CriticalSectionLock lock(m_dbLock);
    // Read under the same lock as the counting, so links and resources belong to one state of the
    // database.
    const LinksUpByIp links = ReadLinksUpByIp(*this);
    int total = 0;
    for (const auto& [psapIdNet, psap] : m_psapDB)
        CountPsap(*this, psap, links, total, offline);
    return total;
}
