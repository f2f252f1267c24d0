// CListBox: a list of texts with item data. Notifications (LBN_SELCHANGE, LBN_DBLCLK) need LBS_NOTIFY,
// as on Windows, and come only from the user: selecting from the program sends none.
#pragma once

#include "platform/Wnd.h"

#include <vector>

class CListBox : public CWnd {
public:
    static QWidget* CreateControlWidget(QWidget* parent, DWORD style, const std::string& text);

    int AddString(const char* text);
    int AddString(const std::string& text) { return AddString(text.c_str()); }
    int InsertString(int index, const char* text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    // Single selection: the selected item or LB_ERR. Multiple selection: the item with the focus.
    int GetCurSel() const;
    int SetCurSel(int index);  // single selection; -1 clears it (and gives LB_ERR, as on Windows)
    void GetText(int index, std::string& text) const;
    int FindString(int startAfter, const char* text) const;
    int FindStringExact(int startAfter, const char* text) const;
    int SelectString(int startAfter, const char* text);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    // Multiple selection.
    int GetSel(int index) const;
    int SetSel(int index, BOOL select = TRUE);  // index -1: every item
    int GetSelItems(int maxItems, int* indexes) const;
    std::vector<int> GetSelItems() const;
    int GetTopIndex() const;
    int SetTopIndex(int index);
    // The height of an item in pixels (all items are as high as the first).
    int GetItemHeight(int index) const;
    // The item at a client point, or -1.
    int ItemFromPoint(POINT point) const;
};
