// CMoveTerrDlg: the progress of moving a county to another region. Opened hidden before the move request goes to
// the OMC; the OMC's reports list the county's units (the window shows with the first), then one result per unit
// arrives; the move ends with a final report, a box and a data reload of the main window.
#pragma once

#include "comm/TerritoryRequests.h"
#include "sysload/SysloadMessages.h"
#include "sysload/SystemLoadDlg.h"

constexpr int MOVE_COUNTY_STATE = 16;
constexpr int MOVE_COUNTY_REPORT_HEAD = 80;
constexpr int MOVE_COUNTY_ENTRY_SIZE = 16;
constexpr int MOVE_COUNTY_MAX_ENTRIES = 200;
constexpr UINT_PTR MOVE_COUNTY_REPORT_TIMER = 1;

class CMoveTerrDlg : public CSystemLoadDlg {
public:
    CMoveTerrDlg();
    ~CMoveTerrDlg() override;

    BOOL OnInitDialog() override;
    void SetState(int state, const char* text) override;
    void ReportFinalResult(const char* what, int succeeded) override;
    void ChangeMode(BOOL viaOMC) override;
    int GetDeviceColumn() override { return -1; }

    // The state of a fresh move: no rows, no statuses, hidden columns.
    void PrepareForMove();
    void FinishMoveCounty(int state, const char* text);
    LRESULT OnGotMoveCountyConfigReportMsg(const MoveCountyReport& reply);
    LRESULT HandleConfigMoveCountyMsg(const ReceivedBytes& reply);
    void OnTimer(UINT_PTR id);
    void OnClose();

    unsigned short m_nReceived = 0;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void AddReportRows(const BYTE* report, int count);
    void HideSpareColumns();
    void EnableClose(BOOL enable) { GetDlgItem(IDCANCEL)->EnableWindow(enable); }

    UINT_PTR m_reportTimer = 0;
};

BOOL OpenMoveTerrDlg(CRoutingTblIterator* db, ResourceDBIter resource, BOOL preselect);
CMoveTerrDlg* GetMoveTerrDlgInstance();
void CloseMoveTerrDlg();
