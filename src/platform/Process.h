// Starting other programs: a program file with its arguments, started directly (never through a shell, so no
// argument is ever read as a command) and left running on its own. One replaceable service, like the prompts:
// the program starts the real thing, tests install one that records what was asked.
#pragma once

#include "platform/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class IProgramLauncher {
public:
    virtual ~IProgramLauncher() = default;
    // TRUE when the program was started.
    virtual BOOL Start(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

// Installs a launcher and returns the one it replaces. A null launcher restores the default.
std::shared_ptr<IProgramLauncher> SetProgramLauncher(std::shared_ptr<IProgramLauncher> launcher);

// Starts program (a path, or a name looked up in PATH) with the arguments, each passed as it is. GUI thread.
BOOL StartProgram(const std::string& program, const std::vector<std::string>& arguments);

// The desktop's opener of a file in the program registered for its type; the file's path is its one argument.
constexpr const char* FILE_OPENER_PROGRAM = "xdg-open";
