// Records the log lines written while a capture is alive.
#pragma once

#include <string>
#include <vector>

struct CapturedLine {
    bool error = false; // log_error, else log_message
    int level = 0;
    std::string text;
};

class LogCapture
{
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<CapturedLine> Lines() const;
    std::vector<std::string> Errors() const;
};
