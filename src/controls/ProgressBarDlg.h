// CProgressBarDlg: shows a progress bar and a line of text while a request runs.
#pragma once

#include "controls/MyProgressCtrl.h"
#include "platform/Dialog.h"
#include "platform/Static.h"

constexpr UINT IDD_PROGRESS_BAR = 358;
constexpr int IDC_PROGRESS_BAR = 2235;
constexpr int IDC_PROGRESS_TEXT = 2276;

class CProgressBarDlg : public CDialog {
public:
    explicit CProgressBarDlg(CWnd* parent = nullptr);

    // Runs the bar for a request expected to take durationMs.
    void Start(int durationMs);
    // The request ended: stops the bar and ends the dialog with 0 (nothing when the bar has no window).
    void StopAndClose();

    CMyProgressCtrl m_progress;
    CStatic m_text;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
