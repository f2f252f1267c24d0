/*
 * Runs the SIP timer page in a property sheet without a user and checks which bytes of the system
 * parameters record it changes. The page gets a pointer into the record, shows the timers from a
 * copy of its own and writes them back on OK or on an explicit save. The expected result is built
 * first, as a network-order image of the untouched record with the new timers patched in, and is
 * then compared with the image of the whole record. A script runs while the sheet is open and has
 * to close it with a button.
 */
#include "SystemParamsSamples.h"

#include "config/SIPTimerInfoDlg.h"
#include "platform/PropertySheet.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The timers are four bytes each from byte 6 on, so timer 8 starts at 6 + 4 * 8 = 38. The start is
// not a multiple of four, which is one reason to pass the block as bytes.
constexpr std::size_t kTimersOffset = 6;

// Points into the record itself, so the record must outlive a page built on it.
BYTE* TimerBlock(sSystemParamsRecord& record)
{
    return reinterpret_cast<BYTE*>(&record) + kTimersOffset;
}

DWORD Timer(const sSystemParamsRecord& record, int timer)
{
    return record.sipTimers[timer];
}

// The view-only choice is made before the sheet opens. The page is declared after the sheet and so
// destroyed before it.
struct SipPageInSheet {
    explicit SipPageInSheet(sSystemParamsRecord& record, bool viewOnly = false) : page(TimerBlock(record))
    {
        page.SetViewOnly(viewOnly ? TRUE : FALSE);
        sheet.AddPage(&page);
    }
    CPropertySheet sheet{"System Parameters"};
    CSIPTimerInfoDlg page;
};

}  // namespace

TEST(SIPTimerInfoDlg, TypedTimersLandOnOkAtTheirOffsetsInNetworkOrderAndNothingElseMoves)
{
    sSystemParamsRecord record = SampleSystemParamsHost();
    // The image is taken before the page has touched the record, so it holds the old value of the
    // other fields.
    GoldenBytes expected = NetworkImage(record);
    // The small values all differ, so two timers written to each other's place would show. The
    // last is the largest number a DWORD can hold.
    const DWORD typed[SIP_TIMERS_NUM] = {1, 2, 3, 4, 5, 6, 7, 8, 4294967295u};
    for (int i = 0; i < SIP_TIMERS_NUM; ++i)
        expected.U32BE(kTimersOffset + 4 * i, typed[i]);

    SipPageInSheet s(record);
    const INT_PTR result = RunModal(s.sheet, [&]() {
        // First the untouched page must show the record's own values, or the typing below would
        // prove little about loading.
        for (int i = 0; i < SIP_TIMERS_NUM; ++i)
            EXPECT_EQ(ControlText(s.page, kSipTimerFields[i].controlId), std::to_string(Timer(record, i)))
                << kSipTimerFields[i].label;
        SaveScreenshot(s.sheet, "sip_timer_page");
        for (int i = 0; i < SIP_TIMERS_NUM; ++i)
            TypeText(s.page, kSipTimerFields[i].controlId, std::to_string(typed[i]));
        EXPECT_TRUE(ClickButton(s.sheet, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    // Comparing the whole images also catches a write outside the timers.
    EXPECT_TRUE(SameBytes(expected.bytes(), NetworkImage(record).bytes()));
}

TEST(SIPTimerInfoDlg, DefaultsReplaceTheShownTimersAndReachTheRecordOnlyOnOk)
{
    for (const int button : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(button == IDOK ? "OK" : "Cancel");
        sSystemParamsRecord record = SampleSystemParamsHost();
        GoldenBytes expected = NetworkImage(record);
        // After Cancel the expected image stays as the record was; after OK it has the default
        // timers patched in.
        if (button == IDOK) {
            const DWORD defaults[SIP_TIMERS_NUM] = {500, 4000, 32000, 50000, 60000, 32000, 10000, 300000, 32000};
            for (int i = 0; i < SIP_TIMERS_NUM; ++i)
                expected.U32BE(kTimersOffset + 4 * i, defaults[i]);
        }
        SipPageInSheet s(record);
        RunModal(s.sheet, [&]() {
            EXPECT_TRUE(ClickButton(s.page, IDC_SIP_DEFAULTS));
            EXPECT_EQ(ControlText(s.page, IDC_SIP_MAX_LIVE), "300000");
            EXPECT_EQ(ControlText(s.page, IDC_SIP_RESPONSE_AFTER_PROVISIONAL), "50000");
            // The sample holds 300001 and the default is 300000, so the shown default and the
            // waiting record can be told apart.
            EXPECT_EQ(Timer(record, SIP_MAX_LIVE), 300001u) << "the record waits for OK";
            EXPECT_TRUE(ClickButton(s.sheet, button));
        });
        EXPECT_TRUE(SameBytes(expected.bytes(), NetworkImage(record).bytes()));
    }
}

TEST(SIPTimerInfoDlg, ValidationTakesAnyUnsignedNumberAndRefusesOtherTexts)
{
    struct Case {
        const char* text;
        BOOL accepted;
    };
    // 4294967295 is the largest accepted number, and 4294967296 is one too many for 32 bits.
    const Case cases[] = {
        {"0", TRUE}, {"4294967295", TRUE}, {"", FALSE}, {"4294967296", FALSE}, {"12a", FALSE}, {"-1", FALSE},
    };
    sSystemParamsRecord record = SampleSystemParamsHost();
    SipPageInSheet s(record);
    RunModal(s.sheet, [&]() {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("text \"") + c.text + "\"");
            // A fresh recorder for each text makes the count below belong to that text alone.
            ScriptedMessageBoxes boxes;
            s.page.GetDlgItem(IDC_SIP_MAX_LIVE)->SetWindowText(c.text);
            EXPECT_EQ(s.page.Validate(), c.accepted);
            EXPECT_EQ(s.page.GetPendingControlId(), 0) << "the exchange's own box is the only report";
            if (c.accepted) {
                EXPECT_EQ(boxes.Count(), 0u);
            } else {
                ASSERT_EQ(boxes.Count(), 1u);
                EXPECT_EQ(boxes.Last().request.text, "Please enter a positive integer.");
            }
        }
        // The last text tried was refused, so a valid one is put back before the sheet is closed.
        s.page.GetDlgItem(IDC_SIP_MAX_LIVE)->SetWindowText("300001");
        EXPECT_TRUE(ClickButton(s.sheet, IDCANCEL));
    });
}

TEST(SIPTimerInfoDlg, ViewOnlyOrWithoutARecordEveryEditAndDefaultsAreDisabled)
{
    sSystemParamsRecord record = SampleSystemParamsHost();
    SipPageInSheet viewOnly(record, true);
    // This page has no record at all; it shows 0 for its timers, while the view-only page shows
    // the 501 from its record.
    CSIPTimerInfoDlg noRecord;
    CPropertySheet sheet{"System Parameters"};
    sheet.AddPage(&noRecord);
    for (CPropertySheet* target : {&viewOnly.sheet, &sheet}) {
        CPropertyPage* page = target->GetPage(0);
        RunModal(*target, [&]() {
            for (const SipTimerField& field : kSipTimerFields)
                EXPECT_FALSE(page->GetDlgItem(field.controlId)->IsWindowEnabled()) << field.label;
            EXPECT_FALSE(page->GetDlgItem(IDC_SIP_DEFAULTS)->IsWindowEnabled());
            EXPECT_EQ(ControlText(*page, IDC_SIP_FIRST_RETRANSMISSION), target == &sheet ? "0" : "501");
            // OK still closes the sheet when nothing can be edited.
            EXPECT_TRUE(ClickButton(*target, IDOK));
        });
    }
}

TEST(SIPTimerInfoDlg, UpdateFromRecordReloadsAnOpenPageAndSaveWritesTheCopyWithoutAWindow)
{
    sSystemParamsRecord record = SampleSystemParamsHost();
    sSystemParamsRecord received = record;
    received.sipTimers[SIP_T1_FIRST_RETRANSMISSION] = 750;
    SipPageInSheet s(record);
    RunModal(s.sheet, [&]() {
        // The new timers reach the page's copy and the open edits, but not the record the page was
        // built on: after Cancel it still holds 501.
        s.page.UpdateFromRecord(TimerBlock(received));
        EXPECT_EQ(ControlText(s.page, IDC_SIP_FIRST_RETRANSMISSION), "750");
        EXPECT_TRUE(ClickButton(s.sheet, IDCANCEL));
    });
    EXPECT_EQ(Timer(record, SIP_T1_FIRST_RETRANSMISSION), 501u);

    CSIPTimerInfoDlg windowless(TimerBlock(record));
    windowless.UpdateFromRecord(TimerBlock(received));
    EXPECT_TRUE(windowless.Validate());
    // Without a window there are no edits to read, so the save writes the copy, and 750 arrives in
    // the record.
    windowless.SaveControlsToData();
    EXPECT_EQ(Timer(record, SIP_T1_FIRST_RETRANSMISSION), 750u);
}
