/*
 * Collects the program's log output in memory so that tests can check it. The wrapped log
 * functions format each call and pass it to one recording function, which keeps the line only
 * while a capture is alive. Lines and flag are shared by the whole process under one mutex, so
 * creating or destroying a capture empties the list for everyone.
 */
#include "config/LogCapture.h"

#include "platform/Format.h"

#include <cstdarg>
#include <mutex>

namespace
{

std::mutex g_lock;
std::vector<CapturedLine> g_lines;
bool g_capturing = false;

void Record(bool error, int level, const char* format, va_list args)
{
    // Formats before taking the lock, so other logging threads wait only for the append.
    std::string text = FormatV(format, args);
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_capturing)
        g_lines.push_back({error, level, text});
}

} // namespace

// The linker routes the code's calls of log_error and log_message here.
extern "C" void __wrap__Z9log_errorPKcz(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Record(true, 1, format, args);
    va_end(args);
}

extern "C" void __wrap__Z11log_messageiPKcz(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Record(false, level, format, args);
    va_end(args);
}

LogCapture::LogCapture()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_lines.clear();
    g_capturing = true;
}

LogCapture::~LogCapture()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_lines.clear();
    g_capturing = false;
}

std::vector<CapturedLine> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_lines;
}

std::vector<std::string> LogCapture::Errors() const
{
    std::vector<std::string> errors;
    // Works on the copy from Lines() and takes no lock itself, since g_lock is not recursive.
    for (const CapturedLine& line : Lines()) {
        if (line.error)
            errors.push_back(line.text);
    }
    return errors;
}
