// CTriggerValueDlg: "Trigger Value" of the audio monitoring dialog: a recording whose span stays below the value is
// dropped, and the trigger lines are drawn at half the value above and below zero (0 = no lines).
#pragma once

#include "platform/Dialog.h"

constexpr UINT IDD_TRIGGER_VALUE = 182;
constexpr int IDC_TRIGGER_CURRENT = 1093;
constexpr int IDC_TRIGGER_NEW = 1094;

class CTriggerValueDlg : public CDialog {
public:
    static constexpr int kMaxTrigger = 32000;

    explicit CTriggerValueDlg(CWnd* parent = nullptr);
    ~CTriggerValueDlg() override;

    // Both set to the owner's trigger value before DoModal; the new one is read back after IDOK.
    int m_currentValue = 0;
    int m_newValue = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
