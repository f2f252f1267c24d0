// GoogleTest main for every test executable: Qt runs offscreen, so no display is needed.
// No test ever shows a real message box or hangs in an unscripted modal dialog: a box that the test did not
// script fails the test, as an unscripted modal dialog does, and modal dialogs run the scripts tests give them.
#include "platform/Diagnostics.h"
#include "platform/Sync.h"
#include "support/DialogDriver.h"
#include "support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Widgets whose deletion waited for a running handler go after each test, so nothing outlives its test.
class DeferredDeleteFlush : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The offscreen platform cannot do some window-manager things; it says so on every window. Not news.
QtMessageHandler g_previousHandler = nullptr;

void QuietOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (g_previousHandler != nullptr)
        g_previousHandler(type, context, message);
}

// A window call refused on a worker thread is a fault of the code under test (tests that check the refusal
// install their own sink); other platform reports are only printed.
void FailOnRefusedWindowCalls(const std::string& text)
{
    if (text.find("refused on worker thread") != std::string::npos)
        ADD_FAILURE() << "platform: " << text;
    else
        std::fprintf(stderr, "platform: %s\n", text.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt's own event dispatcher on every thread instead of glib's: glib is not built with the thread sanitizer, so
    // its allocations on Qt's worker threads (the raster engine's pool) look like races to it.
    setenv("QT_NO_GLIB", "1", 0);
    g_previousHandler = qInstallMessageHandler(QuietOffscreenNotes);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeferredDeleteFlush);
    InstallModalScripts();
    SetDiagnosticSink(FailOnRefusedWindowCalls);
    int result = 0;
    {
        UnexpectedMessageBoxes unexpectedBoxes;
        result = RUN_ALL_TESTS();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Every worker a test left running is joined before the program's static objects go.
    if (JoinAllThreads(5000) != 0) {
        std::fprintf(stderr, "test_main: a worker thread did not end\n");
        result = 1;
    }
    return result;
}
