// CListManager: moves items (text and item data) between two list boxes, as the two-list choosers do, and fills a
// list with the resources or groups of the system database that the other list does not hold.
#pragma once

#include "platform/ListBox.h"

class CListManager {
public:
    // The room of one slot of CopyItemTexts: at most 19 characters and the terminator.
    static constexpr int kTextSlotSize = 20;

    virtual ~CListManager() = default;

    // Moves every selected item of from, the last selected first; then selects the item of from now at the place
    // of the last moved one (or the last item). With nothing selected it selects the first item of from.
    void MoveSelected(CListBox& from, CListBox& to);
    // Moves the item at index (-1: nothing) into to, where it is selected.
    void MoveItem(CListBox& from, CListBox& to, int index);
    // Moves every item, the last first; then selects the first item of to.
    void MoveAll(CListBox& from, CListBox& to);
    // Selects the item at index, or the last item when index is past the end.
    void SelectNear(CListBox& list, int index);
    // Deletes from to the item that a prefix search finds for the text of from's item at index.
    void RemoveMatchingItem(CListBox& from, CListBox& to, int index);
    // RemoveMatchingItem for every item of from, the last first; then selects the first item of to.
    void RemoveAllMatching(CListBox& from, CListBox& to);
    // Copies the item texts into consecutive slots (cut to 19 characters, always terminated), at most slotCount
    // of them; gives the number of texts copied.
    int CopyItemTexts(char (*slots)[kTextSlotSize], int slotCount, CListBox& list);
    // Every resource of the system database whose name a prefix search in other does not find.
    void FillResourceList(CListBox& list, CListBox& other);
    // Every group of the system database whose name other does not hold exactly, with its id (network order)
    // as item data.
    void FillGroupList(CListBox& list, CListBox& other);
};
