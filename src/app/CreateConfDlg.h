// CCreateConfDlg: the operator creates a conference on a bridge workstation with the workstations chosen as members,
// or adds members to an existing conference. OK sends the request to the OMC; its answer updates the conference
// list (CTCPConferenceMsgs).
#pragma once

#include "controls/ListCtrlManager.h"
#include "controls/TerritoryFilters.h"
#include "controls/UserListCtrlManagment.h"
#include "platform/ComboBox.h"
#include "platform/Dialog.h"
#include "platform/Edit.h"
#include "platform/WindowMessage.h"

#include <string>

constexpr UINT IDD_CREATE_CONF = 328;
constexpr int IDC_CONF_NAME = 2214;
constexpr int IDC_CONF_BRIDGE = 2215;
constexpr int IDC_CONF_MEMBERS = 2217;
constexpr int IDC_CONF_FILTER_BOX = 2291;

class CCreateConfDlg : public CDialog, public CUserListCtrlManagment {
public:
    explicit CCreateConfDlg(CWnd* parent = nullptr);
    ~CCreateConfDlg() override;

    void SetMode(BOOL givenBridge, ResourceDBIter bridge, BOOL addMember);

    CTerritoryFilters& Filter() { return m_filter; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelchangeBridge();
    void OnDblclkMembers(NMHDR* header, LRESULT* result);
    LRESULT OnTerritoryFilterChanged(const NoPayload&);

    DECLARE_MESSAGE_MAP()

private:
    void RefillLists();
    void FillForCreate();
    void FillMembersFor(ResourceDBIter bridge);
    void NameFromSelectedBridge();
    BOOL PassesFilter(const sResourceRecord& record) const;
    void SendCreateConfMsg();
    int SendConfMemberMsgs(BYTE id);

    CEdit m_nameEdit;
    CComboBox m_bridges;
    std::string m_confName;
    CListCtrlManager m_members;
    ResourceDBIter m_bridge{};
    bool m_haveBridge = false;
    CTerritoryFilters m_filter;
    std::string m_caption;
    BOOL m_givenBridge = FALSE;
    BOOL m_addMember = FALSE;
};
