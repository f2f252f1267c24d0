#include "config/TRCByteOrder.h"

#include "database/ByteOrder.h"

void SwapTRCFieldsByteOrder(RadioDBConfigData& block)
{
    for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p) {
        sResourceDbTrcTones& tones = block.trcTones[p];
        tones.hlgtFrequency = NetToHost16(tones.hlgtFrequency);
        tones.hlgtDuration = NetToHost16(tones.hlgtDuration);
        tones.word11 = NetToHost16(tones.word11);
        tones.ftDuration = NetToHost16(tones.ftDuration);
        tones.pttToneFrequency = NetToHost16(tones.pttToneFrequency);
        tones.word20 = NetToHost16(tones.word20);
        for (sFunctionTone& tone : tones.functionTones)
            SetFunctionToneWord(tone, NetToHost16(GetFunctionToneWord(tone)));
        sTrcToneWords& words = block.toneWords[p];
        words.repeaterToneA = NetToHost16(words.repeaterToneA);
        words.repeaterToneB = NetToHost16(words.repeaterToneB);
    }
}
