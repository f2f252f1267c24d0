/*
 * Builds the sample configuration blocks that the tests store and compare, each in two independent
 * ways. SampleRecord, SampleRadio and SampleButtons fill the real structs field by field,
 * converting to network byte order as they go, while SampleRecordBytes, SampleRadioBytes and
 * SampleButtonsBytes place the same values at literal offsets in a byte image. The struct side of
 * the ports comes from FillPort and the image side from SamplePortBytes, and OldButtonByte
 * supplies the older button data to both. A value changed on one side has to be changed on the
 * other, or the layout comparisons fail.
 */
#include "config/ConfigSamples.h"

#include "platform/Format.h"

#include <arpa/inet.h>
#include <cstring>
#include <string>

namespace {

template <std::size_t N> void SetBytes(BYTE (&field)[N], std::uint8_t value)
{
    std::memset(field, value, N);
}

// Puts two given bytes into a WORD in memory order, whatever the host's byte order, for fields
// whose image is stated as bytes rather than as a number.
WORD Raw16(std::uint8_t b0, std::uint8_t b1)
{
    const std::uint8_t bytes[2] = {b0, b1};
    WORD value;
    std::memcpy(&value, bytes, 2);
    return value;
}

std::string PortName(int k)
{
    return "Port " + std::to_string(k) + " name";
}

// Id, name, priority, type and group ids depend on k, so a swapped or shifted port is noticed in
// the image.
void FillPort(sResourceDbConfig& p, int k)
{
    p.portOn = 1;
    p.resourceId = htons(static_cast<WORD>(0x0100 + k));
    CopyText(p.name, sizeof p.name, PortName(k).c_str());
    // Odd ports get -1, which is 0xFF in the image, and even ones k + 1, so port 4 has 5. This
    // covers both signs of the signed byte.
    p.pttPriority = (k % 2) ? -1 : static_cast<signed char>(k + 1);
    // With protocol 1 below, the types 0 to 7 make ports 1 and 2 the programmable-button ports,
    // which the tests of older files rely on.
    p.radioType = static_cast<BYTE>(k);
    p.controlProtocol = 1;
    p.rfEncrypted = 1;
    p.corMode = 2;
    p.pttMode = 3;
    p.rfMode = -1;
    SetBytes(p.notInterpreted30, 0x30);
    p.groupCount = htonl(2);
    for (int i = 0; i < 20; ++i)
        p.groupIdsNet[i] = htonl(0x11110000u + 0x100u * k + i);
    p.messageTrunkTimer = htons(1500);
    p.ignoreRxAfterTx = htons(250);
    SetBytes(p.notInterpreted124, 0x24);
    p.vadThreshold = htons(30);
    p.voiceDecayTime = htons(700);
    p.discriminatorGain = 31;
    p.modulatorGain = 17;
    p.notInterpreted134[0] = 0x34;
    p.notInterpreted134[1] = 0x35;
    p.warmUpBuffer = htons(60);
    p.trcFlag0 = 0;
    p.trcFlag1 = 1;
    p.playPermitDeny = 1;
    p.notInterpreted141[0] = 0x41;
    p.notInterpreted141[1] = 0x42;
    p.notInterpreted141[2] = 0x43;
}

}  // namespace

GoldenBytes SamplePortBytes(int k)
{
    GoldenBytes g(144);
    g.U8(0, 1).U16BE(1, static_cast<std::uint16_t>(0x0100 + k)).Text(3, 20, PortName(k));
    g.U8(23, (k % 2) ? 0xFF : static_cast<std::uint8_t>(k + 1));
    g.U8(24, static_cast<std::uint8_t>(k)).U8(25, 1).U8(26, 1).U8(27, 2).U8(28, 3).U8(29, 0xFF);
    g.Fill(30, 6, 0x30).U32BE(36, 2);
    for (int i = 0; i < 20; ++i)
        g.U32BE(40 + 4 * i, 0x11110000u + 0x100u * k + i);
    g.U16BE(120, 1500).U16BE(122, 250).Fill(124, 4, 0x24).U16BE(128, 30).U16BE(130, 700);
    g.U8(132, 31).U8(133, 17).Raw(134, {0x34, 0x35}).U16BE(136, 60);
    g.U8(138, 0).U8(139, 1).U8(140, 1).Raw(141, {0x41, 0x42, 0x43});
    return g;
}

DBConfigUpdate SampleRecord()
{
    DBConfigUpdate r;
    // Fields that are not set below must read as zero, because the expected image is zero wherever
    // it has no entry.
    std::memset(&r, 0, sizeof r);
    r.unitFlags = 0x81;
    r.unitId = htons(0x1234);
    r.ipAddress = htonl(0xC0A8000A);
    r.subnetMask = htonl(0xFFFFFF00);
    r.defaultGateway = htonl(0xC0A80001);
    SetBytes(r.notInterpreted15, 0x15);
    r.lanJitterBuffer = htons(60);
    r.wanJitterBuffer = htons(120);
    r.notInterpreted31 = 0x31;
    r.audioLevel = 7;
    SetBytes(r.notInterpreted33, 0x33);
    CopyText(r.psapName, sizeof r.psapName, "North PSAP");
    r.countyIdNet = htons(0x0C01);
    r.regionIdNet = htons(0x0D01);
    r.notInterpreted60[0] = 0x60;
    r.notInterpreted60[1] = 0x61;
    r.agencyIdNet = Raw16(0xFF, 0xFF);
    // Both values are exact in binary. They are stored without a byte swap, and the image holds
    // them little-endian, unlike the integers around them.
    r.psapLatitude = 31.25;
    r.psapLongitude = 35.5;
    CopyText(r.sipProxy, sizeof r.sipProxy, "10.20.30.40");

    sVersionsBlock& v = r.versions;
    CopyText(v.releaseName, sizeof v.releaseName, "REL_4.3.10");
    SetBytes(v.notInterpreted20, 0x20);
    CopyText(v.bspVersion, sizeof v.bspVersion, "BSP 2.1");
    CopyText(v.bspDate, sizeof v.bspDate, "Jan 10 2011 10:11:12");
    CopyText(v.appVersion, sizeof v.appVersion, "APP 4.3.10");
    CopyText(v.appDate, sizeof v.appDate, "Feb 11 2011 11:12:13");
    CopyText(v.dspVersion, sizeof v.dspVersion, "DSP 1.9");
    CopyText(v.dspDate, sizeof v.dspDate, "Mar 12 2011 12:13:14");
    CopyText(v.sipVersion, sizeof v.sipVersion, "SIP 3.0");
    SetBytes(v.notInterpreted200, 0xA0);
    v.dbVersion = 9;
    SetBytes(v.notInterpreted239, 0xB9);

    r.omcConnectionMode = 1;
    r.sipConnectionMode = 0;
    r.hardwareType = GU_HW_ZEV_80;
    SetBytes(r.notInterpreted370, 0x70);
    r.audioEncryptionVersion = htons(3);
    r.notInterpreted404[0] = 4;
    r.notInterpreted404[1] = 4;
    r.audioEncryptionExpiration = htonl(1893456000);
    SetBytes(r.notInterpreted410, 0x10);
    r.audioEncrypted = 1;

    sDBConfigWorkstation& w = r.workstation;
    w.wsOn = 1;
    w.resourceId = htons(0x0999);
    CopyText(w.name, sizeof w.name, "WS name");
    CopyText(w.sipPhone, sizeof w.sipPhone, "5550100");
    w.groupCount = htonl(3);
    for (int i = 0; i < 20; ++i)
        w.groupIdsNet[i] = htonl(0x33330000u + i);
    w.agcOn = 1;
    w.fixedValue1 = 1;
    w.fixedValue27 = 27;
    w.fixedValue8192 = htons(8192);
    w.fixedValue4 = 4;
    w.vadThreshold = htons(35);
    w.voiceDecayTime = htons(800);
    w.audioPanelSelection = htons(1);
    for (int i = 0; i < 4; ++i) {
        w.audioPanelBlockA[i] = static_cast<BYTE>(1 + i);
        w.audioPanelBlockB[i] = static_cast<BYTE>(5 + i);
    }
    // This constant has to be 4 and GU_HW_ZEV_80 above has to be 1, the bytes the image holds at
    // offsets 564 and 369.
    w.audioDetectionMode = AUDIO_DETECTION_CONTINUOUS;
    SetBytes(w.notInterpreted148, 0x48);

    for (int k = 0; k < GU_RADIO_PORTS_NUM; ++k)
        FillPort(r.radioPorts[k], k);

    sSystemParamsRecord& s = r.systemParams;
    s.versionNumber = Raw16(0xFF, 0xFF);
    CopyText(s.mainSite.site.sipProxy, 24, "10.8.8.8");
    CopyText(s.secondarySite.site.sipProxy, 24, "10.7.7.7");
    s.mainSite.omcIp = htonl(0x0A080801);
    s.regionalSitesNum = htons(1);
    CopyText(s.regionalSites[0].sipProxy, 24, "10.9.9.9");
    return r;
}

GoldenBytes SampleRecordBytes()
{
    GoldenBytes g(3969);
    g.U8(0, 0x81).U16BE(1, 0x1234).U32BE(3, 0xC0A8000A).U32BE(7, 0xFFFFFF00).U32BE(11, 0xC0A80001);
    g.Fill(15, 12, 0x15).U16BE(27, 60).U16BE(29, 120).U8(31, 0x31).U8(32, 7).Fill(33, 3, 0x33);
    g.Text(36, 20, "North PSAP").U16BE(56, 0x0C01).U16BE(58, 0x0D01).Raw(60, {0x60, 0x61}).Raw(62, {0xFF, 0xFF});
    g.F64LE(64, 31.25).F64LE(72, 35.5).Text(80, 24, "10.20.30.40");

    g.Text(104, 20, "REL_4.3.10").Fill(124, 4, 0x20).Text(128, 20, "BSP 2.1").Text(148, 32, "Jan 10 2011 10:11:12");
    g.Text(180, 20, "APP 4.3.10").Text(200, 32, "Feb 11 2011 11:12:13").Text(232, 20, "DSP 1.9");
    g.Text(252, 32, "Mar 12 2011 12:13:14").Text(284, 20, "SIP 3.0").Fill(304, 38, 0xA0).U8(342, 9);
    g.Fill(343, 24, 0xB9);

    g.U8(367, 1).U8(368, 0).U8(369, 1).Fill(370, 32, 0x70).U16BE(402, 3).Raw(404, {4, 4});
    g.U32BE(406, 1893456000).Fill(410, 6, 0x10).U8(416, 1);

    // The workstation takes 154 bytes, so the ports start at 417 + 154 = 571, and eight ports of
    // 144 bytes end at 1723, where the system parameters begin.
    const std::size_t ws = 417;
    g.U8(ws, 1).U16BE(ws + 1, 0x0999).Text(ws + 3, 20, "WS name").Text(ws + 23, 20, "5550100").U32BE(ws + 43, 3);
    for (int i = 0; i < 20; ++i)
        g.U32BE(ws + 47 + 4 * i, 0x33330000u + i);
    g.U8(ws + 127, 1).U8(ws + 128, 1).U8(ws + 129, 27).U16BE(ws + 130, 8192).U8(ws + 132, 4);
    g.U16BE(ws + 133, 35).U16BE(ws + 135, 800).U16BE(ws + 137, 1).Raw(ws + 139, {1, 2, 3, 4});
    g.Raw(ws + 143, {5, 6, 7, 8}).U8(ws + 147, 4).Fill(ws + 148, 6, 0x48);

    for (int k = 0; k < 8; ++k)
        g.Bytes(571 + 144 * k, SamplePortBytes(k).bytes());

    const std::size_t sp = 1723;
    // Sites start at 58, 169 and 286 within the system parameters, and the proxy text lies 2 bytes
    // into each; the main one is thus at 1723 + 60 = 1783.
    g.Raw(sp, {0xFF, 0xFF}).Text(sp + 58 + 2, 24, "10.8.8.8").Text(sp + 169 + 2, 24, "10.7.7.7");
    g.U32BE(sp + 58 + 103, 0x0A080801).U16BE(sp + 280, 1).Text(sp + 286 + 2, 24, "10.9.9.9");
    return g;
}

// Varies with port, slot and byte, so a copy from the wrong place shows. Port 3, slot 1, byte 0
// gives 111 + 13 = 124, or 0x7C, and 0xFC after the XOR; results above 255 are cut to the low
// byte.
std::uint8_t OldButtonByte(int port, int slot, int n)
{
    return static_cast<std::uint8_t>(0x80 ^ (port * 37 + slot * 13 + n));
}

RadioDBConfigData SampleRadio()
{
    RadioDBConfigData d;
    std::memset(&d, 0, sizeof d);
    for (int p = 0; p < 8; ++p) {
        sResourceDbTrcTones& t = d.trcTones[p];
        t.portOn = 1;
        t.resourceIdNet = htons(static_cast<WORD>(0x0100 + p));
        t.radioType = 4;
        t.hlgtFrequency = htons(2175);
        t.hlgtDuration = htons(120);
        t.hlgtPower = 10;
        SetBytes(t.notInterpreted9, 0x09);
        t.word11 = htons(0x0B0B);
        t.ftDuration = htons(40);
        t.ftPower = 0xFA;
        SetBytes(t.notInterpreted16, 0x16);
        t.pttToneFrequency = htons(1950);
        t.word20 = htons(0x2020);
        t.pttTonePower = -10;
        SetBytes(t.notInterpreted23, 0x23);
        for (int i = 0; i < 16; ++i) {
            t.functionTones[i].freqEnabled = static_cast<BYTE>(i & 1);
            CopyText(t.functionTones[i].freqAlias, sizeof t.functionTones[i].freqAlias,
                     ("F" + std::to_string(i)).c_str());
            // Set after the alias, because the word lies in the tail of the same field and a later
            // text copy could overwrite it. The aliases have at most three characters, so they do
            // not reach it.
            SetFunctionToneWord(t.functionTones[i], htons(static_cast<WORD>(1000 + i)));
        }
        SetBytes(t.notInterpreted388, 0x88);

        d.toneWords[p].notInterpreted = htons(0xABCD);
        d.toneWords[p].repeaterToneA = htons(static_cast<WORD>(1000 + p));
        d.toneWords[p].repeaterToneB = htons(static_cast<WORD>(2000 + p));

        for (int j = 0; j < 11; ++j) {
            BYTE* descr = reinterpret_cast<BYTE*>(&d.oldButtons[p].buttons[j]);
            for (int n = 0; n < 13; ++n)
                descr[n] = OldButtonByte(p, j, n);
        }
    }
    d.buttonsSupportA = htons(1);
    d.buttonsSupportB = 0;
    SetBytes(d.notInterpreted4460, 0x60);
    return d;
}

GoldenBytes SampleRadioBytes()
{
    GoldenBytes g(4556);
    for (int p = 0; p < 8; ++p) {
        // A tone record is 36 bytes, 16 function tones of 22 and 20 more, 408 in all. Eight of
        // them end at 3264, the 6-byte tone words end at 3312, and the older buttons, 11 * 13 =
        // 143 bytes a port, end at 4456.
        const std::size_t t = 408 * p;
        g.U8(t, 1).U16BE(t + 1, static_cast<std::uint16_t>(0x0100 + p)).U8(t + 3, 4);
        g.U16BE(t + 4, 2175).U16BE(t + 6, 120).U8(t + 8, 10).Fill(t + 9, 2, 0x09).U16BE(t + 11, 0x0B0B);
        g.U16BE(t + 13, 40).U8(t + 15, 0xFA).Fill(t + 16, 2, 0x16).U16BE(t + 18, 1950).U16BE(t + 20, 0x2020);
        g.U8(t + 22, 0xF6).Fill(t + 23, 13, 0x23);
        for (int i = 0; i < 16; ++i) {
            const std::size_t f = t + 36 + 22 * i;
            g.U8(f, static_cast<std::uint8_t>(i & 1)).Text(f + 1, 21, "F" + std::to_string(i));
            // Bytes 17 and 18 fall inside the 21-byte alias area written just before, so this
            // order must stay.
            g.U16BE(f + 17, static_cast<std::uint16_t>(1000 + i));
        }
        g.Fill(t + 388, 20, 0x88);

        const std::size_t w = 3264 + 6 * p;
        g.U16BE(w, 0xABCD).U16BE(w + 2, static_cast<std::uint16_t>(1000 + p));
        g.U16BE(w + 4, static_cast<std::uint16_t>(2000 + p));

        for (int j = 0; j < 11; ++j) {
            for (int n = 0; n < 13; ++n)
                g.U8(3312 + 143 * p + 13 * j + n, OldButtonByte(p, j, n));
        }
    }
    g.U16BE(4456, 1).U16BE(4458, 0).Fill(4460, 96, 0x60);
    return g;
}

sGuRadioBtnsDescr SampleButtons()
{
    sGuRadioBtnsDescr b;
    std::memset(&b, 0, sizeof b);
    b.resNumNet = htons(2);
    b.ports[0].port = 3;
    b.ports[0].btnsNum = 18;
    for (int i = 0; i < 18; ++i) {
        b.ports[0].btns[i].oneBtnId = static_cast<BYTE>(i + 1);
        // The running number passes 255 in the last buttons and wraps: index 17, byte 17 is 323,
        // stored as 0x43.
        for (int n = 0; n < 18; ++n)
            b.ports[0].btns[i].btnData[n] = static_cast<BYTE>(i * 18 + n);
    }
    b.ports[1].port = 6;
    b.ports[1].btnsNum = 1;
    b.ports[1].btns[0].oneBtnId = 6;
    std::memset(b.ports[1].btns[0].btnData, 0x66, 18);
    b.ports[7].port = 7;  // beyond the count: carried as it is
    return b;
}

GoldenBytes SampleButtonsBytes()
{
    GoldenBytes g(2754);
    g.U16BE(0, 2);
    g.U8(2, 3).U8(3, 18);
    for (int i = 0; i < 18; ++i) {
        const std::size_t d = 2 + 2 + 19 * i;
        g.U8(d, static_cast<std::uint8_t>(i + 1));
        for (int n = 0; n < 18; ++n)
            g.U8(d + 1 + n, static_cast<std::uint8_t>(i * 18 + n));
    }
    g.U8(2 + 344, 6).U8(2 + 344 + 1, 1).U8(2 + 344 + 2, 6).Fill(2 + 344 + 3, 18, 0x66);
    // The entry at index 7 starts at 2 + 7 * 344 = 2410 and has only its port byte set, since the
    // count at the top covers just two entries.
    g.U8(2 + 344 * 7, 7);
    return g;
}
