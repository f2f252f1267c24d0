#include "database/SipCallRecord.h"

bool IsSipLineInUse(const sSipCallRecord& line)
{
    // The first byte decides whether a fixed text is empty; nothing past the field is read.
    return line.sipPhoneName[0] != '\0' || line.callId[0] != '\0';
}

BYTE CountSipLinesInUse(const sSipCallsEntry& calls)
{
    BYTE used = 0;
    for (const sSipCallRecord& line : calls.lines) {
        if (IsSipLineInUse(line)) {
            ++used;
        }
    }
    return used;
}
