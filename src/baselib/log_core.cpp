#include "baselib/log_core.h"
void log_error(const char*, ...) {}
void log_message(int, const char*, ...) {}
