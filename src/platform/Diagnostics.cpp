/*
 * Passes diagnostic texts to a replaceable sink, or to stderr when none is set, and uses that to
 * report window calls made off the GUI thread. A mutex guards the sink, so any thread may report.
 */
#include "platform/Diagnostics.h"

#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/Sync.h"

#include <QCoreApplication>
#include <cstdio>
#include <mutex>

namespace {

std::mutex g_sinkLock;
DiagnosticSink g_sink;

}  // namespace

DiagnosticSink SetDiagnosticSink(DiagnosticSink sink)
{
    std::lock_guard<std::mutex> guard(g_sinkLock);
    // Handed back so that the caller can restore it later.
    DiagnosticSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

void ReportDiagnostic(const std::string& text)
{
    // Called through a copy after the lock is released, so a sink may itself report or replace the
    // sink without a deadlock.
    DiagnosticSink sink;
    {
        std::lock_guard<std::mutex> guard(g_sinkLock);
        sink = g_sink;
    }
    if (sink) {
        sink(text);
        return;
    }
    std::fprintf(stderr, "platform: %s\n", text.c_str());
}

bool CheckGuiThread(const char* what)
{
    if (IsGuiThread())
        return true;
    // Without debug checks the call is still refused, just not reported.
    if (!kPlatformDebugChecks)
        return false;
    if (QCoreApplication::instance() == nullptr)
        ReportDiagnostic(Format("%s refused: there is no GUI thread (no application)", what ? what : "window call"));
    else
        ReportDiagnostic(Format("%s refused on worker thread %u", what ? what : "window call", GetCurrentThreadId()));
    return false;
}
