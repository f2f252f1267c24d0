// The radio resource page, its advanced radio-port dialog and the TRC dialog, driven offscreen over eight port
// records and the unit's tone records: radio-type defaults at their offsets, validation in the interactive and the
// silent mode, the advanced fields' ranges and Cancel, the TRC tones, aliases and inverted repeater words.
#include "SystemParamsSamples.h"

#include "comm/IniParser.h"
#include "config/ConfigPageHelpers.h"
#include "config/RGUResourceProperties.h"
#include "platform/PropertySheet.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Gives the port record as plain bytes, so a test can check a field at its fixed offset. A check
// by member name would still pass if the field had moved inside the struct.
const BYTE* Raw(const sResourceDbConfig& port)
{
    return reinterpret_cast<const BYTE*>(&port);
}

// A valid port: on, in one group, with in-range advanced settings (host order).
sResourceDbConfig ValidPort(WORD id, const char* name, BYTE radioType)
{
    // Starts from a zeroed record, so a field not set below, such as playPermitDeny, is zero until
    // a test changes it.
    sResourceDbConfig port{};
    port.portOn = 1;
    port.resourceId = id;
    std::snprintf(port.name, sizeof port.name, "%s", name);
    port.pttPriority = 2;
    port.radioType = radioType;
    // The modes are looked up for the given type, so the port starts in agreement with its type.
    // Tests that need a mismatch overwrite the mode afterwards.
    port.controlProtocol = AdvancedDefaultModes(radioType).controlProtocol;
    port.pttMode = AdvancedDefaultModes(radioType).pttMode;
    port.corMode = AdvancedDefaultModes(radioType).corMode;
    port.rfMode = 0;
    port.groupCount = 1;
    // The group id is stored in network order from the start, unlike the fields around it, which
    // are filled in host order.
    port.groupIdsNet[0] = htonl(5);
    // The trunk timer, the two times after it, the threshold and the warm-up equal the defaults
    // that the silent repair test expects back. A test that wants to see a repair must first move
    // a field away from these values.
    port.messageTrunkTimer = 3000;
    port.ignoreRxAfterTx = 500;
    port.vadThreshold = 40;
    port.voiceDecayTime = 1000;
    port.warmUpBuffer = 0;
    port.modulatorGain = 20;
    port.discriminatorGain = 10;
    return port;
}

// Fills a tone record that passes validation. The durations 120 and 40 and the PTT power of -20
// are also what a reset to defaults gives, so a test must spoil them before it can tell a reset
// from an untouched record.
void ValidTrc(sResourceDbTrcTones& trc, BYTE radioType)
{
    trc.portOn = 1;
    trc.radioType = radioType;
    trc.hlgtFrequency = 2175;
    trc.hlgtDuration = 120;
    trc.hlgtPower = 10;
    trc.ftDuration = 40;
    trc.ftPower = 0;
    trc.pttToneFrequency = 2175;
    trc.pttTonePower = -20;
}

// Eight ports and the unit's tone records, and the page in a sheet. The ports are handed over in network order,
// as the sheet hands them.
struct PageFixture {
    PageFixture()
    {
        // The parser is registered by pointer and belongs to this fixture. It is put in place
        // before the page gets its data, and the destructor takes the pointer back before the
        // member itself is destroyed.
        settings.ParseOneLine("GU_CONFIG_ADVANCED=TRUE\n");
        SetIniParser(&settings);
        for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p)
            ports[p] = ValidPort(static_cast<WORD>(300 + p), ("Radio-" + std::to_string(p)).c_str(), 0);
        for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p) {
            ValidTrc(radio->trcTones[p], 0);
            // 1450 and 1550 form a pair that the TRC dialog can invert; two equal words do not.
            radio->toneWords[p].repeaterToneA = 1450;
            radio->toneWords[p].repeaterToneB = 1550;
        }
    }
    ~PageFixture() { SetIniParser(nullptr); }
    // Changes to ports, radio or version must be made before this call: it passes them to the page
    // and then has the page convert the ports to network order. The conversion needs the ports, so
    // it comes after SetPageData.
    void Hand(int mode)
    {
        page.SetPageData(ports, mode, nullptr);
        // The unit's address is the loopback address, in network order.
        page.SetUnitBlocks(radio.get(), false, htonl(0x7F000001), version);
        page.ConvertHost2Network();
        sheet.AddPage(&page);
    }
    IniParser settings;
    std::string version = "4.3_10";
    // The page works on these ports and on the tone records in place, and the tests read the
    // results there after the sheet has closed. They are declared before the page, so they are
    // destroyed after it.
    sResourceDbConfig ports[GU_RADIO_PORTS_NUM]{};
    std::unique_ptr<RadioDBConfigData> radio = std::make_unique<RadioDBConfigData>();
    CPropertySheet sheet{"Gateway Unit Configuration"};
    CRGUResourceProperties page;
};

}  // namespace

// The radio type chosen on the page writes the type's protocol, PTT and COR modes and clears permit/deny, at
// their offsets in the port record and nowhere else; the tone record follows the type.
TEST(RGUResourceProperties, ChangingTheRadioTypeWritesTheTypesDefaultsIntoThePortRecord)
{
    // The expected modes for each type stand in the order protocol, PTT, COR. In the record COR
    // comes first, at byte 27, and PTT at byte 28, so the two must not be swapped when a case is
    // added. Type 5, for example, expects protocol 0, PTT 3 and COR 3.
    struct Case {
        int type;
        BYTE protocol, ptt, cor;
    };
    const Case cases[] = {{0, 0, 0, 1}, {1, 1, 0, 2}, {2, 1, 0, 2}, {3, 2, 1, 1}, {4, 0, 2, 1},
                          {5, 0, 3, 3}, {6, 0, 0, 1}, {7, 0, 0, 1}, {8, 0, 0, 1}};
    for (const Case& c : cases) {
        // The fixture's port already has type 0, so the first case chooses the same type again.
        // The question and the defaults are expected there as well.
        PageFixture f;
        // None of the cases expects 9, so a mode that the page left alone cannot pass for a
        // default.
        f.ports[0].controlProtocol = 9;
        f.ports[0].pttMode = 9;
        f.ports[0].corMode = 9;
        f.ports[0].playPermitDeny = 1;
        f.Hand(1);
        ScriptedMessageBoxes boxes;
        // The answer is queued before the sheet runs, because the question comes up while the
        // combo choice is still being handled.
        boxes.Answer(IDYES);
        RunModal(f.sheet, [&] {
            ASSERT_TRUE(ChooseComboItem(f.page, IDC_RGU_RADIO_TYPE, c.type));
            // The sheet is closed with Cancel, so the page is told here to write its controls into
            // the port.
            f.page.SaveControlsToData();
            ClickButton(f.sheet, IDCANCEL);
        });
        ASSERT_EQ(boxes.Count(), 1u) << c.type;
        EXPECT_EQ(boxes.Last().request.text,
                  "Are you sure you want to change Radio Type?\nYou will not be able to return to current settings!");
        const BYTE* raw = Raw(f.ports[0]);
        EXPECT_EQ(raw[24], c.type) << c.type;
        EXPECT_EQ(raw[25], c.protocol) << c.type;
        EXPECT_EQ(raw[27], c.cor) << c.type;
        EXPECT_EQ(raw[28], c.ptt) << c.type;
        EXPECT_EQ(raw[140], 0) << c.type;
        // The unary plus makes an int of the byte, so a failed check prints a number and not a
        // character, and gtest gets a temporary instead of a reference to the field.
        EXPECT_EQ(+f.radio->trcTones[0].radioType, c.type) << c.type;
    }
}

TEST(RGUResourceProperties, AnsweringNoLeavesThePortAsItWasAndReselectsItsType)
{
    PageFixture f;
    // Type 3 goes with protocol 2, so the port agrees with its type before the test tries to move
    // it to type 5.
    f.ports[0].radioType = 3;
    f.ports[0].controlProtocol = 2;
    f.Hand(1);
    sResourceDbConfig before{};
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDNO);
    RunModal(f.sheet, [&] {
        // The copy is taken once the sheet is open, so that conversions made while handing over
        // and opening the page do not count as changes caused by the refused choice.
        before = f.ports[0];
        ASSERT_TRUE(ChooseComboItem(f.page, IDC_RGU_RADIO_TYPE, 5));
        // The combo already stood on 5 when the question came up, so a refusal has to set the
        // selection back as well as spare the record.
        EXPECT_EQ(f.page.GetRadioTypeSelection(), 3);
        SaveScreenshot(f.sheet, "radio-resource-page");
        ClickButton(f.sheet, IDCANCEL);
    });
    EXPECT_EQ(std::memcmp(&before, &f.ports[0], sizeof before), 0);
}

// A bad advanced setting: the silent validation repairs it with the defaults; an interactive one reports it and
// leaves the record as it was.
TEST(RGUResourceProperties, ABadAdvancedSettingIsRepairedOnlyInSilentMode)
{
    for (int mode : {CONFIG_DLG_MODE_SILENT, 1}) {
        PageFixture f;
        f.ports[2] = ValidPort(302, "Radio-2", 3);
        // A threshold of 60 is above the limit of 45. The warm-up of 100 is within range and
        // protocol 0 merely differs from type 3's default of 2, so their change in silent mode
        // shows that the whole set of defaults is put in, not just the bad field.
        f.ports[2].vadThreshold = 60;
        f.ports[2].warmUpBuffer = 100;
        f.ports[2].controlProtocol = 0;
        f.Hand(mode);
        BOOL valid = FALSE;
        // The mode is shared by the whole program, so the earlier one is kept and restored after
        // the run; otherwise a silent mode would carry over into later tests.
        int previous = SetConfigDlgMode(mode);
        ScriptedMessageBoxes boxes;
        RunModal(f.sheet, [&] {
            // In silent mode this call repairs the port and returns TRUE. In interactive mode it
            // leaves the port alone, returns FALSE and keeps the error pending on the page.
            valid = f.page.Validate();
            if (!valid) {
                EXPECT_TRUE(f.page.m_advancedErrorPending);
                // The sheet shows the page's error: the advanced dialog opens on the port with the bad setting.
                ScriptNextModal(IDD_RGU_RESOURCE_ADVANCED, [&](CDialog& shown) {
                    // The dialog shows the refused 60 and not a default, so the user can see and
                    // correct what was entered.
                    EXPECT_EQ(ControlText(shown, IDC_ADV_VAD_THRESHOLD), "60");
                    ClickButton(shown, IDCANCEL);
                });
                // The dialog opened here is modal and the call returns after it has closed, so its
                // script has to be registered first.
                f.page.ShowPendingError("Gateway Unit Configuration");
            }
            ClickButton(f.sheet, IDCANCEL);
        });
        SetConfigDlgMode(previous);
        // Silent mode is checked by the repaired fields and the lack of a message box, interactive
        // mode by the pending error and the untouched fields.
        if (mode == CONFIG_DLG_MODE_SILENT) {
            EXPECT_TRUE(valid);
            EXPECT_EQ(boxes.Count(), 0u);
            EXPECT_EQ(+f.ports[2].vadThreshold, 40);
            EXPECT_EQ(+f.ports[2].warmUpBuffer, 0);
            EXPECT_EQ(+f.ports[2].messageTrunkTimer, 3000);
            EXPECT_EQ(+f.ports[2].ignoreRxAfterTx, 500);
            EXPECT_EQ(+f.ports[2].voiceDecayTime, 1000);
            EXPECT_EQ(+f.ports[2].controlProtocol, 2);
        } else {
            EXPECT_FALSE(valid);
            EXPECT_FALSE(f.page.m_advancedErrorPending) << "the dialog's Cancel clears it";
            // The page has moved to the port with the error. Ports are counted from zero here and
            // from one in messages, so port 2 is reported as Radio Port 3.
            EXPECT_EQ(f.page.GetCurrentPort(), 2);
            EXPECT_EQ(f.page.GetPendingControlId(), IDC_ADV_VAD_THRESHOLD);
            EXPECT_EQ(f.page.GetPendingMessage(),
                      "Radio Port 3:\nInvalid Threshold Value!\nPlease insert value between 1 and 45\n");
            // The one box carries the advanced dialog's own caption, not the title passed to
            // ShowPendingError.
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().request.caption, "RGU Advanced Properties Error");
            EXPECT_EQ(+f.ports[2].vadThreshold, 60);
            EXPECT_EQ(+f.ports[2].warmUpBuffer, 100);
        }
    }
}

TEST(RGUResourceProperties, PortChecksOfNamesTablesAndGroupsComeInTheirOrder)
{
    struct Case {
        const char* what;
        // The lambdas below capture nothing, so they convert to a plain function pointer.
        void (*spoil)(sResourceDbConfig&);
        int control;
        const char* message;
    };
    const Case cases[] = {
        {"empty name", [](sResourceDbConfig& p) { std::memset(p.name, 0, sizeof p.name); }, IDC_RGU_RADIO_NAME,
         "Radio Port 3:\nEmpty Radio Name!"},
        {"blank in the name", [](sResourceDbConfig& p) { std::snprintf(p.name, sizeof p.name, "Fire Dept"); },
         IDC_RGU_RADIO_NAME,
         "Radio Port 3:\nInvalid Radio Name!Resource name can contain\n only alphanumeric symbols, '-' and '.'.\n"
         "All illegal symbols replaced with '-'.\n"},
        {"unknown type", [](sResourceDbConfig& p) { p.radioType = 12; }, IDC_RGU_RADIO_TYPE, "Please make a selection"},
        {"no group", [](sResourceDbConfig& p) { p.groupCount = 0; }, 0,
         "Radio Port 3:\nis not a member in any group.\nUse \"Select Resource Group\" button to select its groups."},
    };
    for (const Case& c : cases) {
        PageFixture f;
        // The port is spoiled before Hand, while the record is still in host order.
        c.spoil(f.ports[2]);
        f.Hand(1);
        BOOL valid = TRUE;
        RunModal(f.sheet, [&] {
            // Validation runs while the sheet is open, but its result is read after the close: the
            // pending control and message outlive the window. With no group there is no single
            // control to point at, so the id is 0.
            valid = f.page.Validate();
            ClickButton(f.sheet, IDCANCEL);
        });
        EXPECT_FALSE(valid) << c.what;
        EXPECT_EQ(f.page.GetPendingControlId(), c.control) << c.what;
        EXPECT_EQ(f.page.GetPendingMessage(), c.message) << c.what;
    }
}

TEST(RGUResourceProperties, GainsOutOfTheSlidersRangeShowAndSaveAsFifteen)
{
    PageFixture f;
    // Both 40 and 200 lie above the sliders' range. Saving without any edit is enough to bring
    // bytes 132 and 133 to 15.
    f.ports[0].modulatorGain = 40;
    f.ports[0].discriminatorGain = 200;
    f.Hand(1);
    RunModal(f.sheet, [&] {
        f.page.SaveControlsToData();
        ClickButton(f.sheet, IDCANCEL);
    });
    EXPECT_EQ(Raw(f.ports[0])[133], 15);
    EXPECT_EQ(Raw(f.ports[0])[132], 15);
}

// ---- The advanced dialog ----

TEST(RGUResourceAvancedDlg, AnEmptyThresholdIsStoredOutOfRangeAndReportedWithThePort)
{
    PageFixture f;
    f.Hand(1);
    ScriptedMessageBoxes boxes;
    RunModal(f.sheet, [&] {
        ScriptNextModal(IDD_RGU_RESOURCE_ADVANCED, [&](CDialog& shown) {
            // An empty field has no number to store, so the port gets a value outside 1 to 45 and
            // the range check then refuses OK.
            TypeText(shown, IDC_ADV_VAD_THRESHOLD, "");
            SaveScreenshot(shown, "radio-advanced-dialog");
            ClickButton(shown, IDOK);
            // A refused OK leaves the dialog open, so the script must still close it with Cancel
            // or the modal run would not end.
            EXPECT_TRUE(shown.IsWindowVisible());
            ClickButton(shown, IDCANCEL);
        });
        // The click opens the dialog and returns after it has closed, which is why the script is
        // registered above it.
        ASSERT_TRUE(ClickButton(f.page, IDC_RGU_ADVANCED));
        ClickButton(f.sheet, IDCANCEL);
    });
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "RGU Advanced Properties Error");
    EXPECT_EQ(boxes.Last().request.text,
              "Radio Port 1:\nInvalid Threshold Value!\nPlease insert value between 1 and 45\n");
    // Cancel put the record back byte for byte.
    EXPECT_EQ(+f.ports[0].vadThreshold, 40);
}

TEST(RGUResourceAvancedDlg, ATypeSevenPortShowsTheOfferedProtocolAndStoresItOnOk)
{
    PageFixture f;
    f.ports[0] = ValidPort(300, "Radio-0", 7);
    // The record comes in with protocol 0, which is also type 7's default on the page. The dialog
    // offers another one, so OK without an edit still changes byte 25 from 0 to 1.
    f.ports[0].controlProtocol = 0;
    f.Hand(1);
    RunModal(f.sheet, [&] {
        ScriptNextModal(IDD_RGU_RESOURCE_ADVANCED, [&](CDialog& shown) {
            EXPECT_EQ(ControlText(shown, IDC_ADV_PROTOCOL), "ZQ4471");
            ClickButton(shown, IDOK);
        });
        ASSERT_TRUE(ClickButton(f.page, IDC_RGU_ADVANCED));
        // Cancel on the sheet does not take back what the advanced dialog stored with its own OK.
        ClickButton(f.sheet, IDCANCEL);
    });
    EXPECT_EQ(Raw(f.ports[0])[25], 1);
}

TEST(RGUResourceAvancedDlg, WarmUpRangeFollowsTheUnitsVersion)
{
    for (bool version41 : {true, false}) {
        // ValidatePort works without a sheet or a window: it reads the port it is given and leaves
        // its message on the page. The ports are not converted here and stay in host order.
        CRGUResourceProperties page;
        sResourceDbConfig ports[GU_RADIO_PORTS_NUM]{};
        ports[0] = ValidPort(300, "Radio-0", 0);
        ports[0].warmUpBuffer = 700;
        page.SetPageData(ports, 1, nullptr);
        // The version text is the same in both rounds, so it is the flag that decides the range.
        // With the flag set, 700 is above 600 and refused; without it, 700 is accepted.
        page.SetUnitBlocks(nullptr, version41, 0, "4.3_10");
        CRGUResourceAvancedDlg advanced;
        // The last argument asks for the dialog's way of checking, in which a bad value is
        // reported and not replaced.
        EXPECT_EQ(advanced.ValidatePort(&ports[0], 0, &page, true), !version41);
        if (version41) {
            EXPECT_EQ(page.GetPendingMessage(),
                      "Radio Port 1:\nInvalid Radio Warm-up Buffer Value!\nPlease insert value between 0 and 600\n");
        }
    }
}

// A TRC BIM port with a bad guard-tone duration: the page's validation puts the TRC defaults in; the dialog's
// own check reports it.
TEST(RGUResourceAvancedDlg, BadTrcValuesAreResetFromThePageAndReportedFromTheDialog)
{
    for (bool fromDialog : {false, true}) {
        PageFixture f;
        f.ports[1] = ValidPort(301, "Radio-1", 5);
        // 50 is below the lowest allowed duration of 100, which makes the tone record bad. The 99
        // in the next field shows whether a reset reaches the other tone settings too.
        f.radio->trcTones[1].hlgtDuration = 50;
        f.radio->trcTones[1].ftDuration = 99;
        // The blocks go to the page directly and not through Hand, so they stay in host order for
        // the check.
        f.page.SetPageData(f.ports, 1, nullptr);
        f.page.SetUnitBlocks(f.radio.get(), false, 0, "4.3_10");
        CRGUResourceAvancedDlg advanced;
        BOOL valid = advanced.ValidatePort(&f.ports[1], 1, &f.page, fromDialog);
        if (fromDialog) {
            EXPECT_FALSE(valid);
            // This flag marks the error as one of the TRC values. Its message, unlike those for
            // the advanced fields, has no line naming the port.
            EXPECT_TRUE(advanced.m_trcError);
            EXPECT_EQ(f.page.GetPendingMessage(),
                      "Invalid HLGT Duration Value!\nPlease insert value between 100 and 500\n");
        } else {
            EXPECT_TRUE(valid);
            // The reset turns 50 into 120 and 99 into 40; the power was -20 already and stays so.
            EXPECT_EQ(+f.radio->trcTones[1].hlgtDuration, 120);
            EXPECT_EQ(+f.radio->trcTones[1].ftDuration, 40);
            EXPECT_EQ(+f.radio->trcTones[1].pttTonePower, -20);
            EXPECT_EQ(+f.ports[1].trcFlag0, 0);
            // ValidPort does not set this flag, so the 1 was written on the way through the page
            // and the check.
            EXPECT_EQ(+f.ports[1].trcFlag1, 1);
        }
    }
}

// ---- The TRC dialog ----

struct TrcFixture {
    TrcFixture()
    {
        // The port and its tone record are both given type 4, since the two are expected to name
        // the same type.
        f.ports[0] = ValidPort(300, "Radio-0", 4);
        ValidTrc(f.radio->trcTones[0], 4);
        f.radio->trcTones[0].functionTones[0].freqEnabled = 1;
        std::snprintf(f.radio->trcTones[0].functionTones[0].freqAlias, 21, "Siren");
        f.page.SetPageData(f.ports, 1, nullptr);
        f.page.SetUnitBlocks(f.radio.get(), false, 0, "4.3_10");
    }
    // Runs the dialog on pointers into the fixture: the tone record, the repeater words and the
    // port's two flags. Results are therefore read from the fixture after the run, and the return
    // value is the button that closed the dialog.
    INT_PTR Run(const std::function<void(CDialog&)>& script)
    {
        dialog.SetData(&f.radio->trcTones[0], &f.radio->toneWords[0], &f.ports[0].trcFlag0, &f.ports[0].trcFlag1,
                       nullptr, &f.page, 0);
        return RunModal(dialog, [&] { script(dialog); });
    }
    // Declared before the dialog, so the records that the dialog points to are destroyed after it.
    PageFixture f;
    CTRCConsoleDlg dialog;
};

TEST(TRCConsoleDlg, AliasesStayWithinTheirFieldAndTheWordAfterThemIsKept)
{
    TrcFixture t;
    sFunctionTone& tone = t.f.radio->trcTones[0].functionTones[2];
    BYTE* entry = reinterpret_cast<BYTE*>(&tone);
    // The two bytes behind the alias get marker values; an alias written past its end would
    // overwrite them.
    entry[17] = 0xAB;
    entry[18] = 0xCD;
    // Sets the first byte of the following entry and remembers it, to show that saving entry 2
    // does not run into entry 3.
    BYTE next = reinterpret_cast<BYTE*>(&t.f.radio->trcTones[0].functionTones[3])[0] = 1;
    INT_PTR result = t.Run([&](CDialog& shown) {
        // The cast is valid because Run passes its own CTRCConsoleDlg to the script.
        auto& dialog = static_cast<CTRCConsoleDlg&>(shown);
        EXPECT_EQ(dialog.FrequencyList().GetItemText(0, 2), "Siren");
        EXPECT_EQ(dialog.FrequencyList().GetItemText(0, 1), "F1");
        // The text has 27 characters and the field keeps 15 of them, \"A-very-long-ali\", followed
        // by the terminating zero at byte 16 of the entry.
        dialog.FrequencyList().SetItemText(2, 2, "A-very-long-alias-of-thirty");
        SaveScreenshot(shown, "trc-dialog");
        ClickButton(shown, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(std::string(tone.freqAlias), "A-very-long-ali");
    EXPECT_EQ(entry[16], 0);
    EXPECT_EQ(entry[17], 0xAB);
    EXPECT_EQ(entry[18], 0xCD);
    EXPECT_EQ(reinterpret_cast<BYTE*>(&t.f.radio->trcTones[0].functionTones[3])[0], next);
    EXPECT_EQ(+t.f.radio->trcTones[0].functionTones[0].freqEnabled, 1);
}

TEST(TRCConsoleDlg, InvertedRepeaterTonesAndAPairThatIsNeither)
{
    // A click swaps the two words in either direction: 1450/1550 becomes 1550/1450 and back. Two
    // equal words are neither order, so the box is disabled and OK must leave them as they are.
    struct Case {
        WORD a, b;
        bool click;
        WORD expectA, expectB;
        bool enabled;
    };
    const Case cases[] = {
        {1450, 1550, true, 1550, 1450, true},
        {1550, 1450, true, 1450, 1550, true},
        {1450, 1450, false, 1450, 1450, false},
    };
    for (const Case& c : cases) {
        TrcFixture t;
        t.f.radio->toneWords[0].repeaterToneA = c.a;
        t.f.radio->toneWords[0].repeaterToneB = c.b;
        t.Run([&](CDialog& shown) {
            CWnd* box = shown.GetDlgItem(IDC_TRC_INVERTED_REPEATER);
            EXPECT_EQ(box->IsWindowEnabled() != FALSE, c.enabled);
            if (c.click)
                ClickButton(shown, IDC_TRC_INVERTED_REPEATER);
            ClickButton(shown, IDOK);
        });
        EXPECT_EQ(+t.f.radio->toneWords[0].repeaterToneA, c.expectA) << c.a << "/" << c.b;
        EXPECT_EQ(+t.f.radio->toneWords[0].repeaterToneB, c.expectB) << c.a << "/" << c.b;
    }
}

TEST(TRCConsoleDlg, AnEmptyPttPowerIsReportedAndCancelAfterDefaultKeepsTheRecord)
{
    TrcFixture t;
    // 300 is a valid duration but not the default, so the change to 120 on the Default button can
    // be seen.
    t.f.radio->trcTones[0].hlgtDuration = 300;
    const sResourceDbTrcTones before = t.f.radio->trcTones[0];
    ScriptedMessageBoxes boxes;
    t.Run([&](CDialog& shown) {
        TypeText(shown, IDC_TRC_PTT_POWER, "");
        // OK is refused because of the empty power, and the dialog stays open for the next two
        // steps.
        ClickButton(shown, IDOK);
        ClickButton(shown, IDC_TRC_DEFAULT);
        EXPECT_EQ(ControlText(shown, IDC_TRC_HLGT_DURATION), "120");
        ClickButton(shown, IDCANCEL);
    });
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.caption, "TRC Configuration Error");
    EXPECT_EQ(boxes.Last().request.text, "Invalid PTT Power Value!\nPlease insert value between -20 and -14\n");
    // Neither the refused OK nor the Default button may leave a trace once Cancel is pressed, so
    // the whole tone record is compared. The port's flags are not part of it and are checked
    // separately below.
    EXPECT_EQ(std::memcmp(&before, &t.f.radio->trcTones[0], sizeof before), 0);
    EXPECT_EQ(+t.f.ports[0].trcFlag0, 0);
    EXPECT_EQ(+t.f.ports[0].trcFlag1, 1);
}

TEST(RGUResourceProperties, ProgramButtonsNeedVersion4Point3Build10AndWaitForTheReport)
{
    struct Case {
        const char* version;
        bool accepted;
    };
    // The build counts as a number: compared as text, \"4.3_9\" would come after \"4.3_10\". Build
    // 50 does not help version 4.2, so the version is weighed before the build.
    const Case cases[] = {{"4.3_9", false}, {"4.3_10", true}, {"4.2_50", false}};
    for (const Case& c : cases) {
        PageFixture f;
        // Set before Hand, which passes the version on to the page.
        f.version = c.version;
        f.Hand(1);
        ScriptedMessageBoxes boxes;
        RunModal(f.sheet, [&] {
            ASSERT_TRUE(ClickButton(f.page, IDC_RGU_PROGRAM_BUTTONS)) << c.version;
            // An accepted click makes the page wait with the button disabled, so a second request
            // cannot start meanwhile. A refused one shows a message and leaves the button enabled.
            EXPECT_EQ(f.page.IsWaitingForButtonsReport() != FALSE, c.accepted) << c.version;
            EXPECT_EQ(f.page.GetDlgItem(IDC_RGU_PROGRAM_BUTTONS)->IsWindowEnabled() != FALSE, !c.accepted);
            // No report came: the button is back.
            f.page.OnProgButtonsReport(nullptr);
            EXPECT_TRUE(f.page.GetDlgItem(IDC_RGU_PROGRAM_BUTTONS)->IsWindowEnabled());
            ClickButton(f.sheet, IDCANCEL);
        });
        EXPECT_EQ(boxes.Count(), c.accepted ? 0u : 1u) << c.version;
        if (!c.accepted) {
            EXPECT_EQ(boxes.Last().request.text, "Please update GU software version.");
        }
    }
}
