// Sample configuration blocks with every field set, and their byte images written by hand from the
// layout tables at the given offsets.
#pragma once

#include "config/GuRadioBtnsDescr.h"
#include "config/RadioDBConfigData.h"
#include "database/DBConfigUpdate.h"

#include "database/GoldenBytes.h"

#include <cstdint>
#include <cstring>

// The sample record: ports 0..7 all on, port k with radio type k and control protocol 1, so ports 1
// and 2 are programmable-button ports and ports 4 and 5 TRC ports; a workstation is present.
DBConfigUpdate SampleRecord();
GoldenBytes SampleRecordBytes();

// The bytes of radio port k of the sample record, as they lie inside the port (144 bytes).
GoldenBytes SamplePortBytes(int k);

RadioDBConfigData SampleRadio();
GoldenBytes SampleRadioBytes();

sGuRadioBtnsDescr SampleButtons();
GoldenBytes SampleButtonsBytes();

// Byte n (0..12) of the older button descriptor of a port and slot in the sample radio block.
std::uint8_t OldButtonByte(int port, int slot, int n);

// A value of the given type whose every byte is the fill byte.
template <typename T> T FilledWith(std::uint8_t fill)
{
    T value;
    std::memset(&value, fill, sizeof value);
    return value;
}
