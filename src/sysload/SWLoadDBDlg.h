// CSWLoadDBDlg: the releases stored on one gateway unit (or in the OMC's release store): lists them, installs a new
// release by FTP from a folder of the operator's disk, removes one and makes one the active release. It uses only
// the version list of the system-load window.
#pragma once

#include "comm/CommMessages.h"
#include "sysload/FTPTransfer.h"
#include "sysload/SysloadMessages.h"
#include "sysload/SystemLoadDlg.h"

class CDeviceTCPClient;

#include <memory>
#include <string>

// The FTP transfer of an install is running.
constexpr int SL_STATE_FTP_INSTALL = 15;

constexpr int RELEASE_MSG_SIZE = 29;
constexpr int RELEASE_LIST_ENTRY_SIZE = 21;

class CSWLoadDBDlg : public CSystemLoadDlg {
public:
    CSWLoadDBDlg();
    ~CSWLoadDBDlg() override;

    BOOL OnInitDialog() override;
    void OnCancel() override;
    void SetState(int state, const char* text) override;
    BOOL InstallVersion() override;
    BOOL GetVersionList() override;
    BOOL RemoveVersion() override;
    BOOL ViewVersionDetails() override { return FALSE; }
    BOOL SetVersionActive() override;
    virtual BOOL SendInstallReleaseRequest();

    // Handles an answer of `length` bytes; the message id is its second byte.
    void HandleReleaseAnswer(const BYTE* message, int length);
    LRESULT OnGuLoadReleaseMsg(const OmcDialogReply& reply);
    LRESULT OnInstallReleaseMsg(const NoPayload&);
    void OnTimer(UINT_PTR id);

    std::string m_strCaptionText;
    std::string m_strInstalledName;
    DWORD m_targetIpNet = 0;
    std::unique_ptr<CFTPTransfer> m_installer;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void NarrowToVersionList();
    void BuildReleaseMsg(BYTE (&message)[RELEASE_MSG_SIZE], const std::string& name) const;
    BOOL SendRequest(int state, const BYTE* message, int (*toOmc)(BYTE*, int),
                     int (CDeviceTCPClient::*toUnit)(BYTE*, int, DWORD));
    void OnSetActiveAck(const BYTE* message);
    std::string ErrorText(signed char status) const;
};

BOOL OpenSWLoadDBDlg(CRoutingTblIterator* db, ResourceDBIter resource, BOOL preselect);
CSWLoadDBDlg* GetSWLoadDBDlgInstance();
void CloseSWLoadDBDlg();
