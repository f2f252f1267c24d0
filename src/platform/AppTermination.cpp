// Termination requests (the terminal's interrupt and hang-up, the system's terminate request) as calls of the
// application object on the GUI thread, and the two helpers a window needs to close in order on one.
#include "platform/App.h"
#include "platform/Dialog.h"
#include "platform/Messages.h"
#include "platform/detail/WindowHandles.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kTerminationSignals = {SIGTERM, SIGINT, SIGHUP};

// The pipe between the signal handler and the GUI thread: made once, kept for the process's life (a handler may
// still write to it while the process ends). The write end does not block: a full pipe drops the request, and
// enough are queued then anyway.
int g_pipe[2] = {-1, -1};
bool g_handlersInstalled = false;
std::array<struct sigaction, kTerminationSignals.size()> g_previousActions{};
std::unique_ptr<QSocketNotifier> g_notifier;

// Async-signal-safe: one write, errno kept.
void OnTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

bool MakePipe()
{
    if (g_pipe[0] >= 0)
        return true;
    return ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

void InstallHandlers()
{
    if (g_handlersInstalled)
        return;
    struct sigaction action {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A signal ignored when the program was started (nohup, a background job of a script) stays ignored.
    for (std::size_t i = 0; i < kTerminationSignals.size(); ++i) {
        sigaction(kTerminationSignals[i], nullptr, &g_previousActions[i]);
        if (g_previousActions[i].sa_handler != SIG_IGN)
            sigaction(kTerminationSignals[i], &action, nullptr);
    }
    g_handlersInstalled = true;
}

void RestoreHandlers()
{
    if (!g_handlersInstalled)
        return;
    for (std::size_t i = 0; i < kTerminationSignals.size(); ++i)
        sigaction(kTerminationSignals[i], &g_previousActions[i], nullptr);
    g_handlersInstalled = false;
}

// Empties the pipe; how many requests it held.
int ReadRequests()
{
    int count = 0;
    char bytes[64];
    for (;;) {
        ssize_t got = ::read(g_pipe[0], bytes, sizeof bytes);
        if (got > 0) {
            count += static_cast<int>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return count;
    }
}

void DeliverRequests()
{
    for (int count = ReadRequests(); count > 0; --count) {
        CWinApp* app = AfxGetApp();
        if (app == nullptr || g_notifier == nullptr)
            return;
        app->OnTerminationRequest();
    }
}

QWidget* TopLevelWidgetOf(HWND window)
{
    QWidget* widget = window != NULL_HWND ? LookupWidget(window) : nullptr;
    return widget != nullptr ? widget->window() : nullptr;
}

}  // namespace

void StartTerminationRequests()
{
    if (!IsGuiThread() || g_notifier != nullptr || !MakePipe())
        return;
    ReadRequests();  // what came while nobody listened is not a request of now
    g_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(g_notifier.get(), &QSocketNotifier::activated, [] { DeliverRequests(); });
    InstallHandlers();
}

void StopTerminationRequests(bool restoreSignals)
{
    if (!IsGuiThread())
        return;
    g_notifier.reset();
    if (restoreSignals) {
        RestoreHandlers();
        if (g_pipe[0] >= 0)
            ReadRequests();
    }
}

BOOL IsInnermostLoopOf(HWND window)
{
    if (!IsGuiThread() || HandlerDepth() > 1 || QApplication::activePopupWidget() != nullptr)
        return FALSE;
    QWidget* modal = QApplication::activeModalWidget();
    return modal == nullptr || modal == TopLevelWidgetOf(window) ? TRUE : FALSE;
}

BOOL EndInnermostModalAbove(HWND window)
{
    if (!IsGuiThread())
        return FALSE;
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return TRUE;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == TopLevelWidgetOf(window))
        return FALSE;
    // Only a dialog's DoModal makes one of our windows modal.
    if (HWND handle = HandleOfWidget(modal); handle != NULL_HWND)
        EndModalLoopOfWindow(handle);
    else if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
    return TRUE;
}
