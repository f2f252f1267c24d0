/*
 * Passes plain text to and from the toolkit's clipboard, with one process-wide flag standing for
 * the open clipboard: OpenClipboard raises it, CloseClipboard drops it, and reading or writing
 * text fails while it is down.
 */
#include "platform/Clipboard.h"

#include "platform/Messages.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace {

bool g_open = false;

QClipboard* Board()
{
    // Null off the GUI thread or before the application object exists, which makes OpenClipboard
    // fail there.
    return IsGuiThread() && QApplication::instance() ? QApplication::clipboard() : nullptr;
}

}  // namespace

BOOL OpenClipboard(HWND)
{
    if (g_open || Board() == nullptr)
        return FALSE;
    g_open = true;
    return TRUE;
}

BOOL CloseClipboard()
{
    return std::exchange(g_open, false) ? TRUE : FALSE;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    QClipboard* board = Board();
    if (board == nullptr || format != CF_TEXT)
        return FALSE;
    const QMimeData* data = board->mimeData();
    return data != nullptr && data->hasText();
}

BOOL GetClipboardText(std::string& text)
{
    if (!g_open || !IsClipboardFormatAvailable(CF_TEXT))
        return FALSE;
    text = Board()->text().toStdString();
    return TRUE;
}

BOOL SetClipboardText(const std::string& text)
{
    if (!g_open)
        return FALSE;
    Board()->setText(QString::fromStdString(text));
    return TRUE;
}
