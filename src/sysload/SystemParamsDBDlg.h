// CSystemParamsDBDlg ("Manage System Parameters Versions in OMC DB"): the OMC's system-parameters versions: lists
// them, shows one, installs a new version made by editing an existing one, and makes one the active version.
#pragma once

#include "comm/CommMessages.h"
#include "sysload/SystemLoadDlg.h"
#include "sysload/SystemParamsVersions.h"

constexpr int RIGHT_MANAGE_SYSTEM_PARAMS = 21;
constexpr int RIGHT_REMOVE_SYSTEM_PARAMS = 22;
constexpr int SET_ACTIVE_SYSTEM_PARAMS_SIZE = 11;

class CSystemParamsDBDlg : public CSystemLoadDlg {
public:
    CSystemParamsDBDlg();
    ~CSystemParamsDBDlg() override;

    BOOL OnInitDialog() override;
    BOOL InstallVersion() override;
    BOOL GetVersionList() override { return m_versions.GetVersionList(); }
    BOOL ViewVersionDetails() override;
    BOOL SetVersionActive() override;
    void SetState(int state, const char* text) override;
    virtual BOOL InstallSystemParamsVersion() { return m_versions.InstallSystemParamsVersion(); }

    LRESULT OnGuLoadSystemParamsMsg(const OmcDialogReply& reply);
    void OnTimer(UINT_PTR id);

    CSystemParamsVersions& Versions() { return m_versions; }

protected:
    DECLARE_MESSAGE_MAP()

private:
    void OnDetails(const BYTE* message, int length);
    void OnSetActiveAnswer(const BYTE* message, int length);

    CSystemParamsVersions m_versions;
};

BOOL OpenSystemParamsDBDlg(CRoutingTblIterator* db, ResourceDBIter resource, BOOL preselect);
CSystemParamsDBDlg* GetSystemParamsDBDlgInstance();
void CloseSystemParamsDBDlg();
