// Faults of the platform's callers that the platform catches at run time: a worker thread touching a window,
// a long plain wait on the GUI thread, a worker that did not end at shutdown. They are reported through a
// replaceable sink (the program sends them to its log; the default writes them to the standard error stream).
#pragma once

#include <functional>
#include <string>

// True in debug builds, where the checks report what they refuse.
#ifdef NDEBUG
constexpr bool kPlatformDebugChecks = false;
#else
constexpr bool kPlatformDebugChecks = true;
#endif

using DiagnosticSink = std::function<void(const std::string& text)>;

// Installs a sink and returns the one it replaces; a null sink restores the default. Any thread.
DiagnosticSink SetDiagnosticSink(DiagnosticSink sink);

// Hands the text to the sink. Any thread.
void ReportDiagnostic(const std::string& text);

// True on the GUI thread. Elsewhere reports (in debug builds) "<what> refused on a worker thread" and gives
// false: the caller then refuses the call.
bool CheckGuiThread(const char* what);
