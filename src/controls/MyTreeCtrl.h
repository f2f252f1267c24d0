// CMyTreeCtrl: the territory tree's control. A tree with an image list made from a run of bitmaps (white is
// transparent), label edits accepted as typed, item levels and the mechanics of moving a branch below another
// item (nothing starts a drag in this program, so a drag never begins).
#pragma once

#include "platform/ImageList.h"
#include "platform/TreeCtrl.h"

#include <memory>

class CMyTreeCtrl : public CTreeCtrl {
public:
    CMyTreeCtrl();
    ~CMyTreeCtrl() override;

    // A new 18 x 18 masked image list of the bitmaps first to last (image i = bitmap first + i), set as the
    // tree's normal image list. A bitmap that cannot be loaded leaves a blank image in its place.
    BOOL LoadImageList(UINT firstBitmapId, UINT lastBitmapId);
    // Ancestors of the item: 0 for the root, 1 to 4 below it, -1 for 5 or more.
    int GetItemLevel(HTREEITEM item) const;
    HTREEITEM GetLastChildItem(HTREEITEM item) const;
    // TRUE when item is ancestor or lies below it.
    BOOL IsChildNodeOf(HTREEITEM item, HTREEITEM ancestor) const;
    // Copies item (text of at most 48 characters, images) below newParent, sorted, with its children.
    BOOL TransferItem(HTREEITEM item, HTREEITEM newParent);
    void SetStyleBits(DWORD bits, BOOL set);
    void EndDrag();

protected:
    void OnEndLabelEdit(NMHDR* header, LRESULT* result);
    void OnBeginDrag(NMHDR* header, LRESULT* result);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnButtonUp(WPARAM wParam, LPARAM lParam);
    void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    BOOL m_dragging = FALSE;
    HTREEITEM m_draggedItem = nullptr;
    HTREEITEM m_dropTargetItem = nullptr;
    std::unique_ptr<CImageList> m_dragImage;
    std::unique_ptr<CImageList> m_normalImages;
};
