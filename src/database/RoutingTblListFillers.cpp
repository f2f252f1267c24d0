// The fillers of combo boxes, list boxes and list controls with territories, groups and resources.
#include "database/RoutingTblFillerTexts.h"
#include "database/RoutingTblIterator.h"

#include "platform/ComboBox.h"
#include "platform/Format.h"
#include "platform/ListBox.h"
#include "platform/ListCtrl.h"

#include <string>

namespace {

// Further than any list is wide: a horizontal scroll by it ends at the left edge.
constexpr int SCROLL_TO_LEFT_EDGE = -1000000;

// The id goes to the index that AddString returned, not to a running count, because a sorting
// combo may place the text anywhere in its list.
void AddComboItem(CComboBox& combo, const std::string& text, WORD idNet)
{
    int index = combo.AddString(text);
    // A negative index means that the text was not added; the id is then dropped instead of being
    // put on a wrong item.
    if (index >= 0)
        combo.SetItemData(index, idNet);
}

// Disabled when empty; otherwise enabled with the first item selected.
void EnableAndSelectFirst(CComboBox& combo)
{
    if (combo.GetCount() <= 0) {
        combo.EnableWindow(FALSE);
        return;
    }
    combo.EnableWindow(TRUE);
    combo.SetCurSel(0);
}

}  // namespace

// Leaves selection and enabled state as they are, unlike the fillers that end in
// EnableAndSelectFirst.
void CRoutingTblIterator::FillPsapCombo(CComboBox& combo)
{
    CriticalSectionLock lock(m_dbLock);
    combo.ResetContent();
    for (const auto& [idNet, psap] : m_psapDB)
        AddComboItem(combo, TerritoryName(psap.head), idNet);
}

// An unknown county ends like one without PSAPs: the combo was emptied first, nothing is added,
// and EnableAndSelectFirst disables it.
void CRoutingTblIterator::FillPsapComboOfCounty(CComboBox& combo, WORD countyIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    combo.ResetContent();
    if (const sCountyRecord* county = GetCountyById(countyIdNet)) {
        // The county's map holds positions of PSAP entries, so the name is read from the PSAP's
        // own record through psap->second.
        for (const auto& [idNet, psap] : county->psaps)
            AddComboItem(combo, TerritoryName(psap->second.head), idNet);
    }
    EnableAndSelectFirst(combo);
}

void CRoutingTblIterator::FillCountyCombo(CComboBox& combo)
{
    CriticalSectionLock lock(m_dbLock);
    combo.ResetContent();
    for (const auto& [idNet, county] : m_countyDB)
        AddComboItem(combo, TerritoryName(county.head), idNet);
}

// Works as FillPsapComboOfCounty does, one level up: an unknown region ends as an empty, disabled
// combo.
void CRoutingTblIterator::FillCountyComboOfRegion(CComboBox& combo, WORD regionIdNet)
{
    CriticalSectionLock lock(m_dbLock);
    combo.ResetContent();
    if (const sRegionRecord* region = GetRegionById(regionIdNet)) {
        for (const auto& [idNet, county] : region->counties)
            AddComboItem(combo, TerritoryName(county->second.head), idNet);
    }
    EnableAndSelectFirst(combo);
}

void CRoutingTblIterator::FillRegionCombo(CComboBox& combo)
{
    CriticalSectionLock lock(m_dbLock);
    combo.ResetContent();
    for (const auto& [idNet, region] : m_regionDB)
        AddComboItem(combo, TerritoryName(region.head), idNet);
}

void CRoutingTblIterator::FillAgencyCombo(CComboBox& combo)
{
    CriticalSectionLock lock(m_dbLock);
    combo.ResetContent();
    for (const auto& [idNet, agency] : m_agencyDB)
        AddComboItem(combo, TerritoryName(agency.head), idNet);
}

void CRoutingTblIterator::FillAgencyComboAndSelect(CComboBox& combo)
{
    // FillAgencyCombo takes m_dbLock again, so the lock has to be one that its owner can enter
    // twice, as a Windows critical section is.
    CriticalSectionLock lock(m_dbLock);
    FillAgencyCombo(combo);
    EnableAndSelectFirst(combo);
}

void CRoutingTblIterator::FillGroupsListBox(CListBox& listBox)
{
    CriticalSectionLock lock(m_dbLock);
    listBox.ResetContent();
    for (const auto& [groupIdNet, group] : m_groupDB) {
        int index = listBox.AddString(TextFromField(group.head.groupName, sizeof group.head.groupName));
        if (index >= 0)
            listBox.SetItemData(index, groupIdNet);
    }
    if (listBox.GetCount() > 0)
        listBox.SetCurSel(0);
}

void CRoutingTblIterator::FillGroupsCheckList(CListCtrl& list)
{
    CriticalSectionLock lock(m_dbLock);
    list.DeleteAllItems();
    for (const auto& [groupIdNet, group] : m_groupDB) {
        std::string name = TextFromField(group.head.groupName, sizeof group.head.groupName);
        // GetItemCount as the row index appends behind the last row. The mask names text and
        // parameter, so the zeros for state and image are ignored.
        list.InsertItem(LVIF_TEXT | LVIF_PARAM, list.GetItemCount(), name.c_str(), 0, 0, 0,
                        static_cast<LPARAM>(groupIdNet));
    }
    // Ticks the first row's check box, which is separate from selecting the row.
    if (list.GetItemCount() > 0)
        list.SetCheck(0, TRUE);
}

void CRoutingTblIterator::FillResourcesListBox(CListBox& listBox)
{
    CriticalSectionLock lock(m_dbLock);
    listBox.ResetContent();
    // Entries come in the order of their raw keys: on a little-endian machine id 256 is held as 1
    // and id 1 as 256, so 256 is added first.
    for (auto resource = m_resourceDB.begin(); resource != m_resourceDB.end(); ++resource) {
        const sRoutingTblBinRecord& routing = resource->second.routing;
        std::string text = Format("%s.%s", TextFromField(routing.resourceName, sizeof routing.resourceName).c_str(),
                                  GetPsapName(routing.territory.psapIdNet));
        int index = listBox.AddString(text);
        if (index >= 0)
            listBox.SetItemData(index, resource->first);
    }
    if (listBox.GetCount() > 0)
        listBox.SetCurSel(0);
}

void CRoutingTblIterator::FillResourcesListCtrl(CListCtrl& list)
{
    CriticalSectionLock lock(m_dbLock);
    list.DeleteAllItems();
    for (auto resource = m_resourceDB.begin(); resource != m_resourceDB.end(); ++resource) {
        const sRoutingTblBinRecord& routing = resource->second.routing;
        std::string text = Format("%s.%s", TextFromField(routing.resourceName, sizeof routing.resourceName).c_str(),
                                  GetPsapName(routing.territory.psapIdNet));
        // The resource type doubles as the image index, so the control's image list needs the
        // radio picture at 0 and the workstation picture at 1.
        list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, list.GetItemCount(), text.c_str(), 0, 0,
                        routing.resourceType, static_cast<LPARAM>(resource->first));
    }
    // The vertical offset of 0 leaves the row position as it is.
    list.Scroll(CSize(SCROLL_TO_LEFT_EDGE, 0));
}
