// CSystemReportsFree: the "System Reports" window: a logger-style text window with a toolbar whose two buttons ask
// the OMC for the connected-users and the SIP-servers reports; the answers are printed as text.
#pragma once

#include "app/AppMessages.h"
#include "app/LoggerDlg.h"
#include "platform/ToolBar.h"
#include "platform/WindowMessage.h"

constexpr UINT IDR_SYSTEM_REPORTS_TOOLBAR = 348;
constexpr UINT ID_REPORT_CONNECTED_USERS = 42979;
constexpr UINT ID_REPORT_SIP_SERVERS = 42980;

class CSystemReportsFree : public CLoggerDlg {
public:
    CSystemReportsFree();
    ~CSystemReportsFree() override;

    BOOL OnInitDialog() override;
    static BOOL SendGetSipServersMsg();
    // Prints a report reply (class 0) of the given length.
    void PrintReport(const BYTE* reply, std::size_t length);

protected:
    void OnConnectedUsers();
    void OnSipServers();
    LRESULT OnReportReply(const ReceivedBytes& reply);
    LRESULT OnClear(const NoPayload&);

    DECLARE_MESSAGE_MAP()

private:
    CToolBar m_toolBar;
};
