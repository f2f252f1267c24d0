// The clone dialog: the address it accepts (all four fields, last number not 0) comes back in network order; the
// preserve boxes start checked.
#include "support/DialogDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include "config/CloneGU.h"
#include "config/UnitVersion.h"
#include "platform/Button.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

// Each case gets a fresh dialog and its own message box record. Values read inside the callback
// are kept in locals and checked after the dialog has closed.
TEST(CloneGU, TakesACompleteAddressWhoseLastNumberIsNotZero)
{
    struct Case {
        const char* typed;  // an empty part leaves its field blank
        bool accepted;
    };
    // The second case has all four fields but ends in 0; the third leaves its third field blank.
    const Case cases[] = {{"10.0.0.1", true}, {"10.0.0.0", false}, {"10.0..1", false}};
    for (const Case& c : cases) {
        CCloneGU dialog;
        ScriptedMessageBoxes boxes;
        // Neither -1 is the checked state, so the later checks fail if the callback never reads
        // the boxes.
        int preserveIp = -1;
        int preserveNames = -1;
        bool emptyAtStart = false;
        INT_PTR result = RunModal(dialog, [&] {
            auto* address = static_cast<CIPAddressCtrl*>(dialog.GetDlgItem(IDC_CLONE_GU_IP));
            emptyAtStart = address->IsBlank() != FALSE;
            preserveIp = static_cast<CButton*>(dialog.GetDlgItem(IDC_CLONE_PRESERVE_IP))->GetCheck();
            preserveNames = static_cast<CButton*>(dialog.GetDlgItem(IDC_CLONE_PRESERVE_NAMES))->GetCheck();
            address->SetWindowText(c.typed);
            ClickButton(dialog, IDOK);
            // A refused address leaves the dialog open after OK, so the callback has to cancel it
            // or the modal loop would not end.
            if (!c.accepted) {
                EXPECT_FALSE(SaveScreenshot(dialog, "config-clone-dialog").empty());
                ClickButton(dialog, IDCANCEL);
            }
        });
        EXPECT_TRUE(emptyAtStart);
        EXPECT_EQ(preserveIp, 1);
        EXPECT_EQ(preserveNames, 1);
        if (c.accepted) {
            EXPECT_EQ(result, IDOK);
            // inet_addr already returns network order, so the member is compared without
            // conversion.
            EXPECT_EQ(dialog.m_sourceIpNet, inet_addr("10.0.0.1")) << c.typed;
            EXPECT_EQ(boxes.Count(), 0u);
        } else {
            EXPECT_EQ(result, IDCANCEL);
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().request.text, "You entered illegal ip.\nReenter the ip and press OK button.");
        }
    }
}

// Versions compare by their numbers; a text without major and minor is no version.
TEST(UnitVersion, ComparesNumbersNotTexts)
{
    struct Case {
        const char* text;
        bool below42;
        bool is41;
    };
    // With 4.10_1 the minor number 10 is above 2, although as text "4.10" sorts before "4.2". For
    // 3.9.9 the major number decides, and a suffix such as _7 changes nothing.
    const Case cases[] = {{"4.1", true, true},    {"4.1_7", true, true},    {"4.0_3", true, false},
                          {"4.2", false, false},  {"4.10_1", false, false}, {"4.9", false, false},
                          {"3.9.9", true, false}, {"", false, false},       {"4", false, false},
                          {"x.1", false, false}};
    for (const Case& c : cases) {
        // Texts that are no version give false here too, so false alone doesn't mean 4.2 or later.
        EXPECT_EQ(IsUnitVersionBelow(c.text, 4, 2), c.below42) << c.text;
        EXPECT_EQ(IsUnitVersion41Text(c.text), c.is41) << c.text;
    }
}
