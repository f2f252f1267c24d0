/*
 * Shows the program's name, version, run time and build time in a modal about box. OnInitDialog
 * composes the texts once, puts them into the string members and has DoDataExchange carry them
 * into the read-only edits, so the run time stands still while the box is open. The picture takes
 * a separate path: the first paint loads it and hands it to the icon control.
 */
#include "app/AboutDlg.h"

#include "comm/LoginData.h"
#include "platform/DC.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/GdiObjects.h"

namespace {

const DialogTemplateRegistration aboutTemplate{{
    IDD_ABOUTBOX,
    "About",
    249,
    131,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    {
        dlg::Control(WC_STATIC, IDC_ABOUT_ICON, "", 11, 12, 21, 20, SS_BITMAP),
        dlg::LText("", IDC_ABOUT_TEXT, 44, 12, 190, 24, SS_NOPREFIX),
        dlg::LText("Application execution time", IDC_STATIC, 11, 50, 100, 8),
        dlg::EditText(IDC_ABOUT_EXECUTION_TIME, 114, 48, 124, 13, ES_AUTOHSCROLL | ES_READONLY),
        dlg::LText("Application  creation   time", IDC_STATIC, 11, 72, 100, 8),
        dlg::EditText(IDC_ABOUT_CREATION_TIME, 114, 70, 124, 13, ES_AUTOHSCROLL | ES_READONLY),
        dlg::DefPushButton("OK", IDOK, 100, 104, 50, 14, WS_GROUP | WS_TABSTOP),
    },
}};

constexpr int kMaxExecutionTimeChars = 256;
constexpr long long kSecondsPerMinute = 60;
constexpr long long kSecondsPerHour = 60 * kSecondsPerMinute;
constexpr long long kSecondsPerDay = 24 * kSecondsPerHour;
// When this version was built.
const char* const kBuildTime = "11:04:43";

}  // namespace

// Splits the seconds by remainders: 93784 gives 1 day (86400), 2 hours (7200), 3 minutes (180) and
// 4 seconds, so "01 day, 02 hour, 03 min, 04 sec". Two digits are a minimum width; 100 days take
// three.
std::string FormatExecutionTime(long long seconds)
{
    // A clock set back since the start makes the difference negative.
    if (seconds < 0)
        seconds = 0;
    long long days = seconds / kSecondsPerDay;
    long long hours = seconds % kSecondsPerDay / kSecondsPerHour;
    long long minutes = seconds % kSecondsPerHour / kSecondsPerMinute;
    long long rest = seconds % kSecondsPerMinute;
    std::string text = Format("%02lld day, ", days);
    text += Format("%02lld hour, ", hours);
    text += Format("%02lld min, ", minutes);
    text += Format("%02lld sec", rest);
    return text;
}

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(std::time_t startTime, CWnd* parent) : CDialog(IDD_ABOUTBOX, parent), m_startTime(startTime) {}

void CAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ABOUT_ICON, m_icon);
    DDX_Text(pDX, IDC_ABOUT_EXECUTION_TIME, m_executionTime);
    DDV_MaxChars(pDX, m_executionTime, kMaxExecutionTimeChars);
    DDX_Text(pDX, IDC_ABOUT_CREATION_TIME, m_creationTime);
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Reads the still empty edits into the members, so it must come before the assignments below;
    // after them it would wipe the texts.
    UpdateData(TRUE);
    SetWindowText(Format("About %s", APPLICATION_TITLE));
    SetDlgItemText(IDC_ABOUT_TEXT, Format("%s\n%s", APPLICATION_TITLE, APPLICATION_VERSION_TEXT));
    m_executionTime = FormatExecutionTime(static_cast<long long>(std::difftime(std::time(nullptr), m_startTime)));
    m_creationTime = std::string(ACP_BUILD_DATE) + "  " + kBuildTime;
    UpdateData(FALSE);
    return TRUE;
}

void CAboutDlg::OnPaint()
{
    // Needed even though nothing is drawn with it: it validates the window, and without that
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    // The picture is set once: setting it again would ask for another paint.
    if (m_icon.GetBitmap() != nullptr)
        return;
    if (m_bitmap.GetSafeHandle() == nullptr && !m_bitmap.LoadBitmap(IDI_ABOUT))
        return;
    // The control uses the bitmap's handle, so the bitmap is a member that lives as long as the
    // dialog.
    m_icon.SetBitmap(&m_bitmap);
}
