// Log core: log files, the relay to the logger window and the common message box.
//
// The log file is a text file at every moment: it holds whole lines only, and its size is what was written. A line
// written to it is kept once log_message or log_error returns, whatever happens to the program after: it is copied
// into the file's hidden twin, a shared memory map (log_file_map.h), and from there written into the file, at once
// while lines come at a human pace, a moment later in a burst of lines (so that a burst costs about what buffered
// writes cost). The lines of a program's last moment before it was killed stay in the twin, and the next start puts
// them into their file (InitLogFiles). The twin's pages are made ready (their disk space reserved, their mapping
// made) by a thread of its own ahead of the lines, so that a logging thread mostly just copies. Where a twin cannot
// be made, or the disk has no room for its next pages, the file's lines go through a write per line.
#pragma once

#include "baselib/file_slot.h"
#include "platform/WinTypes.h"

#include <cstdio>
#include <string>

class CWnd;

// Log levels: 0 no printouts, 1 errors only, 2 most important, 3 medium, 4 all printouts.
using PrintoutLevel = int;

void log_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_message(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Whether a line of this level reaches the logger window (shown) or an open log file at the current thresholds;
// callers may skip building the arguments of a line that goes nowhere.
bool log_level_wanted(int level);
int show_message_box(CWnd* owner, const char* caption, UINT type, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Size of the buffer format_timestamp fills.
constexpr std::size_t TIMESTAMP_BUFFER_SIZE = 100;
// Writes the local time as "YYYY/MM/DD hh:mm:ss.mmm  " (two blanks at the end).
void format_timestamp(char* buffer, std::size_t size = TIMESTAMP_BUFFER_SIZE);

// Log folder and log files.
void set_log_dir(std::string folder);
std::string get_log_dir();
void InitLogFiles();
sFileSlot& get_log_file_slot();
// Closes the current log file under the lock that writing and switching files hold; CloseFileSlot on the slot of
// get_log_file_slot comes here. 0 on success or when no file is open.
int CloseLogFileSlot();
std::string get_log_file_name();
void set_log_file_name(const char* path);

// Thresholds and limits.
SHORT get_window_debug_level();
void set_window_debug_level(SHORT level);
SHORT get_file_debug_level();
void set_file_debug_level(SHORT level);
int get_print_with_date();
void set_print_with_date(int on);
int get_max_log_file_size();
void set_max_log_file_size(int bytes);
int get_max_log_files_num();
void set_max_log_files_num(int count);
int get_log_bytes_written();
void set_log_bytes_written(int bytes);

// The relay of log lines to the logger window, supplied by the main window: whether the logger window is shown,
// and how a line (length counts the terminating NUL) is posted to it. Null functions relay nothing.
using IsLoggerWindowVisibleFn = bool (*)();
using PostLogTextToMainWindowFn = void (*)(const char* text, int length);
void SetLoggerWindowRelay(IsLoggerWindowVisibleFn isVisible, PostLogTextToMainWindowFn post);

// Returns the log core to its start state: closes the current file, forgets the folder and the counts, and
// restores the initial thresholds and limits and the empty relay.
void ResetLogCore();
