// The clipboard's text, in the Win32 shape: open, read or write, close.
#pragma once

#include "platform/WinTypes.h"

#include <string>

constexpr UINT CF_TEXT = 1;

// The clipboard is opened by one window at a time; FALSE while it is open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Whether the clipboard holds the format (CF_TEXT: any text).
BOOL IsClipboardFormatAvailable(UINT format);
// The clipboard's text (UTF-8); FALSE when it holds none or is not open.
BOOL GetClipboardText(std::string& text);
BOOL SetClipboardText(const std::string& text);
