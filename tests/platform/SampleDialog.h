// A sample dialog built from a template, as the program's dialogs are: a name, a port, a mode combo box,
// a check box, a radio group, an address and an apply button, with data exchange and notifications counted.
#pragma once

#include "platform/ComboBox.h"
#include "platform/DataExchange.h"
#include "platform/Dialog.h"
#include "platform/Edit.h"
#include "platform/IPAddressCtrl.h"

#include <map>
#include <string>

constexpr UINT IDD_SAMPLE = 9001;
constexpr int IDC_NAME = 1001;
constexpr int IDC_PORT = 1002;
constexpr int IDC_MODE = 1003;
constexpr int IDC_ENABLED = 1004;
constexpr int IDC_RADIO_A = 1005;
constexpr int IDC_RADIO_B = 1006;
constexpr int IDC_RADIO_C = 1007;
constexpr int IDC_ADDRESS = 1008;
constexpr int IDC_LEVEL = 1009;
constexpr int IDC_APPLY = 1010;
constexpr int IDC_OTHER_X = 1011;
constexpr int IDC_OTHER_Y = 1012;
constexpr int IDC_NOTES = 1013;
constexpr int IDC_ITEMS = 1014;

class CSampleDlg : public CDialog {
public:
    explicit CSampleDlg(CWnd* parent = nullptr) : CDialog(IDD_SAMPLE, parent) {}

    std::string m_name = "unit-1";
    int m_port = 5063;
    int m_mode = 1;
    int m_enabled = BST_CHECKED;
    int m_radio = 0;
    double m_level = 2.5;
    CEdit m_nameEdit;
    CComboBox m_modeCombo;
    CIPAddressCtrl m_address;

    int initCalls = 0;
    int applyClicks = 0;
    std::map<std::pair<int, WORD>, int> notifications;  // (control id, code) -> count

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnApply() { ++applyClicks; }

    DECLARE_MESSAGE_MAP()
};
