// Report requests to the OMC's report service (group 10, message 4): a 76-byte messenger header of class 0 with the
// kind of report, no payload. The OMC answers with the same header followed by the report's text.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>

constexpr std::size_t MESSENGER_HEADER_SIZE = 76;
constexpr BYTE REPORT_REQUEST_ID = 4;
constexpr BYTE APP_TYPE_ACP = 6;
constexpr BYTE APP_TYPE_REPORT_SERVICE = 1;
constexpr WORD REPORT_KIND_CONNECTED_USERS = 0;
constexpr WORD REPORT_KIND_SIP_SERVERS = 1;

// The request of a report kind (76 bytes).
void BuildReportRequestMsg(BYTE* message, WORD kind);
// Asks the OMC for the list of connected users; TRUE when the request was sent.
BOOL SendGetACPUsersMsg();
