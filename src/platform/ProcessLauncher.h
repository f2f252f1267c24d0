// Starting other programs: always with an argument vector, never through a shell, so no text becomes a command.
// One replaceable service (Services.h): the program starts the real process, tests install a recording one.
#pragma once

#include "platform/Services.h"
#include "platform/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

struct LaunchRequest {
    std::string program;  // a path, or a name looked up on PATH
    std::vector<std::string> arguments;
};

class IProgramLauncherService {
public:
    virtual ~IProgramLauncherService() = default;
    // Starts the program detached from this process; true when it was started.
    virtual bool Launch(const LaunchRequest& request) = 0;
};

template <> struct DefaultService<IProgramLauncherService> {
    static std::shared_ptr<IProgramLauncherService> Make();
};

// Installs a service and returns the one it replaces. A null service restores the default.
std::shared_ptr<IProgramLauncherService> SetProgramLauncherService(std::shared_ptr<IProgramLauncherService> service);

// Starts program with arguments through the installed service.
BOOL LaunchProgram(const std::string& program, const std::vector<std::string>& arguments);

// The desktop's viewer of documents, started with the file as its one argument.
constexpr const char* DOCUMENT_VIEWER_PROGRAM = "xdg-open";
// Opens an existing file in the desktop's viewer. FALSE when the file is not there or the viewer does not start.
BOOL OpenDocumentFile(const std::string& path);
