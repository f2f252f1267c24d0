// The program's typed settings: a fixed table of 23 entries read from the all-users settings file and from
// the user's changeable settings file, both in <ProfileDir>/AllUserProfile.
#pragma once

#include "baselib/file_slot.h"
#include "comm/ChangeableSettings.h"
#include "platform/WinTypes.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

constexpr char ALL_USER_PROFILE_FOLDER[] = "AllUserProfile";
constexpr char INI_FILE_NAME[] = "KTRNConfigMakerIniFile.ini";
constexpr char CHANGEABLE_INI_FILE_NAME[] = "ChangeableIniFile.ini";

// The entries, in table order; each is named after its key in the settings files.
enum class IniVar : int {
    GU_GENERAL_LOAD_ACTIVATE_TIMEOUT = 0,
    GU_CONFIG_ADVANCED,
    GU_SW_LOAD_TIMEOUT,
    GU_TCP_INIT_CONNECTION_TIMEOUT,
    GU_TCP_RECEIVE_TIMEOUT,
    LOGGER_FILE_DEBUG_LEVEL,
    LOGGER_WINDOW_DEBUG_LEVEL,
    MAP_VIEW_LEFT_UPPER_LATTITUDE,
    MAP_VIEW_LEFT_UPPER_LONGITUDE,
    MAP_VIEW_RIGHT_LOWER_LATTITUDE,
    MAP_VIEW_RIGHT_LOWER_LONGITUDE,
    MAXIMUM_RESOURCES_NUMBER_ON_MAP,
    OMC_INIT_CONNECTION_TIMEOUT,
    OMC_SYSTEM_PARAMS_ADVANCED,
    PRIMARY_OMC_FTP_PASSWORD,
    PRIMARY_OMC_FTP_USERNAME,
    SECONDARY_OMC_FTP_PASSWORD,
    SECONDARY_OMC_FTP_USERNAME,
    GU_FTP_PASSWORD,
    GU_FTP_USERNAME,
    STATE_NAME,
    MAX_LOG_FILE_SIZE,
    MAX_FILES_NUM_IN_SYSTEM,
};
constexpr int INI_VAR_COUNT = 23;

enum IniTypeTag : int { INI_TYPE_INT = 0, INI_TYPE_DOUBLE = 1, INI_TYPE_BOOL = 2, INI_TYPE_TEXT = 3 };

constexpr std::size_t INI_TEXT_SIZE = 512;       // text values hold at most 511 characters
constexpr std::size_t INI_FTP_TEXT_LENGTH = 15;  // the FTP user names and passwords at most 15

union IniValue {
    int intValue;
    double doubleValue;
    BOOL boolValue;
    char text[INI_TEXT_SIZE];
};

union IniLimit {
    int intValue;
    double doubleValue;
};

struct IniVariable {
    std::string name;  // the key, as written in the settings files
    int typeTag = INI_TYPE_INT;
    std::string unit;              // "sec": the file gives seconds, the value holds milliseconds; "none": no scaling
    bool mustBeIpAddress = false;  // text entries only
    IniValue value{};
    IniValue defaultValue{};  // "sec" defaults are in milliseconds
    IniLimit minimum{};       // numbers only, in the file's unit
    IniLimit maximum{};
};

class IniParser {
public:
    IniParser();
    virtual ~IniParser();

    IniParser(const IniParser&) = delete;
    IniParser& operator=(const IniParser&) = delete;

    // The folder <ProfileDir>/AllUserProfile that holds the settings file. When no folder is set, the first
    // ParseIniFile takes the settings file's slot from the system database.
    void SetAllUserProfileDir(const std::filesystem::path& folder);
    std::filesystem::path GetIniFilePath() const;

    // Parses the all-users settings file. A missing file resets every value to its default.
    void ParseIniFile();
    void ParseOneLine(const std::string& line);
    void InitVar(IniVar entry, const char* text);
    void ResetToDefaults();
    void DeriveOMCReplyTimeout();
    void DeriveGUConnectTimeout();

    // The user's changeable settings file: -1 when it cannot be opened (read) or created (write), else 0.
    // Reading sends the resulting record to the main window through the sender below.
    int ParseChangeableIniFile(const std::string& path);
    int WriteChangeableIniFile(const std::string& path);
    // Takes the record's values into the entries. A number outside its entry's range, or an FTP user name that the
    // changeable file cannot hold (empty, or holding a blank, '=' or a line break), is logged and leaves its entry
    // as it was: FALSE then, TRUE when every value was taken.
    BOOL ApplyChangeableSettings(const ChangeableSettings& record);
    ChangeableSettings MakeChangeableSettings() const;

    // How a message reaches the main window, waiting for it to be handled. Without a sender of its own the
    // record is sent to the application's main window.
    using MainWindowSender = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;
    void SetMainWindowSender(MainWindowSender sender);

    // The FTP passwords have no built-in value: the installation gives their defaults. Accepted for the three
    // password entries only; an entry still holding its previous default takes the new one as its value too.
    BOOL SetInstallationValue(IniVar entry, const std::string& text);

    void SetStateName(const char* name);
    std::string GetStateName() const;
    void SetDoubleValue(IniVar entry, double value);

    // Copies of an entry and of its current value (any thread).
    IniVariable GetVariable(IniVar entry) const;
    int GetInt(IniVar entry) const;
    double GetDouble(IniVar entry) const;
    BOOL GetBool(IniVar entry) const;
    std::string GetText(IniVar entry) const;

    // The last error text of the parser; empty when nothing went wrong.
    std::string GetIniErrorText() const;

private:
    IniVariable& Var(IniVar entry) { return m_vars[static_cast<std::size_t>(entry)]; }
    const IniVariable& Var(IniVar entry) const { return m_vars[static_cast<std::size_t>(entry)]; }
    void SetText(IniVar entry, const std::string& text);
    bool ApplyChangeableNumber(IniVar entry, std::int32_t value);
    bool ApplyChangeableUserName(IniVar entry, const char* field);
    void ReportLine(const std::string& text);
    void ReportKeyError();
    int ReadLines(std::FILE* file, int pieceSize);

    mutable std::recursive_mutex m_lock;  // values are set on the GUI thread and read from any thread
    std::array<IniVariable, INI_VAR_COUNT> m_vars;
    std::filesystem::path m_allUserProfileDir;
    sFileSlot* m_iniFile = nullptr;  // the settings file's slot in the system database; null until the first parse
    std::string m_iniErrorText;
    MainWindowSender m_sendToMainWindow;
};

// The one settings table of the program: the main dialog creates it and registers it here.
IniParser* GetIniParser();
void SetIniParser(IniParser* parser);

// Every line the settings table logs also goes to this observer (level 1 for error lines).
using IniLogObserver = std::function<void(int level, const std::string& text)>;
void SetIniLogObserver(IniLogObserver observer);
