// CSystemParamsLoadDlg ("System Parameters Load"): activates one of the OMC's system-parameters versions on the
// checked units through the OMC, in portions of 20 units; the version's details can be viewed read-only.
#pragma once

#include "comm/CommMessages.h"
#include "sysload/SystemLoadDlg.h"
#include "sysload/SystemParamsVersions.h"
#include "sysload/UnitRequests.h"

// Counted from the start of the whole message, like the forced flag's offset below.
constexpr int SYSTEM_PARAMS_ACTIVATE_COUNT_OFFSET = 2264;
constexpr int SYSTEM_PARAMS_FORCED_OFFSET = 2254;
// Names both the request sent to the units and each unit's result; the OMC's own acknowledgement
// has the separate id 5.
constexpr BYTE ACTIVATE_GU_SYSTEM_PARAMS_MSG = 4;
constexpr BYTE ACTIVATE_GU_SYSTEM_PARAMS_OMC_ACK = 5;
constexpr int RIGHT_ACTIVATE_SYSTEM_PARAMS = 36;

class CSystemParamsLoadDlg : public CSystemLoadDlg {
public:
    CSystemParamsLoadDlg();
    ~CSystemParamsLoadDlg() override;

    BOOL OnInitDialog() override;
    BOOL InstallVersion() override;
    // Only sends the request; the rows are filled when the answer reaches OnGuLoadSystemParamsMsg.
    BOOL GetVersionList() override { return m_versions.GetVersionList(); }
    BOOL OnActivate() override;
    BOOL ViewVersionDetails() override;
    void SetState(int state, const char* text) override;
    // Sends the record that m_versions holds, so a version's details must have arrived before it
    // is called.
    virtual BOOL InstallSystemParamsVersion() { return m_versions.InstallSystemParamsVersion(); }

    LRESULT OnGuLoadSystemParamsMsg(const OmcDialogReply& reply);
    void HandleSystemParamsActivateMsg(const BYTE* message, int length);
    void HandleSystemParamsOmcAck(const BYTE* message, int length);
    void OnTimer(UINT_PTR id);

    CSystemParamsVersions& Versions() { return m_versions; }

protected:
    DECLARE_MESSAGE_MAP()

private:
    CSystemParamsVersions m_versions;
    // Built with the activation layout and used by both OnActivate and the portion timer.
    CUnitRequestPortions m_portions;
    std::uint16_t m_activatedId = 0;
};

// The three script arguments take effect only if the dialog has no window yet.
BOOL OpenSystemParamsLoadDlg(CRoutingTblIterator* db, BOOL scriptMode, BOOL scriptActivates,
                             const sSystemLoadScriptCmd* scriptCommand, ResourceDBIter resource, BOOL preselect);
// Null while no dialog object exists.
CSystemParamsLoadDlg* GetSystemParamsLoadDlgInstance();
void CloseSystemParamsLoadDlg();
