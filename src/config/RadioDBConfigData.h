// The radio block of a unit's configuration: tone remote control (TRC) settings of the eight ports,
// their tone words, the older button data and the buttons-support words. Multi-byte numbers in
// network byte order; "converted" fields are turned into host order by the sheet while the TRC block
// is present.
#pragma once

#include "database/DBConfigUpdate.h"
#include "platform/WinTypes.h"

#include <cstddef>

constexpr std::size_t RADIO_DB_CONFIG_DATA_SIZE = 4556;
constexpr std::size_t TRC_TONES_SIZE = 408;
constexpr std::size_t TRC_TONE_RECORDS_SIZE = GU_RADIO_PORTS_NUM * TRC_TONES_SIZE;  // 3264
constexpr int FUNCTION_TONES_NUM = 16;
constexpr int OLD_BUTTONS_PER_PORT = 11;
constexpr std::size_t FUNCTION_TONE_WORD_OFFSET = 17;

#pragma pack(push, 1)

// One function tone of a port. The u16 at offset 17 lies inside the space of the alias text.
struct sFunctionTone {
    BYTE freqEnabled;
    char freqAlias[21];
};

// One port's tone remote control settings.
struct sResourceDbTrcTones {
    BYTE portOn;         // mirrors the port's portOn
    WORD resourceIdNet;  // written in network order from the radio page
    BYTE radioType;      // copy of the port's radio type
    WORD hlgtFrequency;  // Hz; converted
    WORD hlgtDuration;   // ms; converted
    BYTE hlgtPower;      // dB
    BYTE notInterpreted9[2];
    WORD word11;      // converted; not written by this program
    WORD ftDuration;  // ms; converted
    BYTE ftPower;     // dB
    BYTE notInterpreted16[2];
    WORD pttToneFrequency;     // Hz; converted
    WORD word20;               // converted; not written by this program
    signed char pttTonePower;  // dB
    BYTE notInterpreted23[13];
    sFunctionTone functionTones[FUNCTION_TONES_NUM];
    BYTE notInterpreted388[20];
};

// The tone words of one port.
struct sTrcToneWords {
    WORD notInterpreted;
    WORD repeaterToneA;  // converted
    WORD repeaterToneB;  // converted
};

// One descriptor of the older button data; byte 2 is not used.
struct sOldButtonDescr {
    BYTE byte0;
    BYTE byte1;
    BYTE unused2;
    BYTE bytes3to4[2];
    BYTE bytes5to8[4];
    BYTE bytes9to12[4];
};

struct sOldPortButtons {
    sOldButtonDescr buttons[OLD_BUTTONS_PER_PORT];
};

struct RadioDBConfigData {
    sResourceDbTrcTones trcTones[GU_RADIO_PORTS_NUM];  // port 1 first
    sTrcToneWords toneWords[GU_RADIO_PORTS_NUM];
    sOldPortButtons oldButtons[GU_RADIO_PORTS_NUM];
    WORD buttonsSupportA;  // a unit that has the separate buttons block sets A or B non-zero
    WORD buttonsSupportB;
    BYTE notInterpreted4460[96];
};

#pragma pack(pop)

static_assert(sizeof(sFunctionTone) == 22);
static_assert(offsetof(sFunctionTone, freqAlias) == 1);

static_assert(sizeof(sResourceDbTrcTones) == TRC_TONES_SIZE);
static_assert(offsetof(sResourceDbTrcTones, portOn) == 0);
static_assert(offsetof(sResourceDbTrcTones, resourceIdNet) == 1);
static_assert(offsetof(sResourceDbTrcTones, radioType) == 3);
static_assert(offsetof(sResourceDbTrcTones, hlgtFrequency) == 4);
static_assert(offsetof(sResourceDbTrcTones, hlgtDuration) == 6);
static_assert(offsetof(sResourceDbTrcTones, hlgtPower) == 8);
static_assert(offsetof(sResourceDbTrcTones, notInterpreted9) == 9);
static_assert(offsetof(sResourceDbTrcTones, word11) == 11);
static_assert(offsetof(sResourceDbTrcTones, ftDuration) == 13);
static_assert(offsetof(sResourceDbTrcTones, ftPower) == 15);
static_assert(offsetof(sResourceDbTrcTones, notInterpreted16) == 16);
static_assert(offsetof(sResourceDbTrcTones, pttToneFrequency) == 18);
static_assert(offsetof(sResourceDbTrcTones, word20) == 20);
static_assert(offsetof(sResourceDbTrcTones, pttTonePower) == 22);
static_assert(offsetof(sResourceDbTrcTones, notInterpreted23) == 23);
static_assert(offsetof(sResourceDbTrcTones, functionTones) == 36);
static_assert(offsetof(sResourceDbTrcTones, notInterpreted388) == 388);

static_assert(sizeof(sTrcToneWords) == 6);
static_assert(offsetof(sTrcToneWords, repeaterToneA) == 2);
static_assert(offsetof(sTrcToneWords, repeaterToneB) == 4);

static_assert(sizeof(sOldButtonDescr) == 13);
static_assert(offsetof(sOldButtonDescr, bytes3to4) == 3);
static_assert(offsetof(sOldButtonDescr, bytes5to8) == 5);
static_assert(offsetof(sOldButtonDescr, bytes9to12) == 9);
static_assert(sizeof(sOldPortButtons) == 143);

static_assert(sizeof(RadioDBConfigData) == RADIO_DB_CONFIG_DATA_SIZE);
static_assert(offsetof(RadioDBConfigData, trcTones) == 0);
static_assert(offsetof(RadioDBConfigData, toneWords) == TRC_TONE_RECORDS_SIZE);
static_assert(offsetof(RadioDBConfigData, oldButtons) == 3312);
static_assert(offsetof(RadioDBConfigData, buttonsSupportA) == 4456);
static_assert(offsetof(RadioDBConfigData, buttonsSupportB) == 4458);
static_assert(offsetof(RadioDBConfigData, notInterpreted4460) == 4460);

// The u16 at offset 17 of a function tone, as stored (the sheet converts it with the other TRC words).
WORD GetFunctionToneWord(const sFunctionTone& tone);
void SetFunctionToneWord(sFunctionTone& tone, WORD value);

// True when the unit has the separate programmable-buttons block (either support word non-zero).
bool HasButtonsSupport(const RadioDBConfigData& radio);
