/*
 * Shows a captioned popup with a line of text above a progress bar and passes start and stop on to
 * the bar. Data exchange binds both controls to their members, so Start needs the dialog's window
 * to exist.
 */
#include "controls/ProgressBarDlg.h"

#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"

namespace {

const DialogTemplateRegistration progressBarTemplate{{
    IDD_PROGRESS_BAR,
    "Change OMC Server Mode",
    290,
    47,
    WS_POPUP | WS_CAPTION | DS_MODALFRAME,
    {
        dlg::LText("Getting Main and Secondary OMC servers modes...", IDC_PROGRESS_TEXT, 10, 7, 270, 9),
        dlg::Control(PROGRESS_CLASS, IDC_PROGRESS_BAR, "", 10, 21, 270, 14, WS_BORDER),
    },
}};

}  // namespace

CProgressBarDlg::CProgressBarDlg(CWnd* parent) : CDialog(IDD_PROGRESS_BAR, parent) {}

void CProgressBarDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS_BAR, m_progress);
    DDX_Control(pDX, IDC_PROGRESS_TEXT, m_text);
}

void CProgressBarDlg::Start(int durationMs)
{
    m_progress.Start(durationMs);
}

void CProgressBarDlg::StopAndClose()
{
    // Without a window there is no bar to stop and no dialog to end, so the call does nothing.
    if (m_progress.GetSafeHwnd() == NULL_HWND)
        return;
    m_progress.Stop();
    EndDialog(0);
}
