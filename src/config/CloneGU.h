// CCloneGU: the "Clone GU Configuration" dialog. It asks for the address of the unit whose configuration is copied
// and for the fields of the edited unit the copy keeps ("GU IP Address", "Resources Names"). The owner sets the
// three members before the run and reads them after IDOK.
#pragma once

#include "platform/Dialog.h"
#include "platform/IPAddressCtrl.h"

constexpr UINT IDD_CLONE_GU = 810;
constexpr int IDC_CLONE_GU_IP = 1113;
constexpr int IDC_CLONE_PRESERVE_IP = 5057;
constexpr int IDC_CLONE_PRESERVE_NAMES = 5058;

class CCloneGU : public CDialog {
public:
    explicit CCloneGU(CWnd* parent = nullptr);
    ~CCloneGU() override;

    BOOL OnInitDialog() override;

    DWORD m_sourceIpNet = 0;  // network order once OK accepted it; 0 = none
    int m_preserveIp = 1;
    int m_preserveNames = 1;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    CIPAddressCtrl m_ipControl;
};
