// CGroupSelectDlg: a modal chooser with the available items on the left and the chosen ones on the right.
// Groups mode edits a resource's group-membership block (at most 20 groups, or 1 with the single-group flag);
// keys mode lets the programmable-buttons dialog choose the active dynamic keys of a radio (at most 12).
#pragma once

#include "config/ListManager.h"
#include "database/RoutingTblRecords.h"
#include "platform/Button.h"
#include "platform/Dialog.h"

#include <cstddef>

constexpr UINT IDD_GROUP_SELECT = 144;
constexpr int IDC_GROUP_ADD = 1067;
constexpr int IDC_GROUP_ADD_ALL = 1068;
constexpr int IDC_GROUP_REMOVE = 1070;
constexpr int IDC_GROUP_REMOVE_ALL = 1072;
constexpr int IDC_GROUP_AVAILABLE = 1065;
constexpr int IDC_GROUP_CHOSEN = 1066;
constexpr int IDC_GROUP_CANCEL = 1074;
constexpr int IDC_GROUP_AVAILABLE_LABEL = 5194;
constexpr int IDC_GROUP_CHOSEN_LABEL = 5195;

#pragma pack(push, 1)
// A resource's group membership as the configuration records hold it: the count (host order while a page edits
// it) followed by room for the group ids (network order, as the system database keys them).
struct sGroupMembershipBlock {
    DWORD groupCount;
    DWORD groupIdsNet[MAX_GROUPS_PER_RESOURCE];
};
#pragma pack(pop)
static_assert(sizeof(sGroupMembershipBlock) == 84);

// The membership block inside a record that holds groupCount directly followed by groupIdsNet.
template <class Record> sGroupMembershipBlock* GroupMembershipBlockOf(Record& record)
{
    static_assert(offsetof(Record, groupIdsNet) == offsetof(Record, groupCount) + sizeof(DWORD));
    return reinterpret_cast<sGroupMembershipBlock*>(reinterpret_cast<BYTE*>(&record) + offsetof(Record, groupCount));
}

// What the owner of a keys-mode chooser answers: it fills both lists and takes the outcome.
class IKeyChooserOwner {
public:
    virtual ~IKeyChooserOwner() = default;
    virtual void FillKeyLists(CListBox& available, CListBox& chosen) = 0;
    // TRUE when an active key is left among the available ones.
    virtual BOOL AnyActiveKeyLeftOut(CListBox& chosen) = 0;
    virtual void SetDynamicKeysInactive(BOOL inactive) = 0;
};

class CGroupSelectDlg : public CDialog, public CListManager {
public:
    static constexpr int kMaxGroups = MAX_GROUPS_PER_RESOURCE;
    static constexpr int kMaxKeys = 12;

    explicit CGroupSelectDlg(CWnd* parent = nullptr);
    ~CGroupSelectDlg() override;

    // The block to edit (null in keys mode) and the owner, which becomes the dialog's parent; in keys mode the
    // owner answers IKeyChooserOwner. Called before each run.
    void SetData(sGroupMembershipBlock* block, CWnd* owner);
    void SetKeysMode();

    BOOL OnInitDialog() override;

    // One group only; set by its user before the run.
    int m_singleGroup = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    void OnAdd();
    void OnRemove();
    void OnAddAll();
    void OnRemoveAll();
    void OnCancelButton();

    DECLARE_MESSAGE_MAP()

private:
    void FillGroupLists();
    void UpdateMoveButtons();
    IKeyChooserOwner* KeyOwner() const;

    CButton m_removeAllButton;
    CButton m_addAllButton;
    CButton m_removeButton;
    CButton m_addButton;
    CListBox m_chosenList;
    CListBox m_availableList;
    sGroupMembershipBlock* m_block = nullptr;
    CWnd* m_owner = nullptr;
    int m_keysMode = 0;
};
