/*
 * Turns a user type number into its display name for callers that supply their own buffer, and
 * holds the one user-data event.
 */
#include "comm/UserTypes.h"

#include <cstdio>
#include <string_view>

const HANDLE g_hUserDataEvent = CreateEvent(FALSE, FALSE);

namespace {

const char* const kUserTypeNames[USER_TYPES_NUM] = {
    "Statewide Administrator",
    "Regional Administrator",
    "Local Administrator",
    "Statewide Dispatcher",
    "Regional Dispatcher",
    "Local Dispatcher",
    "Technician1",
    "Technician2",
    "Technician3",
};

}  // namespace

int FormatUserTypeName(int type, char* buffer, std::size_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    int length = type >= 0 && type < USER_TYPES_NUM ? std::snprintf(buffer, size, "%s", kUserTypeNames[type])
                                                    : std::snprintf(buffer, size, "Unknown Type(%d)", type);
    if (length < 0)
        return 0;
    // Measures what is in the buffer, because snprintf returns the untruncated length:
    // "Technician3" with size 8 leaves "Technic" and returns 7, not 11.
    return static_cast<int>(std::string_view(buffer).size());
}
