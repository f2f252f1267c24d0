/*
 * Shows a modal folder chooser and returns the selected folder. BrowseForFolderDialog forwards the
 * request to the installed service, whose default builds a Qt dialog limited to directories. When
 * the request carries a judge, each change of selection enables or disables the accepting button.
 */
#include "platform/FolderDialog.h"

#include "platform/detail/WindowHandles.h"

#include <QFileDialog>
#include <QPushButton>

namespace {

class RealFolderDialogs : public IFolderDialogService {
public:
    FolderDialogAnswer Show(const FolderDialogRequest& request) override
    {
        QWidget* owner = request.owner != NULL_HWND ? LookupWidget(request.owner) : nullptr;
        QFileDialog chooser(owner, QString::fromStdString(request.title), QString::fromStdString(request.preselected));
        chooser.setFileMode(QFileDialog::Directory);
        chooser.setOption(QFileDialog::ShowDirsOnly, true);
        // The judge's handler looks for QPushButton children, which exist only in Qt's own dialog
        // and not in a native one.
        chooser.setOption(QFileDialog::DontUseNativeDialog, true);
        if (request.acceptable) {
            // Capturing by reference holds because exec below blocks until the dialog closes, so
            // chooser and request outlive each call. The button is found by its label.
            QObject::connect(&chooser, &QFileDialog::currentChanged, &chooser,
                             [&chooser, &request](const QString& path) {
                                 for (QPushButton* button : chooser.findChildren<QPushButton*>())
                                     if (button->text().contains("Choose") || button->text().contains("Open"))
                                         button->setEnabled(request.acceptable(path.toStdString()));
                             });
        }
        FolderDialogAnswer answer;
        if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
            return answer;
        answer.result = IDOK;
        answer.folder = chooser.selectedFiles().first().toStdString();
        return answer;
    }
};

}  // namespace

std::shared_ptr<IFolderDialogService> DefaultService<IFolderDialogService>::Make()
{
    return std::make_shared<RealFolderDialogs>();
}

FolderDialogAnswer BrowseForFolderDialog(const FolderDialogRequest& request)
{
    return ServiceSlot<IFolderDialogService>::Get()->Show(request);
}
