/*
 * Creates the dialog from a template held in code, shows it and keeps the horizontal scroll
 * messages it receives, in order of arrival, for a test to compare.
 */
#include "TestDialog.h"

#include "platform/DialogTemplate.h"
#include "platform/WindowMessages.h"
#include "support/DialogDriver.h"

namespace {

const DialogTemplateRegistration controlsTestTemplate{{
    IDD_CONTROLS_TEST,
    "Controls Test",
    220,
    120,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::LText("Name:", IDC_STATIC, 7, 9, 40, 8),
        dlg::EditText(IDC_TEST_NAME, 50, 7, 120, 13),
        dlg::LText("Port:", IDC_STATIC, 7, 27, 40, 8),
        dlg::EditText(IDC_TEST_NUMBER, 50, 25, 60, 13),
        dlg::ComboBox(IDC_TEST_COMBO, 50, 43, 120, 60),
        dlg::LText("", IDC_TEST_PLACEHOLDER, 50, 62, 150, 20),
        dlg::DefPushButton("OK", IDOK, 100, 99, 50, 14),
        dlg::PushButton("Cancel", IDCANCEL, 160, 99, 50, 14),
    },
}};

}  // namespace

BEGIN_MESSAGE_MAP(CControlsTestDlg, CDialog)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

bool CControlsTestDlg::Open()
{
    // A failed Create ends here, so the wait below never runs on a dialog without a window.
    if (!Create(IDD_CONTROLS_TEST))
        return false;
    ShowWindow(SW_SHOW);
    // Focus checks need the dialog active: its first field has the focus then.
    return PumpUntil([this]() { return IsWindowVisible() && CWnd::GetFocus() != nullptr && IsChild(CWnd::GetFocus()); },
                     2000);
}

void CControlsTestDlg::OnHScroll(UINT code, UINT position, CScrollBar* bar)
{
    // Recording is all this handler does: it passes nothing on, and it keeps the bar pointer only
    // for comparison, without owning the bar.
    scrolls.push_back(ScrollMessage{WM_HSCROLL, code, position, bar});
}
