// CYAxisDlg: "Y Axis Options" of the audio monitoring dialog: a fixed Y range chosen from the combo, or the dynamic
// range that follows the recorded peaks.
#pragma once

#include "platform/ComboBox.h"
#include "platform/Dialog.h"

constexpr UINT IDD_Y_AXIS = 191;
constexpr int IDC_YAXIS_RANGE = 1057;
constexpr int IDC_YAXIS_FIXED = 1099;
constexpr int IDC_YAXIS_DYNAMIC = 1156;

class CYAxisDlg : public CDialog {
public:
    explicit CYAxisDlg(CWnd* parent = nullptr);
    ~CYAxisDlg() override;

    // Set by the owner before DoModal and read back after IDOK.
    int m_dynamic = 0;     // 1 = dynamic, 0 = fixed
    int m_rangeIndex = 4;  // GenAudioMange's Y-range index, 0 to 4

    CComboBox& RangeCombo() { return m_rangeCombo; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnDynamic();
    void OnFixed();
    void OnRangeChanged();

    DECLARE_MESSAGE_MAP()

private:
    CComboBox m_rangeCombo;
};
