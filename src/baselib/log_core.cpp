#include "baselib/log_core.h"

#include "platform/App.h"
#include "platform/Messages.h"
#include "platform/Wnd.h"

#include "baselib/log_file_map.h"
#include "baselib/log_file_names.h"
#include "platform/Format.h"
#include "platform/Prompts.h"
#include "platform/Sync.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

namespace {

constexpr SHORT kInitialWindowLevel = 3;
constexpr SHORT kInitialFileLevel = 4;
constexpr int kInitialMaxFileSize = 1048576;
constexpr int kInitialMaxFilesNum = 5;
constexpr std::size_t kMessageBufferSize = 60000;
constexpr std::size_t kErrorBufferSize = 512;
constexpr std::size_t kLogDirSize = 264;
constexpr int kMaxLogFileSerial = 999;
constexpr int kErrorLevel = 1;
constexpr int kMessageBoxLevel = 4;
// Room of a log file beyond its size limit: the line that reaches the limit, at its longest, still fits.
constexpr std::size_t kLastLineRoom = 64 * 1024;

// Thresholds, limits and the relay: read by every logging thread without the file lock.
std::atomic<SHORT> g_windowLevel{kInitialWindowLevel};
std::atomic<SHORT> g_fileLevel{kInitialFileLevel};
std::atomic<int> g_printWithDate{0};
std::atomic<int> g_maxFileSize{kInitialMaxFileSize};
std::atomic<int> g_maxFilesNum{kInitialMaxFilesNum};
std::atomic<IsLoggerWindowVisibleFn> g_isLoggerWindowVisible{nullptr};
std::atomic<PostLogTextToMainWindowFn> g_postLogText{nullptr};

// Writing a line, counting its bytes and switching files happen under this lock. It is recursive: opening and
// deleting files log lines of their own while it is held.
std::recursive_mutex g_fileLock;
thread_local int g_fileLockDepth = 0;
char g_logDir[kLogDirSize] = {};
sFileSlot g_logFile;
// The open log file's lines go through its map; through the stream only when the file could not be mapped.
LogFileMap g_logMap;
// Files left by a switch, closed by the switching thread once it has released the lock: writing a file's last lines
// and deleting its twin may wait for the disk, and no other logging thread waits for that.
struct RetiredLogFile {
    LogFileMap::Detached map;
    FILE* file;
    std::string path;
};
std::vector<RetiredLogFile> g_retiredFiles;
std::atomic<bool> g_filesRetired{false};
int g_fileCount = 0;
int g_bytesWritten = 0;

// Message boxes raised while the file lock is held are shown once it is released, so that no thread waits for
// the operator while holding the lock that every other logging thread needs.
struct PendingBox {
    const char* caption;
    const char* text;
};
std::vector<PendingBox> g_pendingBoxes;
// Whether g_pendingBoxes holds any: read without the lock after every line.
std::atomic<bool> g_boxesPending{false};
// Whether a log file is open to take lines: read without the file lock by log_level_wanted.
std::atomic<bool> g_logFileOpen{false};

class FileLock {
public:
    FileLock() : m_lock(g_fileLock) { ++g_fileLockDepth; }
    ~FileLock() { --g_fileLockDepth; }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    std::lock_guard<std::recursive_mutex> m_lock;
};

// Under the file lock.
void AddPendingBox(const PendingBox& box)
{
    g_pendingBoxes.push_back(box);
    g_boxesPending = true;
}

void ShowPendingBoxes()
{
    if (g_fileLockDepth != 0 || !g_boxesPending.load())
        return;
    std::vector<PendingBox> boxes;
    {
        FileLock lock;
        boxes.swap(g_pendingBoxes);
        g_boxesPending = false;
    }
    for (const PendingBox& box : boxes)
        show_message_box(nullptr, box.caption, MB_ICONEXCLAMATION, "%s", box.text);
}

// Log files of the folder by the time in their names, oldest first.
using LogFileSet = std::map<LogFileTime, std::string>;

struct FolderListing {
    bool opened = false;
    bool listError = false;
    bool closeError = false;
};

// Calls onFile with the name and time of every regular file in the folder that is named like a log file.
FolderListing ListLogFolder(const char* folder,
                            const std::function<void(const std::string&, const LogFileTime&)>& onFile)
{
    FolderListing listing;
    DIR* dir = folder[0] != '\0' ? ::opendir(folder) : nullptr;
    if (dir == nullptr)
        return listing;
    listing.opened = true;
    for (;;) {
        errno = 0;
        dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            listing.listError = errno != 0;
            break;
        }
        LogFileTime time;
        std::string name = entry->d_name;
        if (!ParseLogFileName(name, &time))
            continue;
        std::error_code error;
        if (!std::filesystem::is_regular_file(std::filesystem::path(folder) / name, error))
            continue;
        onFile(name, time);
    }
    listing.closeError = ::closedir(dir) != 0;
    return listing;
}

int FindLogFiles(LogFileSet& set)
{
    FolderListing listing = ListLogFolder(g_logDir, [&set](const std::string& name, const LogFileTime& time) {
        set.emplace(time, (std::filesystem::path(g_logDir) / name).string());
    });
    if (listing.listError)
        log_error("FindFile, an error occured while checking files in the Logs Dir");
    if (listing.closeError)
        AddPendingBox({"Log File Dir Error", "FindLogFiles: An error occured while trying to close hFind handle"});
    return listing.opened && !set.empty() ? 1 : 0;
}

// Deletes the n oldest log files, never the current one. Returns how many were deleted.
int FindLogFilesAndDelete(int n)
{
    if (n < 1)
        return 0;
    LogFileSet set;
    if (FindLogFiles(set) == 0)
        return 0;
    int deleted = 0;
    for (const auto& [time, path] : set) {
        if (deleted >= n)
            break;
        if (path == g_logFile.path)
            continue;
        std::error_code error;
        if (std::filesystem::remove(path, error)) {
            log_message(3, "FindLogFilesAndDelete, file %s was removed from Log Directory", path.c_str());
            ++deleted;
        } else {
            std::string reason = error ? error.message() : std::string("No such file or directory");
            log_message(3, "FindLogFilesAndDelete, failed to remove %s file. %s", path.c_str(), reason.c_str());
        }
    }
    return deleted;
}

// Picks a path for a new log file that no existing file has, so that no file is ever overwritten.
bool ChooseNewLogFilePath(std::string* path)
{
    if (g_logDir[0] == '\0')
        return false;
    SYSTEMTIME now;
    GetLocalTime(&now);
    for (int serial = 1; serial <= kMaxLogFileSerial; ++serial) {
        std::string candidate = (std::filesystem::path(g_logDir) / LogFileName(now, serial)).string();
        std::error_code error;
        if (!std::filesystem::exists(candidate, error) && !error) {
            *path = candidate;
            return true;
        }
    }
    return false;
}

void OpenNewLogFile()
{
    int surplus = g_fileCount - g_maxFilesNum.load();
    std::string path;
    bool named = ChooseNewLogFilePath(&path) && path.size() < sizeof g_logFile.path;
    CopyText(g_logFile.path, sizeof g_logFile.path, named ? path.c_str() : "");
    ++g_fileCount;
    // "x": created new, never truncating a file that appeared since the name was chosen.
    if (!named || !OpenFileSlot(g_logFile, "w+bx"))
        AddPendingBox({"Log file problems", "Failed to open Log File"});
    else
        g_logMap.Open(fileno(g_logFile.file), g_logFile.path,
                      static_cast<std::size_t>(std::max(0, g_maxFileSize.load())) + kLastLineRoom);
    g_logFileOpen = g_logFile.file != nullptr;
    g_fileCount -= FindLogFilesAndDelete(surplus + 1);
}

// Under the file lock: the current file leaves the slot, to be closed by CloseRetiredFiles.
void RetireLogFile()
{
    if (g_logFile.file == nullptr)
        return;
    g_retiredFiles.push_back({g_logMap.Detach(), g_logFile.file, g_logFile.path});
    g_logFile.file = nullptr;  // the next file opens under the same lock: lines stay wanted meanwhile
    g_filesRetired = true;
}

int CloseRetiredFile(const RetiredLogFile& retired)
{
    int result = LogFileMap::Close(retired.map);
    if (std::fclose(retired.file) != 0)
        result = EOF;
    if (result != 0)
        log_message(4, "file %s was not closed", retired.path.c_str());
    return result;
}

// Closes the files that switches retired; outside the file lock.
void CloseRetiredFiles()
{
    if (g_fileLockDepth != 0 || !g_filesRetired.load())
        return;
    std::vector<RetiredLogFile> retired;
    {
        FileLock lock;
        retired.swap(g_retiredFiles);
        g_filesRetired = false;
    }
    for (const RetiredLogFile& file : retired)
        CloseRetiredFile(file);
}

void CheckLogFileSize()
{
    if (g_bytesWritten >= g_maxFileSize.load()) {
        g_bytesWritten = 0;
        RetireLogFile();
        OpenNewLogFile();
    }
}

// Writes "<stamp>  <line>\r\n" into the stream as fprintf would, without parsing a format for every line, and
// hands it to the file. The byte count, or -1 on a failed write.
int WriteStampedLineToStream(FILE* file, const char* stamp, std::size_t stampLength, const char* line,
                             std::size_t lineLength)
{
    if (std::fwrite(stamp, 1, stampLength, file) != stampLength || std::fwrite("  ", 1, 2, file) != 2 ||
        std::fwrite(line, 1, lineLength, file) != lineLength || std::fwrite("\r\n", 1, 2, file) != 2)
        return -1;
    std::fflush(file);
    return static_cast<int>(stampLength + lineLength + 4);
}

// Writes "<stamp>  <line>\r\n" to the current log file: into its map, or through its stream when it has none. A
// map that cannot grow any more is given up; the stream goes on behind the last line.
int WriteStampedLine(const char* stamp, const char* line)
{
    const std::size_t stampLength = std::strlen(stamp);
    const std::size_t lineLength = std::strlen(line);
    if (g_logMap.IsOpen()) {
        const char* pieces[] = {stamp, "  ", line, "\r\n"};
        const std::size_t lengths[] = {stampLength, 2, lineLength, 2};
        if (g_logMap.Append(pieces, lengths, 4))
            return static_cast<int>(stampLength + lineLength + 4);
        const long end = static_cast<long>(g_logMap.Used());
        g_logMap.Close();
        if (std::fseek(g_logFile.file, end, SEEK_SET) != 0)
            return -1;
    }
    return WriteStampedLineToStream(g_logFile.file, stamp, stampLength, line, lineLength);
}

void WriteLogLine(const char* line)
{
    {
        FileLock lock;
        CheckLogFileSize();
        char stamp[TIMESTAMP_BUFFER_SIZE];
        format_timestamp(stamp, sizeof stamp);
        if (g_logFile.file != nullptr) {
            int written = WriteStampedLine(stamp, line);
            if (written > 0)
                g_bytesWritten += written;
        }
    }
    CloseRetiredFiles();
    ShowPendingBoxes();
}

bool LoggerWindowTakesLines()
{
    IsLoggerWindowVisibleFn isVisible = g_isLoggerWindowVisible.load();
    return isVisible != nullptr && g_postLogText.load() != nullptr && isVisible();
}

void RelayToLoggerWindow(const char* line)
{
    PostLogTextToMainWindowFn post = g_postLogText.load();
    if (post != nullptr && LoggerWindowTakesLines())
        post(line, static_cast<int>(std::strlen(line)) + 1);
}

void DispatchLine(int level, const char* line)
{
    if (level <= g_windowLevel.load())
        RelayToLoggerWindow(line);
    if (level <= g_fileLevel.load())
        WriteLogLine(line);
}

bool IsPrintable(char ch)
{
    const unsigned char c = static_cast<unsigned char>(ch);
    return c >= 0x20 && c != 0x7F;
}

// Appends the text at line[used], escaping its control characters (a CR or LF from a peer or a file would start a
// forged line of its own): CR, LF and tab as \r, \n and \t, the others as \xHH. Stops where room ends; returns the
// new length.
std::size_t AppendEscapedText(char* line, std::size_t used, std::size_t room, const char* text)
{
    for (const char* p = text; *p != '\0' && used < room; ++p) {
        // A run of printable characters goes in with one copy.
        std::size_t run = 0;
        while (IsPrintable(p[run]) && run < room - used)
            ++run;
        if (run > 0) {
            std::memcpy(line + used, p, run);
            used += run;
            p += run - 1;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(*p);
        char escaped[8];
        if (c == '\r' || c == '\n' || c == '\t')
            std::snprintf(escaped, sizeof escaped, "\\%c", c == '\r' ? 'r' : c == '\n' ? 'n' : 't');
        else
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        const std::size_t length = std::strlen(escaped);
        if (length > room - used)
            break;
        std::memcpy(line + used, escaped, length);
        used += length;
    }
    return used;
}

// Composes "<stamp>  <text><tail>" into line, shortening the text so that the tail always fits. Control characters
// of the text are escaped, so the line stays one line; the tail (the CR LF of an error line) is kept as it is.
void ComposeLine(char* line, std::size_t size, const char* stamp, const char* text, const char* tail)
{
    std::size_t stampLength = strnlen(stamp, TIMESTAMP_BUFFER_SIZE);
    std::size_t tailLength = std::strlen(tail);
    std::size_t room = size - 1 - tailLength;
    std::size_t used = std::min(stampLength, room);
    std::memcpy(line, stamp, used);
    std::size_t blanks = std::min<std::size_t>(2, room - used);
    std::memcpy(line + used, "  ", blanks);
    used += blanks;
    used = AppendEscapedText(line, used, room, text);
    std::memcpy(line + used, tail, tailLength + 1);
}

void FormatLineStamp(char* stamp, std::size_t size)
{
    stamp[0] = '\0';
    if (g_printWithDate.load() == 1)
        format_timestamp(stamp, size);
}

}  // namespace

void log_message(int level, const char* format, ...)
{
    if (!log_level_wanted(level))
        return;  // nothing would take the line: it is not formatted at all
    char text[kMessageBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    char stamp[TIMESTAMP_BUFFER_SIZE];
    FormatLineStamp(stamp, sizeof stamp);
    char line[kMessageBufferSize];
    ComposeLine(line, sizeof line, stamp, text, "");
    DispatchLine(level, line);
}

void log_error(const char* format, ...)
{
    static constexpr char kPrefix[] = "ERROR: ";
    char text[kErrorBufferSize];
    CopyText(text, sizeof text, kPrefix);
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + sizeof kPrefix - 1, sizeof text - (sizeof kPrefix - 1), format, args);
    va_end(args);

    char stamp[TIMESTAMP_BUFFER_SIZE];
    FormatLineStamp(stamp, sizeof stamp);
    // The line keeps its CR LF however long the text is.
    char line[kErrorBufferSize];
    ComposeLine(line, sizeof line, stamp, text, "\r\n");
    DispatchLine(kErrorLevel, line);
}

// A line is wanted when something takes it: the logger window, an open log file, or a message box that waits for
// the next line to be shown (before the log file opens at start-up, a line of the file's level goes nowhere).
bool log_level_wanted(int level)
{
    return (level <= g_windowLevel.load() && LoggerWindowTakesLines()) ||
           (level <= g_fileLevel.load() && g_logFileOpen.load()) || g_boxesPending.load();
}

// A box belongs to its owner window, or to the application's main window when the owner has none.
static HWND MessageBoxOwner(CWnd* owner)
{
    if (owner != nullptr && IsWindow(owner->GetSafeHwnd()))
        return owner->GetSafeHwnd();
    return AfxGetMainWndHandle();  // read by handle: this may run on a worker thread
}

int show_message_box(CWnd* owner, const char* caption, UINT type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);

    log_message(kMessageBoxLevel, "MB: %s, %s", caption ? caption : "", text.c_str());

    return MessageBox(MessageBoxOwner(owner), text.c_str(), caption, type | MB_SYSTEMMODAL);
}

// Writes value with exactly width digits.
static char* PutDigits(char* out, unsigned value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

namespace {

// The stamp of the current second, "YYYY/MM/DD hh:mm:ss.", kept per thread: the local time is worked out once a
// second, and a stamp within the second only adds its milliseconds.
struct SecondStamp {
    std::time_t second = -1;
    char text[24] = {};
    std::size_t length = 0;
};

// Writes the second's part of the stamp; false when a field does not fit the usual widths.
bool FormatSecondStamp(std::time_t second, SecondStamp& stamp)
{
    std::tm local{};
    if (localtime_r(&second, &local) == nullptr)
        return false;
    const int year = local.tm_year + 1900;
    if (year < 1000 || year > 9999)
        return false;
    char* out = PutDigits(stamp.text, static_cast<unsigned>(year), 4);
    *out++ = '/';
    out = PutDigits(out, static_cast<unsigned>(local.tm_mon + 1), 2);
    *out++ = '/';
    out = PutDigits(out, static_cast<unsigned>(local.tm_mday), 2);
    *out++ = ' ';
    out = PutDigits(out, static_cast<unsigned>(local.tm_hour), 2);
    *out++ = ':';
    out = PutDigits(out, static_cast<unsigned>(local.tm_min), 2);
    *out++ = ':';
    out = PutDigits(out, static_cast<unsigned>(local.tm_sec), 2);
    *out++ = '.';
    stamp.length = static_cast<std::size_t>(out - stamp.text);
    stamp.second = second;
    return true;
}

// The stamp by the fields of GetLocalTime, for times outside the usual widths.
void FormatUnusualTimestamp(char* buffer, std::size_t size)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::snprintf(buffer, size, "%02d/%02d/%02d %02d:%02d:%02d.%03d  ", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond, now.wMilliseconds);
}

}  // namespace

void format_timestamp(char* buffer, std::size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    // The same clock and split into second and milliseconds as GetLocalTime.
    const auto now = std::chrono::system_clock::now();
    const std::time_t second = std::chrono::system_clock::to_time_t(now);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    thread_local SecondStamp stamp;
    if (milliseconds < 0 || (second != stamp.second && !FormatSecondStamp(second, stamp))) {
        stamp.second = -1;
        FormatUnusualTimestamp(buffer, size);
        return;
    }
    char text[32];
    std::memcpy(text, stamp.text, stamp.length);
    char* out = PutDigits(text + stamp.length, static_cast<unsigned>(milliseconds), 3);
    *out++ = ' ';
    *out++ = ' ';
    // Cut to the buffer as snprintf cuts.
    std::size_t length = std::min(static_cast<std::size_t>(out - text), size - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

void set_log_dir(std::string folder)
{
    FileLock lock;
    CopyText(g_logDir, sizeof g_logDir, folder.c_str());
}

std::string get_log_dir()
{
    FileLock lock;
    return g_logDir;
}

void InitLogFiles()
{
    {
        FileLock lock;
        // Lines that a killed program had only in its files' twins go into their files first.
        LogFileMap::RecoverTwins(g_logDir);
        FolderListing listing = ListLogFolder(g_logDir, [](const std::string&, const LogFileTime&) { ++g_fileCount; });
        if (listing.listError)
            AddPendingBox(
                {"Log File Dir Error", "InitLogFiles, an error occured while checking files in the Logs Dir"});
        if (listing.closeError)
            AddPendingBox({"Log File Dir Error", "InitLogFiles, An error occured while trying to close hFind handle"});
        OpenNewLogFile();
        CheckLogFileSize();
    }
    CloseRetiredFiles();
    ShowPendingBoxes();
}

sFileSlot& get_log_file_slot()
{
    return g_logFile;
}

int CloseLogFileSlot()
{
    CloseRetiredFiles();
    int result = 0;
    {
        FileLock lock;
        if (g_logFile.file == nullptr)
            return 0;
        // The lines the file still lacks are written, and its twin goes.
        result = g_logMap.Close();
        result = std::fclose(g_logFile.file) != 0 ? EOF : result;
        g_logFile.file = nullptr;
        g_logFileOpen = false;
        if (result != 0)
            log_message(4, "file %s was not closed", g_logFile.path);
    }
    ShowPendingBoxes();
    return result;
}

std::string get_log_file_name()
{
    FileLock lock;
    return g_logFile.path;
}

void set_log_file_name(const char* path)
{
    FileLock lock;
    CopyText(g_logFile.path, sizeof g_logFile.path, path);
}

SHORT get_window_debug_level()
{
    return g_windowLevel.load();
}
void set_window_debug_level(SHORT level)
{
    g_windowLevel = level;
}
SHORT get_file_debug_level()
{
    return g_fileLevel.load();
}
void set_file_debug_level(SHORT level)
{
    g_fileLevel = level;
}
int get_print_with_date()
{
    return g_printWithDate.load();
}
void set_print_with_date(int on)
{
    g_printWithDate = on;
}
int get_max_log_file_size()
{
    return g_maxFileSize.load();
}
void set_max_log_file_size(int bytes)
{
    g_maxFileSize = bytes;
}
int get_max_log_files_num()
{
    return g_maxFilesNum.load();
}
void set_max_log_files_num(int count)
{
    g_maxFilesNum = count;
}

int get_log_bytes_written()
{
    FileLock lock;
    return g_bytesWritten;
}

void set_log_bytes_written(int bytes)
{
    FileLock lock;
    g_bytesWritten = bytes;
}

void SetLoggerWindowRelay(IsLoggerWindowVisibleFn isVisible, PostLogTextToMainWindowFn post)
{
    g_isLoggerWindowVisible = isVisible;
    g_postLogText = post;
}

void ResetLogCore()
{
    {
        FileLock lock;
        CloseFileSlot(g_logFile);
        for (const RetiredLogFile& retired : g_retiredFiles)
            CloseRetiredFile(retired);
        g_retiredFiles.clear();
        g_filesRetired = false;
        g_logFile = sFileSlot{};
        g_logFileOpen = false;
        g_logDir[0] = '\0';
        g_fileCount = 0;
        g_bytesWritten = 0;
        g_pendingBoxes.clear();
        g_boxesPending = false;
    }
    g_windowLevel = kInitialWindowLevel;
    g_fileLevel = kInitialFileLevel;
    g_printWithDate = 0;
    g_maxFileSize = kInitialMaxFileSize;
    g_maxFilesNum = kInitialMaxFilesNum;
    SetLoggerWindowRelay(nullptr, nullptr);
}
