/*
 * Shifts rows between two list boxes and fills a list from the routing database with the names the
 * other list lacks. The bulk operations run the single-item ones from the highest index down,
 * because a move deletes its source row and so renumbers the rows below it. A row's text and item
 * data travel together, so the group id stored by the group fill stays with its row through later
 * moves.
 */
#include "config/ListManager.h"

#include "database/RoutingTblIterator.h"

#include <cstring>
#include <string>
#include <vector>

void CListManager::MoveSelected(CListBox& from, CListBox& to)
{
    const std::vector<int> selected = from.GetSelItems();
    if (selected.empty()) {
        SelectNear(from, 0);
        return;
    }
    // With rows 1 and 3 selected, row 3 goes first and index 1 stays right. In the other order,
    // old row 3 would have become row 2.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        MoveItem(from, to, *it);
    SelectNear(from, selected.front());
}

void CListManager::MoveItem(CListBox& from, CListBox& to, int index)
{
    if (index == -1)
        return;
    std::string text;
    from.GetText(index, text);
    const DWORD_PTR data = from.GetItemData(index);
    // A sorted list box may place the row anywhere, so data and selection use the returned index,
    // not the last row.
    const int added = to.AddString(text);
    if (added >= 0) {
        to.SetItemData(added, data);
        to.SetSel(added, TRUE);
    }
    from.DeleteString(static_cast<UINT>(index));
}

void CListManager::MoveAll(CListBox& from, CListBox& to)
{
    for (int index = from.GetCount() - 1; index >= 0; --index)
        MoveItem(from, to, index);
    if (to.GetCount() > 0)
        to.SetSel(0, TRUE);
}

void CListManager::SelectNear(CListBox& list, int index)
{
    const int count = list.GetCount();
    if (count <= 0)
        return;
    // If row 4 of five rows was moved away, four remain and row 3 is selected.
    list.SetSel(index < count ? index : count - 1, TRUE);
}

void CListManager::RemoveMatchingItem(CListBox& from, CListBox& to, int index)
{
    std::string text;
    from.GetText(index, text);
    const int match = to.FindString(-1, text.c_str());
    if (match >= 0)
        to.DeleteString(static_cast<UINT>(match));
}

void CListManager::RemoveAllMatching(CListBox& from, CListBox& to)
{
    for (int index = from.GetCount() - 1; index >= 0; --index)
        RemoveMatchingItem(from, to, index);
    if (to.GetCount() > 0)
        to.SetSel(0, TRUE);
}

int CListManager::CopyItemTexts(char (*slots)[kTextSlotSize], int slotCount, CListBox& list)
{
    const int count = list.GetCount() < slotCount ? list.GetCount() : slotCount;
    for (int index = 0; index < count; ++index) {
        std::string text;
        list.GetText(index, text);
        // A 25-character text gives 19 bytes, with the terminator at slot index 19.
        const size_t length = text.size() < kTextSlotSize - 1 ? text.size() : kTextSlotSize - 1;
        std::memcpy(slots[index], text.data(), length);
        slots[index][length] = '\0';
    }
    return count;
}

void CListManager::FillResourceList(CListBox& list, CListBox& other)
{
    // Emptied before the database check, so without a database the list ends up empty instead of
    // keeping old rows.
    list.ResetContent();
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (db == nullptr)
        return;
    RoutingTblLock lock(*db);
    for (ResourceDBIter resource = db->GetResourceDBBegin(); resource != db->GetResourceDBEnd(); ++resource) {
        std::string name;
        db->GetResourceName(resource, name);
        if (other.FindString(-1, name.c_str()) < 0)
            list.AddString(name);
    }
    if (list.GetCount() > 0)
        list.SetSel(0, TRUE);
}

void CListManager::FillGroupList(CListBox& list, CListBox& other)
{
    list.ResetContent();
    CRoutingTblIterator* db = GetRoutingTblIterator();
    if (db == nullptr)
        return;
    RoutingTblLock lock(*db);
    for (GroupDBIter group = db->GetGroupDBBegin(); group != db->GetGroupDBEnd(); ++group) {
        std::string name;
        CBaseRoutingTbl::GetGroupNameFromIter(group, name);
        // The whole name is compared: "North" is still offered when the other list holds only
        // "North 2", which a prefix search would take for a match.
        if (other.FindStringExact(-1, name.c_str()) >= 0)
            continue;
        const int index = list.AddString(name);
        if (index >= 0)
            list.SetItemData(index, group->first);
    }
    if (list.GetCount() > 0)
        list.SetSel(0, TRUE);
}
