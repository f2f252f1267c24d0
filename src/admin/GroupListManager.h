// CGroupListManager: gives a window a list of groups (name, privilege; item data the group id as the database
// holds it), the two-list group chooser and column sorting. Windows derive from it as a second base.
#pragma once

#include "config/GroupSelectDlg.h"
#include "controls/ComboListCtrl.h"
#include "controls/SortListCtrl.h"
#include "platform/Notifications.h"

class CGroupListManager {
public:
    CGroupListManager();
    virtual ~CGroupListManager();

    void InitGroupList(CComboListCtrl& list);
    void InsertGroupRow(int index, DWORD groupIdNet, CListCtrl& list);
    // Runs the chooser on the list's groups; on OK the rows follow the new choice (kept rows keep their privilege).
    void ChooseGroups(CListCtrl& list, CWnd* owner);
    void OnColumnClick(NMHDR* header, LRESULT* result, CListCtrl& list);
    void OnListKeyDown(NMHDR* header, LRESULT* result, CListCtrl& list);
    // Removes the selected rows and selects the row at the first removed position (or the last row).
    void DeleteSelectedRows(CListCtrl& list);

    CGroupSelectDlg& GroupChooser() { return m_groupChooser; }

protected:
    CGroupSelectDlg m_groupChooser;
    CSortListCtrl m_sorter;
    int m_sortColumn = -1;
    BOOL m_ascending = TRUE;
};
