// The programmable-buttons block of a unit's configuration: up to eight programmable-button ports,
// each with up to 18 button descriptors.
#pragma once

#include "config/RadioDBConfigData.h"
#include "database/DBConfigUpdate.h"
#include "platform/WinTypes.h"

#include <cstddef>

constexpr std::size_t GU_RADIO_BTNS_DESCR_SIZE = 2754;
constexpr int MAX_RADIO_BTNS_PER_PORT = 18;

#pragma pack(push, 1)

// One button: its id, then 18 bytes that belong to the programmable-buttons dialog.
struct sOneRadioBtnDescr {
    BYTE oneBtnId;
    BYTE btnData[18];
};

struct sGuRadioBtnsPort {
    BYTE port;     // port index 0 to 7
    BYTE btnsNum;  // at most MAX_RADIO_BTNS_PER_PORT
    sOneRadioBtnDescr btns[MAX_RADIO_BTNS_PER_PORT];
};

struct sGuRadioBtnsDescr {
    WORD resNumNet;  // port count, network order; the first resNum entries are used
    sGuRadioBtnsPort ports[GU_RADIO_PORTS_NUM];
};

#pragma pack(pop)

static_assert(sizeof(sOneRadioBtnDescr) == 19);
static_assert(sizeof(sGuRadioBtnsPort) == 344);
static_assert(offsetof(sGuRadioBtnsPort, btnsNum) == 1);
static_assert(offsetof(sGuRadioBtnsPort, btns) == 2);
static_assert(sizeof(sGuRadioBtnsDescr) == GU_RADIO_BTNS_DESCR_SIZE);
static_assert(offsetof(sGuRadioBtnsDescr, ports) == 2);

// Rebuilds the buttons block from the older button data of the radio block, for every
// programmable-button port of the record.
void PrepareNewRadioButtonsStruct(const DBConfigUpdate& record, const RadioDBConfigData& radio,
                                  sGuRadioBtnsDescr& buttons);
