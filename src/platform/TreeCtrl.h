// CTreeCtrl: a tree of items, each with a text, an image and a selected image from the tree's image list, item
// data and state. Item handles are numbers the tree hands out once: a handle of a deleted item (or of another
// tree) finds nothing, so every call given one does nothing and answers null, FALSE or an empty text.
// Notifications to the parent: TVN_SELCHANGED after every change of the selected item (NMTREEVIEW; action
// TVC_BYMOUSE, TVC_BYKEYBOARD, or TVC_UNKNOWN for the program's), TVN_ITEMEXPANDED after the user expanded or
// collapsed an item (action TVE_EXPAND or TVE_COLLAPSE; not for Expand), TVN_KEYDOWN (NMTVKEYDOWN) before the
// key is handled, NM_CLICK, NM_DBLCLK and NM_RCLICK (NMHDR).
// Not done: TVN_SELCHANGING and TVN_ITEMEXPANDING (nothing can refuse), label editing, drag notifications,
// check boxes, TVN_DELETEITEM, TVN_GETDISPINFO callbacks.
#pragma once

#include "platform/Notifications.h"
#include "platform/Wnd.h"

#include <string>

class CImageList;

inline constexpr const char* WC_TREEVIEW = "SysTreeView32";

struct TVINSERTSTRUCT {
    HTREEITEM hParent = TVI_ROOT;
    HTREEITEM hInsertAfter = TVI_LAST;
    TVITEM item;
};

class CTreeCtrl : public CWnd {
public:
    static QWidget* CreateControlWidget(QWidget* parent, DWORD style, const std::string& text);

    // Images: TVSIL_NORMAL. The tree does not own the list.
    CImageList* SetImageList(CImageList* imageList, int which);
    CImageList* GetImageList(int which) const;

    // Insertion below parent (TVI_ROOT or null: the top level), after an item of that parent or at TVI_FIRST,
    // TVI_LAST or TVI_SORT (before the first sibling whose text is greater, without regard to ASCII case).
    // Null when the parent or the item after is not in the tree.
    HTREEITEM InsertItem(const TVINSERTSTRUCT* insert);
    HTREEITEM InsertItem(UINT mask, const char* text, int image, int selectedImage, UINT state, UINT stateMask,
                         LPARAM param, HTREEITEM parent, HTREEITEM insertAfter);
    HTREEITEM InsertItem(const char* text, HTREEITEM parent = TVI_ROOT, HTREEITEM insertAfter = TVI_LAST);
    HTREEITEM InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM insertAfter = TVI_LAST);
    // Deletes the item and everything below it (TVI_ROOT: every item).
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    UINT GetCount() const;

    // Navigation. GetChildItem of TVI_ROOT (or null) is the first top-level item.
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    // Null for a top-level item.
    HTREEITEM GetParentItem(HTREEITEM item) const;
    // TVGN_ROOT, TVGN_NEXT, TVGN_PREVIOUS, TVGN_PARENT, TVGN_CHILD, TVGN_CARET, TVGN_FIRSTVISIBLE,
    // TVGN_NEXTVISIBLE, TVGN_PREVIOUSVISIBLE (visible: every ancestor expanded).
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    BOOL ItemHasChildren(HTREEITEM item) const;

    // Item fields.
    std::string GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, const char* text);
    BOOL SetItemText(HTREEITEM item, const std::string& text) { return SetItemText(item, text.c_str()); }
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    // TVIS_SELECTED and TVIS_EXPANDED follow the view; TVIS_BOLD is drawn; other bits are kept.
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    // The fields the mask names of item->hItem (the text into pszText, cut to cchTextMax - 1).
    BOOL GetItem(TVITEM* item) const;
    BOOL SetItem(const TVITEM* item);

    // View state.
    BOOL Expand(HTREEITEM item, UINT code);
    HTREEITEM GetSelectedItem() const;
    BOOL SelectItem(HTREEITEM item);
    BOOL EnsureVisible(HTREEITEM item);
    // Orders the children of item (TVI_ROOT: the top level) by text, as TVI_SORT does.
    BOOL SortChildren(HTREEITEM item);

    // Geometry and hit tests in client coordinates.
    BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const;
    HTREEITEM HitTest(POINT point, UINT* flags = nullptr) const;
    HTREEITEM HitTest(TVHITTESTINFO* info) const;
};
