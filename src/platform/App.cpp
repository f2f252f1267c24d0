#include "platform/App.h"
#include "platform/Registry.h"

#include "platform/detail/WindowHandles.h"
#include "platform/Wnd.h"

#include <QApplication>
#include <QEventLoop>
#include <atomic>
#include <mutex>

namespace {

std::atomic<CWinApp*> g_app{nullptr};
QEventLoop* g_runLoop = nullptr;
bool g_quitPending = false;
int g_exitCode = 0;

}  // namespace

CWinApp::CWinApp(const char* appName)
{
    if (appName != nullptr) {
        m_appName = appName;
        m_pszAppName = m_appName.c_str();
    }
    g_app = this;
}

CWinApp::~CWinApp()
{
    CWinApp* self = this;
    g_app.compare_exchange_strong(self, nullptr);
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

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    CWinApp* app = g_app;
    return app ? app->m_pMainWnd : nullptr;
}

const char* AfxGetAppName()
{
    CWinApp* app = g_app;
    if (app != nullptr && app->m_pszAppName != nullptr)
        return app->m_pszAppName;
    static std::mutex lock;
    static std::string programName;
    std::lock_guard<std::mutex> guard(lock);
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

int AfxWinMain(int argc, char** argv)
{
    QApplication application(argc, argv);
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return -1;
    int exitCode = app->InitInstance() ? app->Run() : app->ExitInstance();
    DestroyRemainingWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return exitCode;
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
