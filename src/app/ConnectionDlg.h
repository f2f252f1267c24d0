// CConnectionDlg: connects the current resource to other resources, or disconnects it from them, one at a time or
// several at once, within a territory filter. The main window keeps one for its lifetime and shows it as a
// top-level modeless window. Other windows run their own instance modally as a resource picker: radio pick (on-line
// radios, or the radios connected to the current resource), any resource, or the messenger's pick among the users
// connected to the OMC.
//
// Connecting sends the one-to-one message to the gateway unit of the current resource; disconnecting does the same,
// except for conference talk paths, which are removed by a request to the OMC.
#pragma once

#include "controls/ControlPos.h"
#include "controls/ListCtrlManager.h"
#include "controls/TerritoryFilters.h"
#include "controls/UserListCtrlManagment.h"
#include "platform/Dialog.h"
#include "platform/WindowMessage.h"

#include <cstddef>
#include <string>

constexpr UINT IDD_CONNECTION_DLG = 138;
constexpr int IDC_CONNECTION_SEPARATOR = 4;
constexpr int IDC_CONNECT_ALL = 1024;
constexpr int IDC_CONNECT = 1025;
constexpr int IDC_RADIO_CONNECT = 1030;
constexpr int IDC_RADIO_DISCONNECT = 1031;
constexpr int IDC_CONNECTION_LIST = 1044;
constexpr int IDC_CONNECTION_SAVE = 1158;
constexpr int IDC_FILTER_GROUP_BOX = 2140;
constexpr int IDC_SHOW_CONNECTED = 2227;
constexpr int IDC_CONNECTION_LABEL = 2259;

// Most talk paths one resource may have.
constexpr int MAX_TALK_PATHS_PER_RESOURCE = 60;
// The OMC's connected-users reply as the dialog keeps it: the 76-byte header, then the text.
constexpr std::size_t ACP_USERS_DATA_SIZE = 4076;
constexpr std::size_t ACP_USERS_TEXT_OFFSET = 76;

#pragma pack(push, 1)
// The messenger's pick.
struct sPickedUser {
    char name[20];
    WORD idNet;
    char column1[20];
    char column2[10];
    DWORD ipNet;
};
#pragma pack(pop)
static_assert(sizeof(sPickedUser) == 56);

class CConnectionDlg : public CDialog, public CUserListCtrlManagment {
public:
    explicit CConnectionDlg(CWnd* parent = nullptr);
    ~CConnectionDlg() override;

    // The main window's use: the resource, then Open with connect (TRUE) or disconnect (FALSE).
    void SetResource(ResourceDBIter resource);
    ResourceDBIter GetResource() const { return m_resource; }
    // Creates the window on first use, switches the mode and shows it when the mode has rows to offer.
    BOOL Open(BOOL connect);
    void Hide();
    BOOL DestroyWindow() override;

    // 0 when the caller is to show the window, -1 when not.
    int SetModeAndRefill(int mode);
    int GetChoosenStatus() const { return m_connectInt == 0 ? 1 : 0; }

    // Pick modes, set before DoModal.
    void SetPickRadio(BOOL pick) { m_pickRadio = pick; }
    void SetPickAny(BOOL pick) { m_pickAny = pick; }
    void SetPickMessenger(BOOL pick) { m_pickMessenger = pick; }
    void SetShowConnected(WORD presetIdNet)
    {
        m_showConnected = TRUE;
        m_connectedPresetId = presetIdNet;
    }
    WORD GetPickedId() const { return m_pickedId; }
    const char* GetPickedName() const { return m_pickedName; }
    const sPickedUser& GetPickedUser() const { return m_pickedUser; }
    // The OMC's connected-users reply for the messenger pick (data may be null: no list).
    void SetACPUsersForMessenger(BOOL have, const BYTE* data, std::size_t length);

    // Keeps a row current (no caller in this edition).
    void DeleteResourceRow(WORD resIdNet);
    void InsertResourceRow(WORD resIdNet, const sResourceRecord& record);
    void UpdateResourceRow(WORD resIdNet, const sResourceRecord& record);

    CListCtrlManager& List() { return m_list; }
    CTerritoryFilters& Filter() { return m_filter; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnClose();
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    void OnRadioConnect();
    void OnRadioDisconnect();
    void OnConnect();
    void OnConnectAll();
    void OnSaveToFile();
    void OnSelect();
    void OnShowConnected();
    void OnListClick(NMHDR* header, LRESULT* result);
    void OnListDblClick(NMHDR* header, LRESULT* result);
    void OnListRClick(NMHDR* header, LRESULT* result);
    LRESULT OnTerritoryFilterChanged(const NoPayload&);

    DECLARE_MESSAGE_MAP()

private:
    BOOL IsPickMode() const { return m_pickRadio || m_pickMessenger || m_pickAny; }
    void RefillFilterCombos();
    void PositionTerritoryFilter();
    int RefillAndCheck(int mode);
    void ReportOrConfirmSingle(int count);
    void Refill(int mode);
    void RefillTalkPathList(int mode);
    void SetWindowLabels();
    void FillConnectableResources();
    void FillConnectedResources();
    void SetResourcesListMode();
    void FillAllFilteredResources();
    void FillRadioPickList();
    void FillWorkstationPickList();
    // Every on-line resource of the type in the filter.
    void FillOnLineOfType(BYTE type);
    void FillACPUsersForMessenger();
    void UpdateConnectButton();
    // The number of resources to connect of those requested, within the room left of the talk-path limit.
    int CheckTalkPathLimit(int requested, BOOL connectAll);
    int ConnectOrDisconnectRow(int row);
    void MoveControlToLeftMargin(int id);
    BOOL PassesFilter(const sResourceRecord& record) const;
    std::string ResourceName() const;

    BOOL m_pickRadio = FALSE;
    BOOL m_pickAny = FALSE;
    WORD m_pickedId = 0xFFFF;
    char m_pickedName[20] = {};
    WORD m_connectedPresetId = 0;
    BOOL m_pickMessenger = FALSE;
    sPickedUser m_pickedUser = {};
    BOOL m_haveUsers = FALSE;
    BYTE m_usersData[ACP_USERS_DATA_SIZE] = {};
    BYTE m_listMode = 0;
    int m_radioIndex = 0;
    BOOL m_showConnected = FALSE;
    CListCtrlManager m_list;
    CControlPos m_controlPos;
    std::string m_label;
    int m_connectInt = 0;
    ResourceDBIter m_resource{};
    bool m_haveResource = false;
    CTerritoryFilters m_filter;
};

// Connects (mode 1) or disconnects (mode 0) the two resources; owner (may be null) asks about a secured radio.
// 0 or 2 when the request went out, else a negative result.
int ConnectOrDisconnectResources(ResourceDBIter resource, ResourceDBIter peer, int mode, CWnd* owner);
// Removes the talk path between the two; a conference talk path through the OMC. The error of the request.
int DisconnectBetweenTwoResources(ResourceDBIter resource, ResourceDBIter peer);
