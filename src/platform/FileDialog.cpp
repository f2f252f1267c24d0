/*
 * Turns a dialog request into a modal file chooser and hands the chosen path back to the caller.
 * The constructor of CFileDialog stores its arguments in one request, and DoModal passes that to
 * the installed service. The default service shows Qt's chooser. GetPathName has a result only
 * after DoModal has returned IDOK.
 */
#include "platform/FileDialog.h"

#include "platform/Wnd.h"
#include "platform/detail/WindowHandles.h"

#include <QFileDialog>
#include <QStringList>
#include <filesystem>

// Walks the text in name and pattern pairs. "A|*.a||" splits into "A", "*.a" and two empty parts,
// so the second pair is skipped for its empty name. A last part without a partner is ignored.
std::string ChooserFilterText(const std::string& filter)
{
    QStringList parts = QString::fromStdString(filter).split('|');
    QStringList names;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Semicolons separate patterns in the request, spaces in Qt: "*.c;*.h" becomes "(*.c
        // *.h)".
        if (parts[i].isEmpty())
            continue;
        // The chooser takes the patterns from the parentheses of the name.
        const QString patterns = "(" + QString(parts[i + 1]).replace(';', ' ') + ")";
        names << (parts[i].contains(patterns) ? parts[i] : parts[i] + " " + patterns);
    }
    return names.join(";;").toStdString();
}

namespace {

QString ToolkitFilter(const std::string& filter)
{
    return QString::fromStdString(ChooserFilterText(filter));
}

class RealFileDialogs : public IFileDialogService {
public:
    FileDialogAnswer Show(const FileDialogRequest& request) override
    {
        QWidget* owner = request.owner != NULL_HWND ? LookupWidget(request.owner) : nullptr;
        QString proposed = QString::fromStdString(request.fileName);
        QString filter = ToolkitFilter(request.filter);
        QFileDialog::Options options;
        // Qt asks before overwriting by default, so the option is set when the flag is absent.
        if (!(request.flags & OFN_OVERWRITEPROMPT))
            options |= QFileDialog::DontConfirmOverwrite;
        QString chosen = request.open
                             ? QFileDialog::getOpenFileName(owner, QString(), proposed, filter, nullptr, options)
                             : QFileDialog::getSaveFileName(owner, QString(), proposed, filter, nullptr, options);
        FileDialogAnswer answer;
        // Qt returns an empty string on cancel; the untouched answer already says IDCANCEL.
        if (chosen.isEmpty())
            return answer;
        answer.result = IDOK;
        answer.path = chosen.toStdString();
        return answer;
    }
};

}  // namespace

std::shared_ptr<IFileDialogService> DefaultService<IFileDialogService>::Make()
{
    return std::make_shared<RealFileDialogs>();
}

std::shared_ptr<IFileDialogService> SetFileDialogService(std::shared_ptr<IFileDialogService> service)
{
    return ServiceSlot<IFileDialogService>::Install(std::move(service));
}

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
{
    m_request.open = openFileDialog != FALSE;
    m_request.defaultExt = defaultExt ? defaultExt : "";
    m_request.fileName = fileName ? fileName : "";
    m_request.flags = flags;
    m_request.filter = filter ? filter : "";
    m_request.owner = parent ? parent->GetSafeHwnd() : NULL_HWND;
}

INT_PTR CFileDialog::DoModal()
{
    FileDialogAnswer answer = ServiceSlot<IFileDialogService>::Get()->Show(m_request);
    // An IDOK without a path counts as cancel, and the path of an earlier run is dropped.
    if (answer.result != IDOK || answer.path.empty()) {
        m_path.clear();
        return IDCANCEL;
    }
    std::filesystem::path path(answer.path);
    // With default extension "txt", "report" becomes "report.txt" while "report.log" stays as it
    // is. The += appends plain text, where /= would add a directory separator.
    if (!path.has_extension() && !m_request.defaultExt.empty())
        path += "." + m_request.defaultExt;
    m_path = path.string();
    return IDOK;
}
