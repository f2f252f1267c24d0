/*
 * Collects log lines in one global list through the relay that the constructor installs and the
 * destructor removes. Captures must not overlap: they share g_lines, and the first to end would
 * take the relay from the other.
 */
#include "support/LogCapture.h"

#include "baselib/log_core.h"

#include <mutex>

namespace {

std::mutex g_lock;
std::vector<std::string> g_lines;

void Post(const char* text, int)
{
    std::string line(text);
    if (line.rfind("  ", 0) == 0)
        line.erase(0, 2);
    // Strips a line end of either kind, "\n" or "\r\n".
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    std::lock_guard<std::mutex> guard(g_lock);
    g_lines.push_back(line);
}

}  // namespace

LogCapture::LogCapture() : m_savedWindowLevel(get_window_debug_level()), m_savedPrintWithDate(get_print_with_date())
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_lines.clear();
    }
    set_window_debug_level(4);
    set_print_with_date(0);
    SetLoggerWindowRelay([] { return true; }, &Post);
}

LogCapture::~LogCapture()
{
    // The relay goes first, so that no line arrives while the settings are put back.
    SetLoggerWindowRelay(nullptr, nullptr);
    set_window_debug_level(m_savedWindowLevel);
    set_print_with_date(m_savedPrintWithDate);
    std::lock_guard<std::mutex> guard(g_lock);
    g_lines.clear();
}

std::vector<std::string> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_lines;
}

std::vector<std::string> LogCapture::Errors() const
{
    const std::string prefix = "ERROR: ";
    std::vector<std::string> errors;
    // Lines() locks and returns a copy. g_lock must not be held here, as std::mutex is not
    // recursive.
    for (const std::string& line : Lines())
        if (line.rfind(prefix, 0) == 0)
            errors.push_back(line.substr(prefix.size()));
    return errors;
}

bool LogCapture::Has(const std::string& piece) const
{
    for (const std::string& line : Lines())
        if (line.find(piece) != std::string::npos)
            return true;
    return false;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_lines.clear();
}
