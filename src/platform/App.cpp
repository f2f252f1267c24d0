/*
 * Carries the application from start-up through its event loop to shutdown. The CWinApp
 * constructor registers the object in a global, where AfxWinMain finds it to call InitInstance and
 * Run. The application pointer and main-window handle are atomic because workers may read them;
 * the loop pointer, pending flag and exit code are not, so Run and PostQuitMessage belong on one
 * thread.
 */
#include "platform/App.h"
#include "platform/Diagnostics.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "platform/Sync.h"

#include "platform/Wnd.h"
#include "platform/detail/WindowHandles.h"

#include <QApplication>
#include <QEventLoop>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<CWinApp*> g_app{nullptr};
std::atomic<HWND> g_mainWndHandle{NULL_HWND};
// Points at a local of Run, so it is set only while that loop executes.
QEventLoop* g_runLoop = nullptr;
// Remembers a quit requested before the loop exists. PostQuitMessage(3) during InitInstance sets
// this and the exit code; Run then skips its loop and returns 3 through the default ExitInstance.
bool g_quitPending = false;
int g_exitCode = 0;

}  // namespace

CWinApp::CWinApp(const char* appName)
{
    if (appName != nullptr) {
        m_appName = appName;
        // Points into m_appName, which therefore must not change afterwards. Without a name it
        // stays null and AfxGetAppName falls back to Qt's name.
        m_pszAppName = m_appName.c_str();
    }
    g_app = this;
    g_mainWndHandle = NULL_HWND;
}

CWinApp::~CWinApp()
{
    CWinApp* self = this;
    // Clears the globals only if this object is still the registered one; a later object keeps its
    // place.
    if (g_app.compare_exchange_strong(self, nullptr))
        g_mainWndHandle = NULL_HWND;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    if (!g_quitPending) {
        QEventLoop loop;
        g_runLoop = &loop;
        g_exitCode = loop.exec();
        g_runLoop = nullptr;
    }
    g_quitPending = false;
    return ExitInstance();
}

int CWinApp::ExitInstance()
{
    return g_exitCode;
}

void CWinApp::OnTerminationRequest()
{
    HWND main = AfxGetMainWndHandle();
    if (main != NULL_HWND)
        ::PostMessage(main, WM_CLOSE, 0, 0);
    else
        PostQuitMessage(0);
}

CMainWndPointer& CMainWndPointer::operator=(CWnd* wnd)
{
    m_wnd = wnd;
    // A window object without a window yet gives NULL_HWND here; NoteMainWindowHandle supplies the
    // handle later.
    g_mainWndHandle = wnd != nullptr ? wnd->GetSafeHwnd() : NULL_HWND;
    return *this;
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    CWinApp* app = g_app;
    if (app == nullptr || !CheckGuiThread("AfxGetMainWnd"))
        return nullptr;
    return app->m_pMainWnd;
}

HWND AfxGetMainWndHandle()
{
    return g_mainWndHandle;
}

void NoteMainWindowHandle(const CWnd* wnd, HWND hwnd)
{
    CWinApp* app = g_app;
    if (app != nullptr && wnd != nullptr && wnd == app->m_pMainWnd)
        g_mainWndHandle = hwnd;
}

void ForgetMainWindowHandle(HWND hwnd)
{
    HWND expected = hwnd;
    // Compare and exchange, so a late notice about an old handle cannot erase a newer one.
    g_mainWndHandle.compare_exchange_strong(expected, NULL_HWND);
}

const char* AfxGetAppName()
{
    CWinApp* app = g_app;
    if (app != nullptr && app->m_pszAppName != nullptr)
        return app->m_pszAppName;
    static std::mutex lock;
    static std::string programName;
    std::lock_guard<std::mutex> guard(lock);
    // Asked again until Qt has a name; once filled, the string is not reassigned and the returned
    // pointer stays valid.
    if (programName.empty() && QCoreApplication::instance() != nullptr)
        programName = QCoreApplication::applicationName().toStdString();
    return programName.c_str();
}

void PostQuitMessage(int exitCode)
{
    g_exitCode = exitCode;
    if (g_runLoop != nullptr)
        g_runLoop->exit(exitCode);
    else
        g_quitPending = true;
}

namespace {

// A folder (not a link) owned by this user with mode 0700 exactly.
bool IsPrivateFolder(const std::string& path)
{
    // lstat does not follow a link, and the mask 07777 includes the sticky and set-id bits, so
    // mode 01700 fails too.
    struct stat status {};
    return !path.empty() && ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 07777) == 0700;
}

}  // namespace

std::string EnsurePrivateRuntimeFolder()
{
    const char* named = std::getenv("XDG_RUNTIME_DIR");
    if (named != nullptr && IsPrivateFolder(named))
        return named;
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    std::string folder = base + "/korla-ct-runtime-" + std::to_string(::geteuid());
    // An existing folder is accepted for now, so a later run can reuse it; the ownership and mode
    // check follows.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        folder.clear();
    if (!folder.empty() && !IsPrivateFolder(folder)) {
        // Someone else's, a link or too open: a fresh folder of a name nobody could prepare.
        std::string pattern = base + "/korla-ct-runtime-XXXXXX";
        folder = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    if (folder.empty() || !IsPrivateFolder(folder))
        return {};
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    return folder;
}

int AfxWinMain(int argc, char** argv)
{
    // Has to come before QApplication, so that the toolkit finds the variable already set.
    EnsurePrivateRuntimeFolder();
    QApplication application(argc, argv);
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return -1;
    StartTerminationRequests();
    // When InitInstance returns FALSE the loop is skipped, and the default ExitInstance returns 0
    // unless PostQuitMessage stored another code.
    int exitCode = app->InitInstance() ? app->Run() : app->ExitInstance();
    StopTerminationRequests();
    ShutdownApplication();
    return exitCode;
}

int ShutdownApplication(DWORD joinTimeoutMs)
{
    // Comes before the join: a worker waiting for an answer from this thread would otherwise hold
    // the join until its timeout.
    CloseGuiThreadCalls();
    int running = JoinAllThreads(joinTimeoutMs);
    DestroyRemainingWindows();
    // No event loop runs any more, so objects queued with deleteLater are deleted here explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return running;
}

std::string CWinApp::GetProfileString(const char* section, const char* entry, const char* def)
{
    return AppGetProfileString(section ? section : "", entry ? entry : "", def ? def : "");
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int def)
{
    return AppGetProfileInt(section ? section : "", entry ? entry : "", def);
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value)
{
    return AppWriteProfileString(section ? section : "", entry ? entry : "", value ? value : "") ? TRUE : FALSE;
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value)
{
    return AppWriteProfileInt(section ? section : "", entry ? entry : "", value) ? TRUE : FALSE;
}
