// CActivityStatDlg: the radio activity of the current unit's radio ports: PTT presses and recognised audio as
// totals, per-minute averages and maxima, and the increase since the previous reply. While it is open it asks for
// fresh counters every 60 seconds (through the main window's Radio Activity Statistics command) and merges each
// reply into its list; "Save to File" writes the list to a workbook under the Reports folder.
#pragma once

#include "app/AppMessages.h"
#include "comm/RadioActivityStat.h"
#include "comm/UnitMessages.h"
#include "controls/ListCtrlManager.h"
#include "controls/MyProgressCtrl.h"
#include "platform/Dialog.h"
#include "platform/GdiObjects.h"
#include "platform/WindowMessage.h"

#include <string>

constexpr UINT IDD_ACTIVITY_STAT = 831;
constexpr int IDC_ACTIVITY_LIST = 5140;
constexpr int IDC_ACTIVITY_PROGRESS = 2152;
constexpr int IDC_ACTIVITY_STATUS = 5151;
constexpr int IDC_ACTIVITY_SAVE = 1160;
constexpr int IDC_ACTIVITY_RESET = 5148;

class CActivityStatDlg : public CDialog {
public:
    static constexpr UINT_PTR kRefreshTimer = 1;
    static constexpr UINT kRefreshMs = 60000;
    static constexpr int kColumnCount = 11;

    explicit CActivityStatDlg(CWnd* parent = nullptr);

    // The reply of the first fill (966 bytes).
    void SetStatistics(const BYTE* reply);
    // The unit did not answer a refresh: the list keeps its values and the refresh stops.
    void ShowNoReplyFromGU();

    CListCtrlManager& List() { return m_list; }
    UINT_PTR RefreshTimer() const { return m_refreshTimer; }

    // The text of a last-minute column: the increase of newTotal over the total oldText showed, "N/A" when the
    // total went down.
    static std::string LastMinuteText(DWORD newTotal, const std::string& oldText);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnClose();
    void OnTimer(UINT_PTR id);
    void OnSaveToFile();
    void OnReset();
    LRESULT OnStatisticsReply(const ReceivedBytes& reply);

    DECLARE_MESSAGE_MAP()

private:
    void FillStatisticsList(const BYTE* reply, BOOL update);
    void SetupColumns();
    void RemoveMissingRows(const RadioActivityStat& statistics);
    void UpdateRow(const RadioActivityPort& port, int row);
    int FindPortRow(BYTE portIndex);
    void SizeColumns();
    void StartRefreshPeriod();
    // Stops the refresh and forgets the pending request; ends the dialog (IDOK) when its list exists.
    bool EndStatistics();

    CMyProgressCtrl m_progress;
    CListCtrlManager m_list;
    BYTE m_statistics[RADIO_ACTIVITY_STAT_REPLY_SIZE] = {};
    UINT_PTR m_refreshTimer = 0;
    CFont m_headerFont;
};
