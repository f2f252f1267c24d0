// CDebugLevelDlg: the modal dialog in which a printout level 0-4 is chosen.
#pragma once

#include "platform/Dialog.h"

#include <string>

constexpr UINT IDD_DEBUG_LEVEL = 130;
constexpr int IDC_LEVEL_NO_PRINTOUTS = 10005;
constexpr int IDC_LEVEL_ERRORS_ONLY = 10006;
constexpr int IDC_LEVEL_MOST_IMPORTANT = 10007;
constexpr int IDC_LEVEL_MEDIUM = 10008;
constexpr int IDC_LEVEL_ALL = 10001;

class CDebugLevelDlg : public CDialog {
public:
    static constexpr UINT IDD = IDD_DEBUG_LEVEL;

    explicit CDebugLevelDlg(CWnd* parent = nullptr);

    // Presets the level (a level above 4 becomes 3) and the caption.
    void SetLevel(int level, const char* caption);
    // The chosen level, -1 when none is chosen.
    int GetLevel() const { return m_level; }
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    void OnNoPrintouts();
    void OnErrorsOnly();
    void OnMostImportant();
    void OnMedium();
    void OnAllPrintouts();

    std::string m_caption;
    int m_level = -1;

    DECLARE_MESSAGE_MAP()
};
