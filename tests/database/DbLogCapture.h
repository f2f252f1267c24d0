// Captures the log lines of a test through the logger-window relay of the log core.
#pragma once

#include "baselib/log_core.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

// Resets the log core, registers Post as its logger-window relay and keeps the texts handed over
// in one list, which Has searches and Clear empties. The list and its mutex are static and so
// shared by all instances: two captures alive at once would mix their lines.
class DbLogCapture {
public:
    DbLogCapture()
    {
        ResetLogCore();
        set_window_debug_level(4);
        // Emptied before the relay is registered, so a test does not see lines left by an earlier
        // capture.
        Lines().clear();
        SetLoggerWindowRelay([] { return true; }, &DbLogCapture::Post);
    }
    ~DbLogCapture() { ResetLogCore(); }
    DbLogCapture(const DbLogCapture&) = delete;
    DbLogCapture& operator=(const DbLogCapture&) = delete;

    // True when a captured line contains the text.
    bool Has(const std::string& text) const
    {
        std::lock_guard<std::mutex> guard(Mutex());
        return std::any_of(Lines().begin(), Lines().end(),
                           [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    void Clear() const
    {
        std::lock_guard<std::mutex> guard(Mutex());
        Lines().clear();
    }

private:
    static void Post(const char* text, int)
    {
        std::lock_guard<std::mutex> guard(Mutex());
        // The text is copied, so its pointer need only be valid during this call.
        Lines().emplace_back(text);
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
};
