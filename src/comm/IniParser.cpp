/*
 * Keeps a table of named settings, each with a type, a default and a current value, and fills it
 * from two text files of "key=value" lines. Both files pass through ReadLines, ParseOneLine and
 * InitVar, which puts the default in place of a value it cannot accept. Time-outs are seconds in
 * the files, the ranges and the settings record, but milliseconds in the table. One recursive lock
 * guards the table, because its methods call one another while holding it; it is released before
 * the calls to the system database and the main window, which read the table themselves.
 */
#include "comm/IniParser.h"

#include "baselib/log_core.h"
#include "database/RoutingTblIterator.h"
#include "platform/App.h"
#include "platform/DataProtection.h"
#include "platform/Format.h"
#include "platform/Messages.h"
#include "platform/Wnd.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// A plain pointer that owns nothing: whoever sets a parser must replace or clear it here before
// destroying that parser. The atomic covers the pointer alone; the table behind it has its own
// lock.
std::atomic<IniParser*> g_iniParser{nullptr};

std::mutex g_observerLock;
IniLogObserver g_logObserver;

// Blanks and equals signs separate the tokens of a line; a line end (LF or CR LF) ends it.
constexpr char kSeparators[] = "= \r\n";

// A longer line is read in several pieces, and ParseOneLine takes each piece for a line of its
// own.
constexpr int kIniFilePieceSize = 256;         // lines are read in pieces of at most 255 characters
constexpr int kChangeableFilePieceSize = 400;  // at most 399: room for a protected password

// A password value stored protected in the changeable file begins with this marker.
constexpr char kProtectedPrefix[] = "protected:";

// The observer runs while g_observerLock is held, and this mutex is not recursive: an observer
// that calls SetIniLogObserver, or causes another settings log line on the same thread, would
// deadlock.
void Observe(int level, const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_observerLock);
    if (g_logObserver)
        g_logObserver(level, text);
}

void LogIniError(const std::string& text)
{
    log_error("%s", text.c_str());
    Observe(1, text);
}

void LogIniMessage(int level, const std::string& text)
{
    log_message(level, "%s", text.c_str());
    Observe(level, text);
}

// A unique_ptr skips its deleter when it holds null, so a FilePtr made from a failed fopen does
// not reach fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Finds the next token at or after pos; returns false when the line holds no more.
bool NextToken(const std::string& line, std::size_t& pos, std::string& token)
{
    // In "STATE_NAME = Marvona\n" the first call gives "STATE_NAME" and leaves pos at 10; the
    // second skips " = ", gives "Marvona" and leaves pos at 20, where only the line end remains. A
    // value therefore stops at its first blank or '='.
    std::size_t begin = line.find_first_not_of(kSeparators, pos);
    if (begin == std::string::npos)
        return false;
    std::size_t end = line.find_first_of(kSeparators, begin);
    if (end == std::string::npos)
        end = line.size();
    token = line.substr(begin, end - begin);
    pos = end;
    return true;
}

std::string WithoutLineEnd(const std::string& line)
{
    std::size_t end = line.find_last_not_of("\r\n");
    return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

bool IsFtpText(IniVar entry)
{
    switch (entry) {
    case IniVar::PRIMARY_OMC_FTP_PASSWORD:
    case IniVar::PRIMARY_OMC_FTP_USERNAME:
    case IniVar::SECONDARY_OMC_FTP_PASSWORD:
    case IniVar::SECONDARY_OMC_FTP_USERNAME:
    case IniVar::GU_FTP_PASSWORD:
    case IniVar::GU_FTP_USERNAME:
        return true;
    default:
        return false;
    }
}

bool IsPassword(IniVar entry)
{
    return entry == IniVar::PRIMARY_OMC_FTP_PASSWORD || entry == IniVar::SECONDARY_OMC_FTP_PASSWORD ||
           entry == IniVar::GU_FTP_PASSWORD;
}

bool IsProtectedValue(const char* text)
{
    // sizeof counts the closing null, so one is taken off: the first 10 characters are compared,
    // and a text shorter than the marker does not match.
    return std::strncmp(text, kProtectedPrefix, sizeof kProtectedPrefix - 1) == 0;
}

// For the unit "sec" the default is given in milliseconds but the range in seconds: 20000 with 5
// to 3600 means 20 seconds, allowed from 5 seconds to an hour. InitVar relies on this, as it
// multiplies only numbers read from text and copies the default as it is.
IniVariable IntVar(const char* name, const char* unit, int defaultValue, int minimum, int maximum)
{
    IniVariable var;
    var.name = name;
    var.typeTag = INI_TYPE_INT;
    var.unit = unit;
    var.defaultValue.intValue = defaultValue;
    var.minimum.intValue = minimum;
    var.maximum.intValue = maximum;
    return var;
}

IniVariable DoubleVar(const char* name, double defaultValue, double minimum, double maximum)
{
    IniVariable var;
    var.name = name;
    var.typeTag = INI_TYPE_DOUBLE;
    var.unit = "none";
    var.defaultValue.doubleValue = defaultValue;
    var.minimum.doubleValue = minimum;
    var.maximum.doubleValue = maximum;
    return var;
}

IniVariable BoolVar(const char* name, BOOL defaultValue)
{
    IniVariable var;
    var.name = name;
    var.typeTag = INI_TYPE_BOOL;
    var.defaultValue.boolValue = defaultValue;
    return var;
}

IniVariable TextVar(const char* name, const char* defaultValue)
{
    IniVariable var;
    var.name = name;
    var.typeTag = INI_TYPE_TEXT;
    CopyText(var.defaultValue.text, sizeof var.defaultValue.text, defaultValue);
    return var;
}

// Only for entries of unit "sec", which the table holds in milliseconds: 20000 gives 20, and a
// part of a second is dropped.
int ToSeconds(const IniVariable& var)
{
    return var.value.intValue / 1000;
}

void CopyField(char* field, const IniVariable& var)
{
    CopyText(field, FTP_TEXT_FIELD_SIZE, var.value.text);
}

}  // namespace

IniParser* GetIniParser()
{
    return g_iniParser.load();
}

void SetIniParser(IniParser* parser)
{
    g_iniParser.store(parser);
}

// Because Observe calls the observer under the same lock, a replaced observer is no longer running
// once this returns, and what it refers to may then be destroyed.
void SetIniLogObserver(IniLogObserver observer)
{
    std::lock_guard<std::mutex> lock(g_observerLock);
    g_logObserver = std::move(observer);
}

// The entries must stand in the order of IniVar, because ParseOneLine turns the index of the name
// it finds into an IniVar. A new setting needs its place in both.
IniParser::IniParser()
{
    // The FTP passwords have no built-in value: the installation sets their defaults (SetInstallationValue).
    m_vars = {
        IntVar("GU_GENERAL_LOAD_ACTIVATE_TIMEOUT", "sec", 20000, 5, 3600),
        BoolVar("GU_CONFIG_ADVANCED", TRUE),
        IntVar("GU_SW_LOAD_TIMEOUT", "sec", 3600000, 30, 86400),
        IntVar("GU_TCP_INIT_CONNECTION_TIMEOUT", "sec", 6000, 6, 60),
        IntVar("GU_TCP_RECEIVE_TIMEOUT", "sec", 7000, 5, 60),
        IntVar("LOGGER_FILE_DEBUG_LEVEL", "none", 4, 0, 4),
        IntVar("LOGGER_WINDOW_DEBUG_LEVEL", "none", 3, 0, 4),
        DoubleVar("MAP_VIEW_LEFT_UPPER_LATTITUDE", 31.1, -90.0, 90.0),
        DoubleVar("MAP_VIEW_LEFT_UPPER_LONGITUDE", -87.7, -180.0, 180.0),
        DoubleVar("MAP_VIEW_RIGHT_LOWER_LATTITUDE", 23.0, -90.0, 90.0),
        DoubleVar("MAP_VIEW_RIGHT_LOWER_LONGITUDE", -79.5, -180.0, 180.0),
        IntVar("MAXIMUM_RESOURCES_NUMBER_ON_MAP", "none", 1000, 80, 5000),
        IntVar("OMC_INIT_CONNECTION_TIMEOUT", "sec", 60000, 60, 1920),  // 1920 = ceil(61.5 * 30 + 60)
        BoolVar("OMC_SYSTEM_PARAMS_ADVANCED", TRUE),
        TextVar("PRIMARY_OMC_FTP_PASSWORD", ""),
        TextVar("PRIMARY_OMC_FTP_USERNAME", "ktrn"),
        TextVar("SECONDARY_OMC_FTP_PASSWORD", ""),
        TextVar("SECONDARY_OMC_FTP_USERNAME", "ktrn"),
        TextVar("GU_FTP_PASSWORD", ""),
        TextVar("GU_FTP_USERNAME", "vxworks"),
        TextVar("STATE_NAME", "Marvona"),
        IntVar("MAX_LOG_FILE_SIZE", "none", 1048576, 51200, 10485760),
        IntVar("MAX_FILES_NUM_IN_SYSTEM", "none", 5, 2, 20),
    };
    for (IniVariable& var : m_vars)
        var.value = var.defaultValue;
    // Needs the values set just before: the 7000 ms of GU_TCP_RECEIVE_TIMEOUT give 7 + 30 = 37
    // seconds, so the connection time-out starts at 37000 and not at its default of 6000.
    DeriveGUConnectTimeout();
}

IniParser::~IniParser() = default;

void IniParser::SetAllUserProfileDir(const std::filesystem::path& folder)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_allUserProfileDir = folder;
}

// The folder from SetAllUserProfileDir wins over the database's slot. With neither, the path is
// empty, which ParseIniFile handles like a file that cannot be opened.
std::filesystem::path IniParser::GetIniFilePath() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_allUserProfileDir.empty())
        return m_allUserProfileDir / INI_FILE_NAME;
    return m_iniFile != nullptr ? std::filesystem::path(m_iniFile->path) : std::filesystem::path();
}

void IniParser::ParseIniFile()
{
    // The settings file's slot comes from the system database the first time. It is asked before the table is
    // locked: the system database takes its own lock and reads this table under it.
    bool slotKnown;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        slotKnown = !m_allUserProfileDir.empty() || m_iniFile != nullptr;
    }
    if (!slotKnown) {
        CRoutingTblIterator* database = GetRoutingTblIterator();
        sFileSlot* slot = database != nullptr ? database->GetIniFile() : nullptr;
        // Only the pointer is kept and GetIniFilePath reads through it later, so the slot must
        // stay alive as long as this parser uses it. Without a database it stays null, and the
        // next call asks again.
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_iniFile = slot;
    }

    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::filesystem::path path = GetIniFilePath();
    FilePtr file(path.empty() ? nullptr : std::fopen(path.c_str(), "r"));
    if (!file) {
        ResetToDefaults();
        m_iniErrorText = Format("{%s} is not a valid file name", path.c_str());
        return;
    }
    // A read error only leaves its text: values from the lines already read stay, and the derived
    // time-outs are still computed.
    if (ReadLines(file.get(), kIniFilePieceSize) != 0)
        m_iniErrorText = "IniParser::ParseIniFile, fgets error reading from KTRNACPIniFile.ini file";
    file.reset();
    // The derivations wait until the whole file is read, because the lines they depend on may
    // stand anywhere in it.
    DeriveOMCReplyTimeout();
    DeriveGUConnectTimeout();
}

// Passes every piece of the file to ParseOneLine; -1 when reading fails before the end of the file.
int IniParser::ReadLines(std::FILE* file, int pieceSize)
{
    std::string piece(static_cast<std::size_t>(pieceSize), '\0');
    while (std::fgets(piece.data(), pieceSize, file) != nullptr)
        ParseOneLine(piece.c_str());
    // fgets returns null both at the end of the file and on an error, so only ferror tells them
    // apart.
    return std::ferror(file) ? -1 : 0;
}

// A key file that cannot be used is named in an error line of its own.
void IniParser::ReportKeyError()
{
    std::string reason = GetDataProtectionKeyError();
    if (!reason.empty())
        ReportLine("IniParser: passwords cannot be protected or read: " + reason);
}

// Replaces the error text kept before, so GetIniErrorText gives the latest one. It takes no lock
// itself: callers must hold m_lock, as ParseOneLine, InitVar and WriteChangeableIniFile do.
void IniParser::ReportLine(const std::string& text)
{
    LogIniError(text);
    m_iniErrorText = text;
}

void IniParser::ParseOneLine(const std::string& line)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::size_t pos = 0;
    std::string key;
    // An empty line has no token either and is reported like a malformed one. The report does not
    // stop the reading; ReadLines goes on with the next line.
    if (!NextToken(line, pos, key)) {
        ReportLine(Format("IniParser::ParseOneLine, Invalid line <%s> in KTRNACPIniFile, invalid parameter",
                          WithoutLineEnd(line).c_str()));
        return;
    }
    int index = 0;
    while (index < INI_VAR_COUNT && m_vars[static_cast<std::size_t>(index)].name != key)
        ++index;
    if (index == INI_VAR_COUNT) {
        ReportLine(
            Format("IniParser::ParseOneLine, Invalid variable name - <%s> in KTRNACPIniFile, invalid parameter value",
                   key.c_str()));
        return;
    }
    std::string value;
    // A key without a value leaves the entry as it was; the default is not put back. pos still
    // stands at the end of the key, so the report shows the line up to there.
    if (!NextToken(line, pos, value)) {
        ReportLine(Format("IniParser::ParseOneLine, Invalid line <%s> in KTRNACPIniFile, invalid parameter value",
                          line.substr(0, pos).c_str()));
        return;
    }
    InitVar(static_cast<IniVar>(index), value.c_str());
}

void IniParser::InitVar(IniVar entry, const char* text)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    IniVariable& var = Var(entry);
    switch (var.typeTag) {
    case INI_TYPE_INT: {
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // make a good number look out of range.
        errno = 0;
        long number = std::strtol(text, nullptr, 10);
        // The range is checked in the file's unit, before the conversion. For
        // GU_TCP_RECEIVE_TIMEOUT the text "10" lies within 5 to 60 and is stored as 10000, while
        // "4" is refused and the default of 7000 is used.
        bool inRange = errno != ERANGE && number >= var.minimum.intValue && number <= var.maximum.intValue;
        if (!inRange) {
            var.value.intValue = var.defaultValue.intValue;
            LogIniMessage(3, Format("Used default int value <%d> for init parameter <%s>", var.defaultValue.intValue,
                                    var.name.c_str()));
        } else {
            var.value.intValue = static_cast<int>(number) * (var.unit == "sec" ? 1000 : 1);
        }
        break;
    }
    case INI_TYPE_DOUBLE: {
        double number = std::strtod(text, nullptr);
        // Both comparisons are false for a NaN, so the text "nan" ends in the default too.
        if (number >= var.minimum.doubleValue && number <= var.maximum.doubleValue) {
            var.value.doubleValue = number;
        } else {
            var.value.doubleValue = var.defaultValue.doubleValue;
            LogIniMessage(3, Format("Used default double value <%f> for init parameter <%s>",
                                    var.defaultValue.doubleValue, var.name.c_str()));
        }
        break;
    }
    case INI_TYPE_BOOL:
        // The match is exact and case-sensitive: "true" or "1" selects the default.
        if (std::strcmp(text, "FALSE") == 0) {
            var.value.boolValue = FALSE;
        } else if (std::strcmp(text, "TRUE") == 0) {
            var.value.boolValue = TRUE;
        } else {
            var.value.boolValue = var.defaultValue.boolValue;
            LogIniMessage(3, Format("Used default BOOL value <%s> for init parameter <%s>",
                                    var.defaultValue.boolValue ? "TRUE" : "FALSE", var.name.c_str()));
        }
        break;
    case INI_TYPE_TEXT: {
        in_addr address{};
        if (var.mustBeIpAddress && inet_pton(AF_INET, text, &address) != 1) {
            var.value = var.defaultValue;
            LogIniMessage(3, Format("Used default ip value <%s> for init parameter <%s>", var.defaultValue.text,
                                    var.name.c_str()));
            break;
        }
        // A password without the marker is taken as it stands. One with the marker must be
        // unprotected first, and if that fails the default is used, which SetInstallationValue may
        // have set.
        if (IsPassword(entry) && IsProtectedValue(text)) {
            std::string secret;
            if (!UnprotectData(text + sizeof kProtectedPrefix - 1, secret)) {
                var.value = var.defaultValue;
                ReportLine(Format("IniParser::InitVar, could not unprotect the value of <%s>, default used",
                                  var.name.c_str()));
                // Comes after the report on the entry, so when there is a key problem its reason
                // is the error text that remains.
                ReportKeyError();
                break;
            }
            SetText(entry, secret);
            break;
        }
        SetText(entry, text);
        break;
    }
    default:
        LogIniError(Format("IniParser::InitVar, Unknown type_tag <%d>", var.typeTag));
        break;
    }
}

// Copies a text value, cut to 511 characters, and to 15 for the FTP user names and passwords.
void IniParser::SetText(IniVar entry, const std::string& text)
{
    IniVariable& var = Var(entry);
    std::size_t size = IsFtpText(entry) ? INI_FTP_TEXT_LENGTH + 1 : sizeof var.value.text;
    CopyText(var.value.text, size, text.c_str());
}

// For the passwords this brings back what SetInstallationValue last stored as the default, not the
// constructor's value.
void IniParser::ResetToDefaults()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (IniVariable& var : m_vars)
        var.value = var.defaultValue;
}

// Adds two minutes to the value in the table, after InitVar has checked the range: 60 in the file
// is stored as 60000 and becomes 180000. The sum is not checked against the entry's maximum. Each
// call adds again, so it belongs right after a value has been read.
void IniParser::DeriveOMCReplyTimeout()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Var(IniVar::OMC_INIT_CONNECTION_TIMEOUT).value.intValue += 120000;
}

// Computes the connection time-out from the receive time-out, so a GU_TCP_INIT_CONNECTION_TIMEOUT
// line in the settings file has no lasting effect.
void IniParser::DeriveGUConnectTimeout()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    IniVariable& connect = Var(IniVar::GU_TCP_INIT_CONNECTION_TIMEOUT);
    connect.typeTag = INI_TYPE_INT;
    connect.unit = "sec";
    connect.minimum.intValue = 6;
    connect.maximum.intValue = 60;
    connect.defaultValue.intValue = 6000;
    // Worked in seconds, the unit of the range: a receive time-out of 30000 gives 60 and is stored
    // as 60000, while 31000 gives 61, which is above the maximum, so the default of 6000 is used.
    int seconds = Var(IniVar::GU_TCP_RECEIVE_TIMEOUT).value.intValue / 1000 + 30;
    if (seconds < connect.minimum.intValue || seconds > connect.maximum.intValue)
        connect.value.intValue = connect.defaultValue.intValue;
    else
        connect.value.intValue = seconds * 1000;
}

// Returns -1 only when the file cannot be opened; the table is then unchanged and no message goes
// out. After a read error it still returns 0 and sends the values it has.
int IniParser::ParseChangeableIniFile(const std::string& path)
{
    ChangeableSettings record;
    MainWindowSender send;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        FilePtr file(std::fopen(path.c_str(), "r"));
        if (!file) {
            m_iniErrorText = "Current User does not have personal INI file";
            return -1;
        }
        if (ReadLines(file.get(), kChangeableFilePieceSize) != 0)
            m_iniErrorText = "IniParser::ParseIniFile, fgets error reading from ChangeableIniFile.ini file";
        record = MakeChangeableSettings();
        send = m_sendToMainWindow;
    }
    // Sent without holding the table's lock: the main window reads the table while it handles the record.
    const ChangeableSettingsUpdate update{&record, FALSE};
    // A sender set through SetMainWindowSender takes the place of the real main window. The
    // message points to the record on this stack, so the receiver must be done with it, or have
    // copied it, before the call returns.
    if (send) {
        const WindowMessageParams params = WM_CHANGEABLE_SETTINGS.Params(update);
        send(WM_CHANGEABLE_SETTINGS, params.wParam, params.lParam);
    } else if (HWND mainWindow = AfxGetMainWndHandle(); mainWindow != NULL_HWND) {
        WM_CHANGEABLE_SETTINGS.Send(mainWindow, update);
    }
    return 0;
}

ChangeableSettings IniParser::MakeChangeableSettings() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ChangeableSettings record;
    // Clears the whole record, so the bytes behind the end of each text, and any padding, are zero
    // and not leftovers of the stack.
    std::memset(&record, 0, sizeof record);
    record.loggerWindowLevel = Var(IniVar::LOGGER_WINDOW_DEBUG_LEVEL).value.intValue;
    record.loggerFileLevel = Var(IniVar::LOGGER_FILE_DEBUG_LEVEL).value.intValue;
    record.guLoadActivateTimeoutSec = ToSeconds(Var(IniVar::GU_GENERAL_LOAD_ACTIVATE_TIMEOUT));
    record.guTcpReceiveTimeoutSec = ToSeconds(Var(IniVar::GU_TCP_RECEIVE_TIMEOUT));
    record.guSwLoadTimeoutSec = ToSeconds(Var(IniVar::GU_SW_LOAD_TIMEOUT));
    record.maxLogFileSize = Var(IniVar::MAX_LOG_FILE_SIZE).value.intValue;
    record.maxLogFilesNum = Var(IniVar::MAX_FILES_NUM_IN_SYSTEM).value.intValue;
    CopyField(record.guFtpUserName, Var(IniVar::GU_FTP_USERNAME));
    CopyField(record.primaryOmcFtpUserName, Var(IniVar::PRIMARY_OMC_FTP_USERNAME));
    CopyField(record.secondaryOmcFtpUserName, Var(IniVar::SECONDARY_OMC_FTP_USERNAME));
    CopyField(record.guFtpPassword, Var(IniVar::GU_FTP_PASSWORD));
    CopyField(record.primaryOmcFtpPassword, Var(IniVar::PRIMARY_OMC_FTP_PASSWORD));
    CopyField(record.secondaryOmcFtpPassword, Var(IniVar::SECONDARY_OMC_FTP_PASSWORD));
    return record;
}

int IniParser::WriteChangeableIniFile(const std::string& path)
{
    // The entries saved, in file order. The loop below knows numbers and texts only, so an entry
    // of type double or BOOL would need a branch of its own there.
    static constexpr IniVar kOrder[] = {
        IniVar::LOGGER_FILE_DEBUG_LEVEL,    IniVar::LOGGER_WINDOW_DEBUG_LEVEL, IniVar::GU_GENERAL_LOAD_ACTIVATE_TIMEOUT,
        IniVar::GU_TCP_RECEIVE_TIMEOUT,     IniVar::GU_SW_LOAD_TIMEOUT,        IniVar::MAX_LOG_FILE_SIZE,
        IniVar::MAX_FILES_NUM_IN_SYSTEM,    IniVar::GU_FTP_USERNAME,           IniVar::GU_FTP_PASSWORD,
        IniVar::PRIMARY_OMC_FTP_USERNAME,   IniVar::PRIMARY_OMC_FTP_PASSWORD,  IniVar::SECONDARY_OMC_FTP_USERNAME,
        IniVar::SECONDARY_OMC_FTP_PASSWORD,
    };
    std::lock_guard<std::recursive_mutex> lock(m_lock);

    // Everything is prepared first, so that a password that cannot be protected leaves the old file untouched.
    std::string content;
    for (IniVar entry : kOrder) {
        const IniVariable& var = Var(entry);
        std::string value;
        if (var.typeTag == INI_TYPE_INT) {
            // Time-outs go back to seconds, because InitVar multiplies by 1000 on reading: 3600000
            // is written as 3600 and read as 3600000 again.
            value = std::to_string(var.unit == "sec" ? ToSeconds(var) : var.value.intValue);
        } else if (IsPassword(entry)) {
            std::string protectedText;
            // The protected text is read back as one token from a piece of at most 399 characters,
            // so it must hold no blank, '=' or line end, and must fit on the line with its key and
            // marker.
            if (!ProtectData(var.value.text, protectedText)) {
                LogIniError(
                    Format("IniParser::WriteChangeableIniFile, could not protect the value of <%s>", var.name.c_str()));
                ReportKeyError();
                LogIniError("Fail Create Changeable Ini File");
                return -1;
            }
            value = kProtectedPrefix + protectedText;
        } else {
            value = var.value.text;
        }
        if (!content.empty())
            content += '\n';
        content += var.name + "=" + value;
    }

    // Written beside the file owner-only and moved over it, so the old file stays whole until the new one is.
    std::string temp = path + ".XXXXXX";
    // mkstemp replaces the six X's in place, so temp then holds the real name. Being in the same
    // folder keeps the rename within one file system, where it replaces the old file in one step.
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        LogIniError("Fail Create Changeable Ini File");
        return -1;
    }
    // A short write counts as a failure. fsync comes before the rename, so that the new name does
    // not appear on disk ahead of its content.
    bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) && fsync(fd) == 0;
    // close stands first in the condition so that it runs even when the write failed; the other
    // way round, && would skip it and leak the descriptor.
    written = close(fd) == 0 && written;
    if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        LogIniError("Fail Create Changeable Ini File");
        return -1;
    }
    return 0;
}

// Changes the table only; WriteChangeableIniFile must be called to keep the values. FALSE means
// that at least one field was refused, while the others have still been applied.
BOOL IniParser::ApplyChangeableSettings(const ChangeableSettings& record)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    bool applied = true;
    // &= evaluates its right side whatever applied holds, so one refused field does not keep the
    // later ones from being tried, as && would.
    applied &= ApplyChangeableNumber(IniVar::LOGGER_WINDOW_DEBUG_LEVEL, record.loggerWindowLevel);
    applied &= ApplyChangeableNumber(IniVar::LOGGER_FILE_DEBUG_LEVEL, record.loggerFileLevel);
    applied &= ApplyChangeableNumber(IniVar::GU_GENERAL_LOAD_ACTIVATE_TIMEOUT, record.guLoadActivateTimeoutSec);
    applied &= ApplyChangeableNumber(IniVar::GU_TCP_RECEIVE_TIMEOUT, record.guTcpReceiveTimeoutSec);
    applied &= ApplyChangeableNumber(IniVar::GU_SW_LOAD_TIMEOUT, record.guSwLoadTimeoutSec);
    applied &= ApplyChangeableNumber(IniVar::MAX_LOG_FILE_SIZE, record.maxLogFileSize);
    applied &= ApplyChangeableNumber(IniVar::MAX_FILES_NUM_IN_SYSTEM, record.maxLogFilesNum);
    applied &= ApplyChangeableUserName(IniVar::GU_FTP_USERNAME, record.guFtpUserName);
    applied &= ApplyChangeableUserName(IniVar::PRIMARY_OMC_FTP_USERNAME, record.primaryOmcFtpUserName);
    applied &= ApplyChangeableUserName(IniVar::SECONDARY_OMC_FTP_USERNAME, record.secondaryOmcFtpUserName);
    // Passwords skip the check made on user names, since the file holds them in protected form and
    // not as typed.
    SetText(IniVar::GU_FTP_PASSWORD, TextFromField(record.guFtpPassword, FTP_TEXT_FIELD_SIZE));
    SetText(IniVar::PRIMARY_OMC_FTP_PASSWORD, TextFromField(record.primaryOmcFtpPassword, FTP_TEXT_FIELD_SIZE));
    SetText(IniVar::SECONDARY_OMC_FTP_PASSWORD, TextFromField(record.secondaryOmcFtpPassword, FTP_TEXT_FIELD_SIZE));
    return applied ? TRUE : FALSE;
}

// A number is taken only inside the entry's range (in the file's unit, seconds for the time-outs), which the
// changeable file reads back unchanged and which keeps the conversion to milliseconds from overflowing.
bool IniParser::ApplyChangeableNumber(IniVar entry, std::int32_t value)
{
    IniVariable& var = Var(entry);
    // For GU_TCP_RECEIVE_TIMEOUT, 60 is stored as 60000. 61 is refused and the current value
    // stays, where InitVar would fall back to the default.
    if (value < var.minimum.intValue || value > var.maximum.intValue) {
        LogIniError(Format("IniParser::ApplyChangeableSettings, value <%d> of <%s> is outside %d..%d, not applied",
                           value, var.name.c_str(), var.minimum.intValue, var.maximum.intValue));
        return false;
    }
    var.value.intValue = var.unit == "sec" ? value * 1000 : value;
    return true;
}

// A user name is written as "<key>=<name>" and read back as the first token after the key: an empty name, or one
// holding a blank, '=' or a line break, would read back cut or as the default, so it is not taken.
bool IniParser::ApplyChangeableUserName(IniVar entry, const char* field)
{
    const std::string name = TextFromField(field, FTP_TEXT_FIELD_SIZE);
    if (name.empty() || name.find_first_of(kSeparators) != std::string::npos) {
        LogIniError(Format("IniParser::ApplyChangeableSettings, the user name of <%s> is empty or holds a blank, '=' "
                           "or a line break, not applied",
                           Var(entry).name.c_str()));
        return false;
    }
    SetText(entry, name);
    return true;
}

void IniParser::SetMainWindowSender(MainWindowSender sender)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_sendToMainWindow = std::move(sender);
}

// Sets the default of a password, cut to the FTP length; other entries are refused with FALSE. It
// may be called before or after the files are read, because a password that differs from the old
// default is kept.
BOOL IniParser::SetInstallationValue(IniVar entry, const std::string& text)
{
    if (!IsPassword(entry))
        return FALSE;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    IniVariable& var = Var(entry);
    // Must be compared before the default is overwritten. A value still equal to the old default
    // follows the new one; any other value, such as one read from a file, stays.
    bool valueIsDefault = std::strcmp(var.value.text, var.defaultValue.text) == 0;
    CopyText(var.defaultValue.text, INI_FTP_TEXT_LENGTH + 1, text.c_str());
    if (valueIsDefault)
        var.value = var.defaultValue;
    return TRUE;
}

void IniParser::SetStateName(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    SetText(IniVar::STATE_NAME, name != nullptr ? name : "");
}

std::string IniParser::GetStateName() const
{
    return GetText(IniVar::STATE_NAME);
}

// Entries of another type are left alone without a report. The value is not checked against the
// entry's range, so the caller must keep to it.
void IniParser::SetDoubleValue(IniVar entry, double value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (Var(entry).typeTag == INI_TYPE_DOUBLE)
        Var(entry).value.doubleValue = value;
}

// Returns a copy made under the lock, so later changes to the table do not show in it.
IniVariable IniParser::GetVariable(IniVar entry) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return Var(entry);
}

// Does not check the entry's type, so the caller must ask for an INT entry. Time-outs come back in
// milliseconds, such as 20000 for a file value of 20.
int IniParser::GetInt(IniVar entry) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return Var(entry).value.intValue;
}

double IniParser::GetDouble(IniVar entry) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return Var(entry).value.doubleValue;
}

BOOL IniParser::GetBool(IniVar entry) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return Var(entry).value.boolValue;
}

// Builds its own string under the lock, so the result stays valid when the table changes
// afterwards.
std::string IniParser::GetText(IniVar entry) const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return TextFromField(Var(entry).value.text, sizeof Var(entry).value.text);
}

// The text stays until another error replaces it; a later parse without errors does not clear it.
std::string IniParser::GetIniErrorText() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_iniErrorText;
}
