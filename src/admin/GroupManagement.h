// CGroupManagement: the "Group Management" dialog: every group with its member resources as a tree; it adds and
// removes groups on the OMC, and the tree follows the OMC's replies. Also the group configuration messages.
#pragma once

#include "admin/GroupListManager.h"
#include "comm/OmcGroups.h"
#include "config/AddModifyTerr.h"
#include "controls/MyTreeCtrl.h"
#include "platform/Dialog.h"

#include <string>
#include <vector>

constexpr UINT IDD_GROUP_MANAGEMENT = 306;
constexpr int IDC_GROUP_TREE = 2066;
constexpr int IDC_GROUP_REMOVE_BUTTON = 1009;
constexpr int IDC_GROUP_ADD_BUTTON = 2185;
constexpr UINT ID_GROUP_MANAGEMENT = 42935;

constexpr BYTE GROUP_CONFIG_GROUP = 15;
constexpr BYTE CONFIG_DELETE_GROUP_TABLE_MSG = 18;
constexpr BYTE CONFIG_ADD_GROUP_TABLE_MSG = 19;
constexpr std::size_t GROUP_TABLE_MSG_LENGTH = GROUP_TABLE_MSG_SIZE;
constexpr std::size_t GROUP_TABLE_ID_OFFSET = 12;
constexpr std::size_t GROUP_TABLE_NAME_OFFSET = 16;
constexpr std::size_t GROUP_TABLE_NAME_SIZE = 41;
constexpr int GROUP_ACTION_ADD = 0;
constexpr int GROUP_ACTION_REMOVE = 2;

// The 58-byte add (id 19: no group id) or delete (id 18: the group id as stored and its name) request.
std::vector<BYTE> BuildGroupTableMsg(BYTE id, DWORD groupIdNet, const std::string& name);
// A reply's group id (as stored) and name.
DWORD GroupReplyIdNet(const BYTE* reply);
std::string GroupReplyName(const BYTE* reply);

class CGroupManagement : public CDialog, public CGroupListManager {
public:
    explicit CGroupManagement(CWnd* parent = nullptr);
    ~CGroupManagement() override;

    BOOL OnInitDialog() override;
    void UpdateGroupTree(const BYTE* reply, int action);
    void CloseDialog();
    void AddResourceToTree(WORD resIdNet);
    void RemoveResourceFromTree(WORD resIdNet);
    // The first child whose item data is the id (a group's full 32-bit id, or a resource's id).
    HTREEITEM FindChildByData(HTREEITEM parent, DWORD id);

    CMyTreeCtrl& Tree() { return m_tree; }
    void RemoveSelectedGroup();
    void AddGroup();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnRemove();
    void OnAdd();
    void OnTreeRClick(NMHDR* header, LRESULT* result);
    void OnTreeClick(NMHDR* header, LRESULT* result);
    void OnTreeKeyDown(NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    void FillTree();
    void SetRootText();
    HTREEITEM ItemUnderCursor();
    void SendGroupTableMsg(BYTE id, DWORD groupIdNet, const std::string& name);

    CAddModifyTerr m_addGroupDlg;
    HTREEITEM m_groupItem = nullptr;
    HTREEITEM m_resourceItem = nullptr;
    HTREEITEM m_menuParentItem = nullptr;
    CMyTreeCtrl m_tree;
    HTREEITEM m_root = nullptr;
};
