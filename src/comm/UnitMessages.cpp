/*
 * Fills the record part of a DB update message and matches configuration replies to the pending
 * request stamp.
 */
#include "comm/UnitMessages.h"

#include "comm/UnitLinkState.h"
#include "database/ByteOrder.h"
#include "database/DBConfigUpdate.h"

#include <algorithm>
#include <cstring>

void PutDBUpdateRecord(BYTE* message, DBConfigUpdate* record)
{
    BYTE* bytes = reinterpret_cast<BYTE*>(record);
    constexpr std::size_t kSourceOffset = 2011;
    constexpr std::size_t kTargetSize = sizeof record->sipProxy;
    const char* source = reinterpret_cast<const char*>(bytes + kSourceOffset);
    // Bounded by the target field less one byte and by the end of the record; the zeroed field
    // then always keeps a final NUL.
    std::size_t length = strnlen(source, std::min(kTargetSize - 1, sizeof(DBConfigUpdate) - kSourceOffset));
    std::memset(record->sipProxy, 0, kTargetSize);
    std::memcpy(record->sipProxy, source, length);
    std::memcpy(message + 12, bytes, DB_UPDATE_RECORD_PART);
}

bool PendingConfigTimeMatches(const char* message)
{
    DWORD pending = GetPendingGUConfigRequestTime();
    return pending != 0 && pending == LoadRaw32(message + 8);
}
