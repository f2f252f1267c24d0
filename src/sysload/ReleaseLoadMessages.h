// The release-load requests of group 14 and the answers the OMC and the units send back. A request buffer holds the
// whole message; its unit count is kept in host order while the list is built and turned to network order in the
// copy that is sent. Answers are read only as far as their received length goes.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int RELEASE_NAME_LEN = 20;
constexpr int RELEASE_LOAD_MAX_UNITS = 1500;

// Download request: header, name, forced, FTP site for a direct download, unit count at 73, ids from 77.
constexpr int DOWNLOAD_REQ_FORCED = 28;
constexpr int DOWNLOAD_REQ_FTP_IP = 33;
constexpr int DOWNLOAD_REQ_FTP_USER = 37;
constexpr int DOWNLOAD_REQ_FTP_PASSWORD = 53;
constexpr int DOWNLOAD_REQ_COUNT = 73;
constexpr int DOWNLOAD_REQ_IDS = 77;
constexpr int DOWNLOAD_REQ_SIZE = DOWNLOAD_REQ_IDS + 2 * RELEASE_LOAD_MAX_UNITS;  // 3077
constexpr int FTP_LOGIN_FIELD_LEN = 16;

// Activation request: header, name, forced, delay in seconds at 30, unit count at 38, ids from 42.
constexpr int ACTIVATE_REQ_FORCED = 28;
constexpr int ACTIVATE_REQ_DELAY = 30;
constexpr int ACTIVATE_REQ_COUNT = 38;
constexpr int ACTIVATE_REQ_IDS = 42;
constexpr int ACTIVATE_REQ_SIZE = ACTIVATE_REQ_IDS + 2 * RELEASE_LOAD_MAX_UNITS;  // 3042

// Cancel request: header, 4 reserved bytes, unit count at 12, 3-byte entries from 16.
constexpr int CANCEL_REQ_COUNT = 12;
constexpr int CANCEL_REQ_ENTRIES = 16;
constexpr int CANCEL_REQ_ENTRY_SIZE = 3;
constexpr int CANCEL_REQ_SIZE = CANCEL_REQ_ENTRIES + CANCEL_REQ_ENTRY_SIZE * RELEASE_LOAD_MAX_UNITS;  // 4516

// Answers: name at 8, overall status at 32, entry count at 37, 3-byte entries from 41; a cancel answer has its
// count at 12 and its entries at 16.
constexpr int LOAD_ANSWER_NAME = 8;
constexpr int LOAD_ANSWER_STATUS = 32;
constexpr int LOAD_ANSWER_COUNT = 37;
constexpr int LOAD_ANSWER_ENTRIES = 41;
constexpr int LOAD_ANSWER_ENTRY_SIZE = 3;

// Message ids of group 14.
enum : int {
    GU_REL_LIST = 4,
    GU_REL_DOWNLOAD = 5,
    GU_REL_DOWNLOAD_OMC_ACK = 6,
    GU_REL_DOWNLOAD_LAST = 7,
    GU_REL_DOWNLOAD_LAST_OMC_ACK = 8,
    GU_REL_DOWNLOAD_COMPLETE = 9,
    GU_REL_ACTIVATE = 10,
    GU_REL_ACTIVATE_OMC_ACK = 11,
    GU_REL_ACTIVATE_LAST = 12,
    GU_REL_ACTIVATE_LAST_OMC_ACK = 13,
    GU_REL_CANCEL = 15,
    GU_AUX_FILES_UPDATE = 21,
    GU_AUX_FILES_OMC_ACK = 22,
    GU_AUX_FILES_COMPLETE = 23,
};

// One unit's result in an answer.
struct LoadAnswerEntry {
    std::uint16_t guIdNet = 0;
    signed char result = 0;
};

// What an answer holds. `entries` never holds more than the received length carries (nor more than the most a
// request names); `malformed` says a count claimed more, or the answer was too short for its fields.
struct LoadAnswer {
    int id = -1;
    std::string releaseName;
    signed char status = 0;
    std::vector<LoadAnswerEntry> entries;
    bool malformed = false;
};

LoadAnswer ParseLoadAnswer(const BYTE* message, int length);
// The same into an answer given (its entries keep the room they had, for a caller that parses answer after answer).
void ParseLoadAnswer(const BYTE* message, int length, LoadAnswer& answer);

// The unit count kept in host order in a request being built.
void StoreUnitCount(BYTE* message, int offset, int count);
int ReadUnitCount(const BYTE* message, int offset);

// Fills the fixed part of a request: the release name (NUL-padded, at most 19 characters and the zero) and the
// forced flag. The header is written by the sender.
void BuildLoadRequestHead(BYTE* message, const std::string& releaseName, bool forced);

// Writes the FTP site of a direct download. A user name or password that does not fit its 16-byte field with its
// terminating zero is refused (false, nothing written).
bool StoreFtpLogin(BYTE* message, DWORD serverIpNet, const std::string& userName, const std::string& password);
