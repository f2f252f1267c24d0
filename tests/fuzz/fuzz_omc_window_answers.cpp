// The OMC answers that reach windows rather than the group dispatcher: the conference answers (create, destroy, add
// and remove a member) over a conference list, and the system-parameters answers over a holder without a sheet.
// The first input byte picks the handler; the rest is the body, in a block of exactly its length for the conference
// answers. The main window hands the holder only whole system-parameters messages, so the holder gets the body in a
// block of that size, zero-filled past the input. Prompts are answered, no main window exists.
#include "FuzzMessages.h"

#include "app/TCPConferenceMsgs.h"
#include "config/SystemParams.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static bool ready = false;
    if (!ready) {
        fuzz::InitOnce();
        fuzz::SetAbsentWindows();
        ready = true;
    }
    if (size == 0)
        return 0;
    const uint8_t which = data[0];
    fuzz::Body body(data + 1, size - 1);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(body.Data());
    const std::size_t length = body.Length();
    CTCPConferenceMsgs conferences;
    CSystemParams holder;
    std::vector<BYTE> whole(SYSTEM_PARAMS_MESSAGE_BYTES, 0);
    std::memcpy(whole.data(), bytes, std::min(length, whole.size()));
    switch (which % 6) {
    case 0:
        conferences.HandleCreateConfMsg(bytes, length);
        break;
    case 1:
        conferences.HandleDestroyConfMsg(bytes, length);
        break;
    case 2:
        conferences.HandleAddUserToConfMsg(bytes, length, which / 6);
        break;
    case 3:
        conferences.HandleRemoveUserFromConfMsg(bytes, length, which / 6);
        break;
    case 4:
        holder.HandleSystemParamsOnConnect(whole.data(), static_cast<LPARAM>(whole.size()));
        break;
    default:
        holder.HandleSystemParamsMsg(whole.data(), static_cast<LPARAM>(whole.size()), 0);
        break;
    }
    return 0;
}
