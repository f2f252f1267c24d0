#include "app/SystemReportsFree.h"

#include "admin/MessengerMessages.h"
#include "admin/SystemReportsText.h"
#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "comm/OmcGroups.h"
#include "comm/ReportRequests.h"
#include "database/ByteOrder.h"
#include "platform/MessageMap.h"

#include <cstring>

namespace {

constexpr int kEditTop = 95;

const ToolBarTemplateRegistration reportsToolBar{{
    IDR_SYSTEM_REPORTS_TOOLBAR,
    32,
    32,
    {
        {ID_REPORT_CONNECTED_USERS, "Connected Users List"},
        {ID_REPORT_SIP_SERVERS, "SIP Servers Status"},
    },
}};

}  // namespace

BEGIN_MESSAGE_MAP(CSystemReportsFree, CLoggerDlg)
ON_COMMAND(ID_REPORT_CONNECTED_USERS, OnConnectedUsers)
ON_COMMAND(ID_REPORT_SIP_SERVERS, OnSipServers)
ON_WINDOW_MESSAGE(WM_SYSTEM_REPORT_REPLY, OnReportReply)
ON_WINDOW_MESSAGE(WM_SYSTEM_REPORTS_CLEAR, OnClear)
END_MESSAGE_MAP()

CSystemReportsFree::CSystemReportsFree() : CLoggerDlg(nullptr, FALSE)
{
    m_topOffset = kEditTop;
}

CSystemReportsFree::~CSystemReportsFree()
{
    if (GetSafeHwnd() != NULL_HWND)
        DestroyWindow();
}

BOOL CSystemReportsFree::OnInitDialog()
{
    CLoggerDlg::OnInitDialog();
    SetTitleWithOMCIp(this, "System Reports", 0);
    if (CMenu* menu = GetMenu()) {
        menu->RemoveMenu(1, MF_BYPOSITION);
        DrawMenuBar();
    }
    if (!m_toolBar.CreateEx(this, TBSTYLE_FLAT,
                            WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY) ||
        !m_toolBar.LoadToolBar(IDR_SYSTEM_REPORTS_TOOLBAR)) {
        log_message(4, "Failed to create toolbar");
        return FALSE;
    }
    CRect client;
    GetClientRect(&client);
    m_toolBar.MoveWindow(0, 0, client.Width() - 5, 20);
    RepositionBars(0, 0xFFFF, 0);
    LayoutEdit();
    return TRUE;
}

BOOL CSystemReportsFree::SendGetSipServersMsg()
{
    BYTE message[MESSENGER_HEADER_SIZE];
    BuildReportRequestMsg(message, REPORT_KIND_SIP_SERVERS);
    return SendGUSystemReportMsg(REPORT_REQUEST_ID, message, static_cast<int>(MESSENGER_HEADER_SIZE)) == 0 ? TRUE
                                                                                                           : FALSE;
}

void CSystemReportsFree::OnConnectedUsers()
{
    SendGetACPUsersMsg();
}

void CSystemReportsFree::OnSipServers()
{
    SendGetSipServersMsg();
}

void CSystemReportsFree::PrintReport(const BYTE* reply, std::size_t length)
{
    if (GetSafeHwnd() == NULL_HWND || reply == nullptr || length < MESSENGER_HEADER_SIZE)
        return;
    if (LoadNet16(reply + 70) != 0)
        return;
    const WORD kind = LoadNet16(reply + 72);
    const char* text = reinterpret_cast<const char*>(reply + MESSENGER_HEADER_SIZE);
    std::string body(text, strnlen(text, length - MESSENGER_HEADER_SIZE));
    for (const std::string& line : FormatSystemReport(kind, body))
        AddLine(line.c_str());
}

LRESULT CSystemReportsFree::OnReportReply(const ReceivedBytes& reply)
{
    PrintReport(reply.data, reply.size);
    return 0;
}

LRESULT CSystemReportsFree::OnClear(const NoPayload&)
{
    OnClearScreen();
    return 0;
}
