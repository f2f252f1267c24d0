// CAlarmsFilter: the "System Status History" sheet. The operator describes the alarms on three filter pages; the
// sheet asks the OMC for them with one request and shows the answer in an alarm list beside the pages. Large
// results come in blocks of 1000, each followed by a continuation request; a quiet period ends the search.
#pragma once

#include "admin/AdminMessages.h"
#include "admin/AlarmHistoryRequest.h"
#include "admin/AlarmTypeCategory.h"
#include "admin/AlarmsListCtrl.h"
#include "admin/DateFilterPage.h"
#include "admin/ResFilterPropPage.h"
#include "platform/PropertySheet.h"

#include <cstddef>
#include <memory>

// Only declared here: the destructor is defined in the .cpp, where the type is complete, as the
// unique_ptr needs in order to delete it.
class GUStatisticsDlg;

constexpr int IDC_HISTORY_SAVE = 42951;
constexpr int IDC_HISTORY_SHOW_HIDE = 42954;
constexpr int IDC_HISTORY_PERFORMANCE = 1009;
constexpr int IDC_HISTORY_LABEL = 2145;
constexpr int IDC_HISTORY_COUNT = 2146;
constexpr int IDC_HISTORY_SEPARATOR = 2147;

class CAlarmsFilter : public CPropertySheet {
public:
    static constexpr UINT_PTR kSearchTimer = 1;
    static constexpr UINT kRequestTimeoutMs = 20000;
    // In milliseconds, the wait after an accepted reply; kRequestTimeoutMs is the wait after a
    // request.
    static constexpr UINT kQuietTimeoutMs = 5000;
    static constexpr int kContinuationBlock = 1000;

    // These texts also identify a status row: the .cpp compares the first row with them, so a new
    // status text has to join that comparison or it is counted as an alarm.
    static constexpr const char* kEnterText = "Enter your search criteria to begin.";
    static constexpr const char* kCompleteText = "Search is complete. There are no results to display.";
    static constexpr const char* kNoReplyText = "No reply from OMC server. There are no results to display.";

    explicit CAlarmsFilter(CWnd* parent = nullptr);
    ~CAlarmsFilter() override;

    BOOL DestroyWindow() override;

    void SendHistoryRequest(const BYTE* request);
    // Doesn't check the sequence number; OnGotUsersList() has done that before calling it.
    void ProccessAlarmsMsg(const BYTE* packet, std::size_t length);
    void HandleTimerTimeOut();
    void SetPlaceholder(const char* text);
    int CountShownItems();
    void UpdateCountText();
    void ResetSearchState();
    void ResetFilter();

    // Tests shorten the waits.
    void SetTimeouts(UINT requestMs, UINT quietMs)
    {
        m_requestTimeoutMs = requestMs;
        m_quietTimeoutMs = quietMs;
    }

    CAlarmsListCtrl& List() { return m_list; }
    CDateFilterPage& DatePage() { return m_datePage; }
    CAlarmTypeCategory& TypePage() { return m_typePage; }
    CResFilterPropPage& TerritoryPage() { return m_territoryPage; }
    WORD SequenceNumber() const { return m_sequence; }

    void OnSearchNow();
    void OnCloseSheet();
    void OnSaveToFile();
    void OnShowHideFilter();
    void OnShowGUsPerformance();

protected:
    BOOL OnInitDialog() override;
    // The OK button serves as "Search now" and leaves the sheet open.
    void OnOK() override { OnSearchNow(); }
    void OnCancel() override { OnCloseSheet(); }
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);
    // The window's close box hides the sheet, just as the Close button does.
    void OnClose() { OnCloseSheet(); }
    LRESULT OnGotUsersList(const ReceivedBytes& reply);

    DECLARE_MESSAGE_MAP()

private:
    void CreateControls();
    void Layout();
    void EnableItem(int id, BOOL enable);
    void ShowFilter(BOOL show);
    void ActivateEveryPage();
    void SizeColumns();
    void EnableResultButtons();

    CAlarmsListCtrl m_list;
    std::unique_ptr<GUStatisticsDlg> m_performance;
    CDateFilterPage m_datePage;
    CAlarmTypeCategory m_typePage;
    CResFilterPropPage m_territoryPage;
    CWnd m_filterLabel;
    CWnd m_countText;
    CWnd m_separator;
    CWnd m_saveButton;
    CWnd m_showHideButton;
    CWnd m_performanceButton;
    int m_buttonHeight = 25;
    int m_buttonWidth = 150;
    WORD m_sequence = 0;
    UINT_PTR m_timer = 0;
    // The request as a continuation sends it: the operator's criteria, with the start time
    // advanced to the last record received.
    BYTE m_savedRequest[HISTORY_SAVED_REQUEST_SIZE] = {};
    // Once set, an empty reply or a failed send keeps the rows already listed.
    bool m_continuationSent = false;
    // Counted per request, so that a block is judged by its own records.
    int m_recordsSinceRequest = 0;
    // The number of the last packet with records, counted from 0; -1 before the first one.
    int m_lastPacket = -1;
    // Taken from the packets themselves; the answer is complete when m_lastPacket reaches this
    // value less 1.
    int m_packetCount = 0;
    bool m_filterShown = true;
    // The client width before the sheet was enlarged, used as the right edge of the area the pages
    // occupy.
    int m_pagesRight = 0;
    UINT m_requestTimeoutMs = kRequestTimeoutMs;
    UINT m_quietTimeoutMs = kQuietTimeoutMs;
};
