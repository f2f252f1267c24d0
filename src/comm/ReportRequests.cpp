/*
 * Builds a 76-byte request header and sends it through the OMC group sender; the kind alone says
 * what is asked.
 */
#include "comm/ReportRequests.h"

#include "comm/OmcGroups.h"
#include "database/ByteOrder.h"

#include <cstring>

namespace {

constexpr std::size_t kSenderAppType = 8;
constexpr std::size_t kReceiverAppType = 39;
constexpr std::size_t kClass = 70;
constexpr std::size_t kKind = 72;
constexpr std::size_t kPayloadLength = 74;

}  // namespace

void BuildReportRequestMsg(BYTE* message, WORD kind)
{
    // The caller's buffer must hold the whole header. Bytes not set below go out as zero instead
    // of stack contents.
    std::memset(message, 0, MESSENGER_HEADER_SIZE);
    message[kSenderAppType] = APP_TYPE_ACP;
    message[kReceiverAppType] = APP_TYPE_REPORT_SERVICE;
    StoreNet16(message + kClass, 0);
    StoreNet16(message + kKind, kind);
    StoreNet16(message + kPayloadLength, 0);
}

BOOL SendGetACPUsersMsg()
{
    BYTE message[MESSENGER_HEADER_SIZE];
    BuildReportRequestMsg(message, REPORT_KIND_CONNECTED_USERS);
    // The sender reports success as 0, which becomes TRUE here.
    return SendGUSystemReportMsg(REPORT_REQUEST_ID, message, static_cast<int>(MESSENGER_HEADER_SIZE)) == 0 ? TRUE
                                                                                                           : FALSE;
}
