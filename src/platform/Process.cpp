/*
 * Starts programs through one replaceable launcher kept in a global behind a mutex. StartProgram
 * takes a shared copy of it and calls it after the lock is released, so a launcher may be swapped
 * during a start. The default, which hands over to QProcess, is made on first use and again after
 * a null one is installed.
 */
#include "platform/Process.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <mutex>

namespace {

class DetachedLauncher : public IProgramLauncher {
public:
    BOOL Start(const std::string& program, const std::vector<std::string>& arguments) override
    {
        QStringList list;
        for (const std::string& argument : arguments)
            list.append(QString::fromStdString(argument));
        return QProcess::startDetached(QString::fromStdString(program), list) ? TRUE : FALSE;
    }
};

std::mutex g_launcherLock;
std::shared_ptr<IProgramLauncher> g_launcher;

std::shared_ptr<IProgramLauncher> CurrentLauncher()
{
    std::lock_guard<std::mutex> guard(g_launcherLock);
    if (!g_launcher)
        g_launcher = std::make_shared<DetachedLauncher>();
    return g_launcher;
}

}  // namespace

std::shared_ptr<IProgramLauncher> SetProgramLauncher(std::shared_ptr<IProgramLauncher> launcher)
{
    std::lock_guard<std::mutex> guard(g_launcherLock);
    // Null when no default has been made yet; handing that null back later restores the default
    // just the same.
    auto previous = g_launcher;
    g_launcher = std::move(launcher);
    return previous;
}

BOOL StartProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    if (program.empty())
        return FALSE;
    return CurrentLauncher()->Start(program, arguments);
}
