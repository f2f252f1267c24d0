// CComboBox: a drop-down list (CBS_DROPDOWNLIST) or a drop-down with an edit field (CBS_DROPDOWN).
// Like on Windows: no item is selected until the program or the user selects one; only the user's choice
// sends CBN_SELCHANGE; CBS_SORT keeps the items sorted without regard to case.
#pragma once

#include "platform/Wnd.h"

class CComboBox : public CWnd {
public:
    static QWidget* CreateControlWidget(QWidget* parent, DWORD style, const std::string& text);

    int AddString(const char* text);
    int AddString(const std::string& text) { return AddString(text.c_str()); }
    int InsertString(int index, const char* text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);  // -1 clears the selection
    void GetLBText(int index, std::string& text) const;
    std::string GetLBText(int index) const;
    // Prefix match / whole match without regard to case, from the item after startAfter on, wrapping round.
    int FindString(int startAfter, const char* text) const;
    int FindStringExact(int startAfter, const char* text) const;
    // Selects the first item found by FindString; CB_ERR when none.
    int SelectString(int startAfter, const char* text);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    void LimitText(int maxChars);
};
