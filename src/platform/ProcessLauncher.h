// Starting other programs: always with an argument vector, never through a shell, so no text becomes a command.
// One replaceable service (Services.h): the program starts the real process, tests install a recording one.
#pragma once

#include "platform/Services.h"
#include "platform/WinTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct LaunchRequest {
    std::string program;  // a path, or a name looked up on PATH
    std::vector<std::string> arguments;
};

// How a watched program ended: its exit code (-1 when it did not end normally) and the last line it wrote on its
// error output.
struct LaunchOutcome {
    int exitCode = 0;
    std::string errorText;
};
using LaunchDone = std::function<void(const LaunchOutcome&)>;

class IProgramLauncherService {
public:
    virtual ~IProgramLauncherService() = default;
    // Starts the program detached from this process; true when it was started.
    virtual bool Launch(const LaunchRequest& request) = 0;
    // Starts the program and, once it has ended, runs done on the GUI thread; true when it was started. The program
    // goes on when this process ends first. This default starts it as Launch does and reports exit code 0 at once.
    virtual bool LaunchWatched(const LaunchRequest& request, LaunchDone done)
    {
        if (!Launch(request))
            return false;
        if (done)
            done(LaunchOutcome{});
        return true;
    }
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
// The same, and the viewer is watched: when it ends saying that it could not open the file (no program for the
// file's kind, a failed opening), failed runs on the GUI thread with the reason (the viewer's last error line, or
// what its exit code means; empty when neither says). FALSE, and failed is not run, as for OpenDocumentFile.
BOOL OpenDocumentFileWatched(const std::string& path, std::function<void(const std::string& reason)> failed);
