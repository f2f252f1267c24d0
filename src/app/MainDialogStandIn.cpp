/*
 * Hosts a small main window that owns the logger window and feeds it the program's log lines. The
 * log core calls two free functions, which see the window through two atomics; the text travels as
 * a posted message to OnLogText, which appends it to the logger. OnInitDialog opens the log files
 * and both windows before it connects the relay, and Shutdown takes the relay away before the
 * windows go.
 */
#include "app/MainDialogStandIn.h"

#include "app/AboutDlg.h"
#include "app/OMCListManagementDlg.h"
#include "baselib/install_folders.h"
#include "baselib/log_core.h"
#include "comm/OmcConnection.h"
#include "platform/DialogTemplate.h"
#include "platform/Messages.h"

#include <atomic>
#include <filesystem>

namespace {

const DialogTemplateRegistration standInTemplate{{
    IDD_MAIN_STAND_IN,
    APPLICATION_TITLE,
    260,
    90,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
    {
        dlg::LText("Korla CT Application is running", IDC_STATIC, 10, 10, 240, 10),
        dlg::PushButton("&Connect to OMC...", IDC_STAND_IN_CONNECT, 10, 30, 75, 14),
        dlg::PushButton("OMC &list...", IDC_STAND_IN_OMC_LIST, 92, 30, 75, 14),
        dlg::PushButton("&Logger", IDC_STAND_IN_LOGGER, 174, 30, 75, 14),
        dlg::PushButton("&About...", IDC_STAND_IN_ABOUT, 10, 66, 75, 14),
        dlg::PushButton("&Close", IDCANCEL, 174, 66, 75, 14),
    },
}};

// The relay functions get no object pointer, so they find the window and the logger's state here.
// Atomics let a logging thread read them while the GUI thread changes them.
std::atomic<HWND> g_mainWindow{NULL_HWND};
std::atomic<bool> g_loggerShown{false};

bool LoggerWindowShown()
{
    return g_loggerShown.load();
}

// Copies the text, because the posted message is handled after the caller has gone on. The length
// counts the terminator, whose place is the last byte: "abc" comes with length 4.
void PostLogText(const char* text, int length)
{
    HWND main = g_mainWindow.load();
    if (main == NULL_HWND || text == nullptr || length <= 0)
        return;
    std::vector<BYTE> copy(text, text + length);
    copy.back() = '\0';
    PostMessageWithData(main, WM_STAND_IN_LOG_TEXT, std::move(copy), length);
}

void OpenLogFiles()
{
    std::string installDir = GetInstallDirFromReg();
    if (installDir.empty())
        return;
    std::filesystem::path logs = std::filesystem::path(installDir) / "Logs";
    std::error_code error;
    // The error_code overload reports a failure without throwing, and a folder that already exists
    // is no error.
    std::filesystem::create_directories(logs, error);
    set_log_dir(logs.string());
    InitLogFiles();
}

}  // namespace

BEGIN_MESSAGE_MAP(CMainDialogStandIn, CDialog)
ON_MESSAGE(WM_STAND_IN_LOG_TEXT, OnLogText)
ON_BN_CLICKED(IDC_STAND_IN_LOGGER, OnShowLogger)
ON_BN_CLICKED(IDC_STAND_IN_CONNECT, OnConnect)
ON_BN_CLICKED(IDC_STAND_IN_ABOUT, OnAbout)
ON_BN_CLICKED(IDC_STAND_IN_OMC_LIST, OnOmcList)
END_MESSAGE_MAP()

CMainDialogStandIn::CMainDialogStandIn() : CDialog(IDD_MAIN_STAND_IN, nullptr) {}

CMainDialogStandIn::~CMainDialogStandIn()
{
    Shutdown();
}

BOOL CMainDialogStandIn::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_startTime = std::time(nullptr);
    OpenLogFiles();
    g_mainWindow = GetSafeHwnd();
    m_logger = std::make_unique<CLoggerDlg>(this, FALSE);
    if (m_logger->Create()) {
        m_logger->ShowWindow(SW_SHOW);
        g_loggerShown = true;
    }
    // Connected last, so that the line logged next already finds the window handle and the logger.
    SetLoggerWindowRelay(&LoggerWindowShown, &PostLogText);
    log_message(2, "Korla CT Application is running");
    return TRUE;
}

// A line that arrives while the logger is hidden is dropped, not kept for the next showing.
LRESULT CMainDialogStandIn::OnLogText(WPARAM wParam, LPARAM)
{
    const char* text = reinterpret_cast<const char*>(wParam);
    if (text != nullptr && m_logger && m_logger->GetSafeHwnd() != NULL_HWND && m_logger->IsWindowVisible())
        m_logger->AddLine(text);
    return 0;
}

void CMainDialogStandIn::OnShowLogger()
{
    if (m_logger && m_logger->GetSafeHwnd() != NULL_HWND) {
        m_logger->ShowWindow(SW_SHOW);
        g_loggerShown = true;
    }
}

void CMainDialogStandIn::OnConnect()
{
    ConnectToOMC();
}

void CMainDialogStandIn::OnAbout()
{
    CAboutDlg about(m_startTime, this);
    about.DoModal();
}

void CMainDialogStandIn::OnOmcList()
{
    COMCListManagementDlg list(this);
    list.DoModal();
}

void CMainDialogStandIn::OnOK()
{
    // Enter does not end the main window.
}

void CMainDialogStandIn::OnCancel()
{
    Shutdown();
    CDialog::OnCancel();
}

// Runs from OnCancel and again from the destructor; the flag turns the second run into a no-op.
void CMainDialogStandIn::Shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // The relay and the handle go first, so that lines logged while the link stops are no longer
    // posted to a closing window.
    SetLoggerWindowRelay(nullptr, nullptr);
    g_loggerShown = false;
    g_mainWindow = NULL_HWND;
    StopOMCLink(5000);
    if (m_logger) {
        m_logger->DestroyWindow();
        m_logger.reset();
    }
    CloseLogFileSlot();
}
