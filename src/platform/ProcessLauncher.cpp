#include "platform/ProcessLauncher.h"

#include "platform/detail/WidgetBase.h"

#include <QProcess>
#include <QStringList>
#include <filesystem>

namespace {

class DetachedProcessLauncher : public IProgramLauncherService {
public:
    bool Launch(const LaunchRequest& request) override
    {
        if (request.program.empty())
            return false;
        QStringList arguments;
        for (const std::string& argument : request.arguments)
            arguments << ToQString(argument);
        // Starts the program itself (fork and exec), with no shell between.
        return QProcess::startDetached(ToQString(request.program), arguments);
    }
};

}  // namespace

std::shared_ptr<IProgramLauncherService> DefaultService<IProgramLauncherService>::Make()
{
    return std::make_shared<DetachedProcessLauncher>();
}

std::shared_ptr<IProgramLauncherService> SetProgramLauncherService(std::shared_ptr<IProgramLauncherService> service)
{
    return ServiceSlot<IProgramLauncherService>::Install(std::move(service));
}

BOOL LaunchProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    LaunchRequest request{program, arguments};
    return ServiceSlot<IProgramLauncherService>::Get()->Launch(request) ? TRUE : FALSE;
}

BOOL OpenDocumentFile(const std::string& path)
{
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return FALSE;
    return LaunchProgram(DOCUMENT_VIEWER_PROGRAM, {path});
}
