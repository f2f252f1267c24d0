// The settings that may change while the program runs, as one record: read from the user's changeable
// ini file or collected by the settings sheet, and sent to the main window with WM_CHANGEABLE_SETTINGS
// (wParam: the record, valid during the call only; lParam: 1 when the main window must apply and save it).
#pragma once

#include "comm/CommMessages.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>

// Length of the FTP user-name and password fields; the texts themselves hold at most 15 characters.
constexpr std::size_t FTP_TEXT_FIELD_SIZE = 16;

#pragma pack(push, 1)
struct ChangeableSettings {
    std::int32_t loggerWindowLevel;         // LOGGER_WINDOW_DEBUG_LEVEL
    std::int32_t loggerFileLevel;           // LOGGER_FILE_DEBUG_LEVEL
    std::int32_t guLoadActivateTimeoutSec;  // GU_GENERAL_LOAD_ACTIVATE_TIMEOUT, seconds
    std::int32_t guTcpReceiveTimeoutSec;    // GU_TCP_RECEIVE_TIMEOUT, seconds
    std::int32_t guSwLoadTimeoutSec;        // GU_SW_LOAD_TIMEOUT, seconds
    std::int32_t maxLogFileSize;            // MAX_LOG_FILE_SIZE, bytes
    std::int32_t maxLogFilesNum;            // MAX_FILES_NUM_IN_SYSTEM
    BYTE reserved[72];                      // zero
    char guFtpUserName[FTP_TEXT_FIELD_SIZE];
    char primaryOmcFtpUserName[FTP_TEXT_FIELD_SIZE];
    char secondaryOmcFtpUserName[FTP_TEXT_FIELD_SIZE];
    char guFtpPassword[FTP_TEXT_FIELD_SIZE];
    char primaryOmcFtpPassword[FTP_TEXT_FIELD_SIZE];
    char secondaryOmcFtpPassword[FTP_TEXT_FIELD_SIZE];
};
#pragma pack(pop)

static_assert(sizeof(ChangeableSettings) == 196);
static_assert(offsetof(ChangeableSettings, loggerWindowLevel) == 0);
static_assert(offsetof(ChangeableSettings, loggerFileLevel) == 4);
static_assert(offsetof(ChangeableSettings, guLoadActivateTimeoutSec) == 8);
static_assert(offsetof(ChangeableSettings, guTcpReceiveTimeoutSec) == 12);
static_assert(offsetof(ChangeableSettings, guSwLoadTimeoutSec) == 16);
static_assert(offsetof(ChangeableSettings, maxLogFileSize) == 20);
static_assert(offsetof(ChangeableSettings, maxLogFilesNum) == 24);
static_assert(offsetof(ChangeableSettings, reserved) == 28);
static_assert(offsetof(ChangeableSettings, guFtpUserName) == 100);
static_assert(offsetof(ChangeableSettings, primaryOmcFtpUserName) == 116);
static_assert(offsetof(ChangeableSettings, secondaryOmcFtpUserName) == 132);
static_assert(offsetof(ChangeableSettings, guFtpPassword) == 148);
static_assert(offsetof(ChangeableSettings, primaryOmcFtpPassword) == 164);
static_assert(offsetof(ChangeableSettings, secondaryOmcFtpPassword) == 180);
