// Shared helpers of the application tests: a main window that records what it is posted, and Debian's python3
// run with a script (an independent reader of the files the program writes).
#pragma once

#include "comm/OmcMainWindow.h"
#include "platform/Wnd.h"
#include "support/PlainWindow.h"

#include <string>
#include <vector>

namespace apptest {

// The main window: records the commands posted to it.
class CommandWindow : public CWnd {
public:
    CommandWindow()
    {
        AttachPlainWidget(*this);
        SetOmcMainWindow(GetSafeHwnd());
    }
    ~CommandWindow() override { SetOmcMainWindow(NULL_HWND); }
    std::vector<WPARAM> commands;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            commands.push_back(wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Runs /usr/bin/python3 -c script argument (an argument vector, no shell); its standard output.
std::string RunPython(const char* script, const std::string& argument);

}  // namespace apptest
