// CKTRNStatusDlg: the "Status window", a live log of the alarms the OMC pushes. Each alarm becomes the new top row
// of its alarm list, which keeps at most 1000 rows; Delete removes the selected rows; the list exports to a
// workbook. Every way of closing it tells the main window (WM_STATUS_WINDOW_CLOSED).
#pragma once

#include "admin/AdminMessages.h"
#include "admin/AlarmsListCtrl.h"
#include "controls/ControlPos.h"
#include "platform/Dialog.h"

#include <memory>

class GUStatisticsDlg;

constexpr UINT IDD_KTRN_STATUS = 314;
constexpr int IDC_STATUS_SAVE = 1157;
constexpr int IDC_SHOW_GUS_PERFORMANCE = 1009;

class CKTRNStatusDlg : public CDialog {
public:
    static constexpr int kMaxRows = 1000;

    explicit CKTRNStatusDlg(CWnd* parent = nullptr);
    ~CKTRNStatusDlg() override;

    BOOL DestroyWindow() override;
    void ShowGUsPerformance();

    CAlarmsListCtrl& List() { return m_list; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT OnSystemAlarm(const PostedBlock<LPARAM>& alarm);
    void OnKeydownList(NMHDR* header, LRESULT* result);
    void OnItemDeleted(NMHDR* header, LRESULT* result);
    void OnSaveToFile();
    void OnSize(UINT type, int cx, int cy);
    void OnClose();

    DECLARE_MESSAGE_MAP()

private:
    void UpdateSaveButton();

    std::unique_ptr<GUStatisticsDlg> m_performance;
    CAlarmsListCtrl m_list;
    CControlPos m_layout;
};
