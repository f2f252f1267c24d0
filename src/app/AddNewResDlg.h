// CAddNewResDlg: asks for the IP address of a gateway unit to add. After IDOK the caller reads m_ipNet (network
// order). A non-zero m_ipNet is preset into the address control; a non-empty m_caption replaces the title.
// The saved IP list (GU_IP.txt in the profile folder) can fill the list box, which this tool keeps hidden.
#pragma once

#include "platform/ComboBox.h"
#include "platform/Dialog.h"
#include "platform/IPAddressCtrl.h"
#include "platform/Static.h"

#include <string>

constexpr UINT IDD_ADD_NEW_RES = 225;
constexpr int IDC_GU_IP_LIST_LABEL = 2181;
constexpr int IDC_GU_IP_LIST = 1134;
constexpr int IDC_GU_IP_ADDRESS = 1113;
constexpr int IDC_GU_IP_ADDRESS_LABEL = 2182;

class CAddNewResDlg : public CDialog {
public:
    explicit CAddNewResDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void LoadIpList();
    bool SaveIpList();

    std::string m_caption;
    DWORD m_ipNet = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnSelChangeIpList() {}
    void ArrangeControls();

    DECLARE_MESSAGE_MAP()

private:
    CStatic m_ipListLabel;
    CComboBox m_ipList;
    CIPAddressCtrl m_ipAddress;
};

// The IP list file: <profile folder>/GU_IP.txt.
std::string GetGUIpListPath(const std::string& profileFolder);
