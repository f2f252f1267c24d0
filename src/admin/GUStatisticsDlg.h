// GUStatisticsDlg: the "GU Online performance" window. From the rows of an alarm list it makes one row per
// gateway unit: short power cycles, resets, reconnects, the offline intervals and the share of the measured time
// the unit was online. The measured time runs from the earliest to the latest alarm of the whole list.
#pragma once

#include "admin/AlarmRecord.h"
#include "controls/ControlPos.h"
#include "controls/ListCtrlManager.h"
#include "platform/Dialog.h"
#include "platform/ImageList.h"

#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CAlarmsListCtrl;

constexpr UINT IDD_GU_STATISTICS = 380;
constexpr int IDC_GU_STATISTICS_LIST = 2260;
constexpr int IDC_GU_STATISTICS_SAVE = 2251;
constexpr int IDC_GU_STATISTICS_STATUS = 2259;

// What one unit's events give.
struct sUnitPerformance {
    int shortPowerCycles = 0;
    int resets = 0;
    int reconnects = 0;
    long minimum = 0;
    long average = 0;
    long maximum = 0;
    long total = 0;
    float onlinePercent = 100.0f;
};

class GUStatisticsDlg : public CDialog {
public:
    static constexpr int kColumnCount = 12;
    static constexpr std::size_t kMaxIntervals = 1000;
    // Event kinds.
    static constexpr int kDisconnected = 0;
    static constexpr int kConnected = 1;
    static constexpr int kReset = 2;
    using Events = std::multimap<long, int>;

    explicit GUStatisticsDlg(CWnd* parent = nullptr);
    ~GUStatisticsDlg() override;

    void ShowPerformance(CAlarmsListCtrl* source);

    // A Time cell's local time, -1 when the text is no time text or its year is before 2004.
    static time_t ParseTimeText(const std::string& text);
    static std::string FormatDuration(long seconds);
    // The statistics of one unit's events over the measured interval ending at latest.
    static sUnitPerformance ComputePerformance(Events events, long latest, long measured);

    CListCtrlManager& List() { return m_list; }
    long MeasuredInterval() const { return m_measured; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy);
    void OnShowWindow(BOOL show, UINT status);
    void OnSaveToFile();
    void OnColumnClick(NMHDR* header, LRESULT* result);
    void OnCustomDrawList(NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    void ScanTimeRange(CAlarmsListCtrl* source);
    void Calculate(CAlarmsListCtrl* source);
    void ComputeUnitRow(WORD guIdNet, const sAlarmListRow& scratch);
    void AddOtherUnits();
    int UnitImage(WORD guIdNet);
    void SizeColumns();

    CListCtrlManager m_list;
    Events m_events;
    CControlPos m_layout;
    std::unique_ptr<CImageList> m_images;
    long m_earliest = 0;
    long m_latest = 0;
    std::string m_fromText;
    std::string m_toText;
    long m_measured = 0;
    std::set<WORD> m_unitsShown;
};
