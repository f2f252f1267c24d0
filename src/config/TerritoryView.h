// CTerritoryView: the territory tree of the system database in a borderless child dialog (template 411): the state,
// its regions, counties and PSAPs, and the resources of each PSAP, each item carrying the id of what it shows (as
// the database stores it) and two counters. It follows resources added to and removed from their PSAPs, carries
// the territory-editing commands (requests to the OMC) and the search steps of the find dialog, and keeps the
// location chosen for a gateway unit added next.
#pragma once

#include "config/AddModifyTerr.h"
#include "config/AddRegion.h"
#include "config/ConfigMessages.h"
#include "controls/MyTreeCtrl.h"
#include "database/RoutingTblRecords.h"
#include "platform/Dialog.h"
#include "platform/Services.h"

#include <string>

class CRoutingTblIterator;

constexpr UINT IDD_TERRITORY_VIEW = 411;
constexpr int IDC_TERRITORY_TREE = 2066;
// The tree's images: the run of 20 bitmaps that begins with the state's plain and selected pair, which the unit
// tree's rows share (image i = bitmap IDB_TERRITORY_FIRST + i).
constexpr UINT IDB_TERRITORY_FIRST = 267;
constexpr UINT IDB_TERRITORY_LAST = 286;

// Editing commands of the view.
constexpr UINT ID_TERR_ADD_COUNTY = 42889;
constexpr UINT ID_TERR_REMOVE_COUNTY = 42895;
constexpr UINT ID_TERR_MODIFY_PSAP = 42901;
constexpr UINT ID_TERR_ADD_REGION = 42902;
constexpr UINT ID_TERR_REMOVE_REGION = 42903;
constexpr UINT ID_TERR_ADD_PSAP = 42904;
constexpr UINT ID_TERR_REMOVE_PSAP = 42905;
constexpr UINT ID_TERR_MODIFY_COUNTY = 42906;
constexpr UINT ID_TERR_MODIFY_REGION = 42907;
constexpr UINT ID_TERR_MOVE_COUNTY = 42909;
constexpr UINT ID_TERR_ADD_GATEWAY_UNIT = 42872;
constexpr UINT ID_TERR_FIND = 1010;

// The string ids of the editing dialog's callers.
constexpr int FROM_MENU = 32883;
constexpr int FROM_TREE = 32886;

// Kinds of a territory reply applied to the tree.
constexpr int TERRITORY_REPLY_ADD = 0;
constexpr int TERRITORY_REPLY_MODIFY = 1;
constexpr int TERRITORY_REPLY_REMOVE = 2;

// The PSAP chosen for a unit added next, with its county and region (ids as stored).
struct SelectedPsap {
    BOOL found = FALSE;
    WORD psapIdNet = 0;
    WORD countyIdNet = 0;
    WORD regionIdNet = 0;
};

// The move-county window of the system-load operations: prepares moving a county with its units; 0 stops the move.
class IMoveCountyDialog {
public:
    virtual ~IMoveCountyDialog() = default;
    virtual int OpenMoveTerrDlg() = 0;
};
// The default has no window: it logs that moving a county is not available yet and answers 0.
template <> struct DefaultService<IMoveCountyDialog> {
    static std::shared_ptr<IMoveCountyDialog> Make();
};

// The system tree's Show Info flag: PSAP items show location and bandwidth behind their counters. It keeps its
// value for the life of the program.
BOOL GetShowInfoFlag();
BOOL ToggleShowInfoFlag();

class CTerritoryView : public CDialog {
public:
    CTerritoryView();
    ~CTerritoryView() override;

    BOOL OnInitDialog() override;
    void FillTree();
    void RefreshPsapItems();
    void HandleAddCardMsgAck(ResourceDBIter resource, WORD resIdNet);
    void HandleRemoveCardMsgAck(ResourceDBIter resource, WORD resIdNet);
    void ApplyTerritoryReply(const BYTE* reply, int kind);
    void GetClickedResourceGU(DWORD& ipNet, WORD& guIdNet);
    BOOL LayoutInParent(CWnd* parent, int x1, int y1, int x2, int y2, UINT flags);
    void CloseEditDialogs();
    HTREEITEM FindChildItemById(HTREEITEM parent, WORD idNet) const;
    HTREEITEM FindPsapItemById(WORD idNet) const;
    HTREEITEM FindRegionItemById(WORD idNet) const;
    void RefreshPsapItemOf(const sResourceTerritory& territory);
    // The location a unit added next takes while the view is active.
    SelectedPsap GetSelectedPsap() const;

    // ---- Search (the find dialog's steps); 0 when nothing matches ----
    HTREEITEM FindRegion(const std::string& prefix, BOOL down, BOOL wrap);
    HTREEITEM FindCounty(const std::string& prefix, BOOL down, BOOL wrap);
    HTREEITEM FindPsap(const std::string& prefix, BOOL down, BOOL wrap);
    HTREEITEM FindResource(const std::string& prefix, BOOL down, BOOL wrap);
    // The starting cursors (region, county, PSAP, resource) from the selection: 1, or -1 with nothing to search.
    int GetRegionSearchStart(HTREEITEM cursors[4], BOOL down);
    int GetCountySearchStart(HTREEITEM cursors[4], BOOL down);
    int GetPsapSearchStart(HTREEITEM cursors[4], BOOL down);
    int GetResourceSearchStart(HTREEITEM cursors[4], BOOL down);

    CMyTreeCtrl& Tree() { return m_tree; }
    HTREEITEM GetCurrentItem() const { return m_currentItem; }
    // The item the editing commands act on (the item of the pop-up menu).
    void SetCurrentItem(HTREEITEM item) { m_currentItem = item; }
    HTREEITEM GetClickedResourceItem() const { return m_clickedResourceItem; }
    BOOL IsViewActive() const { return m_viewActive; }
    void SetViewActive(BOOL active) { m_viewActive = active; }
    CAddModifyTerr& AddModifyDialog() { return m_addModifyDlg; }
    void SetNewPsapBandwidth(int bandwidth) { m_newPsapBandwidth = bandwidth; }

    // ---- Editing commands ----
    void OnAddRegion();
    void OnRemoveRegion();
    void OnModifyRegion();
    void OnAddCounty();
    void OnRemoveCounty();
    void OnModifyCounty();
    void OnMoveCounty();
    void OnAddPsap();
    void OnRemovePsap();
    void OnModifyPsap();
    void OnAddGatewayUnit();
    void SendAddRegionDataMsgToOmc();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    void OnTreeClick(NMHDR* header, LRESULT* result);
    void OnTreeKeyDown(NMHDR* header, LRESULT* result);
    void OnCommandOk() { OnOK(); }
    void OnClose() {}

    DECLARE_MESSAGE_MAP()

private:
    HTREEITEM PsapItemOf(const sResourceTerritory& territory) const;
    // The PSAP item of the resource's territory under the database lock; logs "<caller>: PSAP with id %d wasn't
    // found at system tree" when there is none.
    HTREEITEM FindResourcePsapItem(CRoutingTblIterator& db, ResourceDBIter resource, const char* caller,
                                   sResourceTerritory& territory) const;
    // A record of the current item: its id, its parent's id (withParent), its name from the database.
    sTerritoryHead RecordOfCurrentItem(std::string (*nameOf)(WORD), BOOL withParent, std::string& name);
    void RemoveEntity(BYTE code, const char* operation, const char* kind, const char* childText);
    void RunAddModify(BYTE code, const char* operation, int action, int level, sTerritoryHead record,
                      const std::string& parentName, BOOL withOwnerView);
    HTREEITEM Search(int level, const std::string& prefix, BOOL down, BOOL wrap);

    HTREEITEM m_currentItem = nullptr;
    HTREEITEM m_clickedResourceItem = nullptr;
    HTREEITEM m_contextParentItem = nullptr;
    CAddModifyTerr m_addModifyDlg;
    int m_newPsapBandwidth = 0;
    CAddRegion m_addRegionDlg;
    WORD m_pendingPsapId = 0;
    WORD m_pendingCountyId = 0;
    WORD m_pendingRegionId = 0;
    BOOL m_viewActive = FALSE;
    CMyTreeCtrl m_tree;
};
