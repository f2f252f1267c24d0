// A picture of a window as it shows now (its top-level window, frame bars included), saved as a PNG file.
#pragma once

#include "platform/WinTypes.h"

#include <string>

class CWnd;

// FALSE when there is no window or the file cannot be written.
BOOL SaveWindowPicture(CWnd* window, const std::string& pngPath);
