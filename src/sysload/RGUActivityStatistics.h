// CRGUActivityStatistics ("Radio Activity Statistics"): one row per radio port of the database; for the checked
// ports it asks each unit that hosts one of them, directly over UDP, for its radio activity counters, 20 units per
// portion every 2000 ms, and writes each unit's answer into the rows of its ports.
#pragma once

#include "platform/ListBox.h"
#include "platform/WindowMessage.h"
#include "sysload/SystemLoadDlg.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

constexpr int RAS_COLUMN_COUNT = 16;
constexpr int RAS_COL_NAME = 2;
constexpr int RAS_COL_UNIT_IP = 3;
constexpr int RAS_COL_PORT = 7;
constexpr int RAS_COL_STATUS = 15;
constexpr int RAS_STAT_COLUMNS = 8;  // columns 7..14
constexpr int RAS_MAX_PORT_RECORDS = 8;
constexpr int RAS_RECORDS_OFFSET = 30;
constexpr int RAS_RECORD_SIZE = 117;
constexpr int IDC_RAS_LEGEND = 2261;
constexpr int IDC_RAS_LEGEND_TITLE = 2262;

class CRGUActivityStatistics : public CSystemLoadDlg {
public:
    CRGUActivityStatistics();
    ~CRGUActivityStatistics() override;

    BOOL OnInitDialog() override;
    BOOL OnActivate() override;
    BOOL OnClearStatus() override;
    void SetState(int state, const char* text) override;
    int CountGUsInStatus(int status) override;
    int FailGUsInStatus(int status, const char* reason) override;
    LRESULT OnTerritoryFilterChanged(const NoPayload&) override;
    int GetDeviceColumn() override { return RAS_COL_NAME; }

    BOOL FailUnitRows(std::uint32_t ipNet, const char* reason);
    void FillRASList();
    LRESULT OnStatisticsMsg(const PostedBlock<LPARAM>& answer);
    void OnTimer(UINT_PTR id);

    // The statistics texts of a port's row (columns 7..14), empty when it has none.
    const std::array<std::string, RAS_STAT_COLUMNS>& StatTexts(std::uint16_t resIdNet);
    const std::map<std::uint32_t, int>& UnitStatus() const { return m_unitStatus; }

protected:
    void ShowGURows() override;
    DECLARE_MESSAGE_MAP()

private:
    void ResetRASColumns();
    void AutoSizeColumns();
    void SortByDeviceImage();
    void CollectSelectedUnits();
    BOOL AddRASRow(ResourceDBIter resource);
    void SendPortion(int count);
    void HandleStatReply(const BYTE* message, std::uint32_t ipNet);
    void FillStatRow(std::uint16_t resIdNet, const BYTE* record);
    int FindCheckedRowByResId(std::uint16_t resIdNet) const;
    void CreateLegend();

    std::map<std::uint32_t, int> m_unitStatus;
    std::map<std::uint32_t, int>::iterator m_posNextUnit;
    bool m_bUnitsLeft = false;
    std::map<std::uint16_t, std::array<std::string, RAS_STAT_COLUMNS>> m_stats;
    std::uint32_t m_requestTime = 0;
    CListBox m_legend;
    CWnd m_legendTitle;  // when the running operation's first request went out
};

BOOL OpenRGUActivityStatisticsDlg(CRoutingTblIterator* db, ResourceDBIter resource, BOOL preselect);
CRGUActivityStatistics* GetRGUActivityStatisticsDlgInstance();
void CloseRGUActivityStatisticsDlg();
