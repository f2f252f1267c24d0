// A plain main window used until the main dialog is built: it opens the log, owns the logger window and relays
// log lines to it, and offers the connect, logger and about commands. It never ends on Enter; Escape and the close
// box end it.
#pragma once

#include "app/LoggerDlg.h"
#include "platform/Dialog.h"

#include <ctime>
#include <memory>

constexpr UINT IDD_MAIN_STAND_IN = 60102;
constexpr int IDC_STAND_IN_LOGGER = 60103;
constexpr int IDC_STAND_IN_CONNECT = 60104;
constexpr int IDC_STAND_IN_ABOUT = 60105;
constexpr int IDC_STAND_IN_OMC_LIST = 60106;
// The log text posted to the main window: wParam the text (a copy freed after the handler), lParam its length.
constexpr UINT WM_STAND_IN_LOG_TEXT = WM_USER + 6;

class CMainDialogStandIn : public CDialog {
public:
    CMainDialogStandIn();
    ~CMainDialogStandIn() override;

    BOOL OnInitDialog() override;
    CLoggerDlg* GetLoggerDlg() const { return m_logger.get(); }
    std::time_t GetStartTime() const { return m_startTime; }

protected:
    void OnOK() override;
    void OnCancel() override;
    LRESULT OnLogText(WPARAM wParam, LPARAM lParam);
    void OnShowLogger();
    void OnConnect();
    void OnAbout();
    void OnOmcList();

    DECLARE_MESSAGE_MAP()

private:
    void Shutdown();

    std::unique_ptr<CLoggerDlg> m_logger;
    std::time_t m_startTime = 0;
    bool m_shutDown = false;
};
