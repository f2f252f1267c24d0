/*
 * Grabs a window into a PNG file under an output folder that is created on demand; a missing
 * widget, folder, image or failed write gives an empty path.
 */
#include "support/Screenshot.h"

#include "platform/Wnd.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>

std::string TestOutputDir()
{
    const char* fromEnvironment = std::getenv("KORLA_TEST_OUTPUT_DIR");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0')
        return fromEnvironment;
    return KORLA_TEST_OUTPUT_DIR;
}

std::string SaveScreenshot(CWnd& window, const std::string& name)
{
    QWidget* widget = window.GetWidget();
    if (widget == nullptr)
        return std::string();
    QDir dir(QString::fromStdString(TestOutputDir()));
    if (!dir.mkpath(QStringLiteral(".")))
        return std::string();
    QString path = dir.filePath(QString::fromStdString(name) + QStringLiteral(".png"));
    // window() climbs to the top-level ancestor, so a child control yields a picture of its whole
    // window.
    QPixmap image = widget->window()->grab();
    if (image.isNull() || !image.save(path, "PNG"))
        return std::string();
    return path.toStdString();
}
