/*
 * Extends a tree control with its own image list, level and ancestry queries, and the moving of
 * branches. During a drag, mouse moves record and highlight the drop target, and releasing either
 * button runs EndDrag, which copies the branch with TransferItem and then deletes the original.
 * The tree control does not own its image list, so this class keeps the list alive while it is set
 * and detaches it before freeing it.
 */
#include "controls/MyTreeCtrl.h"

#include "platform/GdiObjects.h"
#include "platform/MessageMap.h"
#include "platform/Sound.h"
#include "platform/WindowMessages.h"

#include <vector>

namespace {

constexpr int IMAGE_SIZE = 18;
constexpr std::size_t MAX_TRANSFERRED_TEXT = 48;

}  // namespace

BEGIN_MESSAGE_MAP(CMyTreeCtrl, CTreeCtrl)
ON_NOTIFY_REFLECT(TVN_ENDLABELEDIT, OnEndLabelEdit)
ON_NOTIFY_REFLECT(TVN_BEGINDRAG, OnBeginDrag)
ON_NOTIFY_REFLECT(TVN_BEGINRDRAG, OnBeginDrag)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
ON_MESSAGE(WM_LBUTTONUP, OnButtonUp)
ON_MESSAGE(WM_RBUTTONUP, OnButtonUp)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CMyTreeCtrl::CMyTreeCtrl() = default;

CMyTreeCtrl::~CMyTreeCtrl()
{
    // Needed when the object goes before its window; OnDestroy covers the usual order.
    if (GetSafeHwnd() != NULL_HWND)
        SetImageList(nullptr, TVSIL_NORMAL);
}

BOOL CMyTreeCtrl::LoadImageList(UINT firstBitmapId, UINT lastBitmapId)
{
    auto images = std::make_unique<CImageList>();
    if (!images->Create(IMAGE_SIZE, IMAGE_SIZE, ILC_COLOR24 | ILC_MASK, 10, 200))
        return FALSE;
    for (UINT id = firstBitmapId; id <= lastBitmapId; ++id) {
        CBitmap bitmap;
        if (!bitmap.LoadBitmap(id)) {
            // A blank still takes a slot, so later bitmaps keep the index id - firstBitmapId. Its
            // white is the mask colour, so it shows as transparent.
            std::vector<DWORD> white(IMAGE_SIZE * IMAGE_SIZE, 0x00FFFFFF);
            bitmap.CreateBitmap(IMAGE_SIZE, IMAGE_SIZE, 1, 32, white.data());
        }
        images->Add(&bitmap, RGB(255, 255, 255));
        bitmap.DeleteObject();
    }
    // The new list is set before the assignment below frees the old one, so the tree never refers
    // to a freed list.
    SetImageList(images.get(), TVSIL_NORMAL);
    m_normalImages = std::move(images);
    return TRUE;
}

int CMyTreeCtrl::GetItemLevel(HTREEITEM item) const
{
    int level = 0;
    for (HTREEITEM parent = GetParentItem(item); parent != nullptr; parent = GetParentItem(parent)) {
        // Four ancestors return 4; the fifth ends the walk with -1.
        if (++level >= 5)
            return -1;
    }
    return level;
}

HTREEITEM CMyTreeCtrl::GetLastChildItem(HTREEITEM item) const
{
    HTREEITEM last = GetChildItem(item);
    for (HTREEITEM next = last; next != nullptr; next = GetNextSiblingItem(next))
        last = next;
    return last;
}

BOOL CMyTreeCtrl::IsChildNodeOf(HTREEITEM item, HTREEITEM ancestor) const
{
    for (HTREEITEM at = item; at != nullptr; at = GetParentItem(at))
        if (at == ancestor)
            return TRUE;
    return FALSE;
}

// Works depth first: each child is copied below the new item and then deleted. The item passed in
// is left for the caller to delete, as EndDrag does.
BOOL CMyTreeCtrl::TransferItem(HTREEITEM item, HTREEITEM newParent)
{
    std::string text = GetItemText(item).substr(0, MAX_TRANSFERRED_TEXT);
    int image = 0;
    int selected = 0;
    GetItemImage(item, image, selected);
    HTREEITEM copy = InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, text.c_str(), image, selected,
                                0, 0, static_cast<LPARAM>(GetItemData(item)), newParent, TVI_SORT);
    for (HTREEITEM child = GetChildItem(item); child != nullptr;) {
        // Fetched first, because the child's handle is no longer valid after DeleteItem.
        HTREEITEM next = GetNextSiblingItem(child);
        TransferItem(child, copy);
        DeleteItem(child);
        child = next;
    }
    return TRUE;
}

void CMyTreeCtrl::SetStyleBits(DWORD bits, BOOL set)
{
    ModifyStyle(set ? 0 : bits, set ? bits : 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
}

void CMyTreeCtrl::OnEndLabelEdit(NMHDR*, LRESULT* result)
{
    *result = 1;
}

void CMyTreeCtrl::OnBeginDrag(NMHDR*, LRESULT*) {}

LRESULT CMyTreeCtrl::OnMouseMove(WPARAM, LPARAM lParam)
{
    if (m_dragging) {
        // The casts to short keep the sign of coordinates left of or above the client area.
        POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // Over empty space the last item hit remains the target.
        if (HTREEITEM item = HitTest(point); item != nullptr) {
            if (m_dropTargetItem != nullptr)
                SetItemState(m_dropTargetItem, 0, TVIS_DROPHILITED);
            SetItemState(item, TVIS_DROPHILITED, TVIS_DROPHILITED);
            m_dropTargetItem = item;
        }
    }
    return Default();
}

LRESULT CMyTreeCtrl::OnButtonUp(WPARAM, LPARAM)
{
    EndDrag();
    return Default();
}

void CMyTreeCtrl::EndDrag()
{
    if (!m_dragging)
        return;
    m_dragImage.reset();
    // Refuses a drop on the item itself, inside its own branch or on its present parent. Inside
    // its own branch, the copy would be deleted together with the original.
    if (m_dropTargetItem == m_draggedItem || IsChildNodeOf(m_dropTargetItem, m_draggedItem) ||
        GetParentItem(m_draggedItem) == m_dropTargetItem) {
        MessageBeep(MB_OK);
    } else {
        TransferItem(m_draggedItem, m_dropTargetItem);
        DeleteItem(m_draggedItem);
    }
    m_dragging = FALSE;
    if (m_dropTargetItem != nullptr)
        SetItemState(m_dropTargetItem, 0, TVIS_DROPHILITED);
    m_dropTargetItem = nullptr;
}

void CMyTreeCtrl::OnDestroy()
{
    SetImageList(nullptr, TVSIL_NORMAL);
    m_normalImages.reset();
    Default();
}
