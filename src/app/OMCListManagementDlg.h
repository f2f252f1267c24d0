// COMCListManagementDlg: edits the OMC address list (OMC_IP_comments.txt in the profile folder), an address and
// a comment per line, in list order.
#pragma once

#include "platform/Dialog.h"
#include "platform/Edit.h"
#include "platform/IPAddressCtrl.h"
#include "platform/ListCtrl.h"

#include <string>

constexpr UINT IDD_OMC_LIST_MANAGEMENT = 368;
constexpr int IDC_OMC_LIST = 1044;
constexpr int IDC_OMC_LIST_ADDRESS = 2241;
constexpr int IDC_OMC_LIST_COMMENT = 2250;
constexpr int IDC_OMC_LIST_ADD = 1012;
constexpr int IDC_OMC_LIST_UP = 1009;
constexpr int IDC_OMC_LIST_REMOVE = 1011;
constexpr int IDC_OMC_LIST_DOWN = 1010;

class COMCListManagementDlg : public CDialog {
public:
    static constexpr UINT IDD = IDD_OMC_LIST_MANAGEMENT;
    static constexpr int kMaxCommentChars = 19;

    explicit COMCListManagementDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    void OnAdd();
    void OnUp();
    void OnRemove();
    void OnDown();
    void OnListClick(NMHDR* header, LRESULT* result);
    void OnListKeyDown(NMHDR* header, LRESULT* result);

    // Shows the item's address and comment in the editors and sets the buttons for it.
    void ShowItem(int item);
    void FitColumns();
    // The item a key moves the selection to.
    int TargetItemForKey(WORD key) const;
    void MoveSelected(int step);

    CListCtrl m_list;
    CIPAddressCtrl m_addressCtrl;
    CEdit m_commentEdit;
    BOOL m_changed = FALSE;

    DECLARE_MESSAGE_MAP()
};
