// CSystemRebootDlg ("Reset GUs"): restarts the checked gateway units through the OMC, in portions of 20 units;
// units that fail or do not answer can then be reset directly with a reboot datagram each.
#pragma once

#include "comm/CommMessages.h"
#include "sysload/SystemLoadDlg.h"
#include "sysload/UnitRequests.h"

constexpr int SYSTEM_REBOOT_COUNT_OFFSET = 13;
constexpr int SYSTEM_REBOOT_MSG_SIZE = 17 + 3 * SL_MAX_REQUEST_ENTRIES;  // 4517
constexpr BYTE SYSTEM_REBOOT = 5;
constexpr BYTE SYSTEM_REBOOT_OMC_ACK = 6;

class CSystemRebootDlg : public CSystemLoadDlg {
public:
    CSystemRebootDlg();
    ~CSystemRebootDlg() override;

    BOOL OnInitDialog() override;
    BOOL OnActivate() override;
    BOOL ResetFailedGUs() override;
    BOOL OnClearStatus() override;
    void SetState(int state, const char* text) override;

    void OfferDirectReset(BOOL offer);
    LRESULT OnSystemCallsMsg(const OmcDialogReply& reply);
    void HandleSystemRebootOmcAck(const BYTE* message, int length);
    void HandleSystemRebootActivateMsg(const BYTE* message, int length);
    void OnTimer(UINT_PTR id);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void FinishWithDirectResetOffer();

    CUnitRequestPortions m_portions;
};

// The opener: TRUE, or FALSE when the window cannot be created. The dialog works through the OMC.
BOOL OpenSystemRebootDlg(CRoutingTblIterator* db, BOOL scriptMode, BOOL scriptActivates,
                         const sSystemLoadScriptCmd* scriptCommand, ResourceDBIter resource, BOOL preselect);
CSystemRebootDlg* GetSystemRebootDlgInstance();
void CloseSystemRebootDlg();
