// Log core: log files, the relay to the logger window and the common message box.
#pragma once

#include "platform/WinTypes.h"

#include <cstdio>
#include <string>

class CWnd;

void log_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_message(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
int show_message_box(CWnd* owner, const char* caption, UINT type, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
