/*
 * Writes the common fields of release load requests and reads the answers into LoadAnswer.
 * BuildLoadRequestHead fills a zeroed message, and StoreFtpLogin adds the login for direct
 * downloads. ParseLoadAnswer checks the received length before each read, so a short answer yields
 * the fields that fit and is marked malformed.
 */
#include "sysload/ReleaseLoadMessages.h"

#include "baselib/log_core.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace {

std::uint32_t ReadU32Net(const BYTE* at)
{
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return ntohl(value);
}

}  // namespace

// Keeps the count in host order, to be read back by ReadUnitCount only. It must be rewritten in
// network order before a message is sent.
void StoreUnitCount(BYTE* message, int offset, int count)
{
    const std::uint32_t value = static_cast<std::uint32_t>(count);
    std::memcpy(message + offset, &value, sizeof value);
}

int ReadUnitCount(const BYTE* message, int offset)
{
    std::uint32_t value;
    std::memcpy(&value, message + offset, sizeof value);
    return static_cast<int>(value);
}

void BuildLoadRequestHead(BYTE* message, const std::string& releaseName, bool forced)
{
    // The caller's buffer must reach past DOWNLOAD_REQ_FORCED. A longer name is cut so that the
    // field still ends in a zero.
    std::memset(message + 8, 0, RELEASE_NAME_LEN);
    std::memcpy(message + 8, releaseName.data(), std::min<std::size_t>(releaseName.size(), RELEASE_NAME_LEN - 1));
    message[DOWNLOAD_REQ_FORCED] = forced ? 1 : 0;
}

bool StoreFtpLogin(BYTE* message, DWORD serverIpNet, const std::string& userName, const std::string& password)
{
    // Checked before anything is written, so a refused login leaves the message unchanged. A field
    // must keep one byte for its terminating zero.
    if (userName.size() >= FTP_LOGIN_FIELD_LEN || password.size() >= FTP_LOGIN_FIELD_LEN)
        return false;
    std::memcpy(message + DOWNLOAD_REQ_FTP_IP, &serverIpNet, sizeof serverIpNet);
    std::memset(message + DOWNLOAD_REQ_FTP_USER, 0, FTP_LOGIN_FIELD_LEN);
    std::memset(message + DOWNLOAD_REQ_FTP_PASSWORD, 0, FTP_LOGIN_FIELD_LEN);
    std::memcpy(message + DOWNLOAD_REQ_FTP_USER, userName.data(), userName.size());
    std::memcpy(message + DOWNLOAD_REQ_FTP_PASSWORD, password.data(), password.size());
    return true;
}

LoadAnswer ParseLoadAnswer(const BYTE* message, int length)
{
    LoadAnswer answer;
    ParseLoadAnswer(message, length, answer);
    return answer;
}

void ParseLoadAnswer(const BYTE* message, int length, LoadAnswer& answer)
{
    // Every field is reset because the caller may pass a used answer; clear() keeps the room of
    // its entries.
    answer.id = -1;
    answer.releaseName.clear();
    answer.status = 0;
    answer.entries.clear();
    answer.malformed = false;
    if (message == nullptr || length < 2) {
        answer.malformed = true;
        return;
    }
    answer.id = message[1];
    const bool cancel = answer.id == GU_REL_CANCEL;
    const int countAt = cancel ? CANCEL_REQ_COUNT : LOAD_ANSWER_COUNT;
    const int entriesAt = cancel ? CANCEL_REQ_ENTRIES : LOAD_ANSWER_ENTRIES;
    if (length >= LOAD_ANSWER_NAME + RELEASE_NAME_LEN) {
        const char* name = reinterpret_cast<const char*>(message + LOAD_ANSWER_NAME);
        // strnlen stops at the field's end when the name has no terminating zero.
        answer.releaseName.assign(name, strnlen(name, RELEASE_NAME_LEN));
    }
    if (!cancel && length > LOAD_ANSWER_STATUS)
        answer.status = static_cast<signed char>(message[LOAD_ANSWER_STATUS]);
    // Also keeps the subtraction below from going negative, which as unsigned would allow a huge
    // count.
    if (length < entriesAt) {
        answer.malformed = true;
        log_error("Release load answer %d of %d bytes is too short for its entries", answer.id, length);
        return;
    }
    const std::uint32_t claimed = ReadU32Net(message + countAt);
    const std::uint32_t fits = static_cast<std::uint32_t>((length - entriesAt) / LOAD_ANSWER_ENTRY_SIZE);
    // The claimed count is not relied on: a claim of 30 with room for 20 yields 20 entries.
    const std::uint32_t count = std::min({claimed, fits, static_cast<std::uint32_t>(RELEASE_LOAD_MAX_UNITS)});
    if (count != claimed) {
        answer.malformed = true;
        log_error("Release load answer %d claims %u entries, %d bytes hold %u", answer.id, claimed, length, count);
    }
    answer.entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const BYTE* entry = message + entriesAt + i * LOAD_ANSWER_ENTRY_SIZE;
        LoadAnswerEntry item;
        std::memcpy(&item.guIdNet, entry, sizeof item.guIdNet);
        // The result is signed: byte 0xCB reads as -53. The id stays in network order, as in the
        // rows.
        item.result = static_cast<signed char>(entry[2]);
        answer.entries.push_back(item);
    }
}
