#include "config/GuRadioBtnsDescr.h"

#include "baselib/log_core.h"
#include "database/ByteOrder.h"

#include <cstring>

namespace {

// Button ids of the first five slots of the older button data, in slot order.
constexpr BYTE OLD_SLOT_BUTTON_IDS[] = {6, 3, 4, 1, 2};
constexpr int OLD_SLOTS_COPIED = sizeof OLD_SLOT_BUTTON_IDS;

// Fills one button from an older descriptor; b is the 19-byte descriptor, d the 13-byte older one.
void FillButtonFromOldDescr(sOneRadioBtnDescr& button, BYTE id, const sOldButtonDescr& old)
{
    BYTE* b = reinterpret_cast<BYTE*>(&button);
    const BYTE* d = reinterpret_cast<const BYTE*>(&old);
    b[0] = id;
    b[1] = 1;
    b[2] = (id >= 1 && id <= 4) ? 1 : 0;
    b[3] = 1;
    b[4] = d[0];
    b[5] = d[1];
    std::memcpy(&b[6], &d[3], 2);
    b[8] = 4;
    b[9] = 4;
    std::memcpy(&b[10], &d[5], 4);
    std::memcpy(&b[14], &d[9], 4);
    // b[18] stays 0
}

}  // namespace

void PrepareNewRadioButtonsStruct(const DBConfigUpdate& record, const RadioDBConfigData& radio,
                                  sGuRadioBtnsDescr& buttons)
{
    std::memset(&buttons, 0, sizeof buttons);
    WORD count = 0;  // host order while building

    for (int i = 0; i < GU_RADIO_PORTS_NUM; ++i) {
        if (!IsProgButtonsPort(record.radioPorts[i]))
            continue;
        sGuRadioBtnsPort& entry = buttons.ports[count];
        entry.port = static_cast<BYTE>(i);
        for (int j = 0; j < OLD_SLOTS_COPIED; ++j)
            FillButtonFromOldDescr(entry.btns[j], OLD_SLOT_BUTTON_IDS[j], radio.oldButtons[i].buttons[j]);
        entry.btnsNum = OLD_SLOTS_COPIED;
        for (int j = OLD_SLOTS_COPIED; j < OLD_BUTTONS_PER_PORT; ++j)
            log_error("PrepareNewRadioButtonsStruct - unknown oneBtnId - %d", j);
        ++count;
    }

    buttons.resNumNet = HostToNet16(count);
}
