// CReportDlg: the "GU Reports" window. It shows the system's active software release, system-parameters version
// and audio key, and for a chosen territory one row per gateway unit with what the unit runs; cells that differ
// from the active values, or carry no data, are coloured. A unit's context menu opens the system-load dialogs.
#pragma once

#include "admin/AdminMessages.h"
#include "controls/ControlPos.h"
#include "controls/ListCtrlManager.h"
#include "controls/TerritoryFilters.h"
#include "database/RoutingTblRecords.h"
#include "platform/Dialog.h"
#include "platform/ImageList.h"

#include <cstddef>
#include <memory>
#include <string>

constexpr UINT IDD_GU_REPORTS = 342;
constexpr int IDC_REPORT_LIST = 2214;
constexpr int IDC_REPORT_SAVE = 2215;
constexpr int IDC_REPORT_LABEL = 2226;
constexpr int IDC_REPORT_KEY_ID = 2197;
constexpr int IDC_REPORT_KEY_DATE = 2225;
constexpr int IDC_REPORT_RELEASE_DATE = 2222;
constexpr int IDC_REPORT_RELEASE_NAME = 2218;
constexpr int IDC_REPORT_PARAMS_DATE = 2223;
constexpr int IDC_REPORT_PARAMS_ID = 2219;
constexpr int IDC_REPORT_ENCRYPTION = 2220;
constexpr int IDC_REPORT_DETAILED = 2216;
constexpr int IDC_REPORT_FILTER_PLACE = 2224;

constexpr std::size_t ACTIVE_SYS_INFO_SIZE = 49;
constexpr std::size_t UNIT_REPORT_HEADER_SIZE = 25;
constexpr std::size_t UNIT_REPORT_RECORD_SIZE = 98;
constexpr std::size_t UNIT_REPORT_REQUEST_SIZE = 25;

class CReportDlg : public CDialog {
public:
    static constexpr UINT_PTR kActiveInfoTimer = 1;
    static constexpr UINT_PTR kReportTimer = 2;
    static constexpr int kColumnCount = 9;

    explicit CReportDlg(CWnd* parent = nullptr);
    ~CReportDlg() override;

    BOOL DestroyWindow() override;

    static std::string DateText(DWORD date);
    // The records a report message of length bytes holds: its count, cut to what the length carries.
    static int ReportRecordCount(const BYTE* message, std::size_t length);

    void ResetReport();
    void InitReportDlg();
    void UpdateListLabel();
    void HandleTimerTimeOut();
    void SetEmptyActiveSysInfoArea();

    // Tests shorten the waits.
    void SetTimeouts(UINT activeMs, UINT firstMs, UINT nextMs)
    {
        m_activeMs = activeMs;
        m_firstMs = firstMs;
        m_nextMs = nextMs;
    }

    CListCtrlManager& List() { return m_list; }
    CTerritoryFilters& Filter() { return m_filter; }
    DWORD SequenceNumber() const { return m_sequence; }
    std::string ActiveText(int id) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnClose();
    void OnSaveToFile();
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);
    void OnShowWindow(BOOL show, UINT status);
    void OnDestroy();
    LRESULT OnActiveSysInfo(const ReceivedBytes& reply);
    LRESULT ProccessReportsMsg(const ReceivedBytes& report);
    void OnRclickList(NMHDR* header, LRESULT* result);
    void OnCustomDrawList(NMHDR* header, LRESULT* result);
    void OnGUSWLoad();
    void OnSystemParamsLoad();
    void OnAudioKeyLoad();

    DECLARE_MESSAGE_MAP()

private:
    void InsertReportRows(const BYTE* message, std::size_t length);
    void InsertGuListCtrlItem(const BYTE* record);
    int UnitImage(const BYTE* record);
    void SizeColumns();
    void EndReport();
    void EnableItem(int id, BOOL enable);

    CListCtrlManager m_list;
    std::string m_keyId;
    std::string m_keyDate;
    std::string m_releaseDate;
    std::string m_releaseName;
    std::string m_paramsDate;
    std::string m_paramsId;
    int m_useEncryption = FALSE;
    int m_detailed = FALSE;
    std::string m_listLabel;
    std::unique_ptr<CImageList> m_images;
    CTerritoryFilters m_filter;
    CControlPos m_layout;
    DWORD m_sequence = 0;
    WORD m_received = 0;
    UINT_PTR m_timer1 = 0;
    UINT_PTR m_timer2 = 0;
    double m_omcVersion = 0;
    ResourceDBIter m_resource{};
    BOOL m_resourceFound = FALSE;
    bool m_waitingForReport = false;
    UINT m_activeMs = 5000;
    UINT m_firstMs = 20000;
    UINT m_nextMs = 5000;
};
