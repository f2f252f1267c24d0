// Records the lines the log core writes while a capture is alive, through the logger-window relay.
#pragma once

#include <string>
#include <vector>

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every line's text, without the two leading blanks and the line end.
    std::vector<std::string> Lines() const;
    // The texts of the error lines, without their "ERROR: " prefix.
    std::vector<std::string> Errors() const;
    bool Has(const std::string& piece) const;
    void Clear();

private:
    short m_savedWindowLevel;
    int m_savedPrintWithDate;
};
