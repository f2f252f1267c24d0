// The administration windows the main window owns: the status window, the alarm history sheet, the GU reports
// window and the OMC performance manager. The OMC messages meant for them reach the main window and are relayed
// here, each with its length; the commands that open them are handled here as well.
#pragma once

#include "comm/CommMessages.h"
#include "platform/WinTypes.h"

#include <memory>

class IAdminMainWindow;

class CAdminpnlDlg;
class CAlarmsFilter;
class CKTRNStatusDlg;
class CReportDlg;
class COMCPerformanceMng;

// Commands of the administration windows (no entry in this edition's menus).
namespace admincmd {
constexpr UINT OMCPerformance = 42917;
constexpr UINT StatusHistory = 42918;
constexpr UINT StatusWindow = 42937;
constexpr UINT GUReports = 42973;
}  // namespace admincmd

class CAdminWindows {
public:
    explicit CAdminWindows(CAdminpnlDlg& mainWindow);
    ~CAdminWindows();
    CAdminWindows(const CAdminWindows&) = delete;
    CAdminWindows& operator=(const CAdminWindows&) = delete;

    // A message of the main window: true when it was one of the administration windows' (result set).
    bool Relay(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    CKTRNStatusDlg* OpenStatusWindow();
    CAlarmsFilter* OpenAlarmsHistory();
    CReportDlg* OpenReports();
    // Asks the OMC for its performance record; the reply opens the sheet.
    BOOL RequestOMCPerformance();

    CKTRNStatusDlg* StatusWindow() const { return m_status.get(); }
    CAlarmsFilter* AlarmsHistory() const { return m_history.get(); }
    CReportDlg* Reports() const { return m_reports.get(); }

    // Destroys the windows (the main window's shutdown).
    void DestroyWindows();

private:
    LRESULT OnSystemAlarm(const PostedBlock<LPARAM>& alarm);
    // The OMC's answers, sent with their received length (wParam: const sReceivedMsg*).
    LRESULT OnAlarmsHistoryReply(const OmcReceived& reply);
    template <class Message> LRESULT RelayToReports(const Message& message, const OmcReceived& reply);
    LRESULT OnOMCPerformance(const OmcReceived& reply);

    CAdminpnlDlg& m_mainWindow;
    std::unique_ptr<CKTRNStatusDlg> m_status;
    std::unique_ptr<CAlarmsFilter> m_history;
    std::unique_ptr<CReportDlg> m_reports;
    std::unique_ptr<COMCPerformanceMng> m_performance;
};

// The main window as the administration windows reach it (installed with the program's seams).
std::shared_ptr<IAdminMainWindow> MakeAdminMainWindowSeam(CAdminpnlDlg& mainWindow);
