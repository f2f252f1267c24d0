/*
 * Starts programs through the installed launcher service, either detached or watched until they
 * end. The document functions check the file first and then hand its path to the desktop's viewer.
 * A watched start sends error output to a temporary file; when the process finishes, its exit code
 * and last error line become a LaunchOutcome, from which the document function decides whether to
 * report a failure. Watching relies on the Qt event loop, which delivers the end of the process.
 */
#include "platform/ProcessLauncher.h"

#include "platform/detail/WidgetBase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>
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

    bool LaunchWatched(const LaunchRequest& request, LaunchDone done) override
    {
        if (request.program.empty())
            return false;
        // The error output goes to a private file rather than a pipe: a program that this one starts in turn keeps
        // it, and must not be hurt by a closed pipe once this process has ended.
        QTemporaryFile errorFile(QDir::temp().filePath("korla-ct-launch-XXXXXX.err"));
        // errorFile is a local object; with automatic removal its destructor would delete the file
        // on return, while the program is still running. From here on the path is removed by hand,
        // in the finished handler or on a failed start.
        errorFile.setAutoRemove(false);
        if (!errorFile.open())
            return false;
        // Read after open, which replaces the XXXXXX of the template with the real unique name.
        const QString errorPath = errorFile.fileName();
        errorFile.close();
        // Not parented and never deleted while its program runs: deleting it would end the program.
        auto* process = new QProcess();
        process->setProgram(ToQString(request.program));
        QStringList arguments;
        for (const std::string& argument : request.arguments)
            arguments << ToQString(argument);
        process->setArguments(arguments);
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(errorPath);
        // Connected before start so that a program that ends quickly is still reported. The lambda
        // captures by value, since it runs after this method has returned.
        QObject::connect(process, &QProcess::finished, process,
                         [process, errorPath, done](int exitCode, QProcess::ExitStatus status) {
                             LaunchOutcome outcome;
                             // After a crash Qt's exit code means nothing, so -1 takes its place;
                             // ViewerExitReason has a text for it.
                             outcome.exitCode = status == QProcess::NormalExit ? exitCode : -1;
                             outcome.errorText = LastLineOf(errorPath);
                             QFile::remove(errorPath);
                             process->deleteLater();
                             if (done)
                                 done(outcome);
                         });
        process->start();
        // Blocks the caller for up to five seconds. On failure the process object goes, its
        // connection with it, so done is not run and the false result is the sole report.
        if (!process->waitForStarted(5000)) {
            delete process;
            QFile::remove(errorPath);
            return false;
        }
        return true;
    }

private:
    // The last line that is not blank, at most 300 characters of it.
    static std::string LastLineOf(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Text ending in a newline splits into a trailing empty piece, so the search runs
        // backwards past blanks: "a\nb\n\n" gives "b".
        const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            const QByteArray line = it->trimmed();
            if (!line.isEmpty())
                return line.left(300).toStdString();
        }
        return {};
    }
};

// What the viewer's exit code says when it wrote nothing.
std::string ViewerExitReason(int exitCode)
{
    switch (exitCode) {
    case 2:
        return "The file was not found.";
    case 3:
        return "No program to open this kind of file was found.";
    case 4:
        return "The program that opens it failed.";
    case -1:
        return "The viewer ended abnormally.";
    default:
        return {};
    }
}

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
    // With an error_code the check reports a missing or unreadable path as false instead of
    // throwing. A directory is refused as well.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return FALSE;
    return LaunchProgram(DOCUMENT_VIEWER_PROGRAM, {path});
}

BOOL OpenDocumentFileWatched(const std::string& path, std::function<void(const std::string& reason)> failed)
{
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return FALSE;
    LaunchRequest request{DOCUMENT_VIEWER_PROGRAM, {path}};
    // A zero exit code is silent. Otherwise the viewer's own words win: code 3 with no error text
    // gives the sentence about no program being found, and an unlisted code such as 1 gives an
    // empty reason.
    auto whenEnded = [failed = std::move(failed)](const LaunchOutcome& outcome) {
        if (outcome.exitCode != 0 && failed)
            failed(outcome.errorText.empty() ? ViewerExitReason(outcome.exitCode) : outcome.errorText);
    };
    return ServiceSlot<IProgramLauncherService>::Get()->LaunchWatched(request, whenEnded) ? TRUE : FALSE;
}
