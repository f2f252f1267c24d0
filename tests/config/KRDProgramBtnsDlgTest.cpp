// The programmable-buttons dialog on its own: the report's flags normalised, more dynamic keys than frames, the
// radio-type name kept within its field, detection and display reports only from the unit asked.
#include "config/KRDProgramBtnsDlg.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Gives a pointer into the caller's buffer, so a test sets or reads one field by adding a krd::
// offset to it. The code is not range-checked; it has to name an entry that lies inside
// kReportSize.
BYTE* Entry(BYTE* report, int code)
{
    return report + krd::kReportEntries + krd::kKeyEntrySize * code;
}

const DWORD kUnit = htonl(0x7F000009);

}  // namespace

// A flag above 1 does not make the report illegal: the call still returns true and rewrites the
// byte in the caller's buffer. The replacement depends on the key, not on the bad value: kFixed 7
// becomes 1 for code 2, while kFixed 5 becomes 0 for code 8.
TEST(KRDProgramBtnsDlg, IsInitMessageLegalNormalisesFlagsOtherThanZeroAndOne)
{
    BYTE report[krd::kReportSize] = {};
    Entry(report, 2)[krd::kFixed] = 7;
    Entry(report, 3)[krd::kFixed] = 0;
    Entry(report, 1)[krd::kProgrammable] = 9;
    Entry(report, 8)[krd::kFixed] = 5;
    Entry(report, 9)[krd::kStatus] = 3;
    Entry(report, 10)[krd::kProgrammable] = 4;
    LogCapture log;
    CKRDProgramBtnsDlg dialog;
    EXPECT_TRUE(dialog.IsInitMessageLegal(report));
    EXPECT_EQ(Entry(report, 2)[krd::kFixed], 1);
    EXPECT_EQ(Entry(report, 3)[krd::kFixed], 0);
    EXPECT_EQ(Entry(report, 1)[krd::kProgrammable], 0);
    EXPECT_EQ(Entry(report, 8)[krd::kFixed], 0);
    EXPECT_EQ(Entry(report, 9)[krd::kStatus], 0);
    EXPECT_EQ(Entry(report, 10)[krd::kProgrammable], 1);
    EXPECT_TRUE(log.Has("IsInitMessageLegal: port 0, command Mode Down, fixedButton = 07 - changed to FIXED"));
    EXPECT_TRUE(log.Has("IsInitMessageLegal: port 0, command Call, buttonStatus = 03 - changed to STATE_OFF"));
}

// Codes 5 to 18 are active, 14 keys for 12 frames. Frames are handed out in code order, so code 5
// gets slot 0, code 16 gets slot 11, and codes 17 and 18 get -1 and stay hidden. The name is cut
// after 19 characters, and the port passed as 3 is shown as 4.
TEST(KRDProgramBtnsDlg, FourteenActiveKeysShowTheFirstTwelveAndTheNameKeepsToItsField)
{
    BYTE report[krd::kReportSize] = {};
    for (int code = 5; code < 5 + 14; ++code)
        Entry(report, code)[krd::kStatus] = 1;
    CKRDProgramBtnsDlg dialog;
    dialog.SetProgButtonsReport(report, static_cast<int>(kUnit), 3, "SP1: VYX+Ctrl Head Ver05", false);
    EXPECT_STREQ(dialog.GetRadioTypeName(), "SP1: VYX+Ctrl Head ");
    LogCapture log;
    RunModal(dialog, [&] {
        for (int code = 5; code < 17; ++code)
            EXPECT_EQ(dialog.GetKeySlot(code), code - 5) << code;
        EXPECT_EQ(dialog.GetKeySlot(17), -1);
        EXPECT_EQ(dialog.GetKeySlot(18), -1);
        EXPECT_FALSE(dialog.GetDlgItem(KeyControlId(18))->IsWindowVisible());
        EXPECT_EQ(dialog.GetDlgItem(IDC_KRD_RADIO_TYPE)->GetWindowText(), "SP1: VYX+Ctrl Head ");
        EXPECT_EQ(dialog.GetDlgItem(IDC_KRD_PORT_NUMBER)->GetWindowText(), "4");
        ClickButton(dialog, IDCANCEL);
    });
    // The expected count equals the keys left without a frame, 14 - 12 = 2. The capture starts
    // after SetProgButtonsReport, so lines written by that call are not counted.
    int lines = 0;
    for (const std::string& line : log.Lines())
        lines += line.find("There were more than 12 buttons to show!!!") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 2);
}

TEST(KRDProgramBtnsDlg, ReportsOfAnotherUnitOrWhileNotDetectingAreDroppedAndTheDisplayTextKeepsToItsField)
{
    BYTE report[krd::kReportSize] = {};
    Entry(report, 6)[krd::kStatus] = 1;
    CKRDProgramBtnsDlg dialog;
    dialog.SetProgButtonsReport(report, static_cast<int>(kUnit), 0, "KRD", false);
    RunModal(dialog, [&] {
        BYTE press[krd::kCmdDefSize] = {};
        press[22] = 1;
        EXPECT_EQ(dialog.HandleDetectZQ4471RadioCmdModeMsg(press, kUnit), 0);  // not detecting
        ClickButton(dialog, IDC_KRD_DETECT);
        EXPECT_EQ(dialog.HandleDetectZQ4471RadioCmdModeMsg(press, htonl(0x7F00000A)), 0);
        EXPECT_EQ(dialog.HandleDetectZQ4471RadioCmdModeMsg(press, kUnit), 1);
        // A text that fills its 64 characters with no NUL, followed by more bytes.
        BYTE display[100];
        std::memset(display, 'X', sizeof display);
        std::memset(display + krd::kDisplayText, 'D', krd::kDisplayChars);
        EXPECT_EQ(dialog.HandleUpdateDisplayRadio(display, 77, htonl(0x7F00000A)), 0);
        EXPECT_EQ(dialog.HandleUpdateDisplayRadio(display, 77, kUnit), 1);
        auto* list = static_cast<CListCtrl*>(dialog.GetDlgItem(IDC_KRD_DISPLAY_LIST));
        EXPECT_EQ(list->GetItemText(0, 0), std::string(64, 'D'));
        ClickButton(dialog, IDCANCEL);
    });
}

// Fixed keys are logged by Programmable and dynamic keys by Active; a key whose flag is 0 gets
// just the NO line. The opcode sizes decide how many bytes are printed, so size 4 gives 01020304
// and size 1 gives 42.
TEST(KRDProgramBtnsDlg, TheButtonsListIsLoggedWithEachKeysDefinition)
{
    BYTE report[krd::kReportSize] = {};
    BYTE* modeUp = Entry(report, 1);
    modeUp[krd::kFixed] = 1;
    modeUp[krd::kProgrammable] = 1;
    modeUp[krd::kMode] = 1;
    // The delta is stored high byte first: 0x01 at kDelta and 0xF4 after it make 0x01F4, logged as
    // 500 ms.
    modeUp[krd::kDelta + 1] = 0xF4;
    modeUp[krd::kDelta] = 0x01;
    modeUp[krd::kPressSize] = 4;
    const BYTE press[4] = {0x01, 0x02, 0x03, 0x04};
    std::memcpy(modeUp + krd::kPressOpcode, press, 4);
    modeUp[krd::kReleaseSize] = 1;
    modeUp[krd::kReleaseOpcode] = 0x42;
    BYTE* home = Entry(report, 6);
    home[krd::kStatus] = 1;
    home[krd::kPressSize] = 1;
    home[krd::kPressOpcode] = 0x07;
    CKRDProgramBtnsDlg dialog;
    dialog.SetProgButtonsReport(report, static_cast<int>(kUnit), 1, "KRD", false);
    LogCapture log;
    dialog.LogButtonsList();
    EXPECT_TRUE(log.Has("Programmable Buttons List for GU 127.0.0.9, Port 2"));
    EXPECT_TRUE(log.Has("CMD = Mode Up; Programmable = YES; Mode = DOUBLE; pressOpcode = 01020304; ReleaseOpcode = "
                        "42; delta time = 500(ms)."));
    EXPECT_TRUE(log.Has("CMD = Mode Down; Programmable = NO."));
    EXPECT_TRUE(log.Has("CMD = Home; Active = YES; Mode = SINGLE; pressOpcode = 07"));
    EXPECT_TRUE(log.Has("CMD = Phone; Active = NO."));
}
