// CConnectionsViewDlg: every talk path and SIP phone call of the resources in a territory filter, one row per talk
// path, with a coloured line image per kind, tooltips that describe both resources, a total, column sorting and
// export to a workbook. The main window runs it modally (command 42963) and, while it runs, tells it about every
// talk-path change; it refreshes at once ("Real Time Update") or offers "Refresh".
#pragma once

#include "controls/ControlPos.h"
#include "controls/SortListCtrl.h"
#include "controls/TTListCtrl.h"
#include "controls/TerritoryFilters.h"
#include "database/RoutingTblRecords.h"
#include "database/SipCallRecord.h"
#include "platform/Dialog.h"
#include "platform/ImageList.h"
#include "platform/WindowMessage.h"

#include <string>
#include <vector>

constexpr UINT IDD_CONNECTIONS_VIEW = 319;
constexpr int IDC_CONNECTIONS_REFRESH = 1009;
constexpr int IDC_CONNECTIONS_LIST = 2202;
constexpr int IDC_CONNECTIONS_TOTAL = 2211;
constexpr int IDC_CONNECTIONS_SAVE = 2251;
constexpr int IDC_CONNECTIONS_FILTER_BOX = 2254;
constexpr int IDC_CONNECTIONS_REAL_TIME = 2284;

// Row kinds of the view (also the row's image).
enum ConnectionsRowKind : int {
    ROW_REGULAR_TALKPATH = 0,
    ROW_CONFERENCE_BRIDGE = 1,
    ROW_CONFERENCE_USER = 2,
    ROW_TWO_CONFERENCE_CONNECTION = 3,
    ROW_ONE_WAY = 4,
    ROW_RADIO_TO_RADIO = 5,
    ROW_SIP_CALL = 6,
    ROW_KINDS_NUM = 7,
};

// The line bitmap of a colour (0: none).
UINT ColorToLineBitmap(COLORREF color);

class CConnectionsViewDlg : public CDialog {
public:
    static constexpr int kColumnCount = 7;

    explicit CConnectionsViewDlg(CWnd* parent = nullptr);
    ~CConnectionsViewDlg() override;

    // A talk path changed: refresh now (Real Time Update) or offer Refresh.
    void OnConnectionsChanged();
    void RefreshAfterChange();
    void CloseIfOpen();
    int HasSipLine(ResourceDBIter workstation, int lineIndex);

    // The file the export writes to (the save dialog's choice), then the workbook; 0 written, -1 cancelled.
    int ExportToExcel(const std::string& fileName, const std::string& folder);

    CTTListCtrl& List() { return m_list; }
    CTerritoryFilters& Filter() { return m_filter; }
    static std::string GetConnTypeText(int kind);
    static std::string FormatResourceTooltip(ResourceDBIter resource);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy);
    void OnRefresh();
    void OnSaveToFile();
    void OnColumnClick(NMHDR* header, LRESULT* result);
    void OnListRClick(NMHDR* header, LRESULT* result);
    LRESULT OnTerritoryFilterChanged(const NoPayload&);

    virtual void FillList();
    virtual BOOL InitColumns();
    virtual std::vector<std::string> GetDBColumnsString(bool& ok);
    virtual BOOL InsertRows(class IWorkbookWriter& book, const std::string& sheet);

    DECLARE_MESSAGE_MAP()

private:
    void InitImageList();
    void CreateTerritoryFilter();
    void PositionTerritoryFilter();
    void UpdateTotal();
    void AddTalkPathRow(ResourceDBIter resource, ResourceDBIter peer, const sConnectionRecord& path, int kind,
                        int count);
    void AddSipRows(const sSipCallRecord& line, ResourceDBIter workstation, int count);
    bool IsConnectedBack(ResourceDBIter resource, ResourceDBIter peer);
    bool RowExists(WORD fromIdNet, WORD toIdNet);
    int SetRow(int row, int image, const std::vector<std::string>& texts);
    BOOL GetDBFileName(const std::string& folder, std::string& path);
    std::vector<std::string> AddDeviceTypeAndState(int row, int column);

    BOOL m_realTime = FALSE;
    CTTListCtrl m_list;
    int m_sortColumn = -1;
    BOOL m_sortAscending = TRUE;
    CImageList m_imageList;
    CTerritoryFilters m_filter;
    CSortListCtrl m_sorter;
    CControlPos m_controlPos;
};

// The main window's connections view while it runs (command 42963).
BOOL IsConnectionsViewVisible();
void RunConnectionsView();
void RefreshConnectionsView();
