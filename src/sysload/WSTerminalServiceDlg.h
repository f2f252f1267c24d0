// CWSTerminalServiceDlg ("Dispatcher PC Terminal Service Tunnel"): opens or closes, through the OMC, the tunnel to
// the dispatcher PC behind each checked workstation unit.
#pragma once

#include "comm/CommMessages.h"
#include "sysload/SystemLoadDlg.h"
#include "sysload/UnitRequests.h"

constexpr int SYSTEM_ROUTING_COUNT_OFFSET = 30;
constexpr int SYSTEM_ROUTING_OPEN_OFFSET = 15;
constexpr int SYSTEM_ROUTING_MSG_SIZE = 34 + 3 * SL_MAX_REQUEST_ENTRIES;  // 4534
constexpr BYTE SYSTEM_ROUTING_MSG = 7;
constexpr BYTE SYSTEM_ROUTING_MSG_OMC_ACK = 8;

class CWSTerminalServiceDlg : public CSystemLoadDlg {
public:
    CWSTerminalServiceDlg();
    ~CWSTerminalServiceDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnDownload() override { return SendTunnelRequest(TRUE); }
    BOOL OnActivate() override { return SendTunnelRequest(FALSE); }
    void SetState(int state, const char* text) override;

    LRESULT OnSystemRoutingMsg(const OmcDialogReply& reply);
    void HandleSystemRoutingOmcAck(const BYTE* message, int length);
    void HandleSystemRoutingActivateMsg(const BYTE* message, int length);
    void OnTimer(UINT_PTR id);

protected:
    DECLARE_MESSAGE_MAP()

private:
    // "Open Tunnel" (open TRUE) and "Close Tunnel" differ only in the request's open byte.
    BOOL SendTunnelRequest(BOOL open);

    CUnitRequestPortions m_portions;
};

// The opener; the script command opens the tunnel when `open` is set and closes it otherwise.
BOOL OpenWSTerminalServiceDlg(CRoutingTblIterator* db, BOOL scriptMode, BOOL open,
                              const sSystemLoadScriptCmd* scriptCommand, ResourceDBIter resource, BOOL preselect);
CWSTerminalServiceDlg* GetWSTerminalServiceDlgInstance();
void CloseWSTerminalServiceDlg();
